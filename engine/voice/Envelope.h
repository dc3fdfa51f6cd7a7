#pragma once

#include "Settings.h"

#include <algorithm>
#include <cmath>

// One envelope of a voice: a linear attack to full level, an exponential decay to the sustain
// level, and an exponential release, each stage timed by a 0..10 knob. A delay postpones both the
// gate on and the gate off by the same number of samples.

namespace Vorn
{

struct EnvState
{
    enum Stage : int
    {
        idle = 0,
        attack = 1,
        decay = 2,
        sustainStage = 3,
        releaseStage = 4
    };

    int stage = idle;
    float level = 0.0f;       // 0..1
    float attackStep = 1.0f;  // level added per sample in attack
    float decayCoef = 0.0f;   // per-sample multiplier of the distance to the sustain level
    float releaseCoef = 0.0f; // per-sample multiplier of the level in release
    float sustain = 1.0f;     // 0..1
    int delayCount = -1;      // samples before the attack starts; -1 when none is pending
    int releaseCount = -1;    // samples before the release starts; -1 when none is pending
    int delaySamples = 0;     // the delay applied to both gate on and gate off

    // Stage times from the knob values. Computed once per render call and shared by every
    // voice, the plain and the lane render alike, so both step their envelopes identically.
    void setCoefficients (const EnvSettings& knobs, float sampleRate) noexcept
    {
        const float a = std::max (0.0f, knobs.attack);
        attackStep = 1.0f / std::max (1.0f, (a * a * a / 200.0f + 0.002f) * sampleRate);

        const float d = std::max (0.0f, knobs.decay);
        const float decaySeconds = std::max (0.0005f, (d * d * d / 200.0f + 0.002f) * 0.4f + 0.03f);
        decayCoef = std::exp (-1.0f / (decaySeconds * sampleRate));

        const float r = std::max (0.0f, knobs.release);
        const float releaseSeconds = std::max (0.0005f, (r * r * r / 200.0f + 0.002f) * 0.4f + 0.01f);
        releaseCoef = std::exp (-1.0f / (releaseSeconds * sampleRate));

        const float s = knobs.sustain * 0.1f;
        sustain = s < 0.0f ? 0.0f : std::min (1.0f, s);
    }

    // The delay and release counters of one sample. The delay is looked at first, so when both
    // run out on the same sample the release wins.
    void tickCounters() noexcept
    {
        if (delayCount > 0)
        {
            --delayCount;

            if (delayCount == 0)
            {
                stage = attack;
                delayCount = -1;
            }
        }

        if (releaseCount >= 0)
        {
            if (releaseCount > 0)
            {
                --releaseCount;

                if (releaseCount != 0)
                    return;
            }

            if (stage != idle)
                stage = releaseStage;

            releaseCount = -1;
        }
    }

    // One sample of the envelope's level.
    void step() noexcept
    {
        switch (stage)
        {
        case attack:
            level += attackStep;

            if (level >= 1.0f)
            {
                level = 1.0f;
                stage = decay;
            }
            break;

        case decay:
            level = sustain + (level - sustain) * decayCoef;

            if (std::abs (level - sustain) < 0.0005f)
            {
                level = sustain;
                stage = sustainStage;
            }
            break;

        case sustainStage:
            level = sustain;
            break;

        case releaseStage:
            level = level * releaseCoef;

            if (level < 0.0002f)
            {
                level = 0.0f;
                stage = idle;
            }
            break;

        default:
            break;
        }
    }

    // The envelope's output 0..10, or 10 minus that when inverted.
    float output (bool inverted) const noexcept
    {
        const float e = 10.0f * level;
        return inverted ? 10.0f - e : e;
    }
};

} // namespace Vorn
