#include <gtest/gtest.h>
#include "PluginProcessor.h"

TEST (ProcessorShell, FixedAnswers)
{
    VornProcessor p;
    EXPECT_EQ (p.getName(), juce::String ("Vorn"));
    EXPECT_DOUBLE_EQ (p.getTailLengthSeconds(), 10.0);
    EXPECT_TRUE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_EQ (p.getTotalNumOutputChannels(), 2);
    EXPECT_EQ (p.getTotalNumInputChannels(), 0);
}

TEST (ProcessorShell, OnlyAStereoMainOutputIsAccepted)
{
    VornProcessor p;
    juce::AudioProcessor::BusesLayout layout;
    EXPECT_FALSE (p.checkBusesLayoutSupported (layout));
    for (auto [set, ok] : { std::pair { juce::AudioChannelSet::stereo(), true },
                            std::pair { juce::AudioChannelSet::mono(), false },
                            std::pair { juce::AudioChannelSet::discreteChannels (2), false },
                            std::pair { juce::AudioChannelSet::create5point1(), false } })
    {
        layout.outputBuses = { set };
        EXPECT_EQ (p.isBusesLayoutSupported (layout), ok) << set.getDescription();
        layout.inputBuses = { juce::AudioChannelSet::mono() };
        EXPECT_EQ (p.isBusesLayoutSupported (layout), ok) << "with an input bus";
        layout.inputBuses.clear();
    }
}
