#pragma once

#include "effects/EffectSettings.h"
#include "effects/SineSweep.h"
#include <vector>

namespace Vorn
{

// Two swept delay lines added to the doubled dry signal. Line A sweeps between 1 ms and
// 1 ms + depth and feeds its output back into itself; line B sweeps between 2 ms and 2 ms + depth,
// a quarter cycle ahead, without feedback. Switched off (or not yet prepared) the chorus still
// outputs the dry signal doubled.
class Chorus
{
public:
    // Sizes both lines to 110 ms plus 4 samples, clears them and restarts the sweeps. All or
    // nothing: when memory runs out it returns false and the chorus stays exactly as it was.
    bool prepare (double newSampleRate) noexcept;

    // Replaces buffer[0..n-1] by the chorus output. Allocates nothing.
    void process (float* buffer, int n, const ChorusSettings& settings) noexcept;

    // Samples held by each line (0 before the first prepare).
    int lineLength() const noexcept { return (int) lineA.size(); }

private:
    void processOn (float* buffer, int n, const ChorusSettings& settings) noexcept;
    void processOff (float* buffer, int n, const ChorusSettings& settings) noexcept;

    double sampleRate = 44100.0;
    double phase[2] { 0.0, 0.25 };   // phase 0 sweeps line A, phase 1 line B
    std::vector<float> lineA;
    int writeA = 0;
    std::vector<float> lineB;
    int writeB = 0;
    float lastTapA = 0.0f;        // line A's output of the previous sample: the feedback source
    fx::SineSweep sweepA, sweepB; // the sines of phase 0 and phase 1
};

} // namespace Vorn
