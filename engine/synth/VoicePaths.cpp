/*
 * Holds the process-wide choice of lane kernels and maps between Highway target bits, path names
 * and compiled kernels. The choice starts at bestKernels() on first use and changes only through
 * selectVoicePath. That call first checks that the kernels are compiled in and that the processor
 * supports their target. The path list is built once, in compiledKernels() order.
 */
#include "synth/VoicePaths.h"

#include "lanes/Kernels.h"

#include <hwy/targets.h>

#include <atomic>
#include <cstring>

namespace Vorn
{

namespace
{
const char* nameOfTarget (std::int64_t target) noexcept
{
    switch (target)
    {
    // Both targets are named "scalar"; findVoicePath returns the first one listed.
    case HWY_SCALAR:
    case HWY_EMU128:
        return "scalar";
#if HWY_ARCH_X86
    case HWY_SSSE3:
        return "ssse3";
    case HWY_SSE4:
        return "sse4";
    case HWY_AVX2:
        return "avx2";
    case HWY_AVX3:
        return "avx3";
    case HWY_AVX3_DL:
        return "avx3_dl";
#endif
#if HWY_ARCH_ARM
    case HWY_NEON:
        return "neon";
    case HWY_SVE:
        return "sve";
    case HWY_SVE2:
        return "sve2";
#endif
    default:
        return "other";
    }
}

const LaneKernels* kernelsFor (const VoicePath& path) noexcept
{
    // Linear search by target bit; null when no compiled kernels have that target.
    const auto& compiled = compiledKernels();
    for (int i = 0; i < compiled.count; ++i)
        if (compiled.kernels[i]->target == path.target)
            return compiled.kernels[i];
    return nullptr;
}

// The kernels of the path when this processor can run them.
const LaneKernels* availableKernelsFor (const VoicePath& path) noexcept
{
    const auto* kernels = kernelsFor (path);
    // SupportedTargets() is Highway's mask of the targets this processor runs; the path's bit must
    // be in it.
    return kernels != nullptr && (hwy::SupportedTargets() & path.target) != 0 ? kernels : nullptr;
}

std::atomic<const LaneKernels*>& chosenKernels() noexcept
{
    // A function-local static, initialised once on the first call from any thread.
    static std::atomic<const LaneKernels*> chosen{&bestKernels()};
    return chosen;
}
} // namespace

const LaneKernels& laneKernels() noexcept
{
    // Relaxed: only the pointer itself is read, and the header bars changing it while audio runs.
    return *chosenKernels().load (std::memory_order_relaxed);
}

const VoicePathList& compiledVoicePaths() noexcept
{
    static const VoicePathList list = []
    {
        VoicePathList paths;
        const auto& compiled = compiledKernels();
        for (int i = 0; i < compiled.count; ++i)
            paths.path[paths.count++] = {nameOfTarget (compiled.kernels[i]->target), compiled.kernels[i]->target};
        return paths;
    }();
    return list;
}

const VoicePath* findVoicePath (const char* name) noexcept
{
    // A null name matches nothing, so the result is null.
    for (const auto& path : compiledVoicePaths())
        if (name != nullptr && std::strcmp (path.name, name) == 0)
            return &path;
    return nullptr;
}

bool voicePathAvailable (const VoicePath& path) noexcept
{
    return availableKernelsFor (path) != nullptr;
}

VoicePath voicePath() noexcept
{
    const auto target = laneKernels().target;
    for (const auto& path : compiledVoicePaths())
        if (path.target == target)
            return path;
    // When no compiled path has the chosen target, the default record, named "scalar" with target
    // 0, is returned.
    return {};
}

bool selectVoicePath (const VoicePath& path) noexcept
{
    const auto* kernels = availableKernelsFor (path);

    if (kernels == nullptr)
        return false;

    chosenKernels().store (kernels, std::memory_order_relaxed);
    return true;
}

bool evaluateVectorMath (const VoicePath& path, VectorMathFunction f, const float* in, float* out, int n) noexcept
{
    // Uses the given path's kernels, not the chosen ones, so a test can check any available path
    // without changing the voices' path.
    const auto* kernels = availableKernelsFor (path);

    if (kernels == nullptr)
        return false;

    kernels->evaluate (f, in, out, n);
    return true;
}

} // namespace Vorn
