#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace Vorn
{

// The framework's reverb (juce::Reverb), mono path only, computed block-wise: eight damped
// combs in parallel and four all-passes in series, with the framework's tunings, gain smoothing
// and denormal guards. For the same calls it gives the same samples as juce::Reverb's
// processMono, bit for bit (the tests hold it to that over long runs with parameter changes);
// it is only arranged so that the compiler can vectorise it:
//  - a block is cut into runs that no line wraps within and that are no longer than the
//    shortest line, so every line read in a run precedes the run's writes to that line;
//  - the combs run side by side, one lane each, since each feeds back only through its own
//    one-pole damping, and their outputs are summed in the framework's order;
//  - each all-pass then works on a whole run at once, as no value it writes is read again
//    within the run.
// It also owns its memory: setSampleRate allocates all lines at once and reports running out,
// where the framework's reverb would write through a null block; and no line is shorter than
// one sample at any rate.
class ReverbTank
{
public:
    using Parameters = juce::Reverb::Parameters;

    // The framework's defaults at 44.1 kHz; if that allocation fails, the tank has no lines and
    // processMono leaves its samples unchanged until setSampleRate succeeds.
    ReverbTank() noexcept;

    const Parameters& getParameters() const noexcept { return parameters; }

    // As juce::Reverb::setParameters: new targets for the smoothed gains, room and damping.
    void setParameters (const Parameters& newParameters) noexcept;

    // As juce::Reverb::setSampleRate: sizes the lines for the rate and clears them, and restarts
    // the smoothing at its targets. All or nothing: false, and nothing changed, when memory runs
    // out. Lines that keep their length are only cleared, allocating nothing.
    bool setSampleRate (double sampleRate) noexcept;

    // As juce::Reverb::reset: clears every line.
    void reset() noexcept;

    // As juce::Reverb::processMono.
    void processMono (float* samples, int numSamples) noexcept;

    // As processMono over numSamples zeros when every line and damping memory is zero (the
    // output, then zeros too, is not written): only the line positions and the gain and
    // damping glides move, bit for bit as processing would move them.
    void passSilence (int numSamples) noexcept;

    // True when the values written by the last numSamples samples into every line, and the combs'
    // damping memories, are all within `floor` in magnitude.
    bool recentWithinFloor (int numSamples, float floor) const noexcept;

    // The longest line, in samples: after that many samples every line is written anew.
    int longestLine() const noexcept;

    static constexpr int numCombs = 8;
    static constexpr int numAllPasses = 4;

private:
    // juce::SmoothedValue<float> with linear smoothing, step for step.
    struct Ramp
    {
        float current = 0.0f, target = 0.0f, step = 0.0f;
        int countdown = 0, stepsToTarget = 0;

        void reset (double sampleRate, double seconds) noexcept;
        void setTarget (float value) noexcept;
        float next() noexcept;
        void fill (float* out, int n) noexcept; // the next n values
        void skip (int n) noexcept;             // as fill, without the values
    };

    // A circular line inside `memory`.
    struct Line
    {
        float* data = nullptr;
        int size = 0;
        int index = 0;
    };

    void updateDamping() noexcept;
    int runLength (int wanted) const noexcept;
    void combs (const float* input, const float* damp, const float* feedbackLevel, float* sum, int n) noexcept;
    void allPasses (float* samples, int n) noexcept;

    Parameters parameters;
    float gain = 0.0f;
    std::vector<float> memory; // every line, one after the other
    Line comb[numCombs];
    float combLast[numCombs]{};
    Line allPass[numAllPasses];
    Ramp damping, feedback, dryGain, wetGain;
};

} // namespace Vorn
