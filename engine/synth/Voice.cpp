/*
 * Starts, releases and resets one lane of the shared VoiceLanes arrays. start clears phases,
 * filters and envelopes only when the lane is idle, so a retrigger or a legato change keeps them,
 * and reset clears pitchValid so the next start jumps straight to its pitch.
 */
#include "synth/Voice.h"

#include <algorithm>
#include <cmath>

namespace Vorn
{

namespace
{
// trunc(seconds * sampleRate) in double precision, held to a range an int can carry.
int samplesOf (float seconds, double sampleRate) noexcept
{
    // Results between -1 and 0 samples come out 0; -1 or below, and NaN, give -1; the top is held
    // at 10^9. Worked: 0.25 s at 48000 Hz gives 12000.
    const double d = std::trunc (static_cast<double> (seconds) * sampleRate);
    return d > -1.0 ? static_cast<int> (std::min (d, 1.0e9)) : -1;
}
} // namespace

void Voice::start (int newNote, const Settings& settings) noexcept
{
    auto& v = *lanes;

    if (!v.active[lane])
    {
        for (int k = 0; k < numEnvelopes; ++k)
        {
            v.envStage[k][lane] = EnvState::idle;
            v.envLevel[k][lane] = 0.0f;
        }

        for (auto& p : v.phase)
            p[lane] = 0.0;

        v.holdCount[lane] = 0;

        for (int l = 0; l < numFilters; ++l)
        {
            for (auto& s : v.ladder[l])
                s[lane] = 0.0f;
            v.ladderSaturated[l][lane] = 0.0f;
            for (int j = 0; j < 2; ++j)
                v.svfIc1[l][j][lane] = v.svfIc2[l][j][lane] = 0.0f;
        }
    }

    v.note[lane] = newNote;
    // Note 69 gives 5.0 and each octave adds 1: note 81 gives 6.0.
    v.targetPitch[lane] = static_cast<float> (newNote - 69) / 12.0f + 5.0f;

    if (!v.pitchValid[lane])
    {
        v.pitch[lane] = v.targetPitch[lane];
        v.pitchValid[lane] = true;
    }

    v.active[lane] = true;
    v.held[lane] = true;

    for (int k = 0; k < numEnvelopes; ++k)
    {
        v.lfoDelayCount[k][lane] = samplesOf (settings.lfoDelay[k], settings.sampleRate);
        v.envReleaseCount[k][lane] = -1;
        const int d = samplesOf (settings.envDelay[k], settings.sampleRate);
        v.envDelaySamples[k][lane] = std::max (0, d);

        // A positive delay counts down first and leaves the current stage as it is; otherwise the
        // attack begins at once.
        if (d > 0)
        {
            v.envDelayCount[k][lane] = d;
        }
        else
        {
            v.envStage[k][lane] = EnvState::attack;
            v.envDelayCount[k][lane] = -1;
        }
    }
}

void Voice::release() noexcept
{
    auto& v = *lanes;
    v.held[lane] = false;

    // The release waits as many samples as the attack delay, 0 when there is none; the -1 set by
    // start means no release is pending.
    for (int k = 0; k < numEnvelopes; ++k)
        v.envReleaseCount[k][lane] = v.envDelaySamples[k][lane];
}

void Voice::reset() noexcept
{
    auto& v = *lanes;

    for (int k = 0; k < numEnvelopes; ++k)
    {
        v.envStage[k][lane] = EnvState::idle;
        v.envLevel[k][lane] = 0.0f;
        v.envDelayCount[k][lane] = -1;
        v.envReleaseCount[k][lane] = -1;
    }

    v.active[lane] = false;
    v.held[lane] = false;
    v.pitchValid[lane] = false;
}

} // namespace Vorn
