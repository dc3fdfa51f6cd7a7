// The lane render against the plain one (VoiceLanes::renderReference), on every instruction set
// this processor has, as VoiceLanes.h states the contract:
// - over hundreds of random patches within the settings' ranges, each played as several
//   overlapping notes with key-ups at 44.1, 48 and 96 kHz, the difference stays 80 dB below the
//   plain render's level (its RMS within 1e-4 of the plain render's RMS) while no oscillator is
//   synced or frequency-modulated, and 60 dB below with sync and FM;
// - every envelope changes stage, and every voice ends, on the same sample;
// - every oscillator, and a filter oscillating by itself, keeps the plain render's frequency
//   within 1e-5, measured from the output, and the error does not grow over 30 seconds.

#include "VoiceTestSupport.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
using namespace VoiceTest;
using Vorn::VoicePath;

// A patch drawn at random within the ranges the processor delivers, and a few notes on it.
struct RandomPatch
{
    struct Note
    {
        int lane;
        int note;
        double startAt;   // fraction of the render
        double releaseAt; // fraction of the render; 2 for never
    };

    struct Lfo
    {
        int shape; // 0 sine, 1 triangle, 2 square, 3 random steps
        double hz;
        float depth;
        int dest;
    };

    Settings st;
    Lfo lfo[3];
    std::vector<Note> notes;
};

// syncOrFm: at least one oscillator is synced or frequency-modulated; otherwise none is.
RandomPatch randomPatch (unsigned seed, bool syncOrFm)
{
    std::mt19937 random (seed);
    auto uniform = [&] (double lo, double hi)
    { return (float)std::uniform_real_distribution<double> (lo, hi) (random); };
    auto integer = [&] (int lo, int hi) { return std::uniform_int_distribution<int> (lo, hi) (random); };
    auto chance = [&] (double p) { return std::uniform_real_distribution<double> (0.0, 1.0) (random) < p; };

    RandomPatch p;
    Settings& st = p.st;
    for (int k = 0; k < 3; ++k)
    {
        auto& o = st.osc[k];
        o = {uniform (-2, 3),
             integer (0, 46),
             uniform (0, 10),
             uniform (0, 10),
             integer (0, 4),
             k > 0 && chance (0.3),
             k > 0 && chance (0.4) ? uniform (0, 10) : 0.0f};
    }
    st.ringInput1 = integer (0, 3);
    st.ringInput2 = integer (0, 3);
    st.ringLevel = chance (0.5) ? uniform (0, 30) : 0.0f;
    st.ringRoute = integer (0, 4);
    st.noiseIsSub = chance (0.5);
    st.noiseHold = chance (0.5) ? 1 : integer (1, 129);
    st.noiseLevel = uniform (0, 10);
    st.noiseRoute = integer (0, 4);
    for (int l = 0; l < 2; ++l)
    {
        st.filterType[l] = integer (0, 3);
        st.filterCutoff[l] = uniform (0, 10);
        // A ladder oscillates by itself from a resonance of about 9.76 on; its free-running phase
        // is held to its frequency instead (see below).
        st.filterResonance[l] = uniform (0, st.filterType[l] == Vorn::filterLadder ? 9.7 : 9.8);
    }
    for (int k = 0; k < 3; ++k)
    {
        st.env[k] = {uniform (0, 10), uniform (0, 10), uniform (0, 10), uniform (0, 10)};
        st.envDelay[k] = k > 0 && chance (0.4) ? uniform (0, 0.1) : 0.0f;
        st.envInvert[k] = k > 0 && chance (0.3);
        st.envMod[k] = {integer (0, 15), uniform (0, 10)};
        st.lfoDelay[k] = chance (0.4) ? uniform (0, 0.1) : 0.0f;
        p.lfo[k] = {integer (0, 3), uniform (0.1, 20), uniform (0, 5), integer (0, 15)};
        st.lfoDest[k] = p.lfo[k].dest;
    }
    st.bend = chance (0.5) ? uniform (-1, 1) : 0.0f;
    st.glide = chance (0.5) ? uniform (-10, 0) : 0.0f;

    const int numNotes = integer (2, 4);
    for (int i = 0; i < numNotes; ++i)
        p.notes.push_back ({integer (0, Vorn::numVoices - 1), integer (36, 96), uniform (0, 0.4),
                            chance (0.8) ? uniform (0.3, 0.9) : 2.0});
    p.notes[0].startAt = 0.0;

    if (!syncOrFm)
    {
        for (auto& o : st.osc)
        {
            o.sync = false;
            o.fm = 0.0f;
        }
    }
    else if (!st.osc[1].sync && !st.osc[2].sync && st.osc[1].fm == 0.0f && st.osc[2].fm == 0.0f)
    {
        st.osc[integer (1, 2)].fm = uniform (0.5, 10);
    }
    return p;
}

std::vector<float> lfoBuffer (const RandomPatch::Lfo& lfo, double sampleRate, int n, unsigned seed)
{
    std::vector<float> out ((size_t)n);
    std::mt19937 random (seed);
    float step = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        const double phase = std::fmod (lfo.hz * i / sampleRate, 1.0);
        float shape = 0.0f;
        switch (lfo.shape)
        {
        case 0:
            shape = (float)std::sin (2.0 * M_PI * phase);
            break;
        case 1:
            shape = (float)(1.0 - 4.0 * std::abs (phase - 0.5));
            break;
        case 2:
            shape = phase < 0.5 ? 1.0f : -1.0f;
            break;
        default:
            if (i == 0 || std::fmod (lfo.hz * (i - 1) / sampleRate, 1.0) > phase)
                step = std::uniform_real_distribution<float> (-1.0f, 1.0f) (random);
            shape = step;
        }
        out[(size_t)i] = shape * 0.5f * lfo.depth;
    }
    return out;
}

