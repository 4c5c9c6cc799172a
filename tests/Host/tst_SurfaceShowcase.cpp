#include "Host/SurfaceShowcase.h"
#include "support/FaceRender.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QTest>

using namespace horvex;
using namespace horvex::test;

namespace {

const Date instant = *Date::fromISO8601(QStringLiteral("2024-03-09T15:42:07Z"));
constexpr int cardWidth = 300;
// Drawn magnified, so that letter heights differ by whole pixels between the sizes compared.
constexpr int zoom = 4;

// A card with nothing but its title: no detail, no subtitle, an empty scene.
QImage cardWithTitle(const QString& title)
{
    SurfaceShowcaseModel model;
    model.id = QStringLiteral("probe");
    model.title = title;
    const QRectF card(0, 0, cardWidth, SurfaceShowcase::cardHeight(cardWidth));
    QImage image(card.size().toSize() * zoom, QImage::Format_ARGB32_Premultiplied);
    image.fill(SurfaceShowcase::paper());
    QPainter p(&image);
    p.scale(zoom, zoom);
    SurfaceShowcase::paintCard(p, card, model, HorvexSettings(), instant, zoom, {});
    return image;
}

// The panel the scene sits on, found by its colour along a column near the card's left edge,
// clear of the scene's pictures, and along the panel's middle row.
QRect panelRect(const QImage& image)
{
    const QColor panel = SurfaceShowcase::panel();
    int top = -1, bottom = -1, left = -1, right = -1;
    for (int y = 0; y < image.height(); ++y)
        if (colorNear(qColorAt(image, QPointF(20 * zoom, y)), panel, 2)) {
            top = top < 0 ? y : top;
            bottom = y;
        }
    const int midY = (top + bottom) / 2;
    for (int x = 0; x < image.width(); ++x)
        if (colorNear(qColorAt(image, QPointF(x, midY)), panel, 2)) {
            left = left < 0 ? x : left;
            right = x;
        }
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

// The title's ink: everything under the panel that is not card paper, the outline left out.
QRect titleInk(const QImage& image)
{
    const QRect panel = panelRect(image);
    const QRect below(panel.left(), panel.bottom() + 2 * zoom, panel.width(),
                      image.height() - panel.bottom() - 6 * zoom);
    return inkBounds(image.copy(below), SurfaceShowcase::paper(), 40).translated(below.topLeft());
}

} // namespace

class TestSurfaceShowcase : public QObject {
    Q_OBJECT

private slots:
    // The title keeps its size while it fits, shrinks to fit down to 0.82 of it, and only then
    // is cut: a title that fits once shrunk shows whole, in smaller letters.
    void titleShrinksBeforeItIsCut_data()
    {
        QTest::addColumn<double>("overflow"); // the title's width at full size over the room it has
        QTest::addColumn<double>("scale");    // the size it must be drawn at, relative to full
        QTest::addColumn<bool>("whole");      // whether its last letter is drawn
        QTest::newRow("fits") << 0.8 << 1.0 << true;
        QTest::newRow("shrinks a little") << 1.08 << 1 / 1.08 << true;
        QTest::newRow("shrinks to the limit") << 1.2 << 1 / 1.2 << true;
        QTest::newRow("cut below the limit") << 1.6 << 0.82 << false;
    }
    void titleShrinksBeforeItIsCut()
    {
        QFETCH(double, overflow);
        QFETCH(double, scale);
        QFETCH(bool, whole);

        // Full-height letters, so the ink's height is the letters' height; the last one narrow
        // and tall, so it shows whether the title ends whole or with an ellipsis.
        const QImage reference = cardWithTitle(QStringLiteral("HH"));
        const QRect refInk = titleInk(reference);
        const QRect panel = panelRect(reference);
        const double room = panel.width() / double(zoom) - 8; // in points
        QFont titleFont = qApp->font();
        titleFont.setPixelSize(15);
        titleFont.setWeight(QFont::DemiBold);
        const QFontMetricsF fm(titleFont);
        QString title = QStringLiteral("H");
        while (fm.horizontalAdvance(title + QStringLiteral("HHI")) <= overflow * room)
            title += QLatin1Char('H');
        title += QStringLiteral("HI");
        const double actualScale = std::max(0.82, std::min(1.0, room / fm.horizontalAdvance(title)));
        QVERIFY2(std::abs(actualScale - scale) < 0.04, qPrintable(QString::number(actualScale)));

        const QImage image = cardWithTitle(title);
        const QRect ink = titleInk(image);
        QVERIFY(!ink.isEmpty());
        QVERIFY2(ink.right() <= panel.left() + room * zoom + zoom, qPrintable(QString::number(ink.right())));
        QVERIFY2(std::abs(ink.height() - actualScale * refInk.height()) <= 2.5,
                 qPrintable(QStringLiteral("%1 vs %2 × %3").arg(ink.height()).arg(actualScale).arg(refInk.height())));
        // A cut title ends in an ellipsis, whose dots sit on the baseline: the top of its
        // last ink column lies well below the letters' tops.
        int lastTop = image.height();
        for (int y = ink.top(); y <= ink.bottom(); ++y)
            if (!colorNear(qColorAt(image, QPointF(ink.right(), y)), SurfaceShowcase::paper(), 40)) {
                lastTop = y;
                break;
            }
        QCOMPARE(lastTop - ink.top() < ink.height() / 3, whole);
    }
};

QTEST_MAIN(TestSurfaceShowcase)
#include "tst_SurfaceShowcase.moc"
