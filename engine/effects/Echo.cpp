#include "effects/Echo.h"
#include "effects/DelayTap.h"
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
    quiet.reset();
    asleep = true; // an empty line: silence in, silence out
    return true;
}

void Echo::process (float* buffer, int n, const EchoSettings& settings, float quietFloor) noexcept
{
    if (! settings.on || line.empty())
        return;

    const auto rate = (float) sampleRate;
    const float target = fx::limit (settings.time * rate, 1.0f, (float) (3.0 * sampleRate));
    if (smoothedDelay <= 0.0f)
        smoothedDelay = target; // the first delay after prepare is not glided

    const float feedback = fx::limit (settings.repeat * 0.1f, 0.0f, 0.98f);
    const float wet = fx::limit (settings.mix * 0.1f, 0.0f, 1.0f);
    const float glide = 1.0f - std::exp (-1.0f / (rate * 0.05f));
    const int length = (int) line.size();

    const bool silentInput = fx::isSilent (buffer, n);
    if (asleep)
    {
        if (silentInput)
        {
            // Silence in an empty line stays silence: only the write position and the glide
            // move, the glide step by step as the samples would take it, until it rests.
            write = fx::advancedPosition (write, n, length);
            for (int j = 0; j < n && smoothedDelay + (target - smoothedDelay) * glide != smoothedDelay; ++j)
                smoothedDelay += (target - smoothedDelay) * glide;
            return;
        }
        asleep = false;
    }

    // Once the glide has come to rest (its next step no longer moves the delay, which then stays
    // put for the whole block), the delay is the same for every sample of the block.
    if (smoothedDelay + (target - smoothedDelay) * glide == smoothedDelay)
        runSteady (buffer, n, feedback, wet);
    else
        runGliding (buffer, n, target, glide, feedback, wet);

    // The tap reaches the output at a wet share of at most 1 and the feedback only shrinks what
    // the line holds: a line within the floor keeps the output within it. The whole line counts,
    // since a longer delay set later reads further back.
    quiet.note (silentInput && fx::recentWithinFloor (line.data(), length, write, n, quietFloor), n);
    if (quiet.reached (length))
    {
        std::fill (line.begin(), line.end(), 0.0f);
        quiet.reset();
        asleep = true;
    }
}

void Echo::runGliding (float* buffer, int n, float target, float glide, float feedback, float wet) noexcept
{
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

void Echo::runSteady (float* buffer, int n, float feedback, float wet) noexcept
{
    const int length = (int) line.size();
    int wholeSamples;
    float fraction;
    fx::splitDelay (smoothedDelay, length, wholeSamples, fraction);
    float* const l = line.data();
    int w = write;

    // In runs that neither the write nor the read crosses the line's end within: each run is
    // then one loop, which the compiler vectorises whenever the delay is longer than its vectors
    // (a shorter delay reads back what the run itself wrote, sample by sample).
    for (int start = 0; start < n;)
    {
        int read = w - wholeSamples;
        read += read < 0 ? length : 0;
        int m = std::min ({n - start, length - w, length - read});
        if (read == 0)
            m = 1; // the sample before the read wraps round to the line's end

        float* const x = buffer + start;
        if (m == 1)
        {
            const float tap = fx::readSplitTap (l, length, w, wholeSamples, fraction);
            l[w] = x[0] + tap * feedback;
            x[0] = x[0] * (1.0f - wet) + tap * wet;
        }
        else
        {
            const float* const now = l + read;
            const float* const before = l + read - 1;
            float* const into = l + w;
            const float f = fraction;
            for (int k = 0; k < m; ++k)
            {
                const float tap = now[k] + (before[k] - now[k]) * f;
                into[k] = x[k] + tap * feedback;
                x[k] = x[k] * (1.0f - wet) + tap * wet;
            }
        }
        w += m;
        if (w == length)
            w = 0;
        start += m;
    }
    write = w;
}

} // namespace Vorn
