#include "Reverb.h"
#include "DelayTap.h"
#include <algorithm>
#include <new>

namespace Vorn
{

namespace
{
constexpr double defaultSampleRate = 44100.0;
}

Reverb::Reverb()
{
    // The framework reverb starts at its own default gains, which include dry signal. Setting the
    // parameters before the sample rate makes its gain smoothers start at their targets.
    const auto& current = reverb.getParameters();
    setParameters (current.roomSize, current.damping);
    reverb.setSampleRate (defaultSampleRate);
}

void Reverb::prepare (double sampleRate, int maxBlockSize)
{
    const auto& current = reverb.getParameters();
    setParameters (current.roomSize, current.damping);
    reverb.setSampleRate (fx::usableSampleRate (sampleRate));
    reverb.reset();
    if (maxBlockSize > scratchSize)
        growScratch (maxBlockSize); // on failure the audio thread tries again when needed
}

bool Reverb::growScratch (int n) noexcept
{
    std::unique_ptr<float[]> grown (new (std::nothrow) float[(size_t) n]());
    if (grown == nullptr)
        return false;
    scratch = std::move (grown);
    scratchSize = n;
    return true;
}

void Reverb::setParameters (float roomSize, float damping) noexcept
{
    juce::Reverb::Parameters parameters;
    parameters.roomSize = roomSize;
    parameters.damping = damping;
    parameters.wetLevel = 1.0f / 3.0f;
    parameters.dryLevel = 0.0f;
    parameters.width = 0.0f;
    parameters.freezeMode = 0.0f;
    reverb.setParameters (parameters);
}

void Reverb::process (float* buffer, int n, const ReverbSettings& settings) noexcept
{
    if (! settings.on)
        return;
    if (n > scratchSize && ! growScratch (n))
        return; // no room for the wet signal: the block passes unchanged

    setParameters (fx::limit (settings.size * 0.1f, 0.0f, 1.0f), fx::limit (settings.damp * 0.1f, 0.0f, 1.0f));
    if (n <= 0)
        return;

    float* wet = scratch.get();
    std::copy (buffer, buffer + n, wet);
    reverb.processMono (wet, n);

    const float share = fx::limit (settings.mix * 0.1f, 0.0f, 1.0f);
    for (int j = 0; j < n; ++j)
        buffer[j] = buffer[j] * (1.0f - share) + wet[j] * share;
}

} // namespace Vorn
