#pragma once

// The blur behind the blur and shadow filters: a Gaussian approximated by three
// running-sum box passes in each direction, so its cost does not grow with the
// radius. Filter radii are taken as the Gaussian's standard deviation, and the
// blur reaches three standard deviations beyond the content.

#include <QImage>

#include <vector>

namespace horvex {

// Blurs an ARGB32-premultiplied (or Alpha8) image in place; the image's outside
// counts as transparent. A sigma below a quarter pixel leaves the image
// unchanged. Blurs wider than a few pixels are computed at a resolution
// reduced by a power of two and enlarged bilinearly, which no eye can tell
// from the full-resolution result. When `need` is given, only the pixels
// inside it are sure to be finished (reduced blurs skip the rest).
void gaussianBlur(QImage& image, double sigma, const QRect& need = QRect());

// How far, in pixels, a blur of this sigma spreads beyond its content.
int blurReach(double sigma);

// The power-of-two reduction a blur of this sigma runs at (1: full resolution).
int reductionFor(double sigma);

// A blurred plane at reduced resolution, sampled back bilinearly. Its pixels
// live in a per-thread buffer that the next reduced blur in the thread reuses.
struct ReducedPlane {
    int width = 0, height = 0, channels = 1, factor = 1;
    qsizetype stride = 0;
    const quint8* data = nullptr;

    // Bilinear enlargement back to full resolution, a row at a time.
    class Enlarger {
    public:
        // Enlarges columns x0..x1-1 of a plane fullWidth pixels wide.
        Enlarger(const ReducedPlane& plane, int fullWidth, int x0, int x1);
        // Row y's columns x0..x1-1 (channels bytes a pixel), valid until the next call.
        const quint8* row(int y);

    private:
        const ReducedPlane& plane_;
        int width_;
        quint8* wide_ = nullptr;  // the reduced rows widened to full width
        quint8* line_ = nullptr;
    };
};

// Reduces a plane of 1 or 4 bytes per pixel by reductionFor(sigma), then
// blurs what remains of the sigma. Null data when it cannot be done.
ReducedPlane reduceAndBlur(const uchar* bits, qsizetype stride, int width, int height, int channels, double sigma);

} // namespace horvex
