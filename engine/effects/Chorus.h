#pragma once

#include "effects/EffectSettings.h"
#include "effects/Quiet.h"
#include "effects/SineSweep.h"
#include <vector>

namespace Vorn
{

// Two swept delay lines added to the doubled dry signal. Line A sweeps between 1 ms and
// 1 ms + depth and feeds its output back into itself; line B sweeps between 2 ms and 2 ms + depth,
// a quarter cycle ahead, without feedback. Switched off (or not yet prepared) the chorus still
// outputs the dry signal doubled. Fed silence until both lines hold nothing above its quiet floor,
// it sleeps (effects/Quiet.h): its output is then silence, as working through it would give.
class Chorus
{
public:
    // Sizes both lines to 110 ms plus 4 samples, clears them and restarts the sweeps. All or
    // nothing: when memory runs out it returns false and the chorus stays exactly as it was.
    bool prepare (double newSampleRate) noexcept;

    // Replaces buffer[0..n-1] by the chorus output. Allocates nothing. quietFloor: the largest
    // output its memory may still hold when it goes to sleep (0: only exact silence).
    void process (float* buffer, int n, const ChorusSettings& settings, float quietFloor = 0.0f) noexcept;

    // True while it sleeps (silent input, lines cleared).
    bool isAsleep() const noexcept { return asleep; }

    // The phase, in cycles, of the sweep of line A (0) or line B (1).
    double sweepPhase (int line) const noexcept { return phase[line == 0 ? 0 : 1]; }

    // Samples held by each line (0 before the first prepare).
    int lineLength() const noexcept { return (int) lineA.size(); }

private:
    void processOn (float* buffer, int n, const ChorusSettings& settings) noexcept;
    void processOff (float* buffer, int n, const ChorusSettings& settings) noexcept;
    void passSilence (int n, const ChorusSettings& settings) noexcept;
    void noteQuiet (bool silentInput, int n, float quietFloor) noexcept;

    double sampleRate = 44100.0;
    double phase[2] { 0.0, 0.25 };   // phase 0 sweeps line A, phase 1 line B
    std::vector<float> lineA;
    int writeA = 0;
    std::vector<float> lineB;
    int writeB = 0;
    float lastTapA = 0.0f;        // line A's output of the previous sample: the feedback source
    fx::SineSweep sweepA, sweepB; // the sines of phase 0 and phase 1
    fx::QuietCounter quiet;
    bool asleep = false;          // both lines and lastTapA are zero and the input was silent
};

} // namespace Vorn
