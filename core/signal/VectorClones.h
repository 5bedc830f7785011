// KORVALIN_VECTOR_CLONES before a function that runs hot loops: with GCC on
// x86-64 the function is built twice, for the portable baseline and for
// AVX2, and the loader picks the one the processor runs (function
// multiversioning), so the default build stays portable. Elsewhere, and
// under the sanitizers, it expands to nothing.
#pragma once

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_ADDRESS__)
#define KORVALIN_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define KORVALIN_VECTOR_CLONES
#endif
