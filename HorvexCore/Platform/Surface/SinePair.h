#pragma once

// Sines and cosines two at a time, for drawing code that needs hundreds of
// thousands a frame. Each value lies within 2e-16 of the library's (a few units
// in the last place near zero), far below anything a picture can show; outside
// the range the quick reduction holds for, the library's own are returned.

#include <cmath>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace horvex {

struct SinePair {
    double first = 0;
    double second = 0;
};

#if defined(__SSE2__)
namespace sinepair {

// sin(x + k π/2) in each lane, k the lane's `quarters` (1 gives the cosine),
// for |x| below 1e8: x less its nearest whole number n of quarter turns in four
// parts of π/2, the first three short enough that n times each is exact, then
// the sine or cosine polynomial of the remainder as the quarter asks.
inline __m128d sinQuarters(__m128d x, __m128i quarters)
{
    const __m128d shifter = _mm_set1_pd(6755399441055744.0);  // 1.5 × 2^52: adding it rounds to a whole number
    const __m128d t = _mm_add_pd(_mm_mul_pd(x, _mm_set1_pd(0.6366197723675814)), shifter);
    const __m128d n = _mm_sub_pd(t, shifter);
    // n's low 32 bits stand in the low half of each lane of t.
    __m128i q = _mm_add_epi32(_mm_castpd_si128(t), quarters);
    __m128d r = _mm_sub_pd(x, _mm_mul_pd(n, _mm_set1_pd(1.5707963109016418)));
    r = _mm_sub_pd(r, _mm_mul_pd(n, _mm_set1_pd(1.5893254712295857e-08)));
    r = _mm_sub_pd(r, _mm_mul_pd(n, _mm_set1_pd(6.123233932053594e-17)));
    r = _mm_sub_pd(r, _mm_mul_pd(n, _mm_set1_pd(6.36831716351095e-25)));
    const __m128d z = _mm_mul_pd(r, r);
    __m128d s = _mm_add_pd(_mm_mul_pd(z, _mm_set1_pd(1.58969099521155010221e-10)), _mm_set1_pd(-2.50507602534068634195e-08));
    s = _mm_add_pd(_mm_mul_pd(z, s), _mm_set1_pd(2.75573137070700676789e-06));
    s = _mm_add_pd(_mm_mul_pd(z, s), _mm_set1_pd(-1.98412698298579493134e-04));
    s = _mm_add_pd(_mm_mul_pd(z, s), _mm_set1_pd(8.33333333332248946124e-03));
    s = _mm_add_pd(_mm_mul_pd(z, s), _mm_set1_pd(-1.66666666666666324348e-01));
    s = _mm_add_pd(r, _mm_mul_pd(_mm_mul_pd(z, r), s));
    __m128d c = _mm_add_pd(_mm_mul_pd(z, _mm_set1_pd(-1.13596475577881948265e-11)), _mm_set1_pd(2.08757232129817482790e-09));
    c = _mm_add_pd(_mm_mul_pd(z, c), _mm_set1_pd(-2.75573143513906633035e-07));
    c = _mm_add_pd(_mm_mul_pd(z, c), _mm_set1_pd(2.48015872894767294178e-05));
    c = _mm_add_pd(_mm_mul_pd(z, c), _mm_set1_pd(-1.38888888888741095749e-03));
    c = _mm_add_pd(_mm_mul_pd(z, c), _mm_set1_pd(4.16666666666666019037e-02));
    c = _mm_mul_pd(_mm_mul_pd(z, z), c);
    const __m128d half = _mm_mul_pd(z, _mm_set1_pd(0.5));
    const __m128d w = _mm_sub_pd(_mm_set1_pd(1.0), half);
    c = _mm_add_pd(w, _mm_add_pd(_mm_sub_pd(_mm_sub_pd(_mm_set1_pd(1.0), w), half), c));
    // Odd quarters take the cosine; the third and fourth the negative.
    q = _mm_shuffle_epi32(q, _MM_SHUFFLE(2, 2, 0, 0));
    const __m128d odd = _mm_castsi128_pd(_mm_cmpeq_epi32(_mm_and_si128(q, _mm_set1_epi32(1)), _mm_set1_epi32(1)));
    const __m128d sign = _mm_castsi128_pd(_mm_slli_epi64(_mm_and_si128(_mm_srli_epi32(q, 1), _mm_set_epi32(0, 1, 0, 1)), 63));
    return _mm_xor_pd(_mm_or_pd(_mm_and_pd(odd, c), _mm_andnot_pd(odd, s)), sign);
}

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define HORVEX_SINE_FOUR 1
// sinQuarters() on four lanes at once, for processors with AVX2 (check
// `sineFourAvailable()` first). Each lane takes exactly the steps of the
// two-lane kernel, so both give the same bits.
__attribute__((target("avx2"))) inline __m256d sinQuarters(__m256d x, __m256i quarters)
{
    const __m256d shifter = _mm256_set1_pd(6755399441055744.0);
    const __m256d t = _mm256_add_pd(_mm256_mul_pd(x, _mm256_set1_pd(0.6366197723675814)), shifter);
    const __m256d n = _mm256_sub_pd(t, shifter);
    __m256i q = _mm256_add_epi32(_mm256_castpd_si256(t), quarters);
    __m256d r = _mm256_sub_pd(x, _mm256_mul_pd(n, _mm256_set1_pd(1.5707963109016418)));
    r = _mm256_sub_pd(r, _mm256_mul_pd(n, _mm256_set1_pd(1.5893254712295857e-08)));
    r = _mm256_sub_pd(r, _mm256_mul_pd(n, _mm256_set1_pd(6.123233932053594e-17)));
    r = _mm256_sub_pd(r, _mm256_mul_pd(n, _mm256_set1_pd(6.36831716351095e-25)));
    const __m256d z = _mm256_mul_pd(r, r);
    __m256d s = _mm256_add_pd(_mm256_mul_pd(z, _mm256_set1_pd(1.58969099521155010221e-10)),
                              _mm256_set1_pd(-2.50507602534068634195e-08));
    s = _mm256_add_pd(_mm256_mul_pd(z, s), _mm256_set1_pd(2.75573137070700676789e-06));
    s = _mm256_add_pd(_mm256_mul_pd(z, s), _mm256_set1_pd(-1.98412698298579493134e-04));
    s = _mm256_add_pd(_mm256_mul_pd(z, s), _mm256_set1_pd(8.33333333332248946124e-03));
    s = _mm256_add_pd(_mm256_mul_pd(z, s), _mm256_set1_pd(-1.66666666666666324348e-01));
    s = _mm256_add_pd(r, _mm256_mul_pd(_mm256_mul_pd(z, r), s));
    __m256d c = _mm256_add_pd(_mm256_mul_pd(z, _mm256_set1_pd(-1.13596475577881948265e-11)),
                              _mm256_set1_pd(2.08757232129817482790e-09));
    c = _mm256_add_pd(_mm256_mul_pd(z, c), _mm256_set1_pd(-2.75573143513906633035e-07));
    c = _mm256_add_pd(_mm256_mul_pd(z, c), _mm256_set1_pd(2.48015872894767294178e-05));
    c = _mm256_add_pd(_mm256_mul_pd(z, c), _mm256_set1_pd(-1.38888888888741095749e-03));
    c = _mm256_add_pd(_mm256_mul_pd(z, c), _mm256_set1_pd(4.16666666666666019037e-02));
    c = _mm256_mul_pd(_mm256_mul_pd(z, z), c);
    const __m256d half = _mm256_mul_pd(z, _mm256_set1_pd(0.5));
    const __m256d w = _mm256_sub_pd(_mm256_set1_pd(1.0), half);
    c = _mm256_add_pd(w, _mm256_add_pd(_mm256_sub_pd(_mm256_sub_pd(_mm256_set1_pd(1.0), w), half), c));
    q = _mm256_shuffle_epi32(q, _MM_SHUFFLE(2, 2, 0, 0));
    const __m256d odd =
        _mm256_castsi256_pd(_mm256_cmpeq_epi32(_mm256_and_si256(q, _mm256_set1_epi32(1)), _mm256_set1_epi32(1)));
    const __m256d sign = _mm256_castsi256_pd(
        _mm256_slli_epi64(_mm256_and_si256(_mm256_srli_epi32(q, 1), _mm256_set_epi32(0, 1, 0, 1, 0, 1, 0, 1)), 63));
    return _mm256_xor_pd(_mm256_or_pd(_mm256_and_pd(odd, c), _mm256_andnot_pd(odd, s)), sign);
}
#endif

} // namespace sinepair
#endif

#if defined(HORVEX_SINE_FOUR)
// Whether sinepair's four-lane kernel runs here.
inline bool sineFourAvailable()
{
    static const bool available = __builtin_cpu_supports("avx2");
    return available;
}
#endif

// sin a (cos a when `firstCosine`) and sin b (cos b when `secondCosine`).
inline SinePair sinePair(double a, double b, bool firstCosine, bool secondCosine)
{
#if defined(__SSE2__)
    if (std::abs(a) < 1e8 && std::abs(b) < 1e8) {
        SinePair out;
        const __m128d v = sinepair::sinQuarters(_mm_set_pd(b, a), _mm_set_epi32(0, int(secondCosine), 0, int(firstCosine)));
        _mm_storel_pd(&out.first, v);
        _mm_storeh_pd(&out.second, v);
        return out;
    }
#endif
    return {firstCosine ? std::cos(a) : std::sin(a), secondCosine ? std::cos(b) : std::sin(b)};
}

} // namespace horvex
