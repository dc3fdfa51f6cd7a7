#include "ScreenDriver.h"

#include <gtest/gtest.h>

#include <cstdio>

// The on-screen tests put the editor on a real (virtual) display. The test's own connection to
// that display is made, and the server prepared for the framework's windows, before the framework
// opens its own; listing the tests needs no display.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    if (!::testing::GTEST_FLAG (list_tests) && !ScreenTest::connectToDisplay())
    {
        std::fprintf (stderr, "No X display with the XTEST extension: run under tests/screen/on-screen.sh\n");
        return 1;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
