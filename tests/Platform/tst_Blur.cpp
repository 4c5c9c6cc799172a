// The blur kernel, and the blur and shadow filters drawn through a context.

#include "Platform/Surface/Blur.h"
#include "Platform/Surface/GraphicsContext.h"
#include "Platform/Surface/GraphicsContextPrivate.h"
#include "support/FaceRender.h"

#include <QtTest>

#include <cmath>
#include <cstring>

using namespace horvex;
using namespace horvex::test;

namespace {

// An image with an opaque colour on the left of column `edge` and nothing on the right.
QImage halfPlane(QSize size, int edge, QColor color = Qt::white)
{
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < edge; ++x)
            img.setPixelColor(x, y, color);
    return img;
}

QImage square(QSize size, QRect rect, QColor color = Qt::white)
{
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            img.setPixelColor(x, y, color);
    return img;
}

qint64 alphaSum(const QImage& img)
{
    qint64 sum = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            sum += qAlpha(img.pixel(x, y));
    return sum;
}

int alphaAt(const QImage& img, QPointF p) { return qColorAt(img, p).alpha(); }

} // namespace

class tst_Blur : public QObject {
    Q_OBJECT

private slots:
    void edgeProfileHasTheGivenSigma_data();
    void edgeProfileHasTheGivenSigma();
    void inkIsConservedAndSymmetric_data();
    void inkIsConservedAndSymmetric();
    void reachIsThreeSigma();
    void colourIsKept();
    void tinyOrInvalidSigmaChangesNothing();
    void thinInkBlursAsDenseInkDoes_data();
    void thinInkBlursAsDenseInkDoes();
    void blurFilterSpreadsByRadiusInPoints();
    void shadowIsOffsetBehindTheDrawing();
    void filtersApplyToEachDrawing();
    void filterAppliesToALayerAsOne();
    void filterOffscreenIsOnlyAsLargeAsTheContent();
    void wideFiltersFollowTheGaussian_data();
    void wideFiltersFollowTheGaussian();
};

void tst_Blur::edgeProfileHasTheGivenSigma_data()
{
    QTest::addColumn<double>("sigma");
    QTest::newRow("1.5") << 1.5;
    QTest::newRow("4") << 4.0;
    QTest::newRow("12") << 12.0;
    QTest::newRow("40") << 40.0;
    QTest::newRow("120 (reduced)") << 120.0;
}

void tst_Blur::edgeProfileHasTheGivenSigma()
{
    QFETCH(double, sigma);
    const int margin = int(4 * sigma) + 8;
    const int width = 2 * margin;
    // Tall enough that the middle row does not feel the top and bottom edges.
    QImage img = halfPlane(QSize(width, width), margin);
    gaussianBlur(img, sigma);
    const int row = margin;
    // A blurred edge is the normal distribution's integral: it falls from 84%
    // to 16% over two standard deviations, and passes 50% at the edge.
    auto crossing = [&](double level) {
        const int threshold = int(std::lround(level * 255));
        for (int x = 0; x < width - 1; ++x) {
            const int a = qAlpha(img.pixel(x, row)), b = qAlpha(img.pixel(x + 1, row));
            if (a >= threshold && b < threshold)
                return x + 0.5 + double(a - threshold) / std::max(1, a - b);  // between pixel centres
        }
        return -1.0;
    };
    const double high = crossing(0.8413), low = crossing(0.1587), mid = crossing(0.5);
    QVERIFY(high > 0 && low > 0);
    const double measured = (low - high) / 2;
    QVERIFY2(std::abs(measured - sigma) < 0.12 * sigma + 0.3,
             qPrintable(QStringLiteral("measured sigma %1 for %2").arg(measured).arg(sigma)));
    QVERIFY2(std::abs(mid - margin) < 0.1 * sigma + 0.6, qPrintable(QStringLiteral("edge moved to %1").arg(mid)));
}

void tst_Blur::inkIsConservedAndSymmetric_data()
{
    QTest::addColumn<double>("sigma");
    QTest::newRow("2") << 2.0;
    QTest::newRow("9") << 9.0;
    QTest::newRow("70") << 70.0;
}

