#pragma once

#include "params/Params.h"

#include <juce_audio_processors/juce_audio_processors.h>

// A silent processor that owns nothing but the parameter state made from createLayout(), so
// the tests can reach the parameters as a host does: by host index, with normalised values.
class ParamTestHost : public juce::AudioProcessor
{
public:
    ParamTestHost() : state (*this, nullptr, "Vorn", Vorn::createLayout()) {}

    const juce::String getName() const override { return "ParamTestHost"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    using juce::AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override { buffer.clear(); }
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    // The host parameter at host index `index`, which is the parameter table's row index.
    juce::RangedAudioParameter& param (int index) const
    {
        return *dynamic_cast<juce::RangedAudioParameter*> (getParameters()[index]);
    }

    // The text the host shows for the value `value` (in the parameter's units) of row `index`.
    juce::String textOf (int index, float value, int maximumLength = 1024) const
    {
        auto& p = param (index);
        return p.getText (p.convertTo0to1 (value), maximumLength);
    }

    juce::AudioProcessorValueTreeState state;
};
