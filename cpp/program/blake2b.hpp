// BLAKE2b (RFC 7693) with an 8-byte digest and no key.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
// Hashes a byte string to one 64-bit number. blake2b_64 sets up eight chain words, passes the
// message block by block, in order, through a compress function that updates them in place, and
// reads the result from the first word. There are two compress functions with the same parameters,
// one on plain words and one on AVX2 registers; both draw their message order from kSigma and must
// agree bit for bit, since the CPU decides at run time which one is used. This macro decides
// whether the vector one is built.
#define KB_BLAKE2B_AVX2 1
#endif

namespace kb::milp {

namespace blake2b_detail {

// Used twice: as the starting chain value in blake2b_64 and as the lower half of the working state
// in both compress functions.
constexpr std::uint64_t kIv[8] = {
    0x6a09e667f3bcc908ULL, 0xbb67ae8584caa73bULL, 0x3c6ef372fe94f82bULL, 0xa54ff53a5f1d36f1ULL,
    0x510e527fade682d1ULL, 0x9b05688c2b3e6c1fULL, 0x1f83d9abfb41bd6bULL, 0x5be0cd19137e2179ULL};

// Row R serves round R: entries 2i and 2i + 1 pick the two message words of its i-th G. Rows 10
// and 11 repeat rows 0 and 1, so twelve rounds index the table without a modulo.
constexpr std::uint8_t kSigma[12][16] = {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
                                         {14, 10, 4, 8, 9, 15, 13, 6, 1, 12, 0, 2, 11, 7, 5, 3},
                                         {11, 8, 12, 0, 5, 2, 15, 13, 10, 14, 3, 6, 7, 1, 9, 4},
                                         {7, 9, 3, 1, 13, 12, 11, 14, 2, 6, 5, 10, 4, 0, 15, 8},
                                         {9, 0, 5, 7, 2, 4, 10, 15, 14, 1, 11, 12, 6, 8, 3, 13},
                                         {2, 12, 6, 10, 0, 11, 8, 3, 4, 13, 7, 5, 15, 14, 1, 9},
                                         {12, 5, 1, 15, 14, 13, 4, 10, 0, 7, 6, 3, 9, 2, 8, 11},
                                         {13, 11, 7, 14, 12, 1, 3, 9, 5, 0, 15, 4, 8, 6, 2, 10},
                                         {6, 15, 14, 9, 11, 3, 0, 8, 12, 2, 13, 7, 1, 4, 10, 5},
                                         {10, 2, 8, 4, 7, 6, 1, 5, 15, 11, 9, 14, 3, 12, 13, 0},
                                         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
                                         {14, 10, 4, 8, 9, 15, 13, 6, 1, 12, 0, 2, 11, 7, 5, 3}};

// n must lie in 1 to 63; at 0 the left shift would be by 64, which is undefined.
inline std::uint64_t rotr(std::uint64_t x, int n) {
  return (x >> n) | (x << (64 - n));
}

inline std::uint64_t load64(const unsigned char* p) {
  std::uint64_t v = 0;
  // Going from byte 7 down leaves p[0] lowest: bytes 01 02 followed by zeros give 0x0201 on a host
  // of either byte order.
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

template <int A, int B, int C, int D>
inline void g(std::uint64_t (&v)[16], std::uint64_t x, std::uint64_t y) {
  v[A] = v[A] + v[B] + x;
  v[D] = rotr(v[D] ^ v[A], 32);
  v[C] = v[C] + v[D];
  v[B] = rotr(v[B] ^ v[C], 24);
  v[A] = v[A] + v[B] + y;
  v[D] = rotr(v[D] ^ v[A], 16);
  v[C] = v[C] + v[D];
  v[B] = rotr(v[B] ^ v[C], 63);
}

// One round, its message schedule known at compile time.
template <int R>
inline void round(std::uint64_t (&v)[16], const std::uint64_t (&m)[16]) {
  constexpr const std::uint8_t* s = kSigma[R];
  g<0, 4, 8, 12>(v, m[s[0]], m[s[1]]);
  g<1, 5, 9, 13>(v, m[s[2]], m[s[3]]);
  g<2, 6, 10, 14>(v, m[s[4]], m[s[5]]);
  g<3, 7, 11, 15>(v, m[s[6]], m[s[7]]);
  // The four calls above mix the columns; these four mix the diagonals, so that words of different
  // columns meet.
  g<0, 5, 10, 15>(v, m[s[8]], m[s[9]]);
  g<1, 6, 11, 12>(v, m[s[10]], m[s[11]]);
  g<2, 7, 8, 13>(v, m[s[12]], m[s[13]]);
  g<3, 4, 9, 14>(v, m[s[14]], m[s[15]]);
}

// `bytes` counts the message up to the end of this block, without padding; h is both input and
// output.
inline void compress(std::uint64_t h[8], const unsigned char block[128], std::uint64_t bytes,
                     bool last) {
  std::uint64_t m[16];
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(m, block, sizeof m);  // the hash reads little-endian words
  } else {
    for (int i = 0; i < 16; ++i) m[i] = load64(block + 8 * i);
  }
  std::uint64_t v[16];
  for (int i = 0; i < 8; ++i) {
    v[i] = h[i];
    v[i + 8] = kIv[i];
  }
  v[12] ^= bytes;  // the high word of the counter stays 0 below 2^64 bytes
  // Sets the final block apart from an intermediate one with the same content and count.
  if (last) v[14] = ~v[14];
  [&]<int... R>(std::integer_sequence<int, R...>) {
    (round<R>(v, m), ...);
  }(std::make_integer_sequence<int, 12>{});
  for (int i = 0; i < 8; ++i) h[i] ^= v[i] ^ v[i + 8];
}

#if KB_BLAKE2B_AVX2
// The same compression with the four columns (then the four diagonals) of the state in the four
// lanes of a 256-bit register: each G step is one vector operation.
namespace avx2 {

// The target attribute allows AVX2 here even if the rest of the build lacks it, so nothing built
// with it may run before has_avx2 has said yes.
#define KB_AVX2 __attribute__((target("avx2"), always_inline)) inline

KB_AVX2 __m256i rot32(__m256i x) {
  // Swapping the 32-bit halves of each word is a rotation by 32.
  return _mm256_shuffle_epi32(x, _MM_SHUFFLE(2, 3, 0, 1));
}
KB_AVX2 __m256i rot24(__m256i x) {
  // A right rotation by 24 moves whole bytes, so source byte 3 becomes byte 0. The shuffle works
  // within each 128-bit half, hence the indices given twice.
  const __m256i bytes = _mm256_setr_epi8(3, 4, 5, 6, 7, 0, 1, 2, 11, 12, 13, 14, 15, 8, 9, 10, 3, 4,
                                         5, 6, 7, 0, 1, 2, 11, 12, 13, 14, 15, 8, 9, 10);
  return _mm256_shuffle_epi8(x, bytes);
}
KB_AVX2 __m256i rot16(__m256i x) {
  const __m256i bytes = _mm256_setr_epi8(2, 3, 4, 5, 6, 7, 0, 1, 10, 11, 12, 13, 14, 15, 8, 9, 2, 3,
                                         4, 5, 6, 7, 0, 1, 10, 11, 12, 13, 14, 15, 8, 9);
  return _mm256_shuffle_epi8(x, bytes);
}
KB_AVX2 __m256i rot63(__m256i x) {
  // Right by 63 equals left by 1: x + x shifts and the top bit returns at the bottom, so
  // 0x8000000000000001 becomes 3.
  return _mm256_or_si256(_mm256_add_epi64(x, x), _mm256_srli_epi64(x, 63));
}

// G on the four lanes at once, given the words x and y of each lane.
KB_AVX2 void g(__m256i& a, __m256i& b, __m256i& c, __m256i& d, __m256i x, __m256i y) {
  a = _mm256_add_epi64(_mm256_add_epi64(a, b), x);
  d = rot32(_mm256_xor_si256(d, a));
  c = _mm256_add_epi64(c, d);
  b = rot24(_mm256_xor_si256(b, c));
  a = _mm256_add_epi64(_mm256_add_epi64(a, b), y);
  d = rot16(_mm256_xor_si256(d, a));
  c = _mm256_add_epi64(c, d);
  b = rot63(_mm256_xor_si256(b, c));
}

KB_AVX2 __m256i words(const std::uint64_t (&m)[16], int i, int j, int k, int l) {
  return _mm256_setr_epi64x(static_cast<long long>(m[i]), static_cast<long long>(m[j]),
                            static_cast<long long>(m[k]), static_cast<long long>(m[l]));
}

KB_AVX2 __m256i load(const std::uint64_t* p) {
  // The unaligned load is needed because h and kIv are only aligned for 64-bit words.
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

template <int R>
KB_AVX2 void round(__m256i& a, __m256i& b, __m256i& c, __m256i& d, const std::uint64_t (&m)[16]) {
  constexpr const std::uint8_t* s = kSigma[R];
  g(a, b, c, d, words(m, s[0], s[2], s[4], s[6]), words(m, s[1], s[3], s[5], s[7]));
  // lane i takes the diagonal (i, i + 5, i + 10, i + 15): b, c and d turn by 1, 2 and 3 lanes
  b = _mm256_permute4x64_epi64(b, _MM_SHUFFLE(0, 3, 2, 1));
  c = _mm256_permute4x64_epi64(c, _MM_SHUFFLE(1, 0, 3, 2));
  // With c now holding words 10, 11, 8, 9 and d becoming 15, 12, 13, 14, lane 0 mixes 0, 5, 10 and
  // 15, as the scalar round does.
  d = _mm256_permute4x64_epi64(d, _MM_SHUFFLE(2, 1, 0, 3));
  g(a, b, c, d, words(m, s[8], s[10], s[12], s[14]), words(m, s[9], s[11], s[13], s[15]));
  // Turns the lanes back, or the next round's columns would not line up; b and d swap their
  // constants, while c's half turn undoes itself.
  b = _mm256_permute4x64_epi64(b, _MM_SHUFFLE(2, 1, 0, 3));
  c = _mm256_permute4x64_epi64(c, _MM_SHUFFLE(1, 0, 3, 2));
  d = _mm256_permute4x64_epi64(d, _MM_SHUFFLE(0, 3, 2, 1));
}

template <int... R>
KB_AVX2 void rounds(__m256i& a, __m256i& b, __m256i& c, __m256i& d, const std::uint64_t (&m)[16],
                    std::integer_sequence<int, R...>) {
  (round<R>(a, b, c, d, m), ...);
}

// Not forced inline, unlike its helpers, so that code built without AVX2 can call it.
__attribute__((target("avx2"))) inline void compress(std::uint64_t h[8],
                                                     const unsigned char block[128],
                                                     std::uint64_t bytes, bool last) {
  std::uint64_t m[16];
  std::memcpy(m, block, sizeof m);  // little-endian words, as the target is
  __m256i a = load(h);
  __m256i b = load(h + 4);
  __m256i c = load(kIv);
  // d holds words 12 to 15: the count goes into 12, and -1, all ones, inverts 14 on the last
  // block.
  __m256i d = _mm256_xor_si256(
      load(kIv + 4), _mm256_setr_epi64x(static_cast<long long>(bytes), 0, last ? -1 : 0, 0));
  rounds(a, b, c, d, m, std::make_integer_sequence<int, 12>{});
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(h),
                      _mm256_xor_si256(load(h), _mm256_xor_si256(a, c)));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(h + 4),
                      _mm256_xor_si256(load(h + 4), _mm256_xor_si256(b, d)));
}

#undef KB_AVX2

}  // namespace avx2

inline bool has_avx2() {
  static const bool yes = __builtin_cpu_supports("avx2");
  return yes;
}
#endif

}  // namespace blake2b_detail

