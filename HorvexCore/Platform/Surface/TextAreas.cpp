/*
 * Runs a drawing once on a scratch picture to learn where its text lands, then weighs rectangles
 * against those boxes. `of` gathers the ink boxes through the thread's text log, and `clearest`
 * ranks candidates by the overlap that `covered` measures. The boxes travel as plain lists, so one
 * run of the drawing can serve many placement tests.
 */
#include "Platform/Surface/TextAreas.h"

#include "Platform/Surface/GraphicsContext.h"
#include "Platform/Surface/GraphicsContextPrivate.h"

#include <QImage>

#include <cmath>
#include <limits>

namespace horvex::TextAreas {

QList<QRectF> of(QSizeF size, const std::function<void(GraphicsContext&)>& draw, QImage* picture)
{
    QList<QRectF> boxes;
    // Written as negated comparisons so that a NaN size is turned away too; a plain `< 1` would
    // let it through.
    if (!draw || !(size.width() >= 1) || !(size.height() >= 1) || size.width() > 16384 || size.height() > 16384)
        return boxes;
    QImage scratch(QSize(int(std::ceil(size.width())), int(std::ceil(size.height()))),
                   QImage::Format_ARGB32_Premultiplied);
    if (scratch.isNull())
        return boxes;
    scratch.fill(Qt::transparent);
    std::vector<DrawnText> log;
    // The log is this thread's; one set before stays set for its owner afterwards.
    std::vector<DrawnText>* before = drawnTextLog();
    drawnTextLog() = &log;
    {
        GraphicsContext context(scratch, 1.0);
        draw(context);
    }
    drawnTextLog() = before;
    for (const DrawnText& text : log)
        if (!text.ink.isEmpty())
            boxes.append(text.ink);
    // The early returns above leave `picture` untouched.
    if (picture)
        *picture = scratch;
    return boxes;
}

double covered(const QList<QRectF>& areas, const QList<QRectF>& ink, double clearance)
{
    double total = 0;
    for (const QRectF& area : areas) {
        const QRectF around = area.adjusted(-clearance, -clearance, clearance, clearance);
        for (const QRectF& box : ink) {
            // With clearance 4, an area from 0 to 10 reaches to 14, so a box starting at 12
            // overlaps by 2.
            const QRectF common = around.intersected(box);
            if (!common.isEmpty())
                total += common.width() * common.height();
        }
    }
    return total;
}

int clearest(const QList<QRectF>& candidates, const QList<QRectF>& ink, double clearance)
{
    int best = -1;
    double leastCovered = std::numeric_limits<double>::infinity();
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        const double area = covered({candidates[i]}, ink, clearance);
        if (area == 0)
            return int(i);
        // Strictly less, so the earlier candidate wins a tie.
        if (area < leastCovered) {
            leastCovered = area;
            best = int(i);
        }
    }
    return best;
}

} // namespace horvex::TextAreas
