#pragma once

// Arithmetic on packed premultiplied ARGB32 pixels, rounded exactly as the surface's own
// blending rounds, for drawing code that writes pixels itself and must match it.

#include <QtGlobal>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace horvex {

// x × a / 255 on each of a packed pixel's four bytes, rounded.
inline quint32 byteMul(quint32 x, quint32 a)
{
    quint32 t = (x & 0xff00ffu) * a;
    t = ((t + ((t >> 8) & 0xff00ffu) + 0x800080u) >> 8) & 0xff00ffu;
    x = ((x >> 8) & 0xff00ffu) * a;
    x = (x + ((x >> 8) & 0xff00ffu) + 0x800080u) & 0xff00ff00u;
    return x | t;
}

#if defined(__SSE2__)
// byteMul() on eight 16-bit lanes at once (channels and factors 0...255 each),
// rounded alike: for pixels unpacked to 16 bits a channel.
inline __m128i byteMulLanes(__m128i x, __m128i a)
{
    const __m128i t = _mm_mullo_epi16(x, a);
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), _mm_set1_epi16(0x80)), 8);
}
#endif

} // namespace horvex
