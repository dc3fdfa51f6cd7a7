#pragma once

#include "effects/EffectSettings.h"
#include "effects/Quiet.h"
#include <vector>

namespace Vorn
{

// A delay of up to 3 seconds with feedback, crossfaded with the dry signal. A change of the time
// glides with a 50 ms time constant, bending the pitch of what is in the line. Switched off (or
// not yet prepared) the echo passes the buffer unchanged and its line stands still. Fed silence
// until its whole line holds nothing above its quiet floor, it sleeps (effects/Quiet.h), its
// delay still gliding.
class Echo
{
public:
    // Sizes the line to 3 s plus 12 samples, clears it and forgets the glided delay. All or
    // nothing: when memory runs out it returns false and the echo stays exactly as it was.
    bool prepare (double newSampleRate) noexcept;

    // Replaces buffer[0..n-1] by the echo output. Allocates nothing. quietFloor: the largest
    // output its memory may still hold when it goes to sleep (0: only exact silence).
    void process (float* buffer, int n, const EchoSettings& settings, float quietFloor = 0.0f) noexcept;

    // True while it sleeps (silent input, line cleared).
    bool isAsleep() const noexcept { return asleep; }

    // Samples held by the line (0 before the first prepare).
    int lineLength() const noexcept { return (int) line.size(); }

private:
    // The block at the unchanging delay smoothedDelay.
    void runSteady (float* buffer, int n, float feedback, float wet) noexcept;
    // The block sample by sample while the delay glides.
    void runGliding (float* buffer, int n, float target, float glide, float feedback, float wet) noexcept;

    double sampleRate = 44100.0;
    std::vector<float> line;
    int write = 0;
    float smoothedDelay = 0.0f;   // samples; 0 = not set since prepare
    fx::QuietCounter quiet;
    bool asleep = false;          // the line is zero and the input was silent
};

} // namespace Vorn