void tst_Blur::inkIsConservedAndSymmetric()
{
    QFETCH(double, sigma);
    // A square about as large as the blur (a much smaller one spreads into
    // values below one 8-bit step, which round away).
    const int reach = blurReach(sigma) + 4;
    const int side = std::max(31, int(3 * sigma) | 1);
    const QSize size(2 * reach + side, 2 * reach + side);
    QImage img = square(size, QRect(reach, reach, side, side));
    const qint64 before = alphaSum(img);
    gaussianBlur(img, sigma);
    const qint64 after = alphaSum(img);
    QVERIFY2(std::abs(double(after - before)) < 0.02 * double(before),
             qPrintable(QStringLiteral("%1 → %2").arg(before).arg(after)));
    const int c = size.width() / 2;
    for (int d = 1; d < c; d += 3) {
        QVERIFY(std::abs(qAlpha(img.pixel(c - d, c)) - qAlpha(img.pixel(c + d, c))) <= 2);
        QVERIFY(std::abs(qAlpha(img.pixel(c, c - d)) - qAlpha(img.pixel(c, c + d))) <= 2);
        QVERIFY(std::abs(qAlpha(img.pixel(c - d, c)) - qAlpha(img.pixel(c, c - d))) <= 2);
    }
}

void tst_Blur::reachIsThreeSigma()
{
    QCOMPARE(blurReach(5), 15);
    QCOMPARE(blurReach(0.1), 0);
    const double sigma = 5;
    QImage img = square(QSize(120, 120), QRect(40, 40, 40, 40));
    gaussianBlur(img, sigma);
    QVERIFY(qAlpha(img.pixel(80 + 5, 60)) > 20);        // one sigma out: clearly there
    QVERIFY(qAlpha(img.pixel(80 + 10, 60)) > 0);
    QCOMPARE(qAlpha(img.pixel(80 + blurReach(sigma) + 2, 60)), 0);  // beyond the reach: nothing
    QCOMPARE(qAlpha(img.pixel(60, 60)), 255);                         // the middle stays solid
}

void tst_Blur::colourIsKept()
{
    QImage img = square(QSize(80, 80), QRect(20, 20, 40, 40), QColor(200, 40, 10));
    gaussianBlur(img, 4);
    for (int x = 8; x < 72; ++x) {
        const QColor c = img.pixelColor(x, 40);
        if (c.alpha() < 40)
            continue;
        // Premultiplied channels blur alike, so the colour of a faded edge is unchanged.
        QVERIFY2(std::abs(c.red() - 200) <= 8 && std::abs(c.green() - 40) <= 8 && std::abs(c.blue() - 10) <= 8,
                 qPrintable(c.name()));
    }
}

void tst_Blur::tinyOrInvalidSigmaChangesNothing()
{
    const QImage original = square(QSize(20, 20), QRect(5, 5, 10, 10));
    for (double sigma : {0.0, 0.2, -3.0, qQNaN(), qInf()}) {
        QImage img = original;
        gaussianBlur(img, sigma);
        QCOMPARE(img, original);
    }
    QImage empty;
    gaussianBlur(empty, 3);  // no crash
    QVERIFY(empty.isNull());
}

void tst_Blur::thinInkBlursAsDenseInkDoes_data()
{
    QTest::addColumn<double>("sigma");
    QTest::newRow("0.6 (one box)") << 0.6;
    QTest::newRow("1.5") << 1.5;
    QTest::newRow("6") << 6.0;
    QTest::newRow("7.9") << 7.9;
}

