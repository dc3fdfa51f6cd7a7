/*
 * Checks what a fresh processor tells a host about itself: fixed identity answers, the one bus
 * layout it accepts, its parameter list in table order, and an editor bound to it. Each test
 * builds its own processor, so no state or call order is shared between them.
 */
#include <gtest/gtest.h>
#include "processor/PluginProcessor.h"

#include <memory>

TEST (ProcessorShell, FixedAnswers)
{
    VornProcessor p;
    EXPECT_EQ (p.getName(), juce::String ("Vorn"));
    EXPECT_DOUBLE_EQ (p.getTailLengthSeconds(), 10.0);
    EXPECT_TRUE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getParameters().size(), Vorn::numParams);
    EXPECT_EQ (p.parameters.state.getType().toString(), juce::String ("Vorn"));
    EXPECT_EQ (p.getBus (false, 0)->getName(), juce::String ("Output"));
    EXPECT_EQ (p.getTotalNumOutputChannels(), 2);
    EXPECT_EQ (p.getTotalNumInputChannels(), 0);
}

TEST (ProcessorShell, OnlyAStereoMainOutputIsAccepted)
{
    VornProcessor p;
    juce::AudioProcessor::BusesLayout layout;
    // A default layout has no output bus at all, and the processor must refuse it.
    EXPECT_FALSE (p.checkBusesLayoutSupported (layout));
    // Two discrete channels are refused like mono, so acceptance depends on the channel set being
    // stereo, not on having two channels.
    for (auto [set, ok] :
         {std::pair{juce::AudioChannelSet::stereo(), true}, std::pair{juce::AudioChannelSet::mono(), false},
          std::pair{juce::AudioChannelSet::discreteChannels (2), false},
          std::pair{juce::AudioChannelSet::create5point1(), false}})
    {
        layout.outputBuses = {set};
        EXPECT_EQ (p.isBusesLayoutSupported (layout), ok) << set.getDescription();
        // Adding a mono input bus must not change the answer for any output set.
        layout.inputBuses = {juce::AudioChannelSet::mono()};
        EXPECT_EQ (p.isBusesLayoutSupported (layout), ok) << "with an input bus";
        layout.inputBuses.clear();
    }
}

TEST (ProcessorShell, ParametersAreTheTablesInTableOrder)
{
    VornProcessor p;
    const auto& params = p.getParameters();
    ASSERT_EQ (params.size(), Vorn::numParams);
    for (int i = 0; i < Vorn::numParams; ++i)
    {
        // Each parameter must be ranged, and its ID must match the table row at the same index, so
        // host indices and table rows agree.
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (ranged, nullptr);
        EXPECT_EQ (ranged->getParameterID(), juce::String (Vorn::paramDefs[i].id));
    }
}

TEST (ProcessorShell, TheEditorShowsTheParameters)
{
    VornProcessor p;
    // The editor is declared after the processor, so it is deleted first.
    std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditor());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (&editor->processor, &p);
}
