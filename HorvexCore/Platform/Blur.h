#pragma once

// The blur behind the blur and shadow filters: a Gaussian approximated by three
// running-sum box passes in each direction, so its cost does not grow with the
// radius. Filter radii are taken as the Gaussian's standard deviation, and the
// blur reaches three standard deviations beyond the content.

#include <QImage>

namespace horvex {

// Blurs an ARGB32-premultiplied image in place; the image's outside counts as
// transparent. A sigma below a quarter pixel leaves the image unchanged.
void gaussianBlur(QImage& image, double sigma);

// How far, in pixels, a blur of this sigma spreads beyond its content.
int blurReach(double sigma);

} // namespace horvex
