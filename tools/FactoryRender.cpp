/*
 * Renders each factory program of the synth with a short musical phrase and measures the result,
 * for setting each program's level. renderPrograms hands program indices to a pool of threads;
 * each renderProgram builds its own VornProcessor, optionally installs a bank, selects the
 * program, and picks a phrase by the program's name. The phrase's keys become sorted note events,
 * which are fed block by block while the left channel is collected. loudness applies the loudness
 * pre-filter and a two-stage gated mean square to those samples. trimFor then turns the measured
 * loudness into a clamped gain, and peakBeforeSaturation gives the level ahead of a tanh curve.
 */
#include "FactoryRender.h"

#include "processor/PluginProcessor.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

namespace VornRender
{
namespace
{

// Phrases, in seconds. Chords and lines sit around C; drums play their key once.
Phrase hit (int note)
{
    // One key struck at 0 s and released at 0.12 s, inside a 1.2 s phrase, so the decay has room
    // to finish.
    return {"hit", {{note, 0.0, 0.12}}, 1.2};
}

// Four keys struck a few milliseconds apart, as hands strike a chord, held for `hold` seconds.
Phrase heldChord (const char* kind, std::initializer_list<int> notes, double hold, double length)
{
    // Each key is stored as note, on time and off time, all in seconds from the phrase start.
    Phrase p{kind, {}, length};
    double t = 0.0;

    for (int note : notes)
    {
        // Every key shares the same off time `hold`, so the chord is released all at once; {48,
        // 55, 60, 64} starts at 0, 0.012, 0.024 and 0.036 s.
        p.keys.push_back ({note, t, hold});
        t += 0.012;
    }

    return p;
}

Phrase chord()
{
    return heldChord ("chord", {48, 55, 60, 64}, 2.0, 3.0);
}

Phrase lowChord()
{
    return heldChord ("low chord", {36, 43, 48, 51}, 2.0, 3.0);
}

// A chord held long enough for a slow attack to open.
Phrase swell()
{
    return heldChord ("swell", {48, 55, 60, 64}, 4.0, 5.0);
}

Phrase line (const char* kind, std::initializer_list<int> notes, double step, double gate, double tail)
{
    // The length is filled in after the keys, from the last key's off time plus `tail`.
    Phrase p{kind, {}, 0.0};
    double t = 0.0;

    for (int note : notes)
    {
        // Notes start every `step` seconds and last `gate` seconds; for bass() the last note
        // starts at 1.75 s, ends at 1.95 s, and the phrase lasts 2.45 s.
        p.keys.push_back ({note, t, t + gate});
        t += step;
    }

    p.length = p.keys.back().off + tail;
    return p;
}

// A low line of short notes.
Phrase bass()
{
    return line ("bass", {36, 36, 48, 36, 39, 41, 43, 34}, 0.25, 0.2, 0.5);
}

// A melody whose notes overlap slightly, so mono patches play it legato.
Phrase lead (int transpose = 0)
{
    // A gate of 0.32 s against a step of 0.3 s gives each note a 0.02 s overlap with the next. Any
    // positive transpose changes the phrase's kind to "high lead".
    auto p = line (transpose > 0 ? "high lead" : "lead", {60, 62, 63, 67, 70, 67, 72, 70}, 0.3, 0.32, 0.6);

    for (auto& k : p.keys)
        k.note += transpose;

    // Only the last note is lengthened: it ends at 2.82 s instead of 2.42 s, and the phrase grows
    // from 3.02 s to 3.42 s to match.
    p.keys.back().off += 0.4;
    p.length += 0.4;
    return p;
}

// A broken chord upwards, then the chord struck together.
Phrase keys()
{
    Phrase p{"keys", {}, 3.0};
    const int up[] = {60, 64, 67, 72};

    // The arpeggio keys start at 0, 0.25, 0.5 and 0.75 s, each held 0.22 s, so none of them
    // overlap.
    for (int i = 0; i < 4; ++i)
        p.keys.push_back ({up[i], 0.25 * i, 0.25 * i + 0.22});

    const int chordNotes[] = {48, 55, 64};

    // The chord's keys start 12 ms apart from 1.0 s and all end at 2.0 s, leaving one second of
    // release in the 3 s phrase.
    for (int i = 0; i < 3; ++i)
        p.keys.push_back ({chordNotes[i], 1.0 + 0.012 * i, 2.0});

    return p;
}

// Struck notes left to ring.
Phrase bells (std::initializer_list<int> notes)
{
    // With four notes, the last starts at 1.8 s and ends at 2.1 s, and the phrase lasts 3.7 s.
    return line ("bells", notes, 0.6, 0.3, 1.6);
}

// One held note.
Phrase drone()
{
    return {"drone", {{48, 0.0, 2.5}}, 3.5};
}

// Pairs a program name with the function that builds its phrase. Captureless lambdas in the table
// convert to this function pointer type.
struct NamedPhrase
{
    const char* name;
    Phrase (*make)();
};

// clang-format off
const NamedPhrase phrases[] = {
    { "Opened Slowly",           swell },
    { "Heavens Choir",           chord },
    { "Brat Sync",               [] { return lead(); } },
    { "3-Layer-Analog",          chord },
    { "Bhangra Lhi",             [] { return lead (12); } },
    { "Bright Stringensemble",   chord },
    { "Deep Male Choir",         lowChord },
    { "DM Sync Bass",            bass },
    { "Doomish Choir",           lowChord },
    { "Duality",                 chord },
    { "Euro Brass",              chord },
    { "ESQ-1 Polyesque",         keys },
    { "Fairytale Sync",          keys },
    { "Fantasy Organ",           chord },
    { "Fat Anna Bazz",           bass },
    { "FM Fantasy",              keys },
    { "For the Big Gig",         [] { return lead(); } },
    { "Formanta Banta",          [] { return lead(); } },
    { "Quorvel Flute",           [] { return lead (12); } },
    { "Italian 60s Movie",       [] { return lead (12); } },
    { "JP8080 Pad",              chord },
    { "Vorn Plucktero",          keys },
    { "Keys of the sky",         keys },
    { "LFO GLides",              drone },
    { "Little Westminster",      [] { return bells ({ 76, 72, 74, 67 }); } },
    { "Mental Atmosphere",       chord },
    { "Mrs Soprano",             [] { return lead (12); } },
    { "My old K700",             chord },
    { "Pad & Plucks",            keys },
    { "Mirrant Guitar",          keys },
    { "Polyphased",              chord },
    { "Poppy Harpsichord",       keys },
    { "Prodigy Sync",            [] { return lead(); } },
    { "Pseudo Chorus Guit",      keys },
    { "Remember Genesis",        chord },
    { "RMO Marimbas",            keys },
    { "Sax Reed in Albert Hall", [] { return lead(); } },
    { "SH1000 Trumpet",          [] { return lead(); } },
    { "Smooth Lead",             [] { return lead(); } },
    { "SQ Sound I",              keys },
    { "SQ Sound II",             chord },
    { "SQ Sound III",            bass },
    { "SQ Sound IV",             keys },
    { "SQ Sound V",              chord },
    { "SQ Sound VI",             [] { return lead(); } },
    { "DRM Kick_c2",             [] { return hit (36); } },
    { "DRM Snare",               [] { return hit (38); } },
    { "DRM HH Cl",               [] { return hit (42); } },
    { "DRM HH Op",               [] { return hit (46); } },
    { "DRM Perc Zap",            [] { return hit (48); } },
    { "DRM Shaker",              [] { return hit (70); } },
    { "Steppin Poly",            chord },
    { "StringOrchestra",         chord },
    { "Syntha Brass",            chord },
    { "Table Piano",             keys },
    { "Techno Bazz",             bass },
    { "The Syntha Vocal",        chord },
    { "Tubular Bells",           [] { return bells ({ 72, 67, 64, 60 }); } },
    { "VHS Synth",               chord },
    { "PhysMod Guitar",          keys },
    { "Welson Strings",          chord },
    { "Waveterm B Landscape",    chord },
    { "Valley Carillon",         [] { return bells ({ 79, 76, 72, 67 }); } },
    { "TS10 Pad",                chord },
};
// clang-format on

// One second-order section in direct form I, in double precision.
struct Biquad
{
    // The coefficients are already divided by a0, so a1 and a2 are subtracted from the feedback
    // terms as they stand.
    double b0, b1, b2, a1, a2;
    // The history starts at zero, so each filter built per call starts from silence.
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;

