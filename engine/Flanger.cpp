/*
 * A single short delay line swept by one sine, with feedback. The line and the sweep keep running
 * even when the effect is off, so switching on resumes mid-sweep, while the buffer is changed only
 * when on.
 */
#include "Flanger.h"
#include "DelayTap.h"

namespace Vorn
{

bool Flanger::prepare (double newSampleRate) noexcept
{
    const double rate = fx::usableSampleRate (newSampleRate);
    if (! fx::makeLine (line, (int) (0.006 * rate) + 4))
        return false;
    sampleRate = rate;
    write = 0;
    phase = 0.0;
    return true;
}

void Flanger::process (float* buffer, int n, const FlangerSettings& settings) noexcept
{
    if (line.empty())
        return; // not prepared: the buffer passes unchanged

    const double increment = fx::phaseIncrement (settings.speed, sampleRate);
    // The delay sweeps from 1 sample to 1 + 5 ms; at 48 kHz that is 1 to 241 samples in a
    // 292-sample line.
    const float sweep = (float) sampleRate * 0.005f;
    const float feedback = fx::limit (settings.intensity * 0.1f, 0.0f, 0.95f);
    const float share = fx::limit (settings.mix, 0.0f, 10.0f) * 0.1f;
    // Mix 0..10 maps to a squared wet gain, so mix 5 gives 0.25.
    const float wetGain = share * share;
    const int length = (int) line.size();

    for (int j = 0; j < n; ++j)
    {
        const float x = buffer[j];
        const auto sine = (float) std::sin (fx::twoPi * phase);
        const float delay = (0.5f * sine + 0.5f) * sweep + 1.0f;
        const float tap = fx::readDelayTap (line.data(), length, write, delay);
        line[(size_t) write] = x + tap * feedback;
        write = fx::nextWriteIndex (write, length);
        fx::advancePhase (phase, increment);
        if (settings.on)
            buffer[j] = x + tap * wetGain;
    }
}

} // namespace Vorn
