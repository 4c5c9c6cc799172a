#include "Platform/Surface/GraphicsContextPrivate.h"

#include <QPen>

#include <algorithm>
#include <cmath>
#include <vector>

// See-through wide strokes, drawn opaque into an image of their own and
// composed once at the paint's alpha.

namespace horvex {

// The alpha every colour of a brush shares, if they share one.
std::optional<double> uniformAlpha(const QBrush& brush)
{
    if (const QGradient* g = brush.gradient()) {
        const QGradientStops stops = g->stops();
        if (stops.isEmpty())
            return std::nullopt;
        const int a = stops.first().second.alpha();
        for (const auto& s : stops)
            if (s.second.alpha() != a)
                return std::nullopt;
        return a / 255.0;
    }
    if (brush.style() != Qt::SolidPattern)
        return std::nullopt;
    return brush.color().alpha() / 255.0;
}

// The brush with every colour made opaque.
QBrush opaqueBrush(const QBrush& brush)
{
    const auto opaque = [](QColor c) {
        c.setAlpha(255);
        return c;
    };
    if (const QGradient* g = brush.gradient()) {
        QGradientStops stops = g->stops();
        for (auto& s : stops)
            s.second = opaque(s.second);
        if (g->type() == QGradient::LinearGradient) {
            QLinearGradient out(*static_cast<const QLinearGradient*>(g));
            out.setStops(stops);
            return QBrush(out);
        }
        if (g->type() == QGradient::RadialGradient) {
            QRadialGradient out(*static_cast<const QRadialGradient*>(g));
            out.setStops(stops);
            return QBrush(out);
        }
        return brush;
    }
    return QBrush(opaque(brush.color()));
}

QImage& StrokeScratch::atLeast(QSize size)
{
    if (image.isNull() || image.width() < size.width() || image.height() < size.height()) {
        // Large enough for any stroke of the canvas at once, so a frame makes one.
        const QSize wanted = size.expandedTo(canvas).expandedTo(image.size());
        image = QImage();  // its pixels go back to the pool first
        image = makeOffscreen(wanted, false);
    }
    return image;
}

// Draws a stroke made opaque into an image of its own and composes it at
// `alpha`. Only the tiles of the image the stroke can reach are cleared and
// composed: a large thin ring touches few of the tiles of its bounds. `pad`
// is how far ink reaches from the path, in the stroke's own units.
void drawOpaqueAndCompose(QPainter& p, const QTransform& t, const QPainterPath& path, const QPen& pen, double alpha,
                          double pad, StrokeScratch& scratch)
{
    const QTransform full = t * p.deviceTransform();
    const QTransform scaleOnly(full.m11(), full.m12(), full.m21(), full.m22(), 0, 0);
    const double reach = std::max(std::abs(scaleOnly.map(QLineF(0, 0, pad, 0)).length()),
                                  std::abs(scaleOnly.map(QLineF(0, 0, 0, pad)).length()))
        + 2;
    if (!std::isfinite(reach))
        return;
    const QPainterPath device = full.map(path);
    QRectF visible(QPointF(0, 0), QSizeF(p.device()->width(), p.device()->height()));
    if (p.hasClipping())
        visible = visible.intersected(p.deviceTransform().mapRect(p.clipBoundingRect()));
    const QRectF bounds = device.boundingRect();
    if (!std::isfinite(bounds.left()) || !std::isfinite(bounds.top()) || !std::isfinite(bounds.right())
        || !std::isfinite(bounds.bottom()))
        return;
    const QRect area = bounds.adjusted(-reach, -reach, reach, reach).intersected(visible).toAlignedRect();
    if (area.isEmpty())
        return;
    constexpr int tile = 32;
    const int columns = (area.width() + tile - 1) / tile, rows = (area.height() + tile - 1) / tile;
    std::vector<char> touched(size_t(columns) * size_t(rows), 0);
    for (const QPolygonF& polygon : device.toSubpathPolygons()) {
        for (qsizetype i = 0; i < polygon.size(); ++i) {
            const QPointF a = polygon[i], b = polygon[std::min(i + 1, polygon.size() - 1)];
            // Only the part that lies in the image counts: a segment may run far
            // beyond it, further than an int reaches.
            const QRectF r = QRectF(a, b)
                                 .normalized()
                                 .adjusted(-reach, -reach, reach, reach)
                                 .translated(-area.topLeft())
                                 .intersected(QRectF(0, 0, area.width(), area.height()));
            if (r.isEmpty() || !std::isfinite(r.left()) || !std::isfinite(r.top()) || !std::isfinite(r.right())
                || !std::isfinite(r.bottom()))
                continue;
            const int c0 = std::max(0, int(std::floor(r.left() / tile))), c1 = std::min(columns - 1, int(std::floor(r.right() / tile)));
            const int r0 = std::max(0, int(std::floor(r.top() / tile))), r1 = std::min(rows - 1, int(std::floor(r.bottom() / tile)));
            for (int y = r0; y <= r1; ++y)
                for (int x = c0; x <= c1; ++x)
                    touched[size_t(y) * size_t(columns) + size_t(x)] = 1;
        }
    }
    // The rest of the image is left as it comes: the stroke never reaches it and it is never composed.
    QImage& image = scratch.atLeast(area.size());
    if (image.isNull())
        return;
    const auto tileRect = [&](int x0, int x1, int y) {
        return QRect(x0 * tile, y * tile, (x1 - x0) * tile, tile).intersected(QRect(QPoint(0, 0), area.size()));
    };
    std::vector<QRect> runs;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns;) {
            if (!touched[size_t(y) * size_t(columns) + size_t(x)]) {
                ++x;
                continue;
            }
            int end = x;
            while (end < columns && touched[size_t(y) * size_t(columns) + size_t(end)])
                ++end;
            runs.push_back(tileRect(x, end, y));
            x = end;
        }
    for (const QRect& r : runs)
        for (int y = r.top(); y <= r.bottom(); ++y)
            std::fill_n(reinterpret_cast<quint32*>(image.scanLine(y)) + r.left(), r.width(), 0u);
    {
        QPainter ip(&image);
        prepareSurfacePainter(ip);
        ip.translate(-area.topLeft());
        ip.setTransform(full, true);
        ip.setBrush(Qt::NoBrush);
        ip.setPen(pen);
        ip.drawPath(path);
    }
    // Composed in device pixels (the painter's clip stays where it was set).
    p.resetTransform();
    p.setWorldTransform(p.deviceTransform().inverted());
    p.setOpacity(p.opacity() * alpha);
    for (const QRect& r : runs) {
        keepPixelForPixel(p, QRectF(r.topLeft() + area.topLeft(), r.size()), r.size());
        p.drawImage(r.topLeft() + area.topLeft(), image, r);
    }
}

} // namespace horvex
