// The AVX-512 byte instructions the avx512 engine uses, done in portable code: a test build
// (WORDTOOLS_EMULATE_AVX512) runs that engine's own code on a processor without VBMI2, so that its
// kernels are run and checked on every CI machine, not only on those that have it.
// Each macro replaces the compiler's intrinsic of its name. The registers stay the compiler's own
// vector types, which need no AVX-512 to exist; every function here is inlined, so the warning
// that passing them changes the calling convention is turned off for this build. SIMDe does the
// work where it has the instruction; the byte compress and expand, which it lacks, are done here.
// Included by word_rule_x86.h after <immintrin.h>; never in a build that ships.
#pragma once

#include <immintrin.h>
#include <simde/x86/avx512.h>

#include <cstdint>
#include <cstring>

namespace avx512_emulated {

[[gnu::always_inline]] inline simde__m512i to_simde(__m512i v) {
  simde__m512i out;
  std::memcpy(&out, &v, sizeof out);
  return out;
}

[[gnu::always_inline]] inline __m512i from_simde(simde__m512i v) {
  __m512i out;
  std::memcpy(&out, &v, sizeof out);
  return out;
}

[[gnu::always_inline]] inline __m512i loadu(const void* from) {
  __m512i out;
  std::memcpy(&out, from, sizeof out);
  return out;
}

[[gnu::always_inline]] inline void storeu(void* to, __m512i v) { std::memcpy(to, &v, sizeof v); }

[[gnu::always_inline]] inline __m512i set1_epi8(char byte) {
  return from_simde(simde_mm512_set1_epi8(static_cast<std::int8_t>(byte)));
}

[[gnu::always_inline]] inline std::uint64_t cmpeq_epi8_mask(__m512i a, __m512i b) {
  return simde_mm512_cmpeq_epi8_mask(to_simde(a), to_simde(b));
}

[[gnu::always_inline]] inline __m512i shuffle_epi8(__m512i table, __m512i index) {
  return from_simde(simde_mm512_shuffle_epi8(to_simde(table), to_simde(index)));
}

[[gnu::always_inline]] inline __m512i mask_permutexvar_epi8(__m512i source, std::uint64_t keep, __m512i index,
                                                            __m512i bytes) {
  return from_simde(
      simde_mm512_mask_permutexvar_epi8(to_simde(source), keep, to_simde(index), to_simde(bytes)));
}

[[gnu::always_inline]] inline __m512i maskz_permutexvar_epi8(std::uint64_t keep, __m512i index,
                                                             __m512i bytes) {
  return from_simde(simde_mm512_maskz_permutexvar_epi8(keep, to_simde(index), to_simde(bytes)));
}

[[gnu::always_inline]] inline __m512i movm_epi8(std::uint64_t mask) {
  return from_simde(simde_mm512_movm_epi8(mask));
}

[[gnu::always_inline]] inline std::uint64_t movepi8_mask(__m512i bytes) {
  return simde_mm512_movepi8_mask(to_simde(bytes));
}

[[gnu::always_inline]] inline std::uint64_t cmplt_epu8_mask(__m512i a, __m512i b) {
  return simde_mm512_cmplt_epu8_mask(to_simde(a), to_simde(b));
}

[[gnu::always_inline]] inline __m512i mask_mov_epi8(__m512i source, std::uint64_t take, __m512i bytes) {
  return from_simde(simde_mm512_mask_mov_epi8(to_simde(source), take, to_simde(bytes)));
}

// The bytes of `bytes` that `keep` chooses, in order, then zeros.
[[gnu::always_inline]] inline __m512i maskz_compress_epi8(std::uint64_t keep, __m512i bytes) {
  unsigned char in[64], out[64] = {};
  std::memcpy(in, &bytes, sizeof in);
  std::size_t to = 0;
  for (std::size_t i = 0; i < 64; ++i) {
    if ((keep >> i) & 1) out[to++] = in[i];
  }
  return loadu(out);
}

// The low bytes of `bytes`, in order, at the places `keep` chooses, and zeros elsewhere.
[[gnu::always_inline]] inline __m512i maskz_expand_epi8(std::uint64_t keep, __m512i bytes) {
  unsigned char in[64], out[64] = {};
  std::memcpy(in, &bytes, sizeof in);
  std::size_t from = 0;
  for (std::size_t i = 0; i < 64; ++i) {
    if ((keep >> i) & 1) out[i] = in[from++];
  }
  return loadu(out);
}

}  // namespace avx512_emulated

// Some compilers define an intrinsic as a macro of their own.
#undef _mm512_loadu_si512
#undef _mm512_load_si512
#undef _mm512_storeu_si512
#undef _mm512_set1_epi8
#undef _mm512_set_epi8
#undef _mm512_cmpeq_epi8_mask
#undef _mm512_shuffle_epi8
#undef _mm512_mask_permutexvar_epi8
#undef _mm512_maskz_compress_epi8
#undef _mm512_mask_mov_epi8
#undef _mm512_maskz_expand_epi8
#undef _mm512_maskz_permutexvar_epi8
#undef _mm512_movm_epi8
#undef _mm512_movepi8_mask
#undef _mm512_cmplt_epu8_mask
#define _mm512_loadu_si512(from) avx512_emulated::loadu(from)
#define _mm512_load_si512(from) avx512_emulated::loadu(from)
#define _mm512_storeu_si512(to, v) avx512_emulated::storeu(to, v)
#define _mm512_set1_epi8(byte) avx512_emulated::set1_epi8(byte)
#define _mm512_set_epi8(...) avx512_emulated::from_simde(simde_mm512_set_epi8(__VA_ARGS__))
#define _mm512_cmpeq_epi8_mask(a, b) avx512_emulated::cmpeq_epi8_mask(a, b)
#define _mm512_shuffle_epi8(table, index) avx512_emulated::shuffle_epi8(table, index)
#define _mm512_mask_permutexvar_epi8(source, keep, index, bytes) \
  avx512_emulated::mask_permutexvar_epi8(source, keep, index, bytes)
#define _mm512_maskz_compress_epi8(keep, bytes) avx512_emulated::maskz_compress_epi8(keep, bytes)
#define _mm512_mask_mov_epi8(source, take, bytes) avx512_emulated::mask_mov_epi8(source, take, bytes)
#define _mm512_maskz_expand_epi8(keep, bytes) avx512_emulated::maskz_expand_epi8(keep, bytes)
#define _mm512_maskz_permutexvar_epi8(keep, index, bytes) \
  avx512_emulated::maskz_permutexvar_epi8(keep, index, bytes)
#define _mm512_movm_epi8(mask) avx512_emulated::movm_epi8(mask)
#define _mm512_movepi8_mask(bytes) avx512_emulated::movepi8_mask(bytes)
#define _mm512_cmplt_epu8_mask(a, b) avx512_emulated::cmplt_epu8_mask(a, b)
