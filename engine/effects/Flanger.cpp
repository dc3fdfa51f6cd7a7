#include "effects/Flanger.h"
#include "effects/DelayTap.h"
#include <algorithm>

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
    quiet.reset();
    asleep = true; // an empty line: silence in, silence out
    return true;
}

void Flanger::process (float* buffer, int n, const FlangerSettings& settings, float quietFloor) noexcept
{
    if (line.empty() || n <= 0)
        return; // not prepared: the buffer passes unchanged

    const bool silentInput = fx::isSilent (buffer, n);
    if (asleep)
    {
        if (silentInput)
        {
            passSilence (n, settings); // silence plus an empty tap is silence
            return;
        }
        asleep = false;
    }

    if (settings.on)
        run<true> (buffer, n, settings);
    else
        run<false> (buffer, n, settings);

    // The tap reaches the output at a wet gain of at most 1, and the feedback only shrinks what
    // the line holds: a line within the floor keeps the output within it.
    const int length = (int) line.size();
    quiet.note (silentInput && fx::recentWithinFloor (line.data(), length, write, n, quietFloor), n);
    if (quiet.reached (length))
    {
        std::fill (line.begin(), line.end(), 0.0f);
        quiet.reset();
        asleep = true;
    }
}

// The empty line stays empty: only the write position and the sweep move, the sweep in the runs
// a block takes it in, so that its phase comes out bit for bit.
void Flanger::passSilence (int n, const FlangerSettings& settings) noexcept
{
    write = fx::advancedPosition (write, n, (int) line.size());
    const double increment = fx::phaseIncrement (settings.speed, sampleRate);
    for (int start = 0; start < n; start += fx::SineSweep::maxRun)
        fx::SineSweep::advance (phase, increment, std::min (fx::SineSweep::maxRun, n - start));
}

template <bool on> void Flanger::run (float* buffer, int n, const FlangerSettings& settings) noexcept
{
    const double increment = fx::phaseIncrement (settings.speed, sampleRate);
    const float sweepSamples = (float) sampleRate * 0.005f;
    const float feedback = fx::limit (settings.intensity * 0.1f, 0.0f, 0.95f);
    const float share = fx::limit (settings.mix, 0.0f, 10.0f) * 0.1f;
    const float wetGain = share * share;
    const int length = (int) line.size();
    float* const l = line.data();

    // Per run: the sweep and the delays it gives, in loops the compiler vectorises; then the tap
    // and the write, sample by sample (at the shortest delay a tap reads the previous write).
    constexpr int maxRun = fx::SineSweep::maxRun;
    float delay[maxRun], fraction[maxRun]; // delays: first the sines
    int whole[maxRun];
    int w = write;

    for (int start = 0; start < n; start += maxRun)
    {
        const int m = std::min (maxRun, n - start);
        sweep.run (phase, increment, delay, m);
        for (int k = 0; k < m; ++k)
            delay[k] = (0.5f * delay[k] + 0.5f) * sweepSamples + 1.0f;
        fx::splitDelays (delay, m, length, whole, fraction);

        float* const x = buffer + start;
        for (int k = 0; k < m; ++k)
        {
            const float in = x[k];
            const float tap = fx::readSplitTap (l, length, w, whole[k], fraction[k]);
            l[w] = in + tap * feedback;
            w = fx::nextWriteIndex (w, length);
            if constexpr (on)
                x[k] = in + tap * wetGain;
        }
    }
    write = w;
}

} // namespace Vorn
