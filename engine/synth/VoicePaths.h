#pragma once

// The instruction sets the voices render with. The voices of a voice set are computed side by
// side, one voice per lane of a vector register: eight or four lanes with AVX2 and FMA, four with
// SSE2 (every x86-64 processor), one at a time elsewhere; with AVX2 or SSE2 a voice that sounds
// without enough others beside it renders alone, several of its samples side by side. The widest
// path the processor supports is chosen on first use; tests and benchmarks may choose another for
// the whole process.

namespace Vorn
{

enum class VoicePath
{
    scalar, // one voice at a time: every processor
    sse2,   // four voices at a time: x86-64
    avx2    // eight voices at a time: x86-64 with AVX2 and FMA
};

// Whether this build and this processor can render with the path.
bool voicePathAvailable (VoicePath path) noexcept;

// The path the voices render with.
VoicePath voicePath() noexcept;

// Makes every voice set of the process render with the path from its next render on; false,
// and no change, when the path is not available. Not for use while audio runs.
bool selectVoicePath (VoicePath path) noexcept;

// The lane functions of math/VectorMath.h, and the oscillators' choice of level, as each path computes
// them.
enum class VectorMathFunction
{
    preciseExp2,
    closeExp2,
    fastSin,
    fastExp2,
    fastTan,
    fastTanh,
    mipLevel // the oscillators' band-limited level for an increment, as a float
};

// out[i] = f (in[i]) for i = 0 .. n - 1, computed on the path's lanes (false when the path is not
// available). For the tests of the functions' error bounds.
bool evaluateVectorMath (VoicePath path, VectorMathFunction f, const float* in, float* out, int n) noexcept;

} // namespace Vorn
