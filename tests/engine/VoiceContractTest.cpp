// The lane render against the plain one (VoiceLanes::renderReference), on every instruction set
// this processor has, as synth/VoiceLanes.h states the contract:
// - over hundreds of random patches within the settings' ranges, each played as several
//   overlapping notes with key-ups at 44.1, 48 and 96 kHz, the difference stays 80 dB below the
//   plain render's level (its RMS within 1e-4 of the plain render's RMS) while no oscillator is
//   synced or frequency-modulated, and 54 dB below (2e-3) with sync and FM;
// - every envelope changes stage, and every voice ends, on the same sample;
// - every oscillator, and a filter oscillating by itself, keeps the plain render's frequency
//   within 1e-5, measured from the output, and the error does not grow over 30 seconds;
// - a voice sounds the same to the last bit whether it renders alone or among others, however the
//   sounding voices are grouped into lanes.

#include "VoiceTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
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

// How many of `count` random patches to play: all of them, unless VORN_TEST_RANDOM_PATCHES names a
// smaller share in per cent. The aarch64 build's tests run under an emulator, tens of times slower,
// and play a share (tools/arm64/test.sh); the first patches of the full set, at least one.
int patchesToPlay (int count)
{
    const char* share = std::getenv ("VORN_TEST_RANDOM_PATCHES");
    if (share == nullptr || *share == '\0')
        return count;
    const long percent = std::strtol (share, nullptr, 10);
    if (percent >= 100 || percent <= 0)
        return count;
    return std::max (1, (int)(count * percent / 100));
}