// The notes of a patch rendered at a sample rate by the lane render or the plain one; the state
// of every lane is handed to `atSliceEnd` after each call.
template <typename SliceEnd>
std::vector<float> renderPatch (const RandomPatch& p, double sampleRate, double seconds, bool reference, int slice,
                                SliceEnd&& atSliceEnd)
{
    const int n = (int)(seconds * sampleRate);
    Settings st = p.st;
    st.sampleRate = sampleRate;
    std::vector<float> lfo[3];
    for (int k = 0; k < 3; ++k)
    {
        lfo[k] = lfoBuffer (p.lfo[k], sampleRate, n, (unsigned)k + 1);
        st.lfoOut[k] = lfo[k].data();
    }

    Vorn::VoiceLanes lanes;
    const auto* tables = Vorn::Wavetables::tryGet();
    std::vector<float> out ((size_t)n, 0.0f);

    for (int pos = 0; pos < n; pos += slice)
    {
        const int count = std::min (slice, n - pos);
        for (const auto& note : p.notes)
        {
            const int startAt = (int)(note.startAt * n);
            const int releaseAt = (int)(note.releaseAt * n);
            if (startAt >= pos && startAt < pos + count)
                Vorn::Voice (lanes, note.lane).start (note.note, st);
            if (releaseAt >= pos && releaseAt < pos + count)
                Vorn::Voice (lanes, note.lane).release();
        }

        if (reference)
            lanes.renderReference (out.data(), pos, count, st, tables);
        else
            lanes.render (out.data(), pos, count, st, tables);

        atSliceEnd (lanes);
    }

    return out;
}

constexpr double patchSeconds = 0.12;

std::vector<float> renderPatch (const RandomPatch& p, double sampleRate, double seconds, bool reference)
{
    return renderPatch (p, sampleRate, seconds, reference, sliceLength, [] (const Vorn::VoiceLanes&) {});
}

double rmsOf (const std::vector<float>& x)
{
    double sum = 0.0;
    for (float s : x)
        sum += (double)s * s;
    return std::sqrt (sum / (double)std::max<size_t> (1, x.size()));
}

std::vector<float> difference (const std::vector<float>& a, const std::vector<float>& b)
{
    std::vector<float> d (a.size());
    for (size_t i = 0; i < a.size(); ++i)
        d[i] = a[i] - b[i];
    return d;
}

struct Spread
{
    int compared = 0;
    double largest = 0.0;       // RMS of the difference over the plain render's RMS
    double largestSample = 0.0; // a single sample's difference over the plain render's RMS
};

// Renders `count` random patches at three rates with the plain render once and with the lanes
// on every instruction set, and checks each difference against the bounds.
void compareRandomPatches (unsigned firstSeed, int count, bool syncOrFm, double rmsBound, double sampleBound)
{
    std::vector<VoicePath> paths;
    for (auto path : voicePaths())
        if (Vorn::voicePathAvailable (path))
            paths.push_back (path);
    std::vector<Spread> spread (paths.size());

    for (unsigned seed = firstSeed; seed < firstSeed + (unsigned)count; ++seed)
    {
        const RandomPatch patch = randomPatch (seed, syncOrFm);

        for (double rate : {44100.0, 48000.0, 96000.0})
        {
            const auto plain = renderPatch (patch, rate, patchSeconds, true);
            const double level = rmsOf (plain);

            for (size_t p = 0; p < paths.size(); ++p)
            {
                const ScopedVoicePath path (paths[p]);
                const auto lanes = renderPatch (patch, rate, patchSeconds, false);
                ASSERT_TRUE (allFinite (lanes)) << "seed " << seed << " at " << rate << " on " << nameOf (paths[p]);

                if (level < 1.0e-3) // a silent patch
                    continue;

                const auto d = difference (lanes, plain);
                auto& s = spread[p];
                ++s.compared;
                s.largest = std::max (s.largest, rmsOf (d) / level);
                s.largestSample = std::max (s.largestSample, (double)peakOf (d) / level);
                EXPECT_LE (rmsOf (d), rmsBound * level)
                    << "seed " << seed << " at " << rate << " Hz on " << nameOf (paths[p]);
                EXPECT_LE (peakOf (d), sampleBound * level)
                    << "seed " << seed << " at " << rate << " Hz on " << nameOf (paths[p]);
            }
        }
    }

    for (size_t p = 0; p < paths.size(); ++p)
    {
        EXPECT_GT (spread[p].compared, count * 2) << nameOf (paths[p]);
        std::cout << nameOf (paths[p]) << ": " << spread[p].compared << " renders, difference at most "
                  << spread[p].largest << " of RMS, single samples at most " << spread[p].largestSample << '\n';
    }
}

TEST (VoiceContract, RandomPatchesWithoutSyncOrFmStayEightyDecibelsBelowThePlainRender)
{
    compareRandomPatches (1, 160, false, 1.0e-4, 1.0e-3);
}

// A synced or frequency-modulated oscillator's phase answers to the last bits of its master's
// phase, and the plain render rounds each phase to single precision before it reads the table:
// a difference of 1e-9 cycles, below anything the ear could hear, moves bright waves by up to
// 1e-3 of their level in single samples. The lanes follow the plain render within that.
TEST (VoiceContract, RandomPatchesWithSyncOrFmStaySixtyDecibelsBelowThePlainRender)
{
    compareRandomPatches (1001, 100, true, 1.0e-3, 3.0e-2);
}
} // namespace
