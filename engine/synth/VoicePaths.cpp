#include "synth/VoicePaths.h"

#include "lanes/Kernels.h"
#include "lanes/Target.h"

#include <atomic>
#include <initializer_list>

#if VORN_X86 && defined(_MSC_VER) && !defined(__clang__)
#include <immintrin.h>
#include <intrin.h>
#endif

namespace Vorn
{

namespace
{
#if VORN_X86
// AVX2 and FMA in the processor, and the wide registers saved by the operating system.
bool processorHasAvx2() noexcept
{
#if defined(_MSC_VER) && !defined(__clang__)
    int info[4];
    __cpuid (info, 0);
    if (info[0] < 7)
        return false;
    __cpuid (info, 1);
    const bool fma = (info[2] & (1 << 12)) != 0;
    const bool osSaves = (info[2] & (1 << 27)) != 0 && (info[2] & (1 << 28)) != 0 && (_xgetbv (0) & 6) == 6;
    __cpuidex (info, 7, 0);
    const bool avx2 = (info[1] & (1 << 5)) != 0;
    return fma && osSaves && avx2;
#else
    // The compiler's check looks at the operating system's register support as well.
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
#endif
}
#endif

const LaneKernels* kernelsFor (VoicePath path) noexcept
{
    switch (path)
    {
    case VoicePath::scalar:
        return &scalarLaneKernels;
#if VORN_X86
    case VoicePath::sse2:
        return &sse2LaneKernels;
    case VoicePath::avx2:
    {
        static const bool available = processorHasAvx2();
        return available ? &avx2LaneKernels : nullptr;
    }
#else
    case VoicePath::sse2:
    case VoicePath::avx2:
        return nullptr;
#endif
    }
    return nullptr;
}

const LaneKernels* widestKernels() noexcept
{
    for (auto path : {VoicePath::avx2, VoicePath::sse2})
        if (const auto* kernels = kernelsFor (path))
            return kernels;
    return &scalarLaneKernels;
}

std::atomic<const LaneKernels*>& chosenKernels() noexcept
{
    static std::atomic<const LaneKernels*> chosen{widestKernels()};
    return chosen;
}
} // namespace

const LaneKernels& laneKernels() noexcept
{
    return *chosenKernels().load (std::memory_order_relaxed);
}

bool voicePathAvailable (VoicePath path) noexcept
{
    return kernelsFor (path) != nullptr;
}

VoicePath voicePath() noexcept
{
    return laneKernels().path;
}

bool selectVoicePath (VoicePath path) noexcept
{
    const auto* kernels = kernelsFor (path);

    if (kernels == nullptr)
        return false;

    chosenKernels().store (kernels, std::memory_order_relaxed);
    return true;
}

bool evaluateVectorMath (VoicePath path, VectorMathFunction f, const float* in, float* out, int n) noexcept
{
    const auto* kernels = kernelsFor (path);

    if (kernels == nullptr)
        return false;

    kernels->evaluate (f, in, out, n);
    return true;
}

} // namespace Vorn
