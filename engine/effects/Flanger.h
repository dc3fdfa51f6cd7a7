#pragma once

#include "effects/EffectSettings.h"
#include "effects/Quiet.h"
#include "effects/SineSweep.h"
#include <vector>

namespace Vorn
{

// One short delay line swept between 1 sample and 5 ms + 1 sample, with feedback, added to the
// unchanged dry signal. The line, its feedback and the sweep run whether or not the flanger is
// on; switched off (or not yet prepared) it passes the buffer unchanged. Fed silence until its
// line holds nothing above its quiet floor, it sleeps (effects/Quiet.h).
class Flanger
{
public:
    // Sizes the line to 6 ms plus 4 samples, clears it and restarts the sweep. All or nothing:
    // when memory runs out it returns false and the flanger stays exactly as it was.
    bool prepare (double newSampleRate) noexcept;

    // Replaces buffer[0..n-1] by the flanger output. Allocates nothing. quietFloor: the largest
    // output its memory may still hold when it goes to sleep (0: only exact silence).
    void process (float* buffer, int n, const FlangerSettings& settings, float quietFloor = 0.0f) noexcept;

    // True while it sleeps (silent input, line cleared).
    bool isAsleep() const noexcept { return asleep; }

    // The phase of the sweep, in cycles.
    double sweepPhase() const noexcept { return phase; }

    // Samples held by the line (0 before the first prepare).
    int lineLength() const noexcept { return (int) line.size(); }

private:
    template <bool on> void run (float* buffer, int n, const FlangerSettings& settings) noexcept;
    void passSilence (int n, const FlangerSettings& settings) noexcept;

    double sampleRate = 44100.0;
    double phase = 0.0;
    std::vector<float> line;
    int write = 0;
    fx::SineSweep sweep; // the sine of the phase
    fx::QuietCounter quiet;
    bool asleep = false; // the line is zero and the input was silent
};

} // namespace Vorn
