/*
 * Implements the processor's stereo output bus, a block callback that clears both the audio buffer
 * and incoming MIDI, a generic parameter editor, and a layout check that accepts only stereo.
 */
#include "PluginProcessor.h"

VornProcessor::VornProcessor()
    : AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
}

VornProcessor::~VornProcessor() = default;

void VornProcessor::prepareToPlay (double, int) {}

void VornProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    buffer.clear();
    midi.clear();
}

juce::AudioProcessorEditor* VornProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}

bool VornProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // An empty output list becomes an empty channel set, which never equals stereo, so a layout
    // with no outputs is refused.
    const auto main = layouts.outputBuses.isEmpty() ? juce::AudioChannelSet() : layouts.outputBuses.getReference (0);
    return main == juce::AudioChannelSet::stereo();
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VornProcessor();
}
