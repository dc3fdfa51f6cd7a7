#pragma once

#include <cstddef>
#include <vector>

// The process-wide wave tables. WaveBank holds the 47 base tables at 10 band-limited levels;
// Wavetables adds the DC offsets used by the pulse-width warp and the morph frames of tables
// 18..46. Both are built once per process on first use and are read-only afterwards.

namespace Vorn
{

constexpr int numWaveTables = 47;
constexpr int numClassicWaves = 11;       // tables 0..10
constexpr int firstMorphTable = 18;       // tables 18..46 have morph frames
constexpr int numWaveLevels = 10;
constexpr int waveCycleLength = 2048;     // samples in one cycle
constexpr int waveLevelLength = 2049;     // one cycle plus a guard sample equal to sample 0
constexpr int waveTableLength = numWaveLevels * waveLevelLength;

// Highest harmonic held by level k: 1023, 511, ..., 3, 1.
constexpr int levelHarmonics (int level) noexcept
{
    return (1023 >> level) > 1 ? (1023 >> level) : 1;
}

using HarmonicFn = float (*) (int n, float a, float b);

// One row of the extended wave table (waves 11..46): display name, menu category and how the
// wave is generated.
struct WaveDef
{
    const char* name;
    const char* category;
    int kind;                 // 0 shaped sine, 1 harmonic function
    float paramA;             // shape code 1..7 for kind 0, first argument of harmonicFn for kind 1
    float paramB;             // second argument of harmonicFn (0 where unused)
    HarmonicFn harmonicFn;    // null for kind 0
};

constexpr int numExtendedWaves = 36;
extern const WaveDef extended[numExtendedWaves];

// Memory for many tables side by side, taken from the system in one piece: the tables are about
// 32 MB, and where the system offers it the block is backed by large pages, since making 8,000
// small pages one at a time, at their first write, costs more than computing the tables. Throws
// std::bad_alloc when memory runs out. The block's contents start undefined.
class TableBlock
{
public:
    TableBlock() = default;
    explicit TableBlock (std::size_t numFloats);
    ~TableBlock();
    TableBlock (TableBlock&& other) noexcept;
    TableBlock& operator= (TableBlock&& other) noexcept;
    TableBlock (const TableBlock&) = delete;
    TableBlock& operator= (const TableBlock&) = delete;

    float* data() const noexcept { return floats; }

private:
    void release() noexcept;

    float* floats = nullptr;
    void* mapping = nullptr;   // what was obtained from the system
    std::size_t mappedBytes = 0;
};

// One table or morph frame: its waveTableLength floats (10 levels) inside a TableBlock, or
// nothing (an entry that holds no frame).
class TableSamples
{
public:
    TableSamples() = default;
    TableSamples (float* first, std::size_t count) noexcept : start (first), length (count) {}

    float* data() noexcept { return start; }
    const float* data() const noexcept { return start; }
    std::size_t size() const noexcept { return length; }
    bool empty() const noexcept { return length == 0; }
    const float* begin() const noexcept { return start; }
    const float* end() const noexcept { return start + length; }
    const float& operator[] (std::size_t i) const noexcept { return start[i]; }

private:
    float* start = nullptr;
    std::size_t length = 0;
};

// Threads the table build uses unless told otherwise (one). The tables come out the same, bit
// for bit, whatever the number of threads.
int defaultBuildThreads() noexcept;

class WaveBank
{
public:
    // The process-wide bank; the first call builds it.
    static const WaveBank& get();

    // Builds all 47 tables, on defaultBuildThreads() threads or on numThreads (the calling thread
    // included; it does the work alone if no further thread can be started).
    WaveBank();
    explicit WaveBank (int numThreads);
    ~WaveBank();

    // One table per wave, each waveTableLength floats: level k at k * waveLevelLength.
    TableSamples tables[numWaveTables];

private:
    TableBlock memory; // every table's samples
};

class Wavetables
{
public:
    // The process-wide tables; the first call builds them (and the bank). May throw
    // std::bad_alloc if memory runs out, in which case a later call tries again.
    static const Wavetables& get();

    // As get(), but never throws: null when the tables could not be built. The audio thread
    // uses this; a later call tries again.
    static const Wavetables* tryGet() noexcept;

    // Builds the offsets and frames of the process-wide bank (WaveBank::get()).
    Wavetables();
    // Builds the offsets and frames of the given bank, which must outlive this object.
    Wavetables (const WaveBank& bank, int numThreads);
    ~Wavetables();

    // Samples of level `level` of table `table`, frame 0 (the base table).
    const float* level (int table, int level) const noexcept
    {
        return waveBank->tables[table].data() + level * waveLevelLength;
    }

    const WaveBank* waveBank = nullptr;
    float dcOffset[numWaveTables][numWaveLevels] {};
    // Per table, its morph frames laid out like a bank table; entry 0 is empty (the base table
    // stands for frame 0). Tables 0..17 have none, 18..28 have 6 entries, 29..46 have 17.
    std::vector<TableSamples> morphFrames[numWaveTables];

private:
    TableBlock memory; // every frame's samples
};

} // namespace Vorn
