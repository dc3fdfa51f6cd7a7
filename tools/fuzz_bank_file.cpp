// libFuzzer target for the bank file reader, built with -DVORN_BUILD_FUZZERS=ON and clang
// (see tools/fuzz-bank-file.sh). Every input must end in one of the reader's messages, or in a
// bank whose patches hold 105 finite values; anything else aborts, and the sanitizers catch
// every read outside the input.

#include "files/BankFile.h"
#include "params/Params.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace
{
bool isReaderMessage (const juce::String& m)
{
    namespace Msg = Vorn::BankFileMessages;
    return m == Msg::couldNotRead || m == Msg::notAChunkBank || m == Msg::parameterList
           || m == Msg::programNames || m == Msg::endsEarly
           || (m.startsWith ("This bank is for a different plugin (") && m.endsWith (" of 105 Vorn parameters)."));
}

[[noreturn]] void fail (const char* what)
{
    std::fprintf (stderr, "bank file reader: %s\n", what);
    std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    Vorn::Bank bank;
    juce::String message;
    if (! Vorn::readSynthEditBankData (data, size, "fuzz", bank, message))
    {
        if (! isReaderMessage (message))
            fail ("unexpected message");
        if (! bank.patches.empty() || bank.name.isNotEmpty())
            fail ("a failed read changed the bank");
        return 0;
    }

    if (bank.patches.size() > (std::size_t) Vorn::BankFileLimits::maxPrograms)
        fail ("more programs than the bound");
    for (const auto& p : bank.patches)
    {
        if (p.values.size() != (std::size_t) Vorn::numParams || p.trim != 1.0f)
            fail ("a patch without 105 values or trim 1");
        for (auto v : p.values)
            if (! std::isfinite (v))
                fail ("a value that is not finite");
    }
    return 0;
}
