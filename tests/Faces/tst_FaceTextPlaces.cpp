// Where a face's words are logged is where its drawing shows them, also for words a face draws
// into the pictures it keeps from frame to frame or makes ahead of the minute (Warp's time and its
// bloom, Aurora's time, seconds and date, Cosmic's dial of signs, Spoken's word pictures): the host
// keeps its buttons and the intro card off those places.

#include "Model/FaceRegistry.h"
#include "Model/HorvexSettings.h"
#include "Platform/Surface/GraphicsContextPrivate.h"
#include "support/FaceRender.h"

#include <QtTest>

using namespace horvex;

namespace {

Date at(const char* iso) { return *Date::fromISO8601(QString::fromLatin1(iso)); }

// The device pixels that change when every drawing of `text` is left out: where the face shows it.
QRect shownBy(const ClockFace& face, QSize size, Date date, const FaceEnvironment& env, double scale,
              const QImage& drawn, const QString& text)
{
    const QImage without = test::renderOnFreshThread([&] {
        std::function<bool(const QString&)> hide = [&](const QString& s) { return s == text; };
        hiddenTextFilter() = &hide;
        QImage image = test::renderFace(face, size, date, env, env.palette.background, scale);
        hiddenTextFilter() = nullptr;
        return image;
    });
    int x0 = drawn.width(), y0 = drawn.height(), x1 = -1, y1 = -1;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) {
            const QColor a = drawn.pixelColor(x, y), b = without.pixelColor(x, y);
            if (std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())})
                > 24) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
        }
    return x1 < 0 ? QRect() : QRect(QPoint(x0, y0), QPoint(x1, y1));
}

} // namespace

class TestFaceTextPlaces : public QObject {
    Q_OBJECT
private slots:
    void loggedWhereShown_data()
    {
        QTest::addColumn<QString>("faceID");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("kept"); // texts the face draws through a kept or coming picture, at least
        QTest::newRow("warp") << "warp" << QSize(1400, 800) << 1.0 << 1;
        QTest::newRow("warp, 2x") << "warp" << QSize(900, 600) << 2.0 << 1;
        QTest::newRow("aurora") << "aurora" << QSize(1200, 700) << 1.0 << 3;
        QTest::newRow("cosmic") << "cosmic" << QSize(1200, 600) << 1.0 << 12;
        QTest::newRow("spoken") << "spoken" << QSize(1200, 600) << 1.0 << 3;
    }
    void loggedWhereShown()
    {
        QFETCH(QString, faceID);
        QFETCH(QSize, size);
        QFETCH(double, scale);
        QFETCH(int, kept);
        const std::unique_ptr<ClockFace> face = FaceRegistry::makeFace(faceID);
        QVERIFY(face);
        const FaceEnvironment env = HorvexSettings().environment(faceID, false, false, std::nullopt);
        const Date date = at("2026-12-17T20:42:30Z");
        QImage drawn;
        const QList<test::TextInk> texts = test::renderFaceTexts(*face, size, date, env, scale, &drawn);
        // The same drawing on the palette's ground, as the texts are hidden on it below.
        drawn = test::renderOnFreshThread([&] { return test::renderFace(*face, size, date, env, env.palette.background, scale); });
        // A text drawn more than once (a glow under it, say) is hidden whole, its drawings together.
        QStringList order;
        QHash<QString, QRectF> inks;
        for (const test::TextInk& t : texts) {
            if (!order.contains(t.text))
                order << t.text;
            inks[t.text] = inks.value(t.text).united(t.ink);
        }
        int checked = 0;
        for (const QString& text : std::as_const(order)) {
            const QRectF ink = inks.value(text);
            if (ink.isEmpty())
                continue;
            const QRect shown = shownBy(*face, size, date, env, scale, drawn, text);
            const QString what = QStringLiteral("\"%1\" logged at %2,%3 %4x%5, shown at %6,%7 %8x%9")
                                     .arg(text)
                                     .arg(ink.x()).arg(ink.y()).arg(ink.width()).arg(ink.height())
                                     .arg(shown.x()).arg(shown.y()).arg(shown.width()).arg(shown.height());
            // The ink lies where hiding the text changes the picture (a bloom or a backing drawn
            // from the same words may reach further), and the middles of the two agree.
            QVERIFY2(!shown.isEmpty(), qPrintable(what));
            QVERIFY2(QRectF(shown).adjusted(-2, -2, 3, 3).contains(ink.intersected(QRectF(drawn.rect()))),
                     qPrintable(what));
            QVERIFY2(std::abs(ink.center().x() - QRectF(shown).center().x()) <= 0.1 * shown.width() + 3
                         && std::abs(ink.center().y() - QRectF(shown).center().y()) <= 0.1 * shown.height() + 3,
                     qPrintable(what));
            // The glyphs' own coverage (of its last drawing) lies on what the text changes.
            const test::TextContrast measured = test::textContrast(*face, size, date, env, text, scale);
            QVERIFY2(measured.pixels > 0 && measured.unchanged < 0.1,
                     qPrintable(what + QStringLiteral(": %1 of its glyph pixels unchanged").arg(measured.unchanged)));
            ++checked;
        }
        QVERIFY2(checked >= kept, qPrintable(test::describeTexts(texts)));
    }
};

QTEST_MAIN(TestFaceTextPlaces)
#include "tst_FaceTextPlaces.moc"
