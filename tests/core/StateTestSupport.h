#pragma once

#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Helpers for the saved-state and patch-file tests: chunks built by hand, parameter access by
// row, and a fingerprint of everything a restore or a patch load could change.
namespace StateTest
{

// Records what the processor tells its host.
struct HostLog : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++parameterChanges; }

    void audioProcessorChanged (juce::AudioProcessor*, const juce::AudioProcessorListener::ChangeDetails& details) override
    {
        const bool onlyProgram = details.programChanged && !details.parameterInfoChanged && !details.latencyChanged &&
                                 !details.nonParameterStateChanged;
        ++(onlyProgram ? programChanges : otherChanges);
    }

    int parameterChanges = 0;
    int programChanges = 0;
    int otherChanges = 0;
};

inline juce::RangedAudioParameter& param (VornProcessor& p, int row)
{
    return *p.parameters.getParameter (Vorn::paramDefs[row].id);
}

// A parameter's value in its own units.
inline float value (VornProcessor& p, int row)
{
    auto& prm = param (p, row);
    return prm.convertFrom0to1 (prm.getValue());
}

inline void setValue (VornProcessor& p, int row, float v)
{
    auto& prm = param (p, row);
    prm.setValueNotifyingHost (prm.convertTo0to1 (v));
}

// The value a parameter ends at when `v` is written into it.
inline float snapped (VornProcessor& p, int row, float v)
{
    auto& prm = param (p, row);
    return prm.convertFrom0to1 (prm.convertTo0to1 (v));
}

inline int row (const char* name)
{
    const int r = Vorn::findParam (name);
    EXPECT_GE (r, 0) << name;
    return r;
}

inline std::vector<float> values (VornProcessor& p)
{
    std::vector<float> v;
    for (int k = 0; k < Vorn::numParams; ++k)
        v.push_back (value (p, k));
    return v;
}

inline juce::MemoryBlock save (VornProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

inline void restore (VornProcessor& p, const juce::MemoryBlock& block)
{
    p.setStateInformation (block.getData(), (int)block.getSize());
}

// A chunk laid out by hand: magic "VC2!", the length field, the text, a zero byte.
inline juce::MemoryBlock chunk (const std::string& xml, juce::int64 lengthField = -1, bool zeroByte = true)
{
    juce::MemoryBlock block;
    const auto length = (juce::uint32) (lengthField < 0 ? (juce::int64)xml.size() : lengthField);
    const unsigned char header[8] = {'V',
                                     'C',
                                     '2',
                                     '!',
                                     (unsigned char)(length & 0xff),
                                     (unsigned char)((length >> 8) & 0xff),
                                     (unsigned char)((length >> 16) & 0xff),
                                     (unsigned char)((length >> 24) & 0xff)};
    block.append (header, sizeof (header));
    block.append (xml.data(), xml.size());
    if (zeroByte)
        block.append ("", 1);
    return block;
}

// The text of a chunk as saved (between the header and the zero byte).
inline std::string textOf (const juce::MemoryBlock& block)
{
    if (block.getSize() < 9)
        return {};
    return std::string (static_cast<const char*> (block.getData()) + 8, block.getSize() - 9);
}

// Everything a restore or a patch load could change: the saved bytes (live values, program,
// bank index, trim, an edited bank), the bank's name, flag and every program name, and the
// stored values of an unedited bank through its programs' names.
struct Fingerprint
{
    explicit Fingerprint (VornProcessor& p)
        : state (save (p)), bankName (p.getBankName()), bankIndex (p.getBankIndex()), edited (p.isBankEdited()),
          program (p.getCurrentProgram()), trim (p.getCurrentTrim()), live (values (p))
    {
        for (int i = 0; i < p.getNumPrograms(); ++i)
            names.add (p.getProgramName (i));
    }

    bool operator== (const Fingerprint& o) const
    {
        return state == o.state && bankName == o.bankName && bankIndex == o.bankIndex && edited == o.edited &&
               program == o.program && trim == o.trim && live == o.live && names == o.names;
    }

    juce::MemoryBlock state;
    juce::String bankName;
    int bankIndex;
    bool edited;
    int program;
    float trim;
    std::vector<float> live;
    juce::StringArray names;
};

// A processor moved away from its start: program 7, two knobs turned, program 2 renamed.
inline void disturb (VornProcessor& p)
{
    p.setCurrentProgram (7);
    setValue (p, row ("Osc 1 Level"), 3.25f);
    setValue (p, row ("Filter 1 Resonance"), 1.5f);
    p.changeProgramName (2, "Disturbed");
}

} // namespace StateTest