void tst_Blur::thinInkBlursAsDenseInkDoes()
{
    QFETCH(double, sigma);
    // Thin strokes at odd angles, one running off the left, top and right
    // sides, as a shadowed hand gives. Blurred alone the plane is mostly
    // empty; with a solid band below (farther than the blur reaches) it is
    // mostly ink. The strokes' blur must be the same to the byte either way.
    QImage thin(400, 400, QImage::Format_Alpha8);
    thin.fill(0);
    {
        QPainter p(&thin);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::black, 3.3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(40.2, 30.7), QPointF(170.9, 141.3));
        p.setPen(QPen(QColor(0, 0, 0, 140), 1.2));
        p.drawLine(QPointF(-10, 12.4), QPointF(410, 60.1));
        p.drawEllipse(QPointF(300.5, 0.5), 2.5, 2.5);
        p.drawPoint(QPoint(399, 100));
    }
    QImage dense = thin;
    {
        QPainter p(&dense);
        p.fillRect(QRect(0, 280, 400, 120), Qt::black);
    }
    gaussianBlur(thin, sigma);
    gaussianBlur(dense, sigma);
    QVERIFY(alphaSum(thin) > 0);
    for (int y = 0; y < 200; ++y)
        QVERIFY2(std::memcmp(thin.constScanLine(y), dense.constScanLine(y), 400) == 0,
                 qPrintable(QStringLiteral("row %1 differs").arg(y)));
    // And nothing strays below the strokes' reach.
    for (int y = 240; y < 400; ++y)
        for (int x = 0; x < 400; ++x)
            QVERIFY2(thin.constScanLine(y)[x] == 0, qPrintable(QStringLiteral("ink at %1,%2").arg(x).arg(y)));
}

void tst_Blur::blurFilterSpreadsByRadiusInPoints()
{
    for (double scale : {1.0, 2.0}) {
        const QImage img = renderDrawing(
            QSize(120, 120),
            [](GraphicsContext& c) {
                c.addFilter(Filter::blur(5));
                c.fill(Path(QRectF(30, 30, 60, 60)), Shading::color(Color::white()));
            },
            std::nullopt, scale);
        auto at = [&](double x, double y) { return alphaAt(img, QPointF(x, y) * scale); };
        // The radius is the Gaussian's sigma, in points: one radius out the edge
        // keeps about 16%, at the edge half.
        QVERIFY2(std::abs(at(95, 60) - 40) <= 14, qPrintable(QString::number(at(95, 60))));
        QVERIFY2(std::abs(at(90, 60) - 128) <= 20, qPrintable(QString::number(at(90, 60))));
        QCOMPARE(at(60, 60), 255);
        QCOMPARE(at(110, 60), 0);
        QCOMPARE(at(60, 12), 0);
    }
}

void tst_Blur::shadowIsOffsetBehindTheDrawing()
{
    const QImage img = renderDrawing(
        QSize(120, 120),
        [](GraphicsContext& c) {
            c.addFilter(Filter::shadow(Color(1, 0, 0, 0.5), 2, 10, 10));
            c.fill(Path(QRectF(20, 20, 50, 50)), Shading::color(Color::white()));
        },
        Color::black());
    // The drawing itself, on top of its shadow.
    QVERIFY(colorNear(qColorAt(img, {45, 45}), Qt::white, 0));
    QVERIFY(colorNear(qColorAt(img, {68, 68}), Qt::white, 0));
    // Down and to the right, the shadow: half-opaque red on black.
    QVERIFY2(colorNear(qColorAt(img, {75, 75}), QColor(128, 0, 0), 8), qPrintable(qColorAt(img, {75, 75}).name()));
    QVERIFY(colorNear(qColorAt(img, {45, 75}), QColor(128, 0, 0), 8));
    // Up and to the left, none.
    QVERIFY(colorNear(qColorAt(img, {15, 15}), Qt::black, 0));
    QVERIFY(colorNear(qColorAt(img, {45, 15}), Qt::black, 0));
    // Softened edges: the shadow's outer edge fades over a few points.
    const int edge = qColorAt(img, {80, 50}).red();
    QVERIFY2(edge > 30 && edge < 100, qPrintable(QString::number(edge)));
}

