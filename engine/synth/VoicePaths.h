#pragma once

#include <cstdint>

// The instruction sets the voices render with. The voices of a voice set are computed side by
// side, one voice per lane of a vector register, as many voices at a time as the instruction
// set's vectors hold floats (four with SSSE3, SSE4 or NEON, eight with AVX2, sixteen with
// AVX-512) or fewer; a voice that sounds without enough others beside it renders alone, several
// of its samples side by side. Every instruction set compiled into the build (see
// lanes/Kernels.cpp) is a path; "scalar" is the portable fallback that renders one voice at a time
// on any processor, among them x86-64 processors without SSSE3. The best path the processor
// supports is chosen on first use; tests and benchmarks may choose another for the whole process.

namespace Vorn
{

struct VoicePath
{
    const char* name = "scalar"; // "scalar", "ssse3", "sse4", "avx2", "avx3", "neon"
    std::int64_t target = 0;     // Highway's bit of the instruction set

    bool operator== (const VoicePath& other) const noexcept { return target == other.target; }
    bool operator!= (const VoicePath& other) const noexcept { return target != other.target; }
};

constexpr int maxVoicePaths = 8;

struct VoicePathList
{
    VoicePath path[maxVoicePaths];
    int count = 0;

    const VoicePath* begin() const noexcept { return path; }
    const VoicePath* end() const noexcept { return path + count; }
};

// The paths compiled into this build, the portable fallback first and then from the narrowest
// vectors to the widest, whether this processor can run them or not.
const VoicePathList& compiledVoicePaths() noexcept;

// The compiled path of that name, or null.
const VoicePath* findVoicePath (const char* name) noexcept;

// Whether this build and this processor can render with the path.
bool voicePathAvailable (const VoicePath& path) noexcept;

// The path the voices render with.
VoicePath voicePath() noexcept;

// Makes every voice set of the process render with the path from its next render on; false,
// and no change, when the path is not available. Not for use while audio runs.
bool selectVoicePath (const VoicePath& path) noexcept;

// The lane functions of math/VectorMath.h, and the oscillators' choice of level, as each path computes
// them.
enum class VectorMathFunction
{
    preciseExp2,
    closeExp2,
    sine,
    fastExp2,
    fastTan,
    fastTanh,
    mipLevel // the oscillators' band-limited level for an increment, as a float
};

// out[i] = f (in[i]) for i = 0 .. n - 1, computed on the path's widest lanes (false when the path
// is not available). For the tests of the functions' error bounds.
bool evaluateVectorMath (const VoicePath& path, VectorMathFunction f, const float* in, float* out, int n) noexcept;

} // namespace Vorn
