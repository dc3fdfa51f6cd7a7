/*
 * Implements the block-wise reverb tank. setSampleRate carves every comb and all-pass line out of
 * one vector. processMono cuts a block into runs sized by runLength, fills the four smoothing
 * ramps for each run, runs the eight combs and then the four all-passes in series, and mixes wet
 * and dry back into the samples. Line indices, combLast and the ramps carry state from one run to
 * the next. passSilence and recentWithinFloor serve the sleeping path: the latter checks that
 * recent writes stay under a floor, and the former moves positions and glides without computing
 * anything.
 */
#include "effects/ReverbTank.h"
#include "effects/Quiet.h"

#include <algorithm>
#include <cmath>
#include <new>

// The combs run four to a vector where SSE2 is at hand (every x86-64 processor) and the
// framework's denormal guard is the one the vector code repeats.
#if JUCE_INTEL && (defined(__SSE2__) || defined(_M_X64))
#include <emmintrin.h>
// Selects the four-samples-at-a-time path in combs; with 0 only the scalar loop is compiled.
#define VORN_REVERB_SSE2 1
#else
#define VORN_REVERB_SSE2 0
#endif

namespace Vorn
{

namespace
{
// The framework's tunings (line lengths at 44.1 kHz), its scale factors and its smoothing time.
constexpr short combTunings[ReverbTank::numCombs] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
constexpr short allPassTunings[ReverbTank::numAllPasses] = {556, 441, 341, 225};
constexpr float wetScaleFactor = 3.0f;
constexpr float dryScaleFactor = 2.0f;
constexpr float roomScaleFactor = 0.28f;
// Feedback is roomSize * 0.28 + 0.7, so roomSize 0.5 gives 0.84 and roomSize 1 gives 0.98.
constexpr float roomOffset = 0.7f;
constexpr float dampScaleFactor = 0.4f;
constexpr float inputGain = 0.015f;
constexpr double smoothingSeconds = 0.01;

// The longest run a block is cut into: the size of the working arrays on the stack.
constexpr int maxRun = 128;

bool isFrozen (float freezeMode) noexcept
{
    // A freeze mode of 0.5 or above counts as frozen.
    return freezeMode >= 0.5f;
}

// The framework's line length at a rate; never below one sample (the framework's would be 0,
// and crash, below about 200 Hz).
int lineLength (int intSampleRate, int tuning) noexcept
{
    // For example, 48000 * 1116 / 44100 truncates to 1214 samples; at 100 Hz the all-pass tuning
    // 225 would give 0 and is raised to 1.
    return std::max (1, (intSampleRate * tuning) / 44100);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Ramp

void ReverbTank::Ramp::reset (double sampleRate, double seconds) noexcept
{
    // For example, 0.01 s at 44100 Hz gives 441 steps. current snaps to target, so any glide in
    // progress ends here.
    stepsToTarget = (int)std::floor (seconds * sampleRate);
    current = target;
    countdown = 0;
}

void ReverbTank::Ramp::setTarget (float value) noexcept
{
    // An unchanged target leaves a running glide as it is.
    if (value == target)
        return;
    // With no steps (a rate below 100 Hz floors 0.01 s to 0) the value jumps at once.
    if (stepsToTarget <= 0)
    {
        current = target = value;
        countdown = 0;
        return;
    }
    target = value;
    countdown = stepsToTarget;
    // For example, gliding from 0 to 1 over 441 steps adds 1/441 per sample.
    step = (target - current) / (float)countdown;
}

float ReverbTank::Ramp::next() noexcept
{
    if (countdown <= 0)
        return target;
    --countdown;
    // The last step lands exactly on target, so rounding from repeated adds cannot leave current
    // short of it.
    if (countdown > 0)
        current += step;
    else
        current = target;
    return current;
}

void ReverbTank::Ramp::fill (float* out, int n) noexcept
{
    // A settled ramp fills with its target, with no per-sample calls.
    if (countdown <= 0)
    {
        std::fill (out, out + n, target);
        return;
    }
    for (int i = 0; i < n; ++i)
        out[i] = next();
}

void ReverbTank::Ramp::skip (int n) noexcept
{
    // Each step is the one next() takes, so the glide lands where n calls of next() leave it.
    for (int i = 0; i < n && countdown > 0; ++i)
        next();
}

// ---------------------------------------------------------------------------------------------
// Set-up

ReverbTank::ReverbTank() noexcept
{
    // Targets are set before setSampleRate, whose ramp resets snap each ramp to them, so the
    // defaults hold from the first sample with no glide from zero.
    setParameters (Parameters());
    setSampleRate (44100.0);
}

void ReverbTank::setParameters (const Parameters& newParameters) noexcept
{
    const float wet = newParameters.wetLevel * wetScaleFactor;
    dryGain.setTarget (newParameters.dryLevel * dryScaleFactor);
    // For example, wetLevel 0.33 and width 1 give wet 0.99 and a wet gain of 0.99.
    wetGain.setTarget (0.5f * wet * (1.0f + newParameters.width));
    // Frozen: no new input enters, and updateDamping sets feedback 1 and damping 0, so the lines
    // recirculate what they hold.
    gain = isFrozen (newParameters.freezeMode) ? 0.0f : inputGain;
    parameters = newParameters;
    // updateDamping reads the stored parameters, so it must run after the assignment.
    updateDamping();
}

void ReverbTank::updateDamping() noexcept
{
    if (isFrozen (parameters.freezeMode))
    {
        damping.setTarget (0.0f);
        feedback.setTarget (1.0f);
    }
    else
    {
        damping.setTarget (parameters.damping * dampScaleFactor);
        feedback.setTarget (parameters.roomSize * roomScaleFactor + roomOffset);
    }
}

bool ReverbTank::setSampleRate (double sampleRate) noexcept
{
    const auto intSampleRate = (int)sampleRate;
    int sizes[numCombs + numAllPasses];
    int total = 0;
    // With no memory yet, sameSizes starts false and forces an allocation.
    bool sameSizes = !memory.empty();
    for (int i = 0; i < numCombs + numAllPasses; ++i)
    {
        sizes[i] = i < numCombs ? lineLength (intSampleRate, combTunings[i])
                                : lineLength (intSampleRate, allPassTunings[i - numCombs]);
        total += sizes[i];
        const auto& line = i < numCombs ? comb[i] : allPass[i - numCombs];
        sameSizes = sameSizes && line.size == sizes[i];
    }

    if (!sameSizes)
    {
        // The new block goes into a temporary, so a failed allocation leaves memory and every line
        // untouched; it is swapped in only after success.
        std::vector<float> fresh;
        try
        {
            fresh.assign ((size_t)total, 0.0f);
        }
        catch (const std::bad_alloc&)
        {
            return false;
        }
        memory.swap (fresh);
        float* next = memory.data();
        for (int i = 0; i < numCombs + numAllPasses; ++i)
        {
            auto& line = i < numCombs ? comb[i] : allPass[i - numCombs];
            // Lines are laid out back to back in memory, combs first, each starting at index 0.
            line = {next, sizes[i], 0};
            next += sizes[i];
        }
    }
    // Lines are cleared even when their sizes are kept.
    reset();

    damping.reset (sampleRate, smoothingSeconds);
    feedback.reset (sampleRate, smoothingSeconds);
    dryGain.reset (sampleRate, smoothingSeconds);
    wetGain.reset (sampleRate, smoothingSeconds);
    return true;
}

void ReverbTank::reset() noexcept
{
    std::fill (memory.begin(), memory.end(), 0.0f);
    std::fill (combLast, combLast + numCombs, 0.0f);
}

// ---------------------------------------------------------------------------------------------
// Processing

int ReverbTank::runLength (int wanted) const noexcept
{
    // For example, a comb of size 1116 at index 1100 limits the run to 16 samples, so no line
    // wraps inside a run. maxRun bounds the stack arrays, and a one-sample line forces one-sample
    // runs.
    int n = std::min (wanted, maxRun);
    for (const auto& line : comb)
        n = std::min (n, line.size - line.index);
    for (const auto& line : allPass)
        n = std::min (n, line.size - line.index);
    return n;
}

void ReverbTank::processMono (float* samples, int numSamples) noexcept
{
    if (memory.empty())
        return;

    float input[maxRun], damp[maxRun], feedbackLevel[maxRun], dry[maxRun], wet[maxRun], out[maxRun];
    for (int start = 0; start < numSamples;)
    {
        const int n = runLength (numSamples - start);
        float* const x = samples + start;

        for (int i = 0; i < n; ++i)
            input[i] = x[i] * gain;
        // The ramps advance one run at a time in sample order, so each sample gets the value a
        // per-sample next() would give.
        damping.fill (damp, n);
        feedback.fill (feedbackLevel, n);
        dryGain.fill (dry, n);
        wetGain.fill (wet, n);

        combs (input, damp, feedbackLevel, out, n);
        allPasses (out, n);

        // The wet part comes from the all-pass output; the dry part comes from the untouched input
        // still in x.
        for (int i = 0; i < n; ++i)
            x[i] = out[i] * wet[i] + x[i] * dry[i];
        start += n;
    }
}

void ReverbTank::passSilence (int numSamples) noexcept
{
    if (memory.empty() || numSamples <= 0)
        return;

    // The glides are skipped by the same count, so after waking the gains match what processing
    // would have produced.
    damping.skip (numSamples);
    feedback.skip (numSamples);
    dryGain.skip (numSamples);
    wetGain.skip (numSamples);
    for (auto& line : comb)
        line.index = fx::advancedPosition (line.index, numSamples, line.size);
    for (auto& line : allPass)
        line.index = fx::advancedPosition (line.index, numSamples, line.size);
}

bool ReverbTank::recentWithinFloor (int numSamples, float floor) const noexcept
{
    // The damping memories feed the next comb writes, so they must be within the floor too.
    if (! fx::withinFloor (combLast, numCombs, floor))
        return false;
    for (const auto& line : comb)
        if (! fx::recentWithinFloor (line.data, line.size, line.index, numSamples, floor))
            return false;
    for (const auto& line : allPass)
        if (! fx::recentWithinFloor (line.data, line.size, line.index, numSamples, floor))
            return false;
    return true;
}

int ReverbTank::longestLine() const noexcept
{
    int longest = 0;
    for (const auto& line : comb)
        longest = std::max (longest, line.size);
    for (const auto& line : allPass)
        longest = std::max (longest, line.size);
    return longest;
}

void ReverbTank::combs (const float* input, const float* damp, const float* feedbackLevel, float* sum, int n) noexcept
{
    // Each pointer starts at the comb's current index; runLength guarantees that index + n stays
    // inside the line.
    float* lines[numCombs];
    for (int j = 0; j < numCombs; ++j)
        lines[j] = comb[j].data + comb[j].index;

    int i = 0;
#if VORN_REVERB_SSE2
    // Four samples at a time: each comb's four outputs are loaded, summed in order across the
    // combs, and turned by 4x4 transposes into one vector per sample holding four combs (two for
    // all eight), which then step through the damping and feedback as the framework does per comb.
    {
        const __m128 tenth = _mm_set1_ps (0.1f);
        const auto undenormalise = [tenth] (__m128 v) { return _mm_sub_ps (_mm_add_ps (v, tenth), tenth); };
        // Lanes of lastLow hold combs 0 to 3, and lanes of lastHigh hold combs 4 to 7.
        __m128 lastLow = _mm_loadu_ps (combLast);
        __m128 lastHigh = _mm_loadu_ps (combLast + 4);
        for (; i + 4 <= n; i += 4)
        {
            __m128 low[4], high[4];
            for (int j = 0; j < 4; ++j)
            {
                low[j] = _mm_loadu_ps (lines[j] + i);
                high[j] = _mm_loadu_ps (lines[j + 4] + i);
            }

            // Starting from zero and adding combs 0 through 7 in order repeats the scalar loop's
            // float additions exactly, keeping the sums bit-identical.
            __m128 total = _mm_add_ps (_mm_setzero_ps(), low[0]);
            for (int j = 1; j < 4; ++j)
                total = _mm_add_ps (total, low[j]);
            for (int j = 0; j < 4; ++j)
                total = _mm_add_ps (total, high[j]);
            _mm_storeu_ps (sum + i, total);

            // After the transpose, low[k] holds sample k of combs 0 to 3, one comb per lane.
            _MM_TRANSPOSE4_PS (low[0], low[1], low[2], low[3]);
            _MM_TRANSPOSE4_PS (high[0], high[1], high[2], high[3]);
            // Samples must go in order, because lastLow and lastHigh carry each comb's damping
            // from one sample to the next.
            for (int k = 0; k < 4; ++k)
            {
                const __m128 d = _mm_set1_ps (damp[i + k]);
                const __m128 keep = _mm_set1_ps (1.0f - damp[i + k]);
                const __m128 f = _mm_set1_ps (feedbackLevel[i + k]);
                const __m128 in = _mm_set1_ps (input[i + k]);
                lastLow = undenormalise (_mm_add_ps (_mm_mul_ps (low[k], keep), _mm_mul_ps (lastLow, d)));
                lastHigh = undenormalise (_mm_add_ps (_mm_mul_ps (high[k], keep), _mm_mul_ps (lastHigh, d)));
                low[k] = undenormalise (_mm_add_ps (in, _mm_mul_ps (lastLow, f)));
                high[k] = undenormalise (_mm_add_ps (in, _mm_mul_ps (lastHigh, f)));
            }
            _MM_TRANSPOSE4_PS (low[0], low[1], low[2], low[3]);
            _MM_TRANSPOSE4_PS (high[0], high[1], high[2], high[3]);
            for (int j = 0; j < 4; ++j)
            {
                _mm_storeu_ps (lines[j] + i, low[j]);
                _mm_storeu_ps (lines[j + 4] + i, high[j]);
            }
        }
        // The damping memories are stored back for the scalar tail and the next call.
        _mm_storeu_ps (combLast, lastLow);
        _mm_storeu_ps (combLast + 4, lastHigh);
    }
#endif

    // The rest (or everything, without SSE2): one sample at a time, comb by comb.
    for (; i < n; ++i)
    {
        const float d = damp[i];
        const float f = feedbackLevel[i];
        float total = 0.0f;
        for (int j = 0; j < numCombs; ++j)
        {
            const float output = lines[j][i];
            // A one-pole low-pass on the comb's output: at d = 0 it passes the output through, and
            // larger d leans on the previous value.
            float l = (output * (1.0f - d)) + (combLast[j] * d);
            JUCE_UNDENORMALISE (l);
            combLast[j] = l;
            float written = input[i] + (l * f);
            JUCE_UNDENORMALISE (written);
            // The slot is read before it is written, so the value read is the delayed output and
            // the new value replaces it.
            lines[j][i] = written;
            total += output;
        }
        sum[i] = total;
    }

    // runLength keeps index + n at or below size, so the index wraps to 0 only on reaching size
    // exactly.
    for (auto& line : comb)
    {
        line.index += n;
        if (line.index == line.size)
            line.index = 0;
    }
}

void ReverbTank::allPasses (float* samples, int n) noexcept
{
    for (auto& line : allPass)
    {
        float* const buffer = line.data + line.index;
        for (int i = 0; i < n; ++i)
        {
            const float buffered = buffer[i];
            // All-pass with feedback 0.5: the line stores input plus half the delayed value, and
            // the output is the delayed value minus the input.
            float written = samples[i] + (buffered * 0.5f);
            JUCE_UNDENORMALISE (written);
            buffer[i] = written;
            samples[i] = buffered - samples[i];
        }
        line.index += n;
        if (line.index == line.size)
            line.index = 0;
    }
}

} // namespace Vorn
