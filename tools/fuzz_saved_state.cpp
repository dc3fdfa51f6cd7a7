// libFuzzer target for the saved state reader (what setStateInformation reads the host's bytes
// with), built with -DVORN_BUILD_FUZZERS=ON and clang (see tools/fuzz.sh). An input whose outcome
// FuzzReaders::checkStateChunk finds wrong aborts; the sanitizers catch every read outside it.

#include "FuzzReaders.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (const auto* failure = FuzzReaders::checkStateChunk (data, size))
    {
        std::fprintf (stderr, "saved state reader: %s\n", failure);
        std::abort();
    }
    return 0;
}