// Renders `count` random patches at three rates with the plain render once and with the lanes
// on every instruction set, and checks each difference against the bounds.
void compareRandomPatches (unsigned firstSeed, int count, bool syncOrFm, double rmsBound, double sampleBound)
{
    if (const int played = patchesToPlay (count); played < count)
    {
        std::cout << "playing " << played << " of the " << count << " random patches (VORN_TEST_RANDOM_PATCHES)\n";
        count = played;
    }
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

// Single samples may differ by more at the steep edges of bright waves, where the plain render's
// own rounding of the phase to single precision (6e-8 cycles) moves the wave by as much: any
// difference in the last bits of a phase shows there.
TEST (VoiceContract, RandomPatchesWithoutSyncOrFmStayEightyDecibelsBelowThePlainRender)
{
    compareRandomPatches (1, 160, false, 1.0e-4, 2.0e-3);
}

// A synced or frequency-modulated oscillator's phase answers to the last bits of its master's
// phase or sine, so those differences grow into single samples a few per cent off at the edges
// of bright waves; the plain render moves as much when its own phases change by 1e-9 cycles.
TEST (VoiceContract, RandomPatchesWithSyncOrFmStayFiftyFourDecibelsBelowThePlainRender)
{
    compareRandomPatches (1001, 100, true, 2.0e-3, 5.0e-2);
}
// The state that decides when envelopes change stage and voices end, lane by lane.
struct Stages
{
    bool active[Vorn::numVoices];
    int stage[Vorn::numEnvelopes][Vorn::numVoices];
    float level[Vorn::numEnvelopes][Vorn::numVoices];
    int delayCount[Vorn::numEnvelopes][Vorn::numVoices];
    int releaseCount[Vorn::numEnvelopes][Vorn::numVoices];

    explicit Stages (const Vorn::VoiceLanes& v)
    {
        for (int lane = 0; lane < Vorn::numVoices; ++lane)
        {
            active[lane] = v.active[lane];
            for (int k = 0; k < Vorn::numEnvelopes; ++k)
            {
                stage[k][lane] = v.envStage[k][lane];
                level[k][lane] = v.envLevel[k][lane];
                delayCount[k][lane] = v.envDelayCount[k][lane];
                releaseCount[k][lane] = v.envReleaseCount[k][lane];
            }
        }
    }

    bool operator== (const Stages& o) const
    {
        return std::equal (std::begin (active), std::end (active), std::begin (o.active)) &&
               std::memcmp (stage, o.stage, sizeof stage) == 0 && std::memcmp (level, o.level, sizeof level) == 0 &&
               std::memcmp (delayCount, o.delayCount, sizeof delayCount) == 0 &&
               std::memcmp (releaseCount, o.releaseCount, sizeof releaseCount) == 0;
    }
};

// The patch with envelope times of at most a few tens of milliseconds, delays included, so that
// every stage comes and goes within a short render.
RandomPatch withQuickEnvelopes (RandomPatch p, unsigned seed)
{
    std::mt19937 random (seed);
    auto uniform = [&] (double lo, double hi)
    { return (float)std::uniform_real_distribution<double> (lo, hi) (random); };
    for (int k = 0; k < 3; ++k)
    {
        p.st.env[k] = {uniform (0, 2), uniform (0, 2), uniform (0, 10), uniform (0, 2)};
        p.st.envDelay[k] = k > 0 ? uniform (0, 0.05) : 0.0f;
        p.st.lfoDelay[k] = uniform (0, 0.03);
    }
    // Keys go up early, some before a delayed envelope has started, some in the slice they went
    // down in, so that a delay and a release run out on the same sample.
    for (auto& note : p.notes)
        note.releaseAt = uniform (0, 1) < 0.3 ? note.startAt : note.startAt + uniform (0.02, 0.5);
    return p;
}

TEST (VoiceContract, EnvelopesChangeStageAndVoicesEndOnTheSameSamples)
{
    // One sample per render call, so that the state is compared after every sample; envelope
    // levels are compared to the last bit.
    for (auto path : voicePaths())
    {
        const ScopedVoicePath scoped (path);
        if (!scoped.isAvailable())
            continue;

        for (unsigned seed = 2001; seed < 2017; ++seed)
        {
            const RandomPatch patch = withQuickEnvelopes (randomPatch (seed, seed % 2 == 0), seed);
            std::vector<Stages> plain, lanes;
            renderPatch (patch, 48000.0, 0.15, true, 1, [&] (const Vorn::VoiceLanes& v) { plain.emplace_back (v); });
            renderPatch (patch, 48000.0, 0.15, false, 1, [&] (const Vorn::VoiceLanes& v) { lanes.emplace_back (v); });

            ASSERT_EQ (plain.size(), lanes.size());
            for (size_t i = 0; i < plain.size(); ++i)
                ASSERT_TRUE (lanes[i] == plain[i]) << "seed " << seed << ", sample " << i << " on " << nameOf (path);
        }
    }
}

// Rising zero crossings per second over a window of a render.
double frequencyIn (const std::vector<float>& x, double sampleRate, double from, double to)
{
    return measureFrequency (segment (x, sampleRate, from, to), sampleRate);
}

struct PitchRecord
{
    double early = 0.0; // frequency over seconds 1..4
    double late = 0.0;  // frequency over seconds 26..29
};

PitchRecord pitchOf (const std::vector<float>& x, double sampleRate)
{
    return {frequencyIn (x, sampleRate, 1.0, 4.0), frequencyIn (x, sampleRate, 26.0, 29.0)};
}

// 30 seconds of one voice, with the settings of `setUp`, through the plain render or the lanes;
// `afterFirstSlice` may change the settings after the first slice.
template <typename SetUp>
std::vector<float> thirtySeconds (bool reference, SetUp&& setUp, std::vector<float>& lfo,
                                  Settings (*afterFirstSlice) (Settings) = nullptr)
{
    const double sr = 48000.0;
    const int n = (int)(30.0 * sr);
    Settings st = plainSine (sr);
    setUp (st, lfo, n);
    SoloVoice v;
    v.start (57, st);
    std::vector<float> out ((size_t)n, 0.0f);
    const auto* tables = Vorn::Wavetables::tryGet();

    for (int pos = 0; pos < n; pos += sliceLength)
    {
        if (reference)
            v.renderReference (out.data(), pos, sliceLength, st, tables);
        else
            v.render (out.data(), pos, sliceLength, st, tables);
        if (pos == 0 && afterFirstSlice != nullptr)
            st = afterFirstSlice (st);
    }
    return out;
}

void expectSamePitch (const PitchRecord& lanes, const PitchRecord& plain, const std::string& what)
{
    ASSERT_GT (plain.early, 10.0) << what;
    const double early = std::abs (lanes.early / plain.early - 1.0);
    const double late = std::abs (lanes.late / plain.late - 1.0);
    // Far closer than the 1e-5 asked of them: the increments are the plain render's to the last
    // bit or nearly, and the ladder's frequency rests on the accuracy of its warp.
    EXPECT_LE (early, 1.0e-8) << what;
    EXPECT_LE (late, 1.0e-8) << what << ": the error grows";
}

TEST (VoiceContract, OscillatorsKeepThePlainRendersFrequencyForThirtySeconds)
{
    // Each oscillator alone, steady and with a vibrato, whose moving pitch takes the fast
    // exponential.
    for (int k = 0; k < 3; ++k)
    {
        for (bool vibrato : {false, true})
        {
            auto setUp = [k, vibrato] (Settings& st, std::vector<float>& lfo, int n)
            {
                const int waves[3]{0, 1, 20};
                const float pitches[3]{0.0f, 0.31f, -0.58f};
                for (int j = 0; j < 3; ++j)
                    st.osc[j] = {pitches[j], waves[j], 3.0f, j == k ? 10.0f : 0.0f, Vorn::routeDirect, false, 0.0f};
                if (vibrato)
                {
                    lfo.resize ((size_t)n);
                    for (int i = 0; i < n; ++i)
                        lfo[(size_t)i] = 0.02f * (float)std::sin (2.0 * M_PI * 5.3 * i / 48000.0);
                    st.lfoOut[0] = lfo.data();
                    st.lfoDest[0] = Vorn::destAllPitch;
                }
            };
            std::vector<float> lfo;
            const auto plain = pitchOf (thirtySeconds (true, setUp, lfo), 48000.0);

            for (auto path : voicePaths())
            {
                const ScopedVoicePath scoped (path);
                if (!scoped.isAvailable())
                    continue;
                const auto lanes = pitchOf (thirtySeconds (false, setUp, lfo), 48000.0);
                expectSamePitch (lanes, plain,
                                 "oscillator " + std::to_string (k + 1) + (vibrato ? " with vibrato" : "") + " on " +
                                     nameOf (path));
            }
        }
    }
}

TEST (VoiceContract, ASelfOscillatingLadderKeepsThePlainRendersFrequencyForThirtySeconds)
{
    // A noise burst in the first slice starts the ladder ringing at full resonance; then it runs
    // free for 30 seconds.
    auto setUp = [] (Settings& st, std::vector<float>&, int)
    {
        st.osc[0].route = Vorn::routeOff;
        st.noiseLevel = 10.0f;
        st.noiseRoute = Vorn::routeFilter1;
        st.filterType[0] = Vorn::filterLadder;
        st.filterCutoff[0] = 6.0f;
        st.filterResonance[0] = 9.8f;
    };
    auto silenceNoise = [] (Settings st)
    {
        st.noiseLevel = 0.0f;
        return st;
    };

    std::vector<float> unused;
    const auto plainOut = thirtySeconds (true, setUp, unused, silenceNoise);
    const auto plain = pitchOf (plainOut, 48000.0);
    EXPECT_GT (peakOf (segment (plainOut, 48000.0, 28.0, 29.0)), 0.1f) << "the ladder rings on";

    for (auto path : voicePaths())
    {
        const ScopedVoicePath scoped (path);
        if (!scoped.isAvailable())
            continue;
        const auto lanesOut = thirtySeconds (false, setUp, unused, silenceNoise);
        EXPECT_GT (peakOf (segment (lanesOut, 48000.0, 28.0, 29.0)), 0.1f) << nameOf (path);
        expectSamePitch (pitchOf (lanesOut, 48000.0), plain, "self-oscillating ladder on " + nameOf (path));
    }
}

// Voices started at different moments, some released early, through every filter type and the
// sub: rendered together in one set of lanes, and each in a set of its own at the same lane. The
// set adds its voices into the mix one after the other in lane order, so the mix must equal the
// sum of the voices rendered alone, taken in that order, sample for sample.
TEST (VoiceContract, AVoiceSoundsTheSameAloneAndAmongOthers)
{
    const double sr = 48000.0;
    const int n = 200 * sliceLength;
    const auto* tables = Vorn::Wavetables::tryGet();

    for (auto path : voicePaths())
    {
        const ScopedVoicePath scoped (path);
        if (!scoped.isAvailable())
            continue;

        for (int type2 : {Vorn::filterLadder, Vorn::filterLowPass, Vorn::filterBandPass, Vorn::filterHighPass})
        {
            HeavyPatch patch (sr, n, type2);
            patch.st.noiseIsSub = type2 == Vorn::filterBandPass;
            patch.st.noiseHold = 3;

            for (int voices : {1, 2, 3, 5, 9})
            {
                // Voice v starts in slice 16 v, and every third one is released 64 slices later.
                auto play = [&] (Vorn::VoiceLanes& lanes, int only)
                {
                    std::vector<float> out ((size_t)n, 0.0f);
                    for (int pos = 0; pos < n; pos += sliceLength)
                    {
                        for (int v = 0; v < voices; ++v)
                        {
                            if (only >= 0 && v != only)
                                continue;
                            if (pos == 16 * v * sliceLength)
                                Vorn::Voice (lanes, v).start (40 + 7 * v, patch.st);
                            if (v % 3 == 2 && pos == (16 * v + 64) * sliceLength)
                                Vorn::Voice (lanes, v).release();
                        }
                        lanes.render (out.data(), pos, sliceLength, patch.st, tables);
                    }
                    return out;
                };

                Vorn::VoiceLanes together;
                const auto mix = play (together, -1);
                std::vector<float> sum ((size_t)n, 0.0f);
                for (int v = 0; v < voices; ++v)
                {
                    Vorn::VoiceLanes alone;
                    const auto voice = play (alone, v);
                    for (size_t i = 0; i < sum.size(); ++i)
                        sum[i] += voice[i];
                }

                EXPECT_GT (peakOf (mix), 0.1f);
                for (size_t i = 0; i < mix.size(); ++i)
                    ASSERT_EQ (mix[i], sum[i])
                        << voices << " voices, sample " << i << ", filter 2 type " << type2 << " on " << nameOf (path);
            }
        }
    }
}
} // namespace
