#pragma once

#include "effects/EffectSettings.h"
#include <vector>

namespace Vorn
{

// A delay of up to 3 seconds with feedback, crossfaded with the dry signal. A change of the time
// glides with a 50 ms time constant, bending the pitch of what is in the line. Switched off (or
// not yet prepared) the echo passes the buffer unchanged and its line stands still.
class Echo
{
public:
    // Sizes the line to 3 s plus 12 samples, clears it and forgets the glided delay. All or
    // nothing: when memory runs out it returns false and the echo stays exactly as it was.
    bool prepare (double newSampleRate) noexcept;

    // Replaces buffer[0..n-1] by the echo output. Allocates nothing.
    void process (float* buffer, int n, const EchoSettings& settings) noexcept;

    // Samples held by the line (0 before the first prepare).
    int lineLength() const noexcept { return (int) line.size(); }

private:
    // The block at the unchanging delay smoothedDelay.
    void runSteady (float* buffer, int n, float feedback, float wet) noexcept;

    double sampleRate = 44100.0;
    std::vector<float> line;
    int write = 0;
    float smoothedDelay = 0.0f;   // samples; 0 = not set since prepare
};

} // namespace Vorn
