#include "params/Params.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <memory>

// The built VST3 bundle loaded through the framework's VST3 hosting, as a host loads it: through
// the plug-in's factory and the VST3 interfaces, not the class. The references come from the
// sources: the parameter table (compiled into this test) and the factory text.

namespace
{

using Vorn::numParams;
using Vorn::paramDefs;
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

juce::File bundle()
{
    // The binary lies in Vorn.vst3/Contents/<architecture>/.
    return juce::File (VORN_VST3_BINARY).getParentDirectory().getParentDirectory().getParentDirectory();
}

// What a host hands to the framework's VST3 hosting: the bundle, except on Windows, where the
// framework loads the named file itself as the library and so takes the binary inside the bundle.
juce::File pluginFile()
{
#if JUCE_WINDOWS
    return juce::File (VORN_VST3_BINARY);
#else
    return bundle();
#endif
}

juce::StringArray factoryNames()
{
    juce::StringArray lines, names;
    lines.addLines (juce::File (VORN_FACTORY_CSV).loadFileAsString());
    for (const auto& line : lines)
        if (line.trim().isNotEmpty())
            names.add (line.upToFirstOccurrenceOf (",", false, false));
    return names;
}

std::unique_ptr<juce::AudioPluginInstance> loadPlugin()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, pluginFile().getFullPathName());
    if (types.isEmpty())
        return {};

    juce::String error;
    auto instance = format.createInstanceFromDescription (*types[0], rate, blockSize, error);
    EXPECT_TRUE (error.isEmpty()) << error;
    return instance;
}

struct Vst3Host : ::testing::Test
{
    void SetUp() override
    {
        ASSERT_TRUE (bundle().isDirectory()) << bundle().getFullPathName();
        plugin = loadPlugin();
        ASSERT_NE (plugin, nullptr);
    }

    // Renders `blocks` blocks; the first carries `midi`. Returns both channels, one after the other.
    std::vector<float> render (juce::MidiBuffer midi, int blocks, std::vector<float>* right = nullptr)
    {
        std::vector<float> left;
        juce::AudioBuffer<float> buffer (2, blockSize);
        for (int b = 0; b < blocks; ++b)
        {
            buffer.clear();
            plugin->processBlock (buffer, midi);
            midi.clear();
            left.insert (left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
            if (right != nullptr)
                right->insert (right->end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + blockSize);
        }
        return left;
    }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
};

} // namespace

TEST_F (Vst3Host, DescribesAnInstrument)
{
    const auto description = plugin->getPluginDescription();
    EXPECT_EQ (description.name, juce::String ("Vorn"));
    EXPECT_EQ (description.manufacturerName, juce::String ("Talvek"));
    EXPECT_EQ (description.version, juce::String ("2.0.0"));
    EXPECT_TRUE (description.isInstrument);
    EXPECT_TRUE (description.category.contains ("Instrument")) << description.category;
    EXPECT_TRUE (plugin->acceptsMidi());
    EXPECT_EQ (plugin->getTotalNumOutputChannels(), 2);
    EXPECT_EQ (plugin->getTotalNumInputChannels(), 0);
}

TEST_F (Vst3Host, Reports105ParametersWithTheTablesIdsNamesAndRanges)
{
    // Besides the instrument's own, the VST3 wrapper adds a bypass, a program-change parameter
    // ("Program", for the host's program list) and, for MIDI controllers and the pitch wheel,
    // parameters that cannot be automated.
    std::vector<juce::AudioProcessorParameter*> params;
    int programParameters = 0;
    for (auto* p : plugin->getParameters())
    {
        if (p == plugin->getBypassParameter() || !p->isAutomatable())
            continue;
        if (p->getName (100) == "Program")
            ++programParameters;
        else
            params.push_back (p);
    }
    EXPECT_EQ (programParameters, 1);
    ASSERT_EQ ((int)params.size(), numParams);

    for (int i = 0; i < numParams; ++i)
    {
        const auto& def = paramDefs[i];
        auto* p = params[(size_t)i];
        SCOPED_TRACE (def.name);

        // The VST3 wrapper numbers a parameter by the hash of its id, kept positive.
        const auto vst3Id = static_cast<juce::uint32> (juce::String (def.id).hashCode()) & 0x7fffffffu;
        auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (p);
        ASSERT_NE (hosted, nullptr);
        EXPECT_EQ (hosted->getParameterID(), juce::String (vst3Id));

        EXPECT_EQ (p->getName (100), juce::String (def.name));
        const float span = def.maxValue - def.minValue;
        EXPECT_NEAR (p->getDefaultValue(), (def.defaultValue - def.minValue) / span, 1e-5f);
        EXPECT_EQ (p->getText (0.0f, 100), Vorn::valueText (i, def.minValue));
        EXPECT_EQ (p->getText (1.0f, 100), Vorn::valueText (i, def.maxValue));
    }
}

