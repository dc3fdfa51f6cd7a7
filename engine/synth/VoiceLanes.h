#pragma once

#include "Settings.h"
#include "synth/SliceSetup.h"
#include "voice/VoiceState.h"

#include <cstdint>

// The voices of a voice set, stored side by side: each variable that the per-sample work touches
// is an array over the voices, so that the render loads the same variable of four, eight or
// sixteen neighbouring voices into one vector register and advances them all with one instruction.
// Voice v lives in lane v. A render call computes the groups of lanes that hold enough sounding
// voices (groups of sixteen, eight or four, as wide as the chosen instruction set's vectors allow,
// see synth/VoicePaths.h and lanes/Kernels.cpp), and every other sounding voice alone, its samples
// side by side in the vector registers instead (lanes/Solo.h);
// the lanes of voices that are not sounding are computed along but keep their state, and a group
// without a sounding voice costs nothing. A voice sounds the same to the last bit whichever way
// it is rendered.
//
// Accuracy of the lane render against renderReference, the plain render of one voice at a time
// with the C library's functions (tests/engine/VoiceContractTest.cpp holds it to this):
// - envelopes, glide, counters, noise, voice ends and every phase advance are computed with the
//   same single- and double-precision operations in the same order: envelope stages change and
//   voices end on the same samples;
// - increments come from exponentials evaluated in double precision (math/VectorMath.h), so they are
//   the nearest floats, as the C library's are in all but a few inputs in 10^5: a steady pitch's
//   phase follows the plain render's exactly, a moving one's within a few parts in 10^9 of a
//   cycle, and every oscillator keeps the plain render's frequency within 1e-5 (far closer in
//   fact) without drifting;
// - the filters use single-precision functions within a few parts in 10^7 and regroup the
//   ladder's arithmetic; a ladder oscillating by itself keeps its frequency within 1e-5 but its
//   free-running phase wanders from the plain render's;
// - so for patches whose oscillators are neither synced nor frequency-modulated and whose filters
//   do not oscillate by themselves, the difference stays 80 dB below the plain render (its RMS
//   within 1e-4 of the plain render's RMS). A synced or modulated oscillator turns differences in
//   the last bits of its master's phase into single samples a few per cent off at the edges of
//   bright waves (the plain render does as much when its own phases move by 1e-9 cycles): with
//   sync or FM the difference stays 54 dB below.

namespace Vorn
{

class Wavetables;

constexpr int voiceLaneCapacity = 16; // nine voices in whole groups of the widest vectors (16 floats)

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

    // Drops the remembered increments (see incrementVolts).
    void forgetIncrements() noexcept;

    // One voice's state as a plain record, and back.
    VoiceState read (int lane) const noexcept;
    void write (int lane, const VoiceState& state) noexcept;

    // Per voice, outside the per-sample work.
    alignas (64) LaneArray<bool> active{};
    alignas (64) LaneArray<bool> held{};
    alignas (64) LaneArray<int> note{};
    alignas (64) LaneArray<std::uint32_t> stamp{};
    alignas (64) LaneArray<bool> pitchValid{};
    alignas (64) LaneArray<std::int32_t> envDelaySamples[numEnvelopes]{};
    alignas (64) LaneArray<int> lastFilterType[numFilters]{};

    // The per-sample state.
    alignas (64) LaneArray<float> targetPitch{};
    alignas (64) LaneArray<float> glideCoef{};
    alignas (64) LaneArray<float> pitch{};
    alignas (64) LaneArray<double> phase[4]{};
    alignas (64) LaneArray<float> heldNoise{};
    alignas (64) LaneArray<std::int32_t> holdCount{};
    alignas (64) LaneArray<float> pink[7]{};
    alignas (64) LaneArray<std::uint32_t> rng{};
    alignas (64) LaneArray<std::int32_t> envStage[numEnvelopes]{};
    alignas (64) LaneArray<float> envLevel[numEnvelopes]{};
    alignas (64) LaneArray<std::int32_t> envDelayCount[numEnvelopes]{};
    alignas (64) LaneArray<std::int32_t> envReleaseCount[numEnvelopes]{};
    alignas (64) LaneArray<std::int32_t> lfoDelayCount[numLfos]{};
    // The ladder's memories are kept less what the last sample's saturated input adds to them
    // (see ladderStep in lanes/Filters.h): memory j is ladder[j] + 12 G^(j+1) ladderSaturated, with G
    // the last sample's gain ladderGain; read() and write() give and take the memories themselves.
    alignas (64) LaneArray<float> ladder[numFilters][4]{};
    alignas (64) LaneArray<float> ladderSaturated[numFilters]{};
    alignas (64) LaneArray<float> ladderGain[numFilters]{};
    alignas (64) LaneArray<float> ladderFeedback[numFilters]{};
    alignas (64) LaneArray<float> svfIc1[numFilters][2]{};
    alignas (64) LaneArray<float> svfIc2[numFilters][2]{};

    // The last increment each oscillator (and the sub, index 3) computed, for the pitch it was
    // computed for (NaN: none yet), and whether it came from the precise exponential: a steady
    // pitch keeps its increment from call to call, so that how a block is cut into calls never
    // changes the sound. Valid for the sample rate incrementRate.
    alignas (64) LaneArray<float> incrementVolts[4]{};
    alignas (64) LaneArray<float> increment[4]{};
    alignas (64) LaneArray<std::int32_t> incrementPrecise[4]{};
    double incrementRate = 0.0;

    // The settings of the last render call as the per-sample work reads them.
    SliceSetup setup;
};

} // namespace Vorn
