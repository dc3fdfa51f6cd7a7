#include "processor/PluginProcessor.h"
#include "files/StateText.h"

#include <benchmark/benchmark.h>

#include <string>

// Restoring saved states at the edges of what the reader takes: the largest state its caps accept
// (4096 programs whose names and values take the most bytes each may take), a bank of as many
// programs as a real one saves them, and hostile states that it refuses, one within the size bound
// but with too many programs and one of 50 MB.

namespace
{

// A chunk around `xml`: magic, length, text, zero byte.
juce::MemoryBlock chunkOf (const std::string& xml)
{
    juce::MemoryOutputStream out;
    out.writeInt ((int)Vorn::stateMagic);
    out.writeInt ((int)xml.size());
    out.write (xml.data(), xml.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}

// A saved state of an untouched processor with `bankData` (already escaped) added to its root.
juce::MemoryBlock stateWithBank (const std::string& bankData)
{
    VornProcessor p;
    juce::MemoryBlock saved;
    p.getStateInformation (saved);
    auto xml = std::string (static_cast<const char*> (saved.getData()) + 8, saved.getSize() - 9);
    xml.replace (xml.find ("<Vorn "), 6, "<Vorn bankName=\"Bench\" bankData=\"" + bankData + "\" ");
    return chunkOf (xml);
}

// `lines` bank lines, each a name of `nameChars` escaped characters and 105 copies of `value`.
std::string bankLines (int lines, int nameChars, const std::string& escapedChar, const std::string& value)
{
    std::string name;
    for (int i = 0; i < nameChars; ++i)
        name += escapedChar;
    std::string values;
    for (int k = 0; k < Vorn::numParams; ++k)
        values += "," + value;

    std::string data;
    data.reserve ((size_t)lines * (name.size() + values.size() + 5));
    for (int i = 0; i < lines; ++i)
        data += name + values + "&#10;";
    return data;
}

void restore (benchmark::State& state, const juce::MemoryBlock& chunk, int expectedPrograms)
{
    VornProcessor p;
    for (auto _ : state)
    {
        state.PauseTiming();
        p.installBank (Vorn::factoryBanks().front());
        state.ResumeTiming();
        p.setStateInformation (chunk.getData(), (int)chunk.getSize());
        if (p.getNumPrograms() != expectedPrograms)
        {
            state.SkipWithError ("unexpected number of programs");
            break;
        }
    }
    state.counters["MB"] = (double)chunk.getSize() / 1.0e6;
}

// Every name 254 characters of "&#40960;" (8 bytes each) and every value the most negative float
// at five decimals (47 bytes with its comma).
void restoreLargestAcceptedState (benchmark::State& state)
{
    static const auto chunk = stateWithBank (
        bankLines (Vorn::maxStatePrograms, 254, "&#40960;", "-340282346638528859811704183484516925440.00000"));
    if (chunk.getSize() > Vorn::maxStateTextBytes + 9)
        state.SkipWithError ("the state is over the size bound");
    restore (state, chunk, Vorn::maxStatePrograms);
}

// 4096 programs as a real bank saves them: 32-character names and values of a few digits.
void restoreLargeTypicalState (benchmark::State& state)
{
    static const auto chunk = stateWithBank (bankLines (Vorn::maxStatePrograms, 32, "a", "5.25000"));
    restore (state, chunk, Vorn::maxStatePrograms);
}

// 100,000 short programs in about 22 MB: within the size bound, refused for its count.
void refuseHundredThousandPrograms (benchmark::State& state)
{
    static const auto chunk = stateWithBank (bankLines (100000, 2, "P", "1"));
    restore (state, chunk, 128);
}

// 50 MB of bank text: refused for its size.
void refuseFiftyMegabyteState (benchmark::State& state)
{
    static const auto chunk = []
    {
        auto data = bankLines (60000, 4, "P", "0.50000");
        data.resize (50'000'000, '0');
        return stateWithBank (data);
    }();
    restore (state, chunk, 128);
}

} // namespace

BENCHMARK (restoreLargestAcceptedState)->Unit (benchmark::kMillisecond);
BENCHMARK (restoreLargeTypicalState)->Unit (benchmark::kMillisecond);
BENCHMARK (refuseHundredThousandPrograms)->Unit (benchmark::kMillisecond);
BENCHMARK (refuseFiftyMegabyteState)->Unit (benchmark::kMillisecond);
