/*
 * A single-line echo with feedback, whose delay time glides toward the setting instead of jumping.
 * When off, it leaves both the buffer and the line untouched.
 */
#include "Echo.h"
#include "DelayTap.h"
#include <algorithm>

namespace Vorn
{

bool Echo::prepare (double newSampleRate) noexcept
{
    const double rate = fx::usableSampleRate (newSampleRate);
    if (! fx::makeLine (line, std::max (4, (int) (3.0 * rate) + 12)))
        return false;
    sampleRate = rate;
    write = 0;
    smoothedDelay = 0.0f;
    return true;
}

void Echo::process (float* buffer, int n, const EchoSettings& settings) noexcept
{
    if (! settings.on || line.empty())
        return;

    const auto rate = (float) sampleRate;
    // The delay is limited to 3 s, which the 3 s plus 12 sample line holds within readDelayTap's
    // length - 2 limit.
    const float target = fx::limit (settings.time * rate, 1.0f, (float) (3.0 * sampleRate));
    if (smoothedDelay <= 0.0f)
        smoothedDelay = target; // the first delay after prepare is not glided

    const float feedback = fx::limit (settings.repeat * 0.1f, 0.0f, 0.98f);
    const float wet = fx::limit (settings.mix * 0.1f, 0.0f, 1.0f);
    // A one-pole glide with a 50 ms time constant: at 48 kHz each sample closes 1 - exp(-1/2400),
    // about 0.04 %, of the gap.
    const float glide = 1.0f - std::exp (-1.0f / (rate * 0.05f));
    const int length = (int) line.size();

    for (int j = 0; j < n; ++j)
    {
        const float x = buffer[j];
        smoothedDelay += (target - smoothedDelay) * glide;
        const float tap = fx::readDelayTap (line.data(), length, write, smoothedDelay);
        line[(size_t) write] = x + tap * feedback;
        write = fx::nextWriteIndex (write, length);
        buffer[j] = x * (1.0f - wet) + tap * wet;
    }
}

} // namespace Vorn
