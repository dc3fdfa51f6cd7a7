#pragma once

#include "files/Banks.h"

#include <juce_core/juce_core.h>

#include <vector>

// Offline playing and measuring of factory patches, shared by the render tool and the tests.
//
// Every patch plays a short phrase that suits its name (one hit for a drum, a held chord for a
// pad, a low line for a bass, a phrase for a lead) through a fresh processor at the default
// volume, and the result is measured with one loudness measure, so that the trims can make every
// patch equally loud.
namespace VornRender
{

// Sample rate of every factory render.
constexpr double renderRate = 48000.0;

// Host block size of every factory render.
constexpr int renderBlock = 512;

// The output stage saturates with tanh. A patch at the default volume keeps its peak before the
// saturation below this knee, where tanh bends a signal by at most 8 %.
constexpr float saturationKnee = 0.5f;

// The common loudness every factory patch is trimmed to, in the measure of `loudness` below. The
// short drum hits put their peak about 20 dB above this measure (a 400 ms block averages a hit of
// a few tens of milliseconds), so this target keeps even them below the knee; held sounds peak
// 10 to 16 dB above it.
constexpr double targetLoudness = -27.0;

// Trims stay within this range.
constexpr float minTrim = 0.1f;
constexpr float maxTrim = 30.0f;

// One key of a phrase: down at `on` seconds, up at `off` seconds.
struct Key
{
    int note;
    double on;
    double off;
};

// What a patch plays: its keys and the length of the render in seconds (the tail included).
struct Phrase
{
    const char* kind;
    std::vector<Key> keys;
    double length;
};

// The phrase a factory patch plays, chosen by its name; the copies of the default sound and any
// name not in the table play the default sound's phrase.
Phrase phraseFor (const juce::String& patchName);

// True when the phrase table names this patch itself.
bool hasOwnPhrase (const juce::String& patchName);

// One patch played: its name, its phrase's kind and channel 0 of the output (both channels of
// the output are the same).
struct Rendering
{
    juce::String name;
    const char* kind = "";
    std::vector<float> samples;
};

// Plays `program` of `bank` (the factory bank when null): a fresh processor is prepared at the
// render rate, the bank installed, the program selected and its phrase played in blocks of
// renderBlock.
Rendering renderProgram (int program, const Vorn::Bank* bank = nullptr);

// Integrated loudness of one channel, in LUFS: the signal is K-weighted (a high shelf of about
// +4 dB above 1.5 kHz and a high pass at about 38 Hz, the broadcast loudness pre-filter), its
// mean square taken over blocks of 400 ms every 100 ms, blocks below -70 LUFS dropped, then
// blocks more than 10 LU below the mean of the rest dropped, and the mean square of the blocks
// that remain given as -0.691 + 10 log10. A full-scale 1 kHz sine measures -3.01. Silence (or a
// render shorter than one block) gives -inf.
double loudness (const std::vector<float>& samples, double sampleRate);

// Largest magnitude before the output saturation: the output is tanh of it, so atanh undoes it.
float peakBeforeSaturation (const std::vector<float>& output);

// True when every sample is a finite number.
bool allFinite (const std::vector<float>& samples);

// The trim that moves a patch measured at `measured` LUFS with `currentTrim` to the target,
// limited to the trim range.
float trimFor (double measured, float currentTrim);

// Renders programs 0 .. count-1 on up to `threads` threads (each render with its own processor),
// in program order in the result.
std::vector<Rendering> renderPrograms (int count, const Vorn::Bank* bank, int threads);

} // namespace VornRender
