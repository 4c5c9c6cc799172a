/*
 * Renders the starfield face with a palette whose text is pure red, so the time and date can be
 * found by colour among the stars and measured. Size, hour format and zone are judged from the
 * bounds of that red ink, motion from the bounds of the pixels that differ between two frames. One
 * test draws a run of frames on a single thread and compares each with the same frame drawn on a
 * new thread, which shows whether state kept between frames leaks into the picture. Reduced motion
 * is on unless a test turns it off.
 */
#include "Faces/WarpFace.h"
#include "support/FaceRender.h"
#include "support/TestSupport.h"

#include <QTest>
#include <QThread>
#include <cmath>

using namespace horvex;

namespace {

using test::utc;

// Red text never occurs among the bluish and warm stars: the time's glyphs are
// the only pure red ink.
const FacePalette kProbe{"probe", "Probe", Color(0, 1, 0), Color(1, 0, 0), Color::black(), Color::white(1, 0.4), false};

// Reduced motion holds the stars still, so two renders differ only through what a test changes.
// The probe palette is required wherever ink is searched by kRed.
FaceEnvironment environment()
{
    FaceEnvironment env;
    env.useUTC = true;
    env.reducedMotion = true;
    env.palette = kProbe;
    return env;
}

QImage render(QSize size, Date date, const FaceEnvironment& env, double scale = 1.0)
{
    return test::renderFace(WarpFace(), size, date, env, Color::black(), scale);
}

// Gives the bounds of the pixels near the colour, or an empty rectangle when there are none. The
// region is clipped to the image first, so a band may reach past an edge.
QRect inkOf(const QImage& image, const QRect& region, QColor colour, int tolerance)
{
    QRect bounds;
    const QRect r = region.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (test::colorNear(image.pixelColor(x, y), colour, tolerance))
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

// Pixels that differ between two images of one size.
QRect difference(const QImage& a, const QImage& b)
{
    // Stays empty when the images are equal. The loops follow the size of the first image, so both
    // must have the same dimensions.
    QRect bounds;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

// The time is drawn in the full text colour and is searched with tolerance 40. The fainter date
// line needs its own darker red in secondsAndDate.
const QColor kRed(255, 0, 0);

} // namespace

class TestWarpFace : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { test::setTimeZone("America/New_York"); }

    void descriptor()
    {
        const FaceDescriptor& d = WarpFace::descriptor();
        QCOMPARE(d.id, QStringLiteral("warp"));
        QCOMPARE(d.name, QStringLiteral("Warp"));
        QCOMPARE(d.blurb, QStringLiteral("A calm cinematic starfield drifts through space, with a large luminous time."));
        QCOMPARE(d.customPalettes,
                 (QList<FacePalette>{FacePalette::deepSpace(), FacePalette::nebula(), FacePalette::ultraviolet()}));
        QCOMPARE(d.themeBehavior, FaceThemeBehavior::custom);
        QCOMPARE(d.cadence, FaceCadence::continuous);
        QCOMPARE(d.minWidgetTier, WidgetTier::small);
    }

    void dateText_data()
    {
        QTest::addColumn<QString>("instant");
        QTest::addColumn<bool>("useUTC");
        QTest::addColumn<QString>("text");
        QTest::newRow("UTC") << "2025-03-04T10:07:05Z" << true << "Tuesday  ·  Mar 4";
        // 03:07 UTC is 22:07 on the evening before in New York, so weekday and date both step
        // back. The last row does the same across a year's end.
        QTest::newRow("local, evening before") << "2025-03-04T03:07:05Z" << false << "Monday  ·  Mar 3";
        QTest::newRow("UTC new year") << "2026-01-01T00:00:00Z" << true << "Thursday  ·  Jan 1";
        QTest::newRow("local old year") << "2026-01-01T00:00:00Z" << false << "Wednesday  ·  Dec 31";
    }
    void dateText()
    {
        QFETCH(QString, instant);
        QFETCH(bool, useUTC);
        QFETCH(QString, text);
        QCOMPARE(WarpFace::dateText(utc(instant.toLatin1().constData()), useUTC), text);
    }

    void timeSize_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("compact");
        QTest::addColumn<double>("fontSize");
        // The font size is the smaller of 0.3 of the height and 0.2 of the width. Here that is 120
        // against 320, and in the next row 480 against 80. Compact takes 0.3 of the shorter side
        // instead, so 400 by 1600 gives 120 rather than 80.
        QTest::newRow("wide: 0.3 h") << QSize(1600, 400) << false << 120.0;
        QTest::newRow("tall: 0.2 w") << QSize(400, 1600) << false << 80.0;
        QTest::newRow("compact: 0.3 of the shorter side") << QSize(400, 1600) << true << 120.0;
    }
    // The time's glyphs stand centred on the middle, as tall as their font size allows.
    void timeSize()
    {
        QFETCH(QSize, size);
        QFETCH(bool, compact);
        QFETCH(double, fontSize);
        FaceEnvironment env = environment();
        env.widgetCompact = compact;
        const QImage image = render(size, utc("2025-03-04T10:07:05Z"), env);
        const double h = size.height();
        // Reaches 0.6 of the font size above and below the middle: for 1600 by 400 these are rows
        // 128 to 271. That leaves room for digits of the expected height and for ones somewhat too
        // tall.
        const QRect band(0, int(0.5 * h - 0.6 * fontSize), size.width(), int(1.2 * fontSize));
        const QRect ink = inkOf(image, band, kRed, 40);
        QVERIFY(!ink.isEmpty());
        // Digits stand about 0.7 of the font size tall.
        QVERIFY2(ink.height() > 0.55 * fontSize && ink.height() < 0.85 * fontSize,
                 qPrintable(QString("%1 for %2").arg(ink.height()).arg(fontSize)));
        QVERIFY(std::abs(ink.center().x() - size.width() / 2.0) < 0.1 * fontSize);
    }