TEST_F (Vst3Host, Offers128ProgramsWithTheFactoryNamesAndSwitchesThem)
{
    const auto names = factoryNames();
    ASSERT_EQ (plugin->getNumPrograms(), names.size());
    for (int i = 0; i < names.size(); ++i)
        EXPECT_EQ (plugin->getProgramName (i), names[i]) << i;

    EXPECT_EQ (plugin->getCurrentProgram(), 0);

    const auto values = [this]
    {
        std::vector<float> v;
        for (auto* p : plugin->getParameters())
            v.push_back (p->getValue());
        return v;
    };

    const auto before = values();
    plugin->setCurrentProgram (3);
    EXPECT_EQ (plugin->getCurrentProgram(), 3);
    EXPECT_NE (values(), before) << "program 3 brings its own values";
}

TEST_F (Vst3Host, RendersAChordWithIdenticalFiniteChannels)
{
    plugin->setCurrentProgram (0);
    plugin->prepareToPlay (rate, blockSize);

    juce::MidiBuffer midi;
    for (int note : {60, 64, 67, 71})
        midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8)100), 10);

    std::vector<float> right;
    const auto left = render (midi, 40, &right);

    double energy = 0.0;
    for (size_t i = 0; i < left.size(); ++i)
    {
        ASSERT_TRUE (std::isfinite (left[i])) << i;
        ASSERT_EQ (left[i], right[i]) << i;
        energy += (double)left[i] * left[i];
    }
    EXPECT_GT (energy, 0.0);
    plugin->releaseResources();
}

namespace
{

// The values of factory patch `index` as the factory text holds them.
std::vector<float> factoryValues (int index)
{
    juce::StringArray lines, fields;
    lines.addLines (juce::File (VORN_FACTORY_CSV).loadFileAsString());
    lines.removeEmptyStrings();
    fields.addTokens (lines[index], ",", "");
    std::vector<float> values;
    for (int k = 1; k <= numParams; ++k)
        values.push_back (fields[k].getFloatValue());
    return values;
}

// The host's values (0..1) of factory patch `index`: the text's values brought into their ranges
// and, for parameters with choices, onto whole steps.
std::vector<float> factoryHostValues (int index)
{
    const auto values = factoryValues (index);
    std::vector<float> hostValues;
    for (int k = 0; k < numParams; ++k)
    {
        const auto& def = paramDefs[k];
        const float v = juce::jlimit (def.minValue, def.maxValue, values[(size_t)k]);
        const bool stepped = juce::String (def.choices).isNotEmpty();
        const float snapped = stepped ? def.minValue + std::floor (v - def.minValue + 0.5f) : v;
        hostValues.push_back ((snapped - def.minValue) / (def.maxValue - def.minValue));
    }
    return hostValues;
}

// The instrument's own parameters, in table order, without those the VST3 wrapper adds.
std::vector<juce::AudioProcessorParameter*> instrumentParameters (juce::AudioPluginInstance& instance)
{
    std::vector<juce::AudioProcessorParameter*> params;
    for (auto* p : instance.getParameters())
        if (p != instance.getBypassParameter() && p->isAutomatable() && p->getName (100) != "Program")
            params.push_back (p);
    return params;
}

} // namespace

TEST_F (Vst3Host, StateRoundTripsIntoAFreshInstance)
{
    // A program chosen from the host's list, and then one knob turned.
    plugin->setCurrentProgram (5);
    const int editedRow = 7;
    instrumentParameters (*plugin)[(size_t)editedRow]->setValueNotifyingHost (0.3f);

    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);

    auto fresh = loadPlugin();
    ASSERT_NE (fresh, nullptr);
    fresh->setStateInformation (state.getData(), (int)state.getSize());
    EXPECT_EQ (fresh->getCurrentProgram(), 5);

    // The reference is the factory text: patch 5 with the one knob turned.
    const auto patch = factoryHostValues (5);
    const auto params = instrumentParameters (*fresh);
    ASSERT_EQ ((int)params.size(), numParams);
    for (int k = 0; k < numParams; ++k)
        EXPECT_NEAR (params[(size_t)k]->getValue(), k == editedRow ? 0.3f : patch[(size_t)k], 1.0e-5f)
            << paramDefs[k].name;

    // And the restored instance saves the same state again.
    juce::MemoryBlock again;
    fresh->getStateInformation (again);
    EXPECT_EQ (again, state);
}
