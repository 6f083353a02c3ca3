// Which instruction sets this build can carry engines for, and the target strings each engine's
// code is compiled for: the classifiers and bit tricks need these, the choice among engines
// (engines.h) needs them too, and neither needs the other.
#pragma once

#define WORDTOOLS_SSE2_TARGET "sse2"
#define WORDTOOLS_AVX2_TARGET "avx2,popcnt"
#define WORDTOOLS_AVX2_BMI_TARGET "avx2,bmi,bmi2,popcnt"
// A test build that emulates AVX-512 (avx512_emulated.h) compiles the avx512 engine for what
// avx2_bmi needs, so that any processor with one-step pdep runs it.
#if defined(WORDTOOLS_EMULATE_AVX512)
#define WORDTOOLS_AVX512_TARGET WORDTOOLS_AVX2_BMI_TARGET
#else
#define WORDTOOLS_AVX512_TARGET "avx512f,avx512bw,avx512vbmi,avx512vbmi2,avx2,bmi,bmi2,popcnt"
#endif

// x86 builds carry SSE2 and AVX2 engines, chosen at run time; pdep, and so the engines that find
// a word start by it, the AVX-512 one among them, need 64-bit registers. Little-endian AArch64
// builds carry a NEON engine, which every such processor runs.
#if defined(__x86_64__) || defined(__i386__)
#define WORDTOOLS_X86 1
#if defined(__x86_64__)
#define WORDTOOLS_DEPOSIT 1
#define WORDTOOLS_AVX512 1
#endif
#endif
#if defined(__aarch64__) && defined(__ARM_NEON) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#define WORDTOOLS_NEON 1
#endif

// Every function defined between these two is compiled for `isa`, one of the target strings
// above. GCC and clang spell it differently; clang ignores GCC's pragma.
#define WORDTOOLS_PRAGMA(text) _Pragma(#text)
#if defined(__clang__)
#define WORDTOOLS_TARGET_REGION(isa) \
  WORDTOOLS_PRAGMA(clang attribute push(__attribute__((target(isa))), apply_to = function))
#define WORDTOOLS_TARGET_REGION_END WORDTOOLS_PRAGMA(clang attribute pop)
#else
#define WORDTOOLS_TARGET_REGION(isa) WORDTOOLS_PRAGMA(GCC push_options) WORDTOOLS_PRAGMA(GCC target(isa))
#define WORDTOOLS_TARGET_REGION_END WORDTOOLS_PRAGMA(GCC pop_options)
#endif
