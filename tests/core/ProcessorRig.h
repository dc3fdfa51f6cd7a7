#pragma once

#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <vector>

// A processor played as a host plays it: parameters set through the host parameters, MIDI in
// small helper calls, blocks rendered into a stereo buffer.
struct ProcessorRig
{
    explicit ProcessorRig (double rate = 48000.0, int blockSize = 512, bool prepare = true) : sampleRate (rate)
    {
        // Levels are measured at unity trim: program 0 of a copy of the factory bank, trim 1.
        auto bank = Vorn::factoryBanks().front();
        if (!bank.patches.empty())
            bank.patches.front().trim = 1.0f;
        processor.installBank (std::move (bank));

        if (prepare)
            processor.prepareToPlay (rate, blockSize);
        plainVoice();
    }

    void set (const char* name, float value)
    {
        const int row = Vorn::findParam (name);
        ASSERT_GE (row, 0) << name;
        auto* p = processor.parameters.getParameter (Vorn::paramDefs[row].id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    // One oscillator straight to the output: osc 1 on classic wave `wave` at full level, instant
    // attack, full sustain, short release; no filters, modulation, glide or effects; poly.
    void plainVoice (int wave = 1)
    {
        set ("Osc 1 Wave", (static_cast<float> (wave) + 0.5f) * 10.0f / 11.0f);
        set ("Osc 1 Octave", 5.0f);
        set ("Osc 1 Tune", 0.0f);
        set ("Osc 1 Semitones", 0.0f);
        set ("Osc 1 Level", 10.0f);
        set ("Osc 1 Shape", 0.0f);
        set ("Osc 1 Route", 3.0f);
        for (const char* off : {"Osc 2 Route", "Osc 3 Route", "Ring Mod Route", "Noise Route"})
            set (off, 4.0f);
        set ("Env 1 Attack", 0.0f);
        set ("Env 1 Decay", 0.0f);
        set ("Env 1 Sustain", 10.0f);
        set ("Env 1 Release", 0.0f);
        for (const char* zero :
             {"Env 1 Amount", "Env 2 Amount", "Env 3 Amount", "LFO 1 Amount", "LFO 2 Amount", "LFO 3 Amount", "Glide",
              "Chorus On", "Flanger On", "Echo On", "Reverb On", "FX Route"})
            set (zero, 0.0f);
        set ("Mono/Poly", 10.0f);
        set ("Bend Range", 10.0f);
        set ("Volume", 10.0f);
    }

    void noteOn (int note, int at = 0, int channel = 1)
    {
        midi.addEvent (juce::MidiMessage::noteOn (channel, note, (juce::uint8)100), at);
    }
    void noteOff (int note, int at = 0, int channel = 1)
    {
        midi.addEvent (juce::MidiMessage::noteOff (channel, note), at);
    }
    void controller (int number, int at = 0, int channel = 1)
    {
        midi.addEvent (juce::MidiMessage::controllerEvent (channel, number, 0), at);
    }
    void wheel (int position, int at = 0, int channel = 1)
    {
        midi.addEvent (juce::MidiMessage::pitchWheel (channel, position), at);
    }

    void chord (std::initializer_list<int> notes, int at = 0)
    {
        for (int note : notes)
            noteOn (note, at);
    }

    // Renders one block with the pending MIDI into a buffer of `channels` channels that starts
    // full of noise; checks that channel 1 equals channel 0, returns channel 0.
    std::vector<float> render (int numSamples, int channels = 2)
    {
        juce::AudioBuffer<float> buffer (channels, numSamples);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < numSamples; ++i)
                buffer.setSample (ch, i, 0.75f);

        processor.processBlock (buffer, midi);
        EXPECT_TRUE (midi.isEmpty());
        last = buffer;

        if (channels < 1)
            return {};

        std::vector<float> out (buffer.getReadPointer (0), buffer.getReadPointer (0) + numSamples);
        if (channels > 1)
            for (int i = 0; i < numSamples; ++i)
                if (buffer.getSample (1, i) != out[(size_t)i])
                {
                    ADD_FAILURE() << "channels differ at " << i;
                    break;
                }
        return out;
    }

    // Renders `seconds` of audio in blocks of `blockSize`.
    std::vector<float> renderSeconds (double seconds, int blockSize = 512)
    {
        std::vector<float> out;
        const auto total = static_cast<int> (seconds * sampleRate);
        while ((int)out.size() < total)
        {
            const auto block = render (std::min (blockSize, total - (int)out.size()));
            out.insert (out.end(), block.begin(), block.end());
        }
        return out;
    }

    VornProcessor processor;
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> last;
    double sampleRate;
};

// Index of the first sample that is not exactly zero, or -1.
inline int firstSound (const std::vector<float>& samples)
{
    for (size_t i = 0; i < samples.size(); ++i)
        if (samples[i] != 0.0f)
            return (int)i;
    return -1;
}

inline double rms (const std::vector<float>& samples, size_t from = 0, size_t to = SIZE_MAX)
{
    to = std::min (to, samples.size());
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += (double)samples[i] * samples[i];
    return to > from ? std::sqrt (sum / (double)(to - from)) : 0.0;
}

// Frequency from the rising zero crossings (interpolated) between `from` and the end.
inline double measuredFrequency (const std::vector<float>& s, double sampleRate, size_t from = 0)
{
    double first = -1.0, lastCrossing = -1.0;
    int crossings = 0;
    for (size_t i = std::max<size_t> (from, 1); i < s.size(); ++i)
        if (s[i - 1] < 0.0f && s[i] >= 0.0f)
        {
            const double t = (double)(i - 1) + (double)-s[i - 1] / ((double)s[i] - (double)s[i - 1]);
            if (first < 0.0)
                first = t;
            lastCrossing = t;
            ++crossings;
        }
    return crossings > 1 ? (crossings - 1) * sampleRate / (lastCrossing - first) : 0.0;
}