    double process (double x) noexcept
    {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

// The loudness pre-filter for a sample rate: the analogue high shelf and high pass of the
// broadcast loudness measure, warped onto the rate (at 48 kHz they give its published
// coefficients).
Biquad highShelf (double rate)
{
    const double f0 = 1681.974450955533, gainDb = 3.999843853973347, q = 0.7071752369554196;
    // Bilinear-transform prewarping: k = tan(pi f0 / rate) places the analogue corner frequency
    // exactly on the digital one at any rate.
    const double k = std::tan (juce::MathConstants<double>::pi * f0 / rate);
    const double vh = std::pow (10.0, gainDb / 20.0);
    const double vb = std::pow (vh, 0.4996667741545416);
    const double a0 = 1.0 + k / q + k * k;
    return {(vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0,
            2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
}

Biquad highPass (double rate)
{
    // The same prewarped second-order design as the shelf, with only the high-pass numerator.
    const double f0 = 38.13547087602444, q = 0.5003270373238773;
    const double k = std::tan (juce::MathConstants<double>::pi * f0 / rate);
    const double a0 = 1.0 + k / q + k * k;
    return {1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
}

double toLufs (double meanSquare)
{
    // The -0.691 offset applies the loudness measure's calibration. A mean square of zero gives
    // minus infinity, which callers test with isfinite.
    return meanSquare > 0.0 ? -0.691 + 10.0 * std::log10 (meanSquare) : -std::numeric_limits<double>::infinity();
}

} // namespace

Phrase phraseFor (const juce::String& patchName)
{
    // Names are compared exactly, case and spacing included.
    for (const auto& p : phrases)
        if (patchName == p.name)
            return p.make();

    // Any name not in the table, such as a user program, is given the first entry's phrase, the
    // swell.
    return phrases[0].make();
}

bool hasOwnPhrase (const juce::String& patchName)
{
    // Lets callers tell a real match from the fallback that phraseFor returns.
    return std::any_of (std::begin (phrases), std::end (phrases),
                        [&] (const NamedPhrase& p) { return patchName == p.name; });
}

Rendering renderProgram (int program, const Vorn::Bank* bank)
{
    // A fresh processor per call, so each program renders from the same starting state and threads
    // share no processor.
    VornProcessor processor;

    if (bank != nullptr)
        processor.installBank (*bank);

    processor.prepareToPlay (renderRate, renderBlock);
    processor.setCurrentProgram (program);

    Rendering result;
    result.name = processor.getProgramName (program);
    const auto phrase = phraseFor (result.name);
    result.kind = phrase.kind;

    struct Event
    {
        int sample;
        int note;
        bool on;
    };

    std::vector<Event> events;

    for (const auto& k : phrase.keys)
    {
        // Times are rounded to whole samples at renderRate, which keeps the 12 ms chord spacing as
        // a fixed sample offset.
        events.push_back ({juce::roundToInt (k.on * renderRate), k.note, true});
        events.push_back ({juce::roundToInt (k.off * renderRate), k.note, false});
    }

    // In time order; at the same sample a key goes up before another goes down.
    std::stable_sort (events.begin(), events.end(),
                      [] (const Event& a, const Event& b)
                      { return a.sample != b.sample ? a.sample < b.sample : (!a.on && b.on); });

    // The last block may be shorter than renderBlock; n below holds its actual size.
    const int total = juce::roundToInt (phrase.length * renderRate);
    result.samples.reserve ((size_t)total);
    juce::AudioBuffer<float> buffer (2, renderBlock);
    juce::MidiBuffer midi;
    size_t next = 0;

    for (int start = 0; start < total; start += renderBlock)
    {
        const int n = std::min (renderBlock, total - start);
        // Resizing with avoidReallocating set keeps the original storage when the short final
        // block shrinks the buffer.
        buffer.setSize (2, n, false, false, true);
        buffer.clear();
        midi.clear();

        // Events before the block's end go in at their offset within the block; `next` carries
        // over, so each event is sent exactly once.
        for (; next < events.size() && events[next].sample < start + n; ++next)
        {
            const auto& e = events[next];
            const auto message =
                e.on ? juce::MidiMessage::noteOn (1, e.note, (juce::uint8)100) : juce::MidiMessage::noteOff (1, e.note);
            midi.addEvent (message, std::max (0, e.sample - start));
        }

        processor.processBlock (buffer, midi);
        const float* out = buffer.getReadPointer (0);
        // Only channel 0 is kept, so loudness and peak are measured on the left channel alone.
        result.samples.insert (result.samples.end(), out, out + n);
    }

    return result;
}

double loudness (const std::vector<float>& samples, double sampleRate)
{
    auto shelf = highShelf (sampleRate);
    auto pass = highPass (sampleRate);
    std::vector<double> squares (samples.size());

    for (size_t i = 0; i < samples.size(); ++i)
    {
        // Shelf first, then high pass, each running in double precision with state carried across
        // all samples.
        const double y = pass.process (shelf.process ((double)samples[i]));
        squares[i] = y * y;
    }

    // Mean squares of 400 ms blocks starting every 100 ms, from running sums.
    const auto blockLength = (size_t)std::llround (0.4 * sampleRate);
    // At 48 kHz the blocks are 19200 samples long and start every 4800 samples. Under 0.4 s of
    // audio yields no blocks, and the result is minus infinity.
    const auto step = (size_t)std::llround (0.1 * sampleRate);
    // Prefix sums make each block's sum two lookups: sums[i] holds the total of the first i
    // squares.
    std::vector<double> sums (squares.size() + 1, 0.0);

    for (size_t i = 0; i < squares.size(); ++i)
        sums[i + 1] = sums[i] + squares[i];

    std::vector<double> blocks;

    for (size_t start = 0; start + blockLength <= squares.size(); start += step)
        blocks.push_back ((sums[start + blockLength] - sums[start]) / (double)blockLength);

    const auto gatedMean = [&blocks] (double gateLufs)
    {
        double sum = 0.0;
        int count = 0;

        for (double b : blocks)
            if (toLufs (b) > gateLufs)
            {
                sum += b;
                ++count;
            }

        // When no block passes the gate the mean is 0, which the caller treats as silence.
        return count > 0 ? sum / count : 0.0;
    };

    // The first pass keeps blocks above -70 LUFS. The second pass keeps blocks above the first
    // result minus 10 LU, and its mean is the final figure.
    const double absoluteGated = gatedMean (-70.0);

    if (absoluteGated <= 0.0)
        return -std::numeric_limits<double>::infinity();

    return toLufs (gatedMean (toLufs (absoluteGated) - 10.0));
}

float peakBeforeSaturation (const std::vector<float>& output)
{
    float peak = 0.0f;

    for (float s : output)
        peak = std::max (peak, std::abs (s));

    // atanh inverts a tanh curve, so a peak of 0.76 reads as about 1.0. A peak of 1 or more has no
    // inverse and gives infinity.
    return peak < 1.0f ? std::atanh (peak) : std::numeric_limits<float>::infinity();
}

bool allFinite (const std::vector<float>& samples)
{
    return std::all_of (samples.begin(), samples.end(), [] (float s) { return std::isfinite (s); });
}

float trimFor (double measured, float currentTrim)
{
    // Minus infinity from a silent render would give an unbounded gain, so the current trim is
    // kept.
    if (!std::isfinite (measured))
        return currentTrim;

    // The gain moves by the loudness gap in dB; a program 6 dB under target has its trim
    // multiplied by about 1.995 before the clamp.
    const double trim = (double)currentTrim * std::pow (10.0, (targetLoudness - measured) / 20.0);
    return juce::jlimit (minTrim, maxTrim, (float)trim);
}

std::vector<Rendering> renderPrograms (int count, const Vorn::Bank* bank, int threads)
{
    // A negative count gives an empty result, and work() then exits at once.
    std::vector<Rendering> results ((size_t)std::max (0, count));
    std::atomic<int> nextProgram{0};

    const auto work = [&]
    {
        // Each post-increment of the atomic hands out one index to one thread only, so each slot
        // of results is written once and needs no lock.
        for (int p = nextProgram++; p < count; p = nextProgram++)
            results[(size_t)p] = renderProgram (p, bank);
    };

    std::vector<std::thread> pool;

    // The calling thread works too, so `threads` counts it; any value of 1 or less renders
    // everything on the caller.
    for (int t = 1; t < std::max (1, threads); ++t)
        pool.emplace_back (work);

    work();

    for (auto& t : pool)
        t.join();

    return results;
}

} // namespace VornRender
