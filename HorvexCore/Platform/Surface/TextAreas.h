#pragma once

#include <QImage>
#include <QList>
#include <QRectF>
#include <QSizeF>

#include <functional>

namespace horvex {

class GraphicsContext;

// Where a drawing puts its words, so that what a view lays over the drawing (a button, a card)
// can keep clear of them.
namespace TextAreas {

// The box of each text's ink that `draw` puts on a canvas of `size` points, in points. The
// drawing is made once into a scratch picture, on the calling thread.
// With `picture`, the drawing itself is handed back there too.
QList<QRectF> of(QSizeF size, const std::function<void(GraphicsContext&)>& draw, QImage* picture = nullptr);

// How much of `ink` (in square points) lies within `clearance` points of any of `areas`.
double covered(const QList<QRectF>& areas, const QList<QRectF>& ink, double clearance);

// The first of `candidates` that keeps `clearance` points from every box of `ink`; where none
// does, the one that covers the least of it. -1 without candidates.
int clearest(const QList<QRectF>& candidates, const QList<QRectF>& ink, double clearance);

} // namespace TextAreas
} // namespace horvex
