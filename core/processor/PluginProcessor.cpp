#include "processor/PluginProcessor.h"

#include "PluginEditor.h"

// Construction, the host's fixed questions, the bus layout check and the plug-in factory.

VornProcessor::VornProcessor()
    : AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "Vorn", Vorn::createLayout())
{
    for (int i = 0; i < Vorn::numParams; ++i)
    {
        rawParameters[(size_t)i] = parameters.getRawParameterValue (Vorn::paramDefs[i].id);
        blockParameters[(size_t)i] = &blockValues[(size_t)i];
    }

    // A write that tells no listener still reaches the live value only when it differs from the
    // value the parameter last passed on; rewriting each value once makes that the current one.
    for (auto* parameter : getParameters())
        parameter->setValue (parameter->getValue());

    if (const auto& banks = Vorn::factoryBanks(); !banks.empty())
        currentBank = banks.front();

    // Nobody listens yet: the host and the panel read the values when they attach.
    selectProgram (0);
    keepLiveValuesForNextBlock();
}

VornProcessor::~VornProcessor() = default;

const juce::String VornProcessor::getName() const
{
    return "Vorn";
}

void VornProcessor::releaseResources() {}

double VornProcessor::getTailLengthSeconds() const
{
    return 10.0;
}

bool VornProcessor::acceptsMidi() const
{
    return true;
}

bool VornProcessor::producesMidi() const
{
    return false;
}

bool VornProcessor::isMidiEffect() const
{
    return false;
}

// The plug-in window: the image-drawn panel.
juce::AudioProcessorEditor* VornProcessor::createEditor()
{
    return new VornEditor (*this);
}

bool VornProcessor::hasEditor() const
{
    return true;
}

// Only a stereo main output: the first output bus must be exactly left and right.
bool VornProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto main = layouts.outputBuses.isEmpty() ? juce::AudioChannelSet() : layouts.outputBuses.getReference (0);
    return main == juce::AudioChannelSet::stereo();
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VornProcessor();
}