    void secondsAndDate_data()
    {
        QTest::addColumn<bool>("compact");
        QTest::newRow("full") << false;
        QTest::newRow("compact shows only the time") << true;
    }
    void secondsAndDate()
    {
        QFETCH(bool, compact);
        FaceEnvironment env = environment();
        env.widgetCompact = compact;
        const QSize size(1200, 800);
        const QImage image = render(size, utc("2025-03-04T10:07:05Z"), env);
        // Both terms are 240 at this size, and the compact rule of 0.3 of the shorter side gives
        // 240 too, so one band serves both rows. It begins at row 525 and is 150 high.
        const double F = std::min(0.3 * 800, 0.2 * 1200);
        // The date line, below the seconds.
        const QRect below(0, int(400 + 0.42 * F + 25), 1200, 150);
        // Red at 55 % over black is about 140, too dark to count as kRed within 40.
        const QRect ink = inkOf(image, below, QColor(140, 0, 0), 60); // text at 55 %
        QCOMPARE(ink.isEmpty(), compact);
    }

    void hourSetting_data()
    {
        QTest::addColumn<QString>("instant");
        QTest::addColumn<bool>("narrowerIn12");
        // The twelve-hour form drops the leading zero, and 21:05 also becomes 9:05, so one digit
        // fewer is drawn in both rows. 10:07 has the same digits in either format and must keep
        // its exact width.
        QTest::newRow("09:05 vs 9:05") << "2025-03-04T09:05:00Z" << true;
        QTest::newRow("21:05 vs 9:05") << "2025-03-04T21:05:00Z" << true;
        QTest::newRow("10:07 either way") << "2025-03-04T10:07:00Z" << false;
    }
    void hourSetting()
    {
        QFETCH(QString, instant);
        QFETCH(bool, narrowerIn12);
        FaceEnvironment env = environment();
        const QSize size(1200, 800);
        const QRect band(0, 400 - 120, 1200, 240);
        const Date date = utc(instant.toLatin1().constData());
        const int w24 = inkOf(render(size, date, env), band, kRed, 40).width();
        env.twelveHour = true;
        const int w12 = inkOf(render(size, date, env), band, kRed, 40).width();
        // The time's font size is 240 here, so losing a digit must narrow the ink by more than 48
        // pixels. That is far more than a difference in shape between digits would explain.
        if (narrowerIn12)
            QVERIFY2(w12 < w24 - 0.3 * 160, qPrintable(QString("%1 vs %2").arg(w12).arg(w24)));
        else
            QCOMPARE(w12, w24);
    }

    // Local time follows the zone: 05:07 UTC is 00:07 in New York, which reads 12:07 in twelve-hour.
    void localTime()
    {
        FaceEnvironment env = environment();
        env.useUTC = false;
        env.twelveHour = true;
        const QSize size(1200, 800);
        const QRect band(0, 400 - 120, 1200, 240);
        // Both renders use the same instant and the twelve-hour format, so the zone alone decides
        // whether the hour has two digits or one.
        const int local = inkOf(render(size, utc("2025-03-04T05:07:00Z"), env), band, kRed, 40).width();
        env.useUTC = true;
        const int inUTC = inkOf(render(size, utc("2025-03-04T05:07:00Z"), env), band, kRed, 40).width();
        QVERIFY2(local > inUTC + 0.3 * 160, qPrintable(QString("%1 vs %2").arg(local).arg(inUTC))); // "12:07" vs "5:07"
    }