// The 8-byte BLAKE2b digest of `data`, read as a big-endian number.
inline std::uint64_t blake2b_64(const char* data, std::size_t size) {
  using namespace blake2b_detail;
  std::uint64_t h[8];
  for (int i = 0; i < 8; ++i) h[i] = kIv[i];
  h[0] ^= 0x01010000ULL ^ 8ULL;  // digest length 8, no key
  const auto* p = reinterpret_cast<const unsigned char*>(data);
  std::uint64_t done = 0;
  auto run = [&](auto&& compress_block) {
    // Strictly greater, so the last block is held back even when full: 128 bytes make one final
    // block, 129 make a full one with count 128 and a final one with count 129. Empty input still
    // compresses one zero block.
    while (size - done > 128) {
      compress_block(h, p + done, done + 128, false);
      done += 128;
    }
    unsigned char block[128] = {};
    std::memcpy(block, p + done, size - done);
    // Passes the true size, not the padded one, so messages differing only in trailing zeros get
    // different counts.
    compress_block(h, block, size, true);
  };
#if KB_BLAKE2B_AVX2
  if (has_avx2()) {
    run(avx2::compress);
  } else {
    run(compress);
  }
#else
  run(compress);
#endif
  std::uint64_t number = 0;
  // The lowest byte of h[0] is the first digest byte and ends up highest: 0x0102030405060708
  // yields 0x0807060504030201.
  for (int i = 0; i < 8; ++i) number = (number << 8) | ((h[0] >> (8 * i)) & 0xff);
  return number;
}

}  // namespace kb::milp
