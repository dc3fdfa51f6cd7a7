/*
 * Moves one voice's state between the lane arrays and a plain VoiceState record, and runs a render
 * call over the sounding lanes. The constructor writes a default record into every lane, forgets
 * the remembered increments and resolves the lane kernels. render takes the sounding lanes once as
 * a bit mask. It then resets the filters whose type changed, copies the call's glide and feedback
 * into those lanes, and hands the same mask to the kernels. Last, it ends the voices whose key is
 * up and whose first envelope is idle.
 */
#include "synth/VoiceLanes.h"

#include "lanes/Kernels.h"
#include "synth/SliceSetup.h"
#include "tables/Wavetables.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

namespace Vorn
{

VoiceLanes::VoiceLanes() noexcept
{
    const VoiceState initial;
    for (int lane = 0; lane < voiceLaneCapacity; ++lane)
        write (lane, initial);

    // Fills every remembered increment with NaN, which compares unequal to any pitch, so no lane
    // reuses an increment it never computed.
    forgetIncrements();

    // The instruction set is found here, with the voices, rather than on the first render, which
    // may be on the audio thread.
    laneKernels();
}

VoiceState VoiceLanes::read (int lane) const noexcept
{
    VoiceState s;
    s.active = active[lane];
    s.held = held[lane];
    s.note = note[lane];
    s.stamp = stamp[lane];
    s.targetPitch = targetPitch[lane];
    s.glideCoef = glideCoef[lane];
    s.pitch = pitch[lane];
    s.pitchValid = pitchValid[lane];
    for (int k = 0; k < 4; ++k)
        s.phase[k] = phase[k][lane];
    s.heldNoise = heldNoise[lane];
    s.holdCount = holdCount[lane];
    for (int j = 0; j < 7; ++j)
        s.pink[j] = pink[j][lane];
    s.rng = rng[lane];

    for (int k = 0; k < numEnvelopes; ++k)
    {
        auto& e = s.env[k];
        e.stage = envStage[k][lane];
        e.level = envLevel[k][lane];
        e.delayCount = envDelayCount[k][lane];
        e.releaseCount = envReleaseCount[k][lane];
        e.delaySamples = envDelaySamples[k][lane];
        s.lfoDelayCount[k] = lfoDelayCount[k][lane];
    }

    // Worked example: G = 0.5 gives shares 6, 3, 1.5 and 0.75; with ladderSaturated 0.2 and a
    // stored ladder[l][0] of 1, memory 0 reads as 6 * 0.2 + 1 = 2.2, with fma rounding once.
    for (int l = 0; l < numFilters; ++l)
    {
        // The memories with the shares of the last saturated input (ladderShares).
        const float G = ladderGain[l][lane];
        const float G2 = G * G;
        const float shares[4]{12.0f * G, 12.0f * G2, 12.0f * (G2 * G), 12.0f * (G2 * G2)};
        for (int j = 0; j < 4; ++j)
            s.ladder[l].state[j] = std::fma (shares[j], ladderSaturated[l][lane], ladder[l][j][lane]);
        s.ladder[l].gain = G;
        s.ladder[l].feedback = ladderFeedback[l][lane];
        for (int j = 0; j < 2; ++j)
        {
            s.svf[l][j].ic1eq = svfIc1[l][j][lane];
            s.svf[l][j].ic2eq = svfIc2[l][j][lane];
        }
        s.lastFilterType[l] = lastFilterType[l][lane];
    }

    return s;
}

void VoiceLanes::write (int lane, const VoiceState& s) noexcept
{
    active[lane] = s.active;
    held[lane] = s.held;
    note[lane] = s.note;
    stamp[lane] = s.stamp;
    targetPitch[lane] = s.targetPitch;
    glideCoef[lane] = s.glideCoef;
    pitch[lane] = s.pitch;
    pitchValid[lane] = s.pitchValid;
    for (int k = 0; k < 4; ++k)
        phase[k][lane] = s.phase[k];
    heldNoise[lane] = s.heldNoise;
    holdCount[lane] = s.holdCount;
    for (int j = 0; j < 7; ++j)
        pink[j][lane] = s.pink[j];
    rng[lane] = s.rng;

    for (int k = 0; k < numEnvelopes; ++k)
    {
        const auto& e = s.env[k];
        envStage[k][lane] = e.stage;
        envLevel[k][lane] = e.level;
        envDelayCount[k][lane] = e.delayCount;
        envReleaseCount[k][lane] = e.releaseCount;
        envDelaySamples[k][lane] = e.delaySamples;
        lfoDelayCount[k][lane] = s.lfoDelayCount[k];
    }

    for (int l = 0; l < numFilters; ++l)
    {
        for (int j = 0; j < 4; ++j)
            ladder[l][j][lane] = s.ladder[l].state[j];
        // The record holds the memories themselves, so the saturated share is zeroed; read then
        // adds nothing and gives the same memories back.
        ladderSaturated[l][lane] = 0.0f;
        ladderGain[l][lane] = s.ladder[l].gain;
        ladderFeedback[l][lane] = s.ladder[l].feedback;
        for (int j = 0; j < 2; ++j)
        {
            svfIc1[l][j][lane] = s.svf[l][j].ic1eq;
            svfIc2[l][j][lane] = s.svf[l][j].ic2eq;
        }
        lastFilterType[l][lane] = s.lastFilterType[l];
    }
}

void VoiceLanes::forgetIncrements() noexcept
{
    for (auto& volts : incrementVolts)
        std::fill (std::begin (volts), std::end (volts), std::numeric_limits<float>::quiet_NaN());
}

namespace
{
// Without tables, or without a usable sample rate, the voices add silence and stand still.
bool canRender (const float* out, int count, const Settings& st, const Wavetables* tables) noexcept
{
    // A null out is accepted only when count <= 0, since nothing is then written; the sample rate
    // must be positive and finite.
    return tables != nullptr && tables->waveBank != nullptr && st.sampleRate > 0.0 && std::isfinite (st.sampleRate) &&
           (out != nullptr || count <= 0);
}

unsigned activeLanesOf (const VoiceLanes& v) noexcept
{
    // Lane v sets bit v: with lanes 0 and 2 sounding the mask is 0b101 = 5; 16 lanes need bits 0
    // to 15.
    unsigned bits = 0;
    for (int lane = 0; lane < voiceLaneCapacity; ++lane)
        if (v.active[lane])
            bits |= 1u << lane;
    return bits;
}

// The only way a voice ends by itself: envelope 1 idle after the key went up, seen at the end
// of a render call.
void endFinishedVoices (VoiceLanes& v, unsigned lanes) noexcept
{
    for (int lane = 0; lane < voiceLaneCapacity; ++lane)
        if ((lanes >> lane) & 1u)
            if (!v.held[lane] && v.envStage[0][lane] == EnvState::idle)
                v.active[lane] = false;
}
} // namespace

void VoiceLanes::render (float* out, int start, int count, const Settings& settings, const Wavetables* tables) noexcept
{
    // Taken once, before any rendering, so the kernels and endFinishedVoices see the same lanes
    // even if the render changes active.
    const unsigned lanes = activeLanesOf (*this);

    if (lanes == 0)
        return;

    // When this fails, no lane's state moves, but voices already released with an idle first
    // envelope still end below.
    if (canRender (out, count, settings, tables))
    {
        updateSliceSetup (setup, settings, *tables);

        // Increments hold only for one sample rate. incrementRate starts at 0 and canRender
        // requires a positive rate, so the first render always forgets them.
        if (settings.sampleRate != incrementRate)
        {
            forgetIncrements();
            incrementRate = settings.sampleRate;
        }

        for (int lane = 0; lane < voiceLaneCapacity; ++lane)
        {
            if (((lanes >> lane) & 1u) == 0)
                continue;

            // A filter whose type changed since the voice's last call starts from rest.
            for (int l = 0; l < numFilters; ++l)
            {
                // Compared per lane: a lane that was not sounding keeps its old type and is reset
                // when it next sounds.
                if (settings.filterType[l] == lastFilterType[l][lane])
                    continue;

                for (auto& s : ladder[l])
                    s[lane] = 0.0f;
                ladderSaturated[l][lane] = 0.0f;
                for (int j = 0; j < 2; ++j)
                    svfIc1[l][j][lane] = svfIc2[l][j][lane] = 0.0f;
                lastFilterType[l][lane] = settings.filterType[l];
            }

            // With glide off the lanes keep their previous coefficient.
            if (setup.glideOn)
                glideCoef[lane] = setup.glideCoef;
            for (int l = 0; l < numFilters; ++l)
                ladderFeedback[l][lane] = setup.filter[l].feedback;
        }

        // With count 0 the setup, filter resets and feedback are still updated; only the kernels
        // are skipped.
        if (count > 0)
            laneKernels().render (*this, setup, out, start, count, lanes);
    }

    endFinishedVoices (*this, lanes);
}

} // namespace Vorn
