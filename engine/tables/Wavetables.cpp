#include "tables/Wavetables.h"
#include "tables/WaveBuild.h"

#include <cmath>

namespace Vorn
{

namespace
{

using waveBuild::Complex;

// Harmonic series tables 18..25 in the form the morph needs.
struct SeriesDef
{
    float exponent; // amplitude 1/n^exponent
    bool oddOnly;
    int maxHarmonic; // 0: no limit
    bool flat;       // every harmonic at amplitude 1
};

const SeriesDef series[] = {
    {0.5f, false, 64, false}, // 18 "All bright"
    {1.0f, false, 0, false},  // 19 "All 1/n"
    {2.0f, false, 0, false},  // 20 "All soft"
    {0.0f, false, 16, true},  // 21 "All flat 16"
    {0.5f, true, 63, false},  // 22 "Odd bright"
    {1.0f, true, 0, false},   // 23 "Odd 1/n"
    {2.0f, true, 0, false},   // 24 "Odd soft"
    {0.0f, true, 9, true},    // 25 "Odd flat 9"
};

const float formantCentres[] = {2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 8.0f, 11.0f, 15.0f, 20.0f}; // tables 29..37
const float resonantCentres[] = {4.0f, 8.0f, 16.0f, 32.0f};                               // tables 38..41

struct Vowel
{
    float f1, f2; // formant harmonics
};

const Vowel vowels[] = {{7.0f, 11.0f}, {4.0f, 19.0f}, {2.0f, 24.0f}, {3.0f, 8.0f}, {3.0f, 6.0f}}; // A E I O U

// Organ drawbars: amplitude base + slope * (how far the morph has pulled the harmonic in).
struct OrganHarmonic
{
    int n;
    float base842, slope842;   // table 27 "Organ 8' 4' 2'"
    float baseFull, slopeFull; // table 28 "Organ full"
};

const OrganHarmonic organHarmonics[] = {
    {1, 1.0f, 0.0f, 1.0f, 0.0f},  {2, 0.8f, 0.0f, 0.8f, 0.0f},   {3, 0.0f, 0.6f, 0.6f, 0.0f},
    {4, 0.6f, 0.0f, 0.6f, 0.0f},  {5, 0.0f, 0.45f, 0.0f, 0.45f}, {6, 0.0f, 0.45f, 0.4f, 0.0f},
    {8, 0.0f, 0.45f, 0.4f, 0.0f}, {10, 0.0f, 0.3f, 0.0f, 0.3f},  {12, 0.0f, 0.35f, 0.0f, 0.35f},
    {16, 0.0f, 0.3f, 0.0f, 0.3f}, {20, 0.0f, 0.2f, 0.0f, 0.2f},  {24, 0.0f, 0.2f, 0.0f, 0.2f},
};

constexpr int firstOrganTable = 27;
constexpr int firstFormantTable = 29;
constexpr int firstResonantTable = 38;
constexpr int firstVowelTable = 42;
constexpr int evenTable = 26;
constexpr int numVowels = 5;

// Morph frames per table, entry 0 (the base table) included.
int frameCount (int table) noexcept
{
    if (table < firstMorphTable)
        return 0;
    return table < firstFormantTable ? 6 : 17;
}

int tableFamily (int table) noexcept
{
    if (table < firstMorphTable)
        return 0;
    if (table < firstOrganTable)
        return 1;
    if (table < firstFormantTable)
        return 2;
    if (table < firstResonantTable)
        return 3;
    if (table < firstVowelTable)
        return 4;
    return 5;
}

// exp(-x^2); beyond |x| = sqrt(105) that is below half the smallest float, 0, which comes
// without the library's slow path for results that small.
float gaussian (float x) noexcept
{
    const float square = x * x;
    return square > 105.0f ? 0.0f : std::exp (-square);
}

// The harmonic that a formant or resonance table's peak sits on at morph position p (0..1): it
// walks from the table's centre K up to harmonic 64. The same for every harmonic of a frame.
float walkingCentre (int table, float p) noexcept
{
    switch (tableFamily (table))
    {
    case 3:
    {
        const float centre = formantCentres[table - firstFormantTable];
        return centre * std::pow (64.0f / centre, p);
    }
    case 4:
    {
        const float centre = resonantCentres[table - firstResonantTable];
        return centre * std::pow (64.0f / centre, p);
    }
    default:
        return 0.0f;
    }
}

// Amplitude of harmonic n >= 1 of table t's frame at morph position p (0..1; position / 10), h
// the frame's walkingCentre. At position 0 it is the base table's own amplitude.
float frameHarmonic (int table, int n, float p, float h) noexcept
{
    const auto nf = static_cast<float> (n);
    switch (tableFamily (table))
    {
    case 1:
    {
        // Brightening tilt, strongest on the low harmonics.
        const float tilt = std::pow (nf / (nf / 24.0f + 1.0f), p);
        if (table == evenTable)
        {
            if (n == 1)
                return tilt;
            return n % 2 == 1 ? 0.0f : tilt * (1.0f / nf);
        }
        const SeriesDef& s = series[table - firstMorphTable];
        if (s.oddOnly && n % 2 == 0)
            return 0.0f;
        // The band opens by three octaves over the morph.
        if (s.maxHarmonic > 0 && nf > static_cast<float> (s.maxHarmonic) * std::exp2 (3.0f * p))
            return 0.0f;
        return s.flat ? tilt : tilt / std::pow (nf, s.exponent);
    }
    case 2:
    {
        // Drawbars: harmonic n starts to enter at p = 0.025 n and is fully in 0.4 later.
        for (const auto& h : organHarmonics)
        {
            if (h.n != n)
                continue;
            const bool full = table != firstOrganTable;
            const float in = std::clamp ((p - 0.6f * nf / 24.0f) / 0.4f, 0.0f, 1.0f);
            return full ? h.baseFull + h.slopeFull * in : h.base842 + h.slope842 * in;
        }
        return 0.0f;
    }
    case 3:
    {
        const float amplitude = gaussian ((nf - h) / (0.15f * h + 1.0f));
        return n == 1 ? amplitude + 0.5f : amplitude;
    }
    case 4:
        return 1.5f * gaussian ((nf - h) / 0.7f) + 0.5f / nf;
    case 5:
    {
        // Each vowel table walks through the next four vowels of the cycle A E I O U.
        const float o = static_cast<float> (table - firstVowelTable) + 4.0f * p;
        const float whole = std::floor (o);
        const int from = static_cast<int> (whole) % numVowels;
        const int to = (from + 1) % numVowels;
        const float f = o - whole;
        const float f1 = vowels[from].f1 + (vowels[to].f1 - vowels[from].f1) * f;
        const float f2 = vowels[from].f2 + (vowels[to].f2 - vowels[from].f2) * f;
        const float amplitude = gaussian ((nf - f1) / 1.2f) + 0.7f * gaussian ((nf - f2) / (0.1f * f2 + 1.5f));
        return n == 1 ? amplitude + 0.5f : amplitude;
    }
    default:
        return 0.0f;
    }
}

// Builds one morph frame: ten levels of the frame's harmonics, scaled so that level 3 has the
// RMS ref of the base table's level 3, or a peak of 3 if that RMS would need more.
void buildFrame (int table, float position, float ref, TableSamples& frame, waveBuild::Scratch& scratch)
{
    float* amplitudes = scratch.amplitudes();
    const float p = position * 0.1f;
    const float centre = walkingCentre (table, p);
    for (int n = 1; n <= waveBuild::maxHarmonic; ++n)
        amplitudes[n] = frameHarmonic (table, n, p, centre);
    scratch.synthesiseSineLevels (amplitudes, frame.data());

    constexpr int measuredLevel = 3;
    constexpr float floor = 1.0e-9f;
    const float* level3 = frame.data() + measuredLevel * waveLevelLength;
    const float gain =
        std::min (3.0f / std::max (floor, waveBuild::peak (level3)), ref / std::max (floor, waveBuild::rms (level3)));
    waveBuild::applyGain (frame.data(), gain);
}

// The mean of the first half cycle minus the mean of the whole cycle: the shift in a level's mean
// per unit of pulse-width warp.
float halfCycleOffset (const float* level) noexcept
{
    double firstHalf = 0.0;
    double whole = 0.0;
    for (int i = 0; i < waveCycleLength / 2; ++i)
        firstHalf += level[i];
    whole = firstHalf;
    for (int i = waveCycleLength / 2; i < waveCycleLength; ++i)
        whole += level[i];
    return static_cast<float> (firstHalf / (waveCycleLength / 2) - whole / waveCycleLength);
}

} // namespace

Wavetables::Wavetables() : Wavetables (WaveBank::get(), defaultBuildThreads()) {}

Wavetables::Wavetables (const WaveBank& bank, int numThreads) : waveBank (&bank)
{
    struct FrameJob
    {
        int table;
        int frame;
        float ref;
    };

    std::vector<FrameJob> jobs;
    for (int t = firstMorphTable; t < numWaveTables; ++t)
    {
        const int count = frameCount (t);
        const float ref = waveBuild::rms (level (t, 3));
        morphFrames[t].resize ((size_t)count);
        for (int m = 1; m < count; ++m)
            jobs.push_back ({t, m, ref});
    }

    // Every frame in one block, in the order of the jobs.
    memory = TableBlock (jobs.size() * waveTableLength);
    for (size_t j = 0; j < jobs.size(); ++j)
        morphFrames[jobs[j].table][(size_t)jobs[j].frame] =
            TableSamples (memory.data() + j * waveTableLength, waveTableLength);

    // One task per frame, then one per table for its offsets.
    const int numFrameJobs = static_cast<int> (jobs.size());
    waveBuild::runTasks (numFrameJobs + numWaveTables, numThreads,
                         [this, &jobs, numFrameJobs] (int index, waveBuild::Scratch& scratch)
                         {
                             if (index >= numFrameJobs)
                             {
                                 const int t = index - numFrameJobs;
                                 for (int k = 0; k < numWaveLevels; ++k)
                                     dcOffset[t][k] = halfCycleOffset (level (t, k));
                                 return;
                             }

                             const FrameJob& job = jobs[(size_t)index];
                             const int last = frameCount (job.table) - 1;
                             const float position = static_cast<float> (10 * job.frame) / static_cast<float> (last);
                             buildFrame (job.table, position, job.ref, morphFrames[job.table][(size_t)job.frame],
                                         scratch);
                         });
}

Wavetables::~Wavetables() = default;

const Wavetables& Wavetables::get()
{
    static const Wavetables instance;
    return instance;
}

const Wavetables* Wavetables::tryGet() noexcept
{
    try
    {
        return &get();
    }
    catch (...)
    {
        return nullptr;
    }
}

} // namespace Vorn
