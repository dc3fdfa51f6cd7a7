#pragma once

#include "Settings.h"
#include "VoiceState.h"

#include <cstdint>

// The voices of a voice set, stored side by side: each variable that the per-sample work touches
// is an array over the voices, so that the render loads the same variable of four or eight
// neighbouring voices into one vector register and advances them all with one instruction. Voice
// v lives in lane v. A render call computes every group of lanes that holds a sounding voice
// (groups of eight, of four, or single lanes, by the chosen instruction set, see VoicePaths.h);
// the lanes of voices that are not sounding are computed along but keep their state, and a group
// without a sounding voice costs nothing.
//
// Accuracy of the lane render against renderReference, the plain render of one voice at a time
// with the C library's functions (tests/engine/VoiceContractTest.cpp holds it to this):
// - envelopes, glide, counters, phases, noise and the voice's end are computed with the same
//   single- and double-precision operations in the same order, and so are equal, sample for
//   sample: stage changes and voice ends fall on the same samples;
// - the oscillators' and the sub's increments and the FM sine use functions that round to the
//   nearest float as the C library's do (VectorMath.h), so the phases follow the reference's and
//   pitch does not drift;
// - the filters use faster functions within a few parts in 10^7 and regroup their arithmetic,
//   so the output differs from the reference's by at most 1e-4 of its RMS for any patch whose
//   filters do not oscillate by themselves; a self-oscillating ladder keeps its frequency
//   within 1e-5, but its free-running phase wanders from the reference's.

namespace Vorn
{

class Wavetables;

constexpr int voiceLaneCapacity = 12; // nine voices in whole groups of four lanes

template <typename T> using LaneArray = T[voiceLaneCapacity];

struct VoiceLanes
{
    VoiceLanes() noexcept;

    // Adds count samples of every sounding voice, in lane order, into out[start] ..
    // out[start + count - 1]; start is also the block position at which the LFO samples are read.
    // Adds silence while the wave tables are unavailable (null). At the end of the call, a voice
    // whose key is up and whose first envelope is idle stops sounding.
    void render (float* out, int start, int count, const Settings& settings, const Wavetables* tables) noexcept;

    // The same, one voice after another, one sample at a time, with the C library's functions
    // exactly as the formulas are written: the model the lane render is checked against.
    void renderReference (float* out, int start, int count, const Settings& settings,
                          const Wavetables* tables) noexcept;

    // One voice's state as a plain record, and back.
    VoiceState read (int lane) const noexcept;
    void write (int lane, const VoiceState& state) noexcept;

    // Per voice, outside the per-sample work.
    alignas (32) LaneArray<bool> active{};
    alignas (32) LaneArray<bool> held{};
    alignas (32) LaneArray<int> note{};
    alignas (32) LaneArray<std::uint32_t> stamp{};
    alignas (32) LaneArray<bool> pitchValid{};
    alignas (32) LaneArray<std::int32_t> envDelaySamples[numEnvelopes]{};
    alignas (32) LaneArray<int> lastFilterType[numFilters]{};

    // The per-sample state.
    alignas (32) LaneArray<float> targetPitch{};
    alignas (32) LaneArray<float> glideCoef{};
    alignas (32) LaneArray<float> pitch{};
    alignas (32) LaneArray<double> phase[4]{};
    alignas (32) LaneArray<float> heldNoise{};
    alignas (32) LaneArray<std::int32_t> holdCount{};
    alignas (32) LaneArray<float> pink[7]{};
    alignas (32) LaneArray<std::uint32_t> rng{};
    alignas (32) LaneArray<std::int32_t> envStage[numEnvelopes]{};
    alignas (32) LaneArray<float> envLevel[numEnvelopes]{};
    alignas (32) LaneArray<std::int32_t> envDelayCount[numEnvelopes]{};
    alignas (32) LaneArray<std::int32_t> envReleaseCount[numEnvelopes]{};
    alignas (32) LaneArray<std::int32_t> lfoDelayCount[numLfos]{};
    alignas (32) LaneArray<float> ladder[numFilters][4]{};
    alignas (32) LaneArray<float> ladderGain[numFilters]{};
    alignas (32) LaneArray<float> ladderFeedback[numFilters]{};
    alignas (32) LaneArray<float> svfIc1[numFilters][2]{};
    alignas (32) LaneArray<float> svfIc2[numFilters][2]{};
};

} // namespace Vorn
