// libFuzzer target for the patch file reader (what loadPatchFile reads a file's bytes with), built
// with -DVORN_BUILD_FUZZERS=ON and clang (see tools/fuzz.sh). An input whose outcome
// FuzzReaders::checkPatchFile finds wrong aborts; the sanitizers catch every read outside it.

#include "FuzzReaders.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (const auto* failure = FuzzReaders::checkPatchFile (data, size))
    {
        std::fprintf (stderr, "patch file reader: %s\n", failure);
        std::abort();
    }
    return 0;
}
