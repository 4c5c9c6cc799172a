// Bitmaps of one line of text, for faces that place or test glyph pixels themselves.

#include "Platform/Surface/GraphicsContext.h"

#include "Platform/Surface/GraphicsContextPrivate.h"

#include <QFontDatabase>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace horvex {

namespace {

// A font by family name, or by a "Family-Style" name such as "Inter-Bold".
QFont maskFont(const QString& name, double pointSize)
{
    QString family = name;
    QString style;
    // The full name is tried first, so a family with a hyphen of its own is not split. Otherwise
    // "Inter-Bold" becomes family "Inter" and style "Bold", provided "Inter" is installed. If
    // neither is known, the whole name goes to Qt, which picks a substitute.
    if (!QFontDatabase::hasFamily(name)) {
        const qsizetype dash = name.lastIndexOf(QLatin1Char('-'));
        if (dash > 0 && QFontDatabase::hasFamily(name.left(dash))) {
            family = name.left(dash);
            style = name.mid(dash + 1);
        }
    }
    QFont f(family);
    // A size that is zero, negative or not finite falls back to 12, and larger ones stop at 10000.
    f.setPointSizeF(qtPointSize(std::isfinite(pointSize) && pointSize > 0 ? std::min(pointSize, 10000.0) : 12.0));
    f.setHintingPreference(QFont::PreferNoHinting);
    if (!style.isEmpty()) {
        const QString lower = style.toLower();
        // The order matters: "extrabold" and "semibold" both contain "bold", so they must be
        // tested before it.
        if (lower.contains(QLatin1String("black")) || lower.contains(QLatin1String("heavy")))
            f.setWeight(QFont::Black);
        else if (lower.contains(QLatin1String("extrabold")))
            f.setWeight(QFont::ExtraBold);
        else if (lower.contains(QLatin1String("semibold")) || lower.contains(QLatin1String("demibold")))
            f.setWeight(QFont::DemiBold);
        else if (lower.contains(QLatin1String("bold")))
            f.setWeight(QFont::Bold);
        else if (lower.contains(QLatin1String("medium")))
            f.setWeight(QFont::Medium);
        else if (lower.contains(QLatin1String("light")))
            f.setWeight(QFont::Light);
        else if (lower.contains(QLatin1String("thin")))
            f.setWeight(QFont::Thin);
        // Slant is read apart from weight, so "BoldItalic" gets both.
        f.setItalic(lower.contains(QLatin1String("italic")) || lower.contains(QLatin1String("oblique")));
    }
    return f;
}

} // namespace

// Draws the line in white on black, turns the picture to grey so that each byte tells how strongly
// the text covers that pixel, then scans for the box around all non-zero pixels. An empty line or
// a non-finite origin still gives a full-sized, all-black mask.
TextMask TextMask::render(const QString& line, const QString& fontFamily, double pointSize, int width, int height,
                          PointF baselineOrigin)
{
    TextMask mask;
    // A bitmap that cannot be made stays empty.
    constexpr int maxSide = 16384;
    if (width <= 0 || height <= 0 || width > maxSide || height > maxSide)
        return mask;
    QImage canvas(width, height, QImage::Format_ARGB32_Premultiplied);
    if (canvas.isNull())
        return mask;
    canvas.fill(Qt::black);
    if (std::isfinite(baselineOrigin.x()) && std::isfinite(baselineOrigin.y()) && !line.isEmpty()) {
        QPainter p(&canvas);
        prepareSurfacePainter(p);
        QTextLayout tl(line, maskFont(fontFamily, pointSize));
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
        tl.setTextOption(option);
        QTextLayout::FormatRange white{0, int(line.size()), {}};
        white.format.setForeground(Qt::white);
        tl.setFormats({white});
        tl.beginLayout();
        QTextLine l = tl.createLine();
        if (l.isValid()) {
            // Wide enough that the line's width never limits the text.
            l.setLineWidth(1e7);
            // Lifting the line by its ascent puts the baseline at y = 0, so the origin given to
            // `draw` is the baseline itself. With an ascent of 12 and an origin at y = 40, the
            // line's top lies at 28.
            l.setPosition(QPointF(0, -l.ascent()));
        }
        tl.endLayout();
        tl.draw(&p, baselineOrigin);
    }
    QImage grey = canvas.convertToFormat(QImage::Format_Grayscale8);
    mask.width = width;
    mask.height = height;
    // QImage pads rows to 4 bytes, so a width of 10 gives 12 here. Find a pixel with y *
    // bytesPerRow + x, not with the width.
    mask.bytesPerRow = int(grey.bytesPerLine());
    mask.pixels = QByteArray(reinterpret_cast<const char*>(grey.constBits()), grey.sizeInBytes());
    int minX = width, minY = height, maxX = -1, maxY = -1;
    for (int y = 0; y < height; ++y) {
        const uchar* row = grey.constScanLine(y);
        for (int x = 0; x < width; ++x)
            if (row[x] != 0) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
    }
    // The maxima are inclusive, hence the + 1: ink in columns 3 to 7 is 5 wide. A maxX still at -1
    // means no ink was found.
    if (maxX >= 0)
        mask.imageBounds = QRectF(minX, minY, maxX - minX + 1, maxY - minY + 1);
    return mask;
}

// Measures the glyph outlines without making a bitmap. The baseline starts at (0, 0) and y grows
// downwards, so ink above the baseline has negative y.
QRectF TextMask::lineImageBounds(const QString& line, const QString& fontFamily, double pointSize)
{
    QPainterPath path;
    path.addText(QPointF(0, 0), maskFont(fontFamily, pointSize), line);
    return path.boundingRect();
}

} // namespace horvex
