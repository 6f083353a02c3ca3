// The namespace and target region of the engine a file compiles, opened and closed around each
// kernel's code: an engine file in engines/ names its namespace, WORDTOOLS_ENGINE, and for
// anything but portable code its target string (targets.h), WORDTOOLS_ENGINE_TARGET, before it
// includes any kernel. A kernel opened alone, by an editor or the check that compiles every header on
// its own, gets a namespace `alone`, compiled for the instructions every kernel may use.
//
// A kernel is compiled once for each engine, and each engine in a file of its own, so a kernel's
// include guard keeps it to once per engine; a second engine in one file would redefine
// WORDTOOLS_ENGINE, which the compiler reports.
#pragma once

#include "targets.h"

#if !defined(WORDTOOLS_ENGINE)
#define WORDTOOLS_ENGINE alone
#if defined(WORDTOOLS_DEPOSIT)
#define WORDTOOLS_ENGINE_TARGET WORDTOOLS_AVX512_TARGET
#endif
#endif

#if defined(WORDTOOLS_ENGINE_TARGET)
#define WORDTOOLS_ENGINE_BEGIN(program) \
  WORDTOOLS_TARGET_REGION(WORDTOOLS_ENGINE_TARGET) namespace program::WORDTOOLS_ENGINE {
#define WORDTOOLS_ENGINE_END \
  }                          \
  WORDTOOLS_TARGET_REGION_END
#else
#define WORDTOOLS_ENGINE_BEGIN(program) namespace program::WORDTOOLS_ENGINE {
#define WORDTOOLS_ENGINE_END }
#endif
