/*
 * Two modulated delay lines thicken a mono buffer in place. prepare sizes and clears them. process
 * either reads swept taps from both (processOn) or only keeps them filling (processOff). Line A
 * feeds its own previous tap back and line B does not. Both sweeps keep running either way, so
 * toggling the effect does not restart them.
 */
#include "Chorus.h"
#include "DelayTap.h"

namespace Vorn
{

bool Chorus::prepare (double newSampleRate) noexcept
{
    const double rate = fx::usableSampleRate (newSampleRate);
    // This holds at most 0.11 s of delay plus slack for the reader's [1, length - 2] limit; at 48
    // kHz it is 5280 + 4 = 5284 samples.
    const int length = (int) (0.11 * rate) + 4;
    std::vector<float> freshA, freshB;
    if (! fx::makeLine (freshA, length) || ! fx::makeLine (freshB, length))
        return false;

    // State is replaced only after both allocations succeed, so a failed prepare leaves the
    // previous lines and rate in use.
    sampleRate = rate;
    lineA.swap (freshA);
    lineB.swap (freshB);
    writeA = 0;
    writeB = 0;
    phase[0] = 0.0;
    // The second sweep starts a quarter cycle ahead of the first.
    phase[1] = 0.25;
    lastTapA = 0.0f;
    return true;
}

void Chorus::process (float* buffer, int n, const ChorusSettings& settings) noexcept
{
    if (lineA.empty())
    {
        // Not prepared: there is nothing to read, so only the doubled dry signal comes out.
        for (int j = 0; j < n; ++j)
            buffer[j] = 2.0f * buffer[j];
        return;
    }

    if (settings.on)
        processOn (buffer, n, settings);
    else
        processOff (buffer, n, settings);
}

void Chorus::processOn (float* buffer, int n, const ChorusSettings& settings) noexcept
{
    const double increment0 = fx::phaseIncrement (settings.rate1, sampleRate);
    const double increment1 = fx::phaseIncrement (settings.rate2, sampleRate);
    const float samplesPerMs = (float) sampleRate * 0.001f;
    const float feedback = fx::limit (settings.intensity * 0.1f, 0.0f, 0.9f);
    const int length = (int) lineA.size();

    for (int j = 0; j < n; ++j)
    {
        const float x = buffer[j];
        const auto sineA = (float) std::sin (fx::twoPi * phase[0]);
        const auto sineB = (float) std::sin (fx::twoPi * phase[1]);
        // Line A sweeps from 1 to 1 + depth ms and line B from 2 to 2 + depth ms; at 48 kHz with
        // depth 3 and sine 1, delayA is 4 ms, or 192 samples.
        const float delayA = (1.0f + settings.depth * (0.5f * sineA + 0.5f)) * samplesPerMs;
        const float delayB = (2.0f + settings.depth * (0.5f * sineB + 0.5f)) * samplesPerMs;
        const float tapA = fx::readDelayTap (lineA.data(), length, writeA, delayA);
        const float tapB = fx::readDelayTap (lineB.data(), length, writeB, delayB);

        lineA[(size_t) writeA] = x + lastTapA * feedback;
        lineB[(size_t) writeB] = x;
        writeA = fx::nextWriteIndex (writeA, length);
        writeB = fx::nextWriteIndex (writeB, length);
        lastTapA = tapA;

        buffer[j] = 2.0f * x + (tapA + tapB) * settings.mix * 0.1f;
        fx::advancePhase (phase[0], increment0);
        fx::advancePhase (phase[1], increment1);
    }
}

void Chorus::processOff (float* buffer, int n, const ChorusSettings& settings) noexcept
{
    // The lines keep filling and the sweeps keep running, so switching on resumes seamlessly.
    const double increment0 = fx::phaseIncrement (settings.rate1, sampleRate);
    const double increment1 = fx::phaseIncrement (settings.rate2, sampleRate);
    const int length = (int) lineA.size();

    for (int j = 0; j < n; ++j)
    {
        const float x = buffer[j];
        lineA[(size_t) writeA] = x;
        lineB[(size_t) writeB] = x;
        writeA = fx::nextWriteIndex (writeA, length);
        writeB = fx::nextWriteIndex (writeB, length);
        buffer[j] = 2.0f * x;
        fx::advancePhase (phase[0], increment0);
        fx::advancePhase (phase[1], increment1);
    }
    // Cleared so that the first sample after switching on feeds back no tap from before.
    lastTapA = 0.0f;
}

} // namespace Vorn
