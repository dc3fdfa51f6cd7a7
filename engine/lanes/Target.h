#pragma once

// Brackets code compiled for AVX2 and FMA inside an otherwise baseline translation unit: every
// function defined between VORN_BEGIN_AVX2_CODE and VORN_END_AVX2_CODE may use those
// instructions, and is called only after the processor has been found to have them (see
// synth/VoicePaths.cpp). Everything defined outside keeps the baseline instruction set, so no inline
// function shared with the rest of the program is ever compiled for AVX2.

#if defined(__x86_64__) || defined(_M_X64) || defined(__i386__) || defined(_M_IX86)
#define VORN_X86 1
#else
#define VORN_X86 0
#endif

#if VORN_X86 && defined(__clang__)
#define VORN_BEGIN_AVX2_CODE                                                                                           \
    _Pragma ("clang attribute push (__attribute__((target(\"avx2,fma\"))), apply_to = function)")
#define VORN_END_AVX2_CODE _Pragma ("clang attribute pop")
#elif VORN_X86 && defined(__GNUC__)
#define VORN_BEGIN_AVX2_CODE _Pragma ("GCC push_options") _Pragma ("GCC target (\"avx2,fma\")")
#define VORN_END_AVX2_CODE _Pragma ("GCC pop_options")
#else
// MSVC compiles any intrinsic anywhere.
#define VORN_BEGIN_AVX2_CODE
#define VORN_END_AVX2_CODE
#endif

// Inlined into its caller whatever the compiler's estimate: the lane kernel's per-sample steps
// must not become calls, which would spill every vector register around them.
#if defined(_MSC_VER) && !defined(__clang__)
#define VORN_LANE_INLINE __forceinline
#else
#define VORN_LANE_INLINE inline __attribute__ ((always_inline))
#endif
