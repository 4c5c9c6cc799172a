#pragma once

// Arithmetic on packed premultiplied ARGB32 pixels, rounded exactly as the surface's own
// blending rounds, for drawing code that writes pixels itself and must match it.

#include <QtGlobal>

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

} // namespace horvex
