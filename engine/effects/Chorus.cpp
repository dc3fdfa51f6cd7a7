#include "effects/Chorus.h"
#include "effects/DelayTap.h"
#include <algorithm>
#include <cmath>

namespace Vorn
{

bool Chorus::prepare (double newSampleRate) noexcept
{
    const double rate = fx::usableSampleRate (newSampleRate);
    const int length = (int) (0.11 * rate) + 4;
    std::vector<float> freshA, freshB;
    if (! fx::makeLine (freshA, length) || ! fx::makeLine (freshB, length))
        return false;

    sampleRate = rate;
    lineA.swap (freshA);
    lineB.swap (freshB);
    writeA = 0;
    writeB = 0;
    phase[0] = 0.0;
    phase[1] = 0.25;
    lastTapA = 0.0f;
    quiet.reset();
    asleep = true; // empty lines: silence in, silence out
    return true;
}

void Chorus::process (float* buffer, int n, const ChorusSettings& settings, float quietFloor) noexcept
{
    if (n <= 0)
        return;
    if (lineA.empty())
    {
        // Not prepared: there is nothing to read, so only the doubled dry signal comes out.
        for (int j = 0; j < n; ++j)
            buffer[j] = 2.0f * buffer[j];
        return;
    }

    const bool silentInput = fx::isSilent (buffer, n);
    if (asleep)
    {
        if (silentInput)
        {
            passSilence (n, settings); // the output, twice the silence plus empty taps, is silence
            return;
        }
        asleep = false;
    }

    if (settings.on)
        processOn (buffer, n, settings);
    else
        processOff (buffer, n, settings);

    noteQuiet (silentInput, n, quietFloor);
}

// Line B holds the input itself; line A the input plus its own feedback, which is all that can
// linger. The output adds both taps at up to the full mix, so lines within half the floor keep it
// within the floor, now and later (the feedback only shrinks what line A holds).
void Chorus::noteQuiet (bool silentInput, int n, float quietFloor) noexcept
{
    const int length = (int) lineA.size();
    const float memoryFloor = 0.5f * quietFloor;
    quiet.note (silentInput && std::abs (lastTapA) <= memoryFloor
                    && fx::recentWithinFloor (lineA.data(), length, writeA, n, memoryFloor),
                n);
    if (! quiet.reached (length))
        return;

    std::fill (lineA.begin(), lineA.end(), 0.0f);
    std::fill (lineB.begin(), lineB.end(), 0.0f);
    lastTapA = 0.0f;
    quiet.reset();
    asleep = true;
}

// Empty lines stay empty: only the write position and the sweeps move, the sweeps in the same
// steps as a block on or off takes them, so that their phases come out bit for bit.
void Chorus::passSilence (int n, const ChorusSettings& settings) noexcept
{
    writeA = writeB = fx::advancedPosition (writeA, n, (int) lineA.size());
    const double increment0 = fx::phaseIncrement (settings.rate1, sampleRate);
    const double increment1 = fx::phaseIncrement (settings.rate2, sampleRate);
    if (! settings.on)
    {
        fx::SineSweep::advance (phase[0], increment0, n);
        fx::SineSweep::advance (phase[1], increment1, n);
        return;
    }
    for (int start = 0; start < n; start += fx::SineSweep::maxRun)
    {
        const int m = std::min (fx::SineSweep::maxRun, n - start);
        fx::SineSweep::advance (phase[0], increment0, m);
        fx::SineSweep::advance (phase[1], increment1, m);
    }
}

void Chorus::processOn (float* buffer, int n, const ChorusSettings& settings) noexcept
{
    const double increment0 = fx::phaseIncrement (settings.rate1, sampleRate);
    const double increment1 = fx::phaseIncrement (settings.rate2, sampleRate);
    const float samplesPerMs = (float) sampleRate * 0.001f;
    const float feedback = fx::limit (settings.intensity * 0.1f, 0.0f, 0.9f);
    const float depth = settings.depth;
    const float mix = settings.mix;
    const int length = (int) lineA.size();
    float* const a = lineA.data();
    float* const b = lineB.data();

    // Per run: the two sweeps and the delays they give, in loops the compiler vectorises; then
    // the taps and writes, sample by sample.
    constexpr int maxRun = fx::SineSweep::maxRun;
    float delayA[maxRun], delayB[maxRun], fractionA[maxRun], fractionB[maxRun]; // delays: first the sines
    int wholeA[maxRun], wholeB[maxRun];
    int write = writeA; // both lines are written together: writeB is always the same
    float lastTap = lastTapA;

    for (int start = 0; start < n; start += maxRun)
    {
        const int m = std::min (maxRun, n - start);
        sweepA.run (phase[0], increment0, delayA, m);
        sweepB.run (phase[1], increment1, delayB, m);
        for (int k = 0; k < m; ++k)
        {
            delayA[k] = (1.0f + depth * (0.5f * delayA[k] + 0.5f)) * samplesPerMs;
            delayB[k] = (2.0f + depth * (0.5f * delayB[k] + 0.5f)) * samplesPerMs;
        }
        fx::splitDelays (delayA, m, length, wholeA, fractionA);
        fx::splitDelays (delayB, m, length, wholeB, fractionB);

        float* const x = buffer + start;
        for (int k = 0; k < m; ++k)
        {
            const float in = x[k];
            const float tapA = fx::readSplitTap (a, length, write, wholeA[k], fractionA[k]);
            const float tapB = fx::readSplitTap (b, length, write, wholeB[k], fractionB[k]);
            a[write] = in + lastTap * feedback;
            b[write] = in;
            write = fx::nextWriteIndex (write, length);
            lastTap = tapA;
            x[k] = 2.0f * in + (tapA + tapB) * mix * 0.1f;
        }
    }

    writeA = writeB = write;
    lastTapA = lastTap;
}

void Chorus::processOff (float* buffer, int n, const ChorusSettings& settings) noexcept
{
    // The lines keep filling and the sweeps keep running, so switching on resumes seamlessly.
    const int length = (int) lineA.size();
    int write = writeA;
    for (int start = 0; start < n;)
    {
        // Up to the end of the lines, then round to their start.
        const int m = std::min (n - start, length - write);
        std::copy (buffer + start, buffer + start + m, lineA.data() + write);
        std::copy (buffer + start, buffer + start + m, lineB.data() + write);
        write = write + m < length ? write + m : 0;
        start += m;
    }
    for (int j = 0; j < n; ++j)
        buffer[j] = 2.0f * buffer[j];

    writeA = writeB = write;
    fx::SineSweep::advance (phase[0], fx::phaseIncrement (settings.rate1, sampleRate), n);
    fx::SineSweep::advance (phase[1], fx::phaseIncrement (settings.rate2, sampleRate), n);
    lastTapA = 0.0f;
}

} // namespace Vorn
