#include "files/BankFile.h"
#include "processor/BankImportExport.h"

#include <benchmark/benchmark.h>

// Bank files: reading and writing the 128-program factory bank in memory, the same through the
// processor and the disk, and the most expensive file the reader accepts under its bounds, in memory
// and from the disk.

namespace
{

const Vorn::Bank& factoryBank()
{
    return Vorn::factoryBanks().front();
}

juce::MemoryBlock factoryImage()
{
    return Vorn::writeSynthEditBank (factoryBank(), 0);
}

// The costliest file under the bounds: exactly the size bound, the most programs, the most
// parameters (the 105 known ones with a value per program, the others foreign with as many values
// as the size leaves) and program names long enough to take most of the bytes.
juce::MemoryBlock worstCaseImage()
{
    constexpr int programs = Vorn::BankFileLimits::maxPrograms;
    constexpr int handles = Vorn::BankFileLimits::maxParameters;
    constexpr int foreign = handles - Vorn::numParams;
    constexpr int nameUnits = 1500;
    constexpr std::size_t recordOverhead = 16; // type, count, terminator, marker, name length

    const auto fixedBytes = 160 + 8 + 4 * (std::size_t)handles + 4 + (std::size_t)programs * (6 + 2 * nameUnits) +
                            (std::size_t)Vorn::numParams * (recordOverhead + 4 * (std::size_t)programs) +
                            (std::size_t)foreign * recordOverhead;
    const auto foreignValues =
        ((std::size_t)Vorn::BankFileLimits::maxFileBytes - fixedBytes) / (4 * (std::size_t)foreign);

    juce::MemoryOutputStream chunk;
    chunk.writeInt (852174);
    chunk.writeInt (handles);
    for (int k = 0; k < handles; ++k)
        chunk.writeInt (k < Vorn::numParams ? (int)Vorn::paramHandle (k) : (int)(0xF0000000u + (unsigned)k));
    chunk.writeInt (programs);
    for (int j = 0; j < programs; ++j)
    {
        const juce::uint8 marker[] = {0xFF, 0xFE, 0xFF, 0xFF};
        chunk.write (marker, sizeof (marker));
        chunk.writeShort ((short)nameUnits);
        for (int u = 0; u < nameUnits; ++u)
            chunk.writeShort ((short)('a' + (j + u) % 26));
    }
    for (int k = 0; k < handles; ++k)
    {
        const auto count = k < Vorn::numParams ? (std::size_t)programs : foreignValues;
        chunk.writeInt (6);
        chunk.writeInt ((int)count);
        for (std::size_t j = 0; j < count; ++j)
            chunk.writeFloat (Vorn::paramDefs[k % Vorn::numParams].defaultValue);
        chunk.writeInt (-1);
        const juce::uint8 emptyName[] = {0xFF, 0xFE, 0xFF, 0x00};
        chunk.write (emptyName, sizeof (emptyName));
    }

    juce::MemoryOutputStream file;
    file.write ("CcnK", 4);
    file.writeIntBigEndian ((int)chunk.getDataSize() + 152);
    file.write ("FBCh", 4);
    file.writeIntBigEndian (2);
    file.write ("vorn", 4);
    file.writeIntBigEndian (1);
    file.writeIntBigEndian (programs);
    file.writeIntBigEndian (0);
    file.writeRepeatedByte (0, 124);
    file.writeIntBigEndian ((int)chunk.getDataSize());
    file << chunk;
    jassert ((std::int64_t)file.getDataSize() <= Vorn::BankFileLimits::maxFileBytes);
    return file.getMemoryBlock();
}

void readImage (benchmark::State& state, const juce::MemoryBlock& image, std::size_t expectedPrograms)
{
    for (auto _ : state)
    {
        Vorn::Bank bank;
        juce::String message;
        if (!Vorn::readSynthEditBankData (image.getData(), image.getSize(), "Bench", bank, message) ||
            bank.patches.size() != expectedPrograms)
        {
            state.SkipWithError (message.toRawUTF8());
            break;
        }
        benchmark::DoNotOptimize (bank.patches.data());
    }
    state.counters["bytes"] = (double)image.getSize();
}

void readFactoryBank (benchmark::State& state)
{
    readImage (state, factoryImage(), factoryBank().patches.size());
}

void writeFactoryBank (benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize (Vorn::writeSynthEditBank (factoryBank(), 0).getData());
}

void readWorstCaseFile (benchmark::State& state)
{
    readImage (state, worstCaseImage(), (std::size_t)Vorn::BankFileLimits::maxPrograms);
}

// The worst-case file read from the disk as an import reads it: the whole file into memory, then
// parsed.
void readWorstCaseFileFromDisk (benchmark::State& state)
{
    const juce::TemporaryFile source ("fxb");
    const auto image = worstCaseImage();
    if (!source.getFile().replaceWithData (image.getData(), image.getSize()))
    {
        state.SkipWithError ("the bank file was not written");
        return;
    }

    for (auto _ : state)
    {
        Vorn::Bank bank;
        juce::String message;
        if (!Vorn::readSynthEditBank (source.getFile(), bank, message))
        {
            state.SkipWithError (message.toRawUTF8());
            break;
        }
        benchmark::DoNotOptimize (bank.patches.data());
    }
    state.counters["bytes"] = (double)image.getSize();
}

// Writing the bank that the worst-case file reads as: the most programs, every name cut to 254.
void writeWorstCaseBank (benchmark::State& state)
{
    const auto image = worstCaseImage();
    Vorn::Bank bank;
    juce::String message;
    if (!Vorn::readSynthEditBankData (image.getData(), image.getSize(), "Bench", bank, message))
    {
        state.SkipWithError (message.toRawUTF8());
        return;
    }

    for (auto _ : state)
        benchmark::DoNotOptimize (Vorn::writeSynthEditBank (bank, 0).getData());
}

// Through the processor and the disk: export (refresh, build, write through a temporary file and
// flush to the disk) and import (read, install, select program 0, tell the host).
void saveFactoryBankFile (benchmark::State& state)
{
    VornProcessor processor;
    const juce::TemporaryFile target ("fxb");
    for (auto _ : state)
        if (!processor.saveBankFile (target.getFile()))
        {
            state.SkipWithError ("the bank file was not written");
            break;
        }
}

void loadFactoryBankFile (benchmark::State& state)
{
    VornProcessor processor;
    const juce::TemporaryFile source ("fxb");
    const auto image = factoryImage();
    source.getFile().replaceWithData (image.getData(), image.getSize());

    for (auto _ : state)
    {
        juce::String message;
        if (!processor.loadBankFile (source.getFile(), message))
        {
            state.SkipWithError (message.toRawUTF8());
            break;
        }
    }
}

BENCHMARK (readFactoryBank)->Unit (benchmark::kMillisecond);
BENCHMARK (writeFactoryBank)->Unit (benchmark::kMillisecond);
BENCHMARK (readWorstCaseFile)->Unit (benchmark::kMillisecond);
BENCHMARK (readWorstCaseFileFromDisk)->Unit (benchmark::kMillisecond);
BENCHMARK (writeWorstCaseBank)->Unit (benchmark::kMillisecond);
BENCHMARK (saveFactoryBankFile)->Unit (benchmark::kMillisecond);
BENCHMARK (loadFactoryBankFile)->Unit (benchmark::kMillisecond);

} // namespace