void tst_Blur::filtersApplyToEachDrawing()
{
    // Two white squares, the second overlapping the first from the right, each
    // casting a shadow 15 points to the left.
    auto scene = [](bool asLayer) {
        return renderDrawing(
            QSize(120, 60),
            [asLayer](GraphicsContext& c) {
                c.addFilter(Filter::shadow(Color::black(), 0.5, -15, 0));
                auto squares = [](GraphicsContext& g) {
                    g.fill(Path(QRectF(20, 10, 40, 40)), Shading::color(Color::white()));
                    g.fill(Path(QRectF(50, 10, 40, 40)), Shading::color(Color::white()));
                };
                if (asLayer)
                    c.drawLayer(squares);
                else
                    squares(c);
            },
            Color::white(0.5));
    };
    // Each drawing on its own: the second square's shadow falls on the first.
    const QImage each = scene(false);
    QVERIFY2(colorNear(qColorAt(each, {45, 30}), Qt::black, 4), qPrintable(qColorAt(each, {45, 30}).name()));
    QVERIFY(colorNear(qColorAt(each, {25, 30}), Qt::white, 0));
    // As one layer: the group casts one shadow, behind both.
    const QImage layered = scene(true);
    QVERIFY(colorNear(qColorAt(layered, {45, 30}), Qt::white, 0));
    QVERIFY(colorNear(qColorAt(layered, {10, 30}), Qt::black, 4));
}

void tst_Blur::filterAppliesToALayerAsOne()
{
    // Blurring a layer of two abutting halves leaves no seam between them.
    const QImage img = renderDrawing(QSize(100, 60), [](GraphicsContext& c) {
        c.addFilter(Filter::blur(3));
        c.drawLayer([](GraphicsContext& l) {
            l.fill(Path(QRectF(20, 10, 30, 40)), Shading::color(Color::white()));
            l.fill(Path(QRectF(50, 10, 30, 40)), Shading::color(Color::white()));
        });
    });
    QCOMPARE(alphaAt(img, {50, 30}), 255);
    QCOMPARE(alphaAt(img, {49.5, 30}), 255);
}

void tst_Blur::filterOffscreenIsOnlyAsLargeAsTheContent()
{
    // A small shape on a large canvas: the image covers the shape and the blur's reach.
    surfaceStats() = {};
    renderDrawing(QSize(2000, 2000), [](GraphicsContext& c) {
        c.addFilter(Filter::blur(10));
        c.fill(Path(QRectF(1000, 1000, 20, 20)), Shading::color(Color::white()));
    });
    const qint64 limit = (20 + 2 * 30 + 6) * (20 + 2 * 30 + 6);
    QVERIFY(surfaceStats().offscreenImages >= 1);
    QVERIFY2(surfaceStats().largestOffscreen <= limit, qPrintable(QString::number(surfaceStats().largestOffscreen)));

    // A huge shape mostly off the canvas: only what can reach the canvas is drawn.
    surfaceStats() = {};
    renderDrawing(QSize(200, 200), [](GraphicsContext& c) {
        c.addFilter(Filter::shadow(Color::black(), 2, 0, 0));
        c.fill(Path(QRectF(-5000, -5000, 5100, 5100)), Shading::color(Color::white()));
    });
    QVERIFY2(surfaceStats().largestOffscreen <= 120 * 120, qPrintable(QString::number(surfaceStats().largestOffscreen)));

    // Inside a small clip, a full-canvas layer costs only the clip and the reach.
    surfaceStats() = {};
    const QImage clipped = renderDrawing(QSize(1000, 1000), [](GraphicsContext& c) {
        c.clip(Path(QRectF(100, 100, 10, 10)));
        c.addFilter(Filter::blur(2));
        c.drawLayer([](GraphicsContext& l) { l.fill(Path(QRectF(0, 0, 1000, 1000)), Shading::color(Color::white())); });
    });
    QVERIFY2(surfaceStats().largestOffscreen <= 40 * 40, qPrintable(QString::number(surfaceStats().largestOffscreen)));
    QCOMPARE(alphaAt(clipped, {105, 105}), 255);
    QCOMPARE(inkBounds(clipped, Qt::transparent, 0), QRect(100, 100, 10, 10));

    // An enormous radius smears the ink over the canvas without an enormous image.
    surfaceStats() = {};
    const QImage smeared = renderDrawing(QSize(300, 200), [](GraphicsContext& c) {
        c.addFilter(Filter::blur(1e9));
        c.fill(Path(QRectF(0, 0, 300, 200)), Shading::color(Color::white()));
    });
    QVERIFY2(surfaceStats().largestOffscreen <= 600 * 500, qPrintable(QString::number(surfaceStats().largestOffscreen)));
    QVERIFY(alphaAt(smeared, {150, 100}) > 60);

    // A faded layer without filters, clipped to the canvas.
    surfaceStats() = {};
    renderDrawing(QSize(300, 300), [](GraphicsContext& c) {
        c.setOpacity(0.5);
        c.drawLayer([](GraphicsContext& l) { l.fill(Path(QRectF(-1e5, -1e5, 2e5, 2e5)), Shading::color(Color::white())); });
    });
    QVERIFY2(surfaceStats().largestOffscreen <= 302 * 302, qPrintable(QString::number(surfaceStats().largestOffscreen)));
}