    // Reduced motion keeps the starfield still: only the seconds change within a minute.
    // With motion the stars travel everywhere.
    void motion()
    {
        FaceEnvironment env = environment();
        const QSize size(600, 400);
        // Both instants fall in the same minute, so the large digits are equal and only the
        // seconds, 01 against 40, may change.
        const Date a = utc("2025-03-04T10:07:01Z"), b = utc("2025-03-04T10:07:40Z");
        const QRect still = difference(render(size, a, env), render(size, b, env));
        QVERIFY(!still.isEmpty());
        // F is 120, so the changed rows must lie below 246.8 and above 298.4 in the 400-pixel
        // image. A star that moved outside this strip would stretch the bounds and fail the check.
        const double F = std::min(0.3 * 400, 0.2 * 600);
        // Below the time's digits (whose baseline is about 0.39 F under the middle), above the date.
        QVERIFY2(still.top() > 200 + 0.39 * F && still.bottom() < 200 + 0.42 * F + 0.4 * F,
                 qPrintable(QString("changed rows %1..%2").arg(still.top()).arg(still.bottom())));
        env.reducedMotion = false;
        // The bounds must now span more than 480 by 320 pixels, so change near the middle alone is
        // not enough.
        const QRect moving = difference(render(size, a, env), render(size, b, env));
        QVERIFY(moving.width() > 0.8 * 600 && moving.height() > 0.8 * 400);
        QCOMPARE(render(size, a, env), render(size, a, env));
    }

    // A frame drawn after others on the same thread (which keeps the sky and
    // takes the last frame's stars back out of it) is the frame a thread
    // drawing it first makes, also after the canvas, its density or the
    // background changed in between.
    void runningFrameEqualsAFreshOne()
    {
        FaceEnvironment moving = environment();
        moving.reducedMotion = false;
        moving.palette = FacePalette::deepSpace();
        FaceEnvironment nebula = moving;
        nebula.palette = FacePalette::nebula();
        // Holds the settings by pointer, so moving and nebula have to outlive the list.
        struct Frame {
            QSize size;
            double scale;
            const FaceEnvironment* env;
            double seconds;
        };
        // Each entry changes something against the one before: a small time step, then the
        // background and back, the canvas size, the density, and back again. The last entry
        // returns to the first instant, so time also runs backwards once.
        const QList<Frame> frames = {
            {QSize(640, 360), 1, &moving, 0},      {QSize(640, 360), 1, &moving, 1.0 / 30},
            {QSize(640, 360), 1, &nebula, 2.0 / 30}, {QSize(640, 360), 1, &moving, 3.0 / 30},
            {QSize(500, 420), 1, &moving, 4.0 / 30}, {QSize(640, 360), 2, &moving, 5.0 / 30},
            {QSize(640, 360), 1, &moving, 6.0 / 30}, {QSize(640, 360), 1, &moving, 0},
        };
        const Date start = utc("2025-03-04T10:07:01.25Z");
        // The whole run is drawn on the test's own thread before any comparison, so each frame
        // meets whatever the previous one left behind.
        QList<QImage> running;
        for (const Frame& f : frames)
            running.append(render(f.size, start.addingTimeInterval(f.seconds), *f.env, f.scale));
        for (qsizetype i = 0; i < frames.size(); ++i) {
            const Frame& f = frames[i];
            QImage fresh;
            // A new thread starts without anything kept per thread, which makes its frame the
            // reference. The lambda captures by reference, so f, start and fresh must stay alive
            // until the thread ends.
            QThread* thread = QThread::create(
                [&] { fresh = render(f.size, start.addingTimeInterval(f.seconds), *f.env, f.scale); });
            thread->start();
            // fresh may only be read once the thread has finished, and a QThread must not be
            // deleted while it runs, so the wait comes before both.
            QVERIFY(thread->wait(30000));
            delete thread;
            QVERIFY2(running[i] == fresh, qPrintable(QString("frame %1").arg(i)));
        }
        // Both ends of the list describe the same frame, so whatever was drawn between them must
        // leave no trace.
        QCOMPARE(running.first(), running.last());
    }

    // Stars brighten the sky additively around their centre just above the time.
    void starsAreDrawn()
    {
        const FaceEnvironment env = environment(); // red text: only stars are bright and bluish
        const QImage image = render(QSize(800, 600), utc("2025-03-04T10:07:01Z"), env);
        // Counts pixels that are strong in blue and also fairly strong in red. Pure red text has
        // no blue and the background is black, so neither adds to the count.
        int bright = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qBlue(image.pixel(x, y)) > 200 && qRed(image.pixel(x, y)) > 150)
                    ++bright;
        QVERIFY2(bright > 100, qPrintable(QString::number(bright)));
    }
};

QTEST_MAIN(TestWarpFace)
#include "tst_WarpFace.moc"
