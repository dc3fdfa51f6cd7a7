#include <gtest/gtest.h>
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

// The plug-in's classes expect the framework to be initialised, as a host would have done.
int main (int argc, char** argv)
{
#if JUCE_LINUX
    // These tests never show a window. Without a display named, the framework would try display :0,
    // which may belong to a virtual display that another test starts and stops meanwhile; losing
    // it midway ends the process. A local display that cannot exist keeps them without one.
    if (std::getenv ("DISPLAY") == nullptr)
        setenv ("DISPLAY", "unix:32767", 0);
#endif

    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