QTEST_MAIN(tst_Blur)
// Wide filters are made at reduced resolution; what they draw must still be
// the Gaussian of the given sigma, in the right place, under unchanged ink.
void tst_Blur::wideFiltersFollowTheGaussian_data()
{
    QTest::addColumn<bool>("shadow");
    QTest::addColumn<double>("sigma");
    QTest::addColumn<QPointF>("offset");
    QTest::newRow("shadow 8") << true << 8.0 << QPointF(0, 0);
    QTest::newRow("shadow 16, offset") << true << 16.0 << QPointF(24, 12);
    QTest::newRow("shadow 40, offset up-left") << true << 40.0 << QPointF(-30, -20);
    QTest::newRow("blur 8") << false << 8.0 << QPointF(0, 0);
    QTest::newRow("blur 30") << false << 30.0 << QPointF(0, 0);
}

void tst_Blur::wideFiltersFollowTheGaussian()
{
    QFETCH(bool, shadow);
    QFETCH(double, sigma);
    QFETCH(QPointF, offset);
    const QSize size(480, 400);
    const QRectF ink(170, 150, 120, 90);
    const QImage img = renderDrawing(
        size,
        [&](GraphicsContext& c) {
            c.addFilter(shadow ? Filter::shadow(Color(1, 0, 0, 1), sigma, offset.x(), offset.y()) : Filter::blur(sigma));
            c.fill(Path(ink), Shading::color(Color::white()));
        },
        Color::black());
    // A blurred box is the product of two differences of the normal integral.
    auto phi = [](double v) { return 0.5 * std::erfc(-v / std::sqrt(2.0)); };
    const QRectF spread = shadow ? ink.translated(offset) : ink;
    auto expected = [&](double x, double y) {
        const double fx = phi((x - spread.left()) / sigma) - phi((x - spread.right()) / sigma);
        const double fy = phi((y - spread.top()) / sigma) - phi((y - spread.bottom()) / sigma);
        return 255 * fx * fy;
    };
    int worst = 0;
    for (int y = 4; y < size.height(); y += 7)
        for (int x = 3; x < size.width(); x += 7) {
            const QPointF centre(x + 0.5, y + 0.5);
            const QColor got = img.pixelColor(x, y);
            if (shadow && ink.adjusted(-1, -1, 1, 1).contains(centre)) {
                QVERIFY(ink.adjusted(1, 1, -1, -1).contains(centre) ? got == QColor(Qt::white) : true);
                continue;
            }
            QVERIFY2(got.green() == got.blue() && (shadow ? got.green() == 0 : got.green() == got.red()),
                     qPrintable(got.name()));
            const int miss = int(std::abs(got.red() - expected(centre.x(), centre.y())));
            worst = std::max(worst, miss);
        }
    // The three-box approximation and the reduction each stray by a level or two.
    QVERIFY2(worst <= 6, qPrintable(QString::number(worst)));
}

#include "tst_Blur.moc"
