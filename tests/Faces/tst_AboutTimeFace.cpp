#include "Faces/AboutTimeFace.h"
#include "Platform/Surface/GraphicsContext.h"
#include "support/FaceRender.h"
#include "support/TestSupport.h"

#include <QTest>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

using namespace horvex;
using namespace Qt::StringLiterals;

namespace {

constexpr double pi = std::numbers::pi;

// Far-apart colours: the hour hand red with white words, the minute hand blue
// with words in the green of the background.
const FacePalette probePalette{u"probe"_s, u"Probe"_s, Color(1, 0, 0), Color(0, 0, 1), Color(0, 1, 0),
                              Color(0, 0, 0, 0.18), true};

using test::utc;

FaceEnvironment environment()
{
    FaceEnvironment env;
    env.palette = probePalette;
    return env;
}

QImage render(QSize size, Date date, const FaceEnvironment& env)
{
    return test::renderFace(AboutTimeFace(), size, date, env);
}

bool isWhite(QColor c) { return c.red() > 215 && c.green() > 215 && c.blue() > 215; }
bool isGreen(QColor c) { return c.green() > 200 && c.red() < 70 && c.blue() < 70; }

// The dial of a canvas: its centre and radius.
struct Dial {
    QPointF c;
    double R;
};
Dial dialOf(QSize size, bool widget = false)
{
    return {QPointF(size.width() / 2.0, size.height() / 2.0),
            std::min(size.width(), size.height()) * (widget ? 0.46 : 0.43)};
}

// Runs of text ink met walking along a hand from its tip toward the centre:
// each step `along` is one pixel line across the hand; a line counts as ink when
// any pixel in it matches. Returns (distance of the run's start from the
// centre, run length), tip first.
QList<QPair<double, int>> runsFromTip(const QImage& image, QPointF c, QPointF direction, double from, double to,
                                      double halfWidth, const std::function<bool(QColor)>& ink)
{
    const QPointF across(-direction.y(), direction.x());
    QList<QPair<double, int>> runs;
    int length = 0;
    double start = 0;
    for (double t = from; t >= to; t -= 1) {
        bool hit = false;
        for (double a = -halfWidth; a <= halfWidth && !hit; a += 1)
            hit = ink(test::qColorAt(image, c + t * direction + a * across));
        if (hit) {
            if (length == 0)
                start = t;
            ++length;
        } else if (length > 0) {
            runs.append({start, length});
            length = 0;
        }
    }
    if (length > 0)
        runs.append({start, length});
    return runs;
}

} // namespace

class TestAboutTimeFace : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { test::setTimeZone("America/New_York"); }

    void descriptor()
    {
        const FaceDescriptor& d = AboutTimeFace::descriptor();
        QCOMPARE(d.id, u"about-time"_s);
        QCOMPARE(d.name, u"About Time"_s);
        QCOMPARE(d.blurb, u"Optimistic phrases meet at the center of a bright analog clock."_s);
        QVERIFY(d.variants.isEmpty());
        QVERIFY(d.languages.isEmpty());
        QCOMPARE(d.themeBehavior, FaceThemeBehavior::custom);
        QCOMPARE(d.cadence, FaceCadence::continuous);
        QCOMPARE(d.minWidgetTier, WidgetTier::medium);
        QStringList ids;
        for (const FacePalette& p : d.customPalettes) {
            ids << p.id;
            QVERIFY2(p.isLight, qPrintable(p.id));
        }
        QCOMPARE(ids, (QStringList{u"about-porcelain"_s, u"about-blueprint"_s, u"about-verdigris"_s,
                                   u"about-frost"_s, u"about-workshop"_s, u"about-golden"_s, u"about-mint"_s,
                                   u"about-rose"_s}));
        QCOMPARE(d.customPalettes, AboutTimeFace::palettes());
        QCOMPARE(d.customPalettes[1].name, u"Clear Sky"_s);
        QCOMPARE(d.customPalettes[0].faint, Color(0, 0, 0, 0.18));
        QCOMPARE(d.customPalettes[3].faint, Color(0.34, 0.32, 0.55, 0.16));
        QCOMPARE(AboutTimeFace::phrases().size(), 10);
        QCOMPARE(AboutTimeFace::phrases()[8], (AboutTimeFace::Phrase{u"TIME WITH YOU"_s, u"IS TIME WELL SPENT"_s}));
    }

    void phraseIndex_data()
    {
        QTest::addColumn<double>("unix");
        QTest::addColumn<int>("index");
        QTest::newRow("epoch") << 0.0 << 0;
        QTest::newRow("one hour later") << 3600.0 << 1;
        QTest::newRow("last instant of the first hour") << 3599.999 << 0;
        QTest::newRow("ten hours later") << 36000.0 << 0;
        QTest::newRow("hour before the epoch") << -3600.0 << 9;
        QTest::newRow("half a second before the epoch") << -0.5 << 9;
        QTest::newRow("ten hours before the epoch") << -36000.0 << 0;
        QTest::newRow("eleven hours before the epoch") << -39600.0 << 9;
        QTest::newRow("2024-06-01 13:00Z") << 1717246800.0 << 3;
        QTest::newRow("not a number") << qQNaN() << 0;
        QTest::newRow("infinite") << -qInf() << 0;
    }
    void phraseIndex()
    {
        QFETCH(double, unix);
        QFETCH(int, index);
        const Date date = Date::fromUnix(unix);
        QCOMPARE(AboutTimeFace::phraseIndex(date), index);
        QCOMPARE(AboutTimeFace::phrase(date), AboutTimeFace::phrases()[index]);
    }

    // The sentence follows absolute time: neither the zone nor useUTC moves it.
    void phraseIgnoresTimeZone()
    {
        const Date date = utc("2024-06-01T13:20:00Z");
        test::setTimeZone("Asia/Kolkata");
        const int inKolkata = AboutTimeFace::phraseIndex(date);
        test::setTimeZone("America/New_York");
        QCOMPARE(AboutTimeFace::phraseIndex(date), inKolkata);
        QCOMPARE(inKolkata, 3);
    }

    void handAngles_data()
    {
        QTest::addColumn<QString>("instant");
        QTest::addColumn<bool>("useUTC");
        QTest::addColumn<bool>("seconds");
        QTest::addColumn<double>("hour");
        QTest::addColumn<double>("minute");
        // New York is four hours behind UTC in June.
        QTest::newRow("03:00 local") << "2024-06-01T07:00:00Z" << false << true << pi / 2 << 0.0;
        QTest::newRow("15:00 local") << "2024-06-01T19:00:00Z" << false << true << pi / 2 << 0.0;
        QTest::newRow("03:00 UTC") << "2024-06-01T03:00:00Z" << true << true << pi / 2 << 0.0;
        QTest::newRow("06:30 without seconds") << "2024-06-01T10:30:45.5Z" << false << false << 6.5 * pi / 6 << pi;
        QTest::newRow("06:30:45.5 with seconds")
            << "2024-06-01T10:30:45.5Z" << false << true << (6 + (30 + 45.5 / 60) / 60) * pi / 6
            << (30 + 45.5 / 60) * pi / 30;
    }
    void handAngles()
    {
        QFETCH(QString, instant);
        QFETCH(bool, useUTC);
        QFETCH(bool, seconds);
        QFETCH(double, hour);
        QFETCH(double, minute);
        const auto angles = AboutTimeFace::handAngles(*Date::fromISO8601(instant), useUTC, seconds);
        QVERIFY2(std::abs(angles.hour - hour) < 1e-9, qPrintable(QString::number(angles.hour)));
        QVERIFY2(std::abs(angles.minute - minute) < 1e-9, qPrintable(QString::number(angles.minute)));
    }

    // The whole canvas takes the background; the hands point where the time says,
    // in their colours, clear of their words.
    void handsOnCanvas_data()
    {
        QTest::addColumn<QString>("instant");
        QTest::addColumn<double>("hourAngle");
        QTest::addColumn<double>("minuteAngle");
        QTest::newRow("03:00") << "2024-06-05T07:00:00Z" << pi / 2 << 0.0;
        QTest::newRow("09:00") << "2024-06-01T13:00:00Z" << 3 * pi / 2 << 0.0;
        QTest::newRow("06:00") << "2024-06-01T10:00:00Z" << pi << 0.0;
        QTest::newRow("07:45") << "2024-06-01T11:45:00Z" << (7.75 / 12) * 2 * pi << 1.5 * pi;
    }
    void handsOnCanvas()
    {
        QFETCH(QString, instant);
        QFETCH(double, hourAngle);
        QFETCH(double, minuteAngle);
        const QSize size(900, 700);
        const QImage image = render(size, *Date::fromISO8601(instant), environment());
        const Dial dial = dialOf(size);
        QVERIFY(test::colorNear(image.pixelColor(2, 2), QColor(0, 255, 0), 1));
        QVERIFY(test::colorNear(image.pixelColor(897, 697), QColor(0, 255, 0), 1));
        auto onHand = [&](double angle, double along, double across) {
            const QPointF dir(std::sin(angle), -std::cos(angle));
            return test::qColorAt(image, dial.c + along * dial.R * dir + across * dial.R * QPointF(-dir.y(), dir.x()));
        };
        const double bHour = 0.138, bMinute = 0.112;
        for (double along : {0.3, 0.6, 0.8}) {
            // 0.35 of the hand's width off its axis: on the bar, beside the centred words.
            QVERIFY2(test::colorNear(onHand(hourAngle, along, 0.35 * bHour), QColor(255, 0, 0), 2),
                     qPrintable(u"hour hand at %1"_s.arg(along)));
            QVERIFY2(test::colorNear(onHand(hourAngle, along, -0.35 * bHour), QColor(255, 0, 0), 2),
                     qPrintable(u"hour hand at %1"_s.arg(along)));
            if (std::abs(std::remainder(minuteAngle - hourAngle, 2 * pi)) > 0.3)
                QVERIFY2(test::colorNear(onHand(minuteAngle, along, 0.35 * bMinute), QColor(0, 0, 255), 2),
                         qPrintable(u"minute hand at %1"_s.arg(along)));
        }
        // Beyond the tips there is no hand colour.
        const QColor past = onHand(hourAngle, 0.84 + 0.02, 0);
        QVERIFY(past.red() < 200 || past.green() > 100);
        const QColor pastMinute = onHand(minuteAngle, 0.89 + 0.02, 0);
        QVERIFY(pastMinute.blue() < 200 || pastMinute.green() > 100);
        // The cap covers the centre in the background colour.
        QVERIFY(test::colorNear(test::qColorAt(image, dial.c), QColor(0, 255, 0), 2));
    }

    // The words always read left to right on screen and end (right half) or start
    // (left half) 0.6 of the hand's width short of its tip. Checked by the first
    // letter met from the tip: 'I' is a narrow run of ink, 'T', 'E' and 'W' wide ones.
    void wordsReadLeftToRight_data()
    {
        QTest::addColumn<QString>("instant");
        QTest::addColumn<bool>("hourHand");
        QTest::addColumn<double>("angle");
        QTest::addColumn<bool>("wideAtTip");
        // Sentence 3: "IT ALL WORKS OUT" / "IN DUE TIME"; sentence 0: "THE RIGHT TIME" / "IS NOW".
        QTest::newRow("hour hand at 3 ends at the tip with T") << "2024-06-05T07:00:00Z" << true << pi / 2 << true;
        QTest::newRow("hour hand at 9 starts at the tip with I") << "2024-06-01T13:00:00Z" << true << 1.5 * pi << false;
        QTest::newRow("minute hand up ends at the tip with E") << "2024-06-01T13:00:00Z" << false << 0.0 << true;
        QTest::newRow("minute hand up at 06:00 ends with W") << "2024-06-01T10:00:00Z" << false << 0.0 << true;
        QTest::newRow("hour hand down at 06:00 ends with E") << "2024-06-01T10:00:00Z" << true << pi << true;
    }
    void wordsReadLeftToRight()
    {
        QFETCH(QString, instant);
        QFETCH(bool, hourHand);
        QFETCH(double, angle);
        QFETCH(bool, wideAtTip);
        const QSize size(1200, 1200);
        const QImage image = render(size, *Date::fromISO8601(instant), environment());
        const Dial dial = dialOf(size);
        const double b = (hourHand ? 0.138 : 0.112) * dial.R;
        const double k = (hourHand ? 0.84 : 0.89) * dial.R;
        const double f = 0.31 * b;  // these sentences are short enough to be sized by the hand's width
        const QPointF dir(std::sin(angle), -std::cos(angle));
        const auto runs = runsFromTip(image, dial.c, dir, k - 0.1 * b, 0.15 * k, 0.3 * b,
                                      hourHand ? std::function<bool(QColor)>(isWhite) : std::function<bool(QColor)>(isGreen));
        QVERIFY2(runs.size() >= 5, qPrintable(QString::number(runs.size())));
        const double reach = k - 0.6 * b;
        QVERIFY2(runs[0].first <= reach + 1 && runs[0].first >= reach - 0.3 * f,
                 qPrintable(u"words begin %1 from the centre, the tip point is at %2"_s.arg(runs[0].first).arg(reach)));
        if (wideAtTip)
            QVERIFY2(runs[0].second > 0.35 * f, qPrintable(QString::number(runs[0].second)));
        else
            QVERIFY2(runs[0].second < 0.25 * f, qPrintable(QString::number(runs[0].second)));
    }

    // Without seconds the hands rest on the whole minute; otherwise they creep.
    void secondsMoveTheHands_data()
    {
        QTest::addColumn<bool>("reducedMotion");
        QTest::addColumn<bool>("widget");
        QTest::addColumn<bool>("moves");
        QTest::newRow("normal") << false << false << true;
        QTest::newRow("reduced motion") << true << false << false;
        QTest::newRow("widget") << false << true << false;
    }
    void secondsMoveTheHands()
    {
        QFETCH(bool, reducedMotion);
        QFETCH(bool, widget);
        QFETCH(bool, moves);
        FaceEnvironment env = environment();
        env.reducedMotion = reducedMotion;
        env.widgetRendering = widget;
        const QImage early = render(QSize(400, 400), utc("2024-06-01T14:20:01Z"), env);
        const QImage late = render(QSize(400, 400), utc("2024-06-01T14:20:58.9Z"), env);
        QCOMPARE(early != late, moves);
        QVERIFY(early != render(QSize(400, 400), utc("2024-06-01T14:21:01Z"), env));
    }

    // In a widget the dial grows to 0.46 of the short side and its disc casts no
    // shadow; on screen it is 0.43 and the shadow falls below it.
    void widgetDial_data()
    {
        QTest::addColumn<bool>("widget");
        QTest::newRow("screen") << false;
        QTest::newRow("widget") << true;
    }
    void widgetDial()
    {
        QFETCH(bool, widget);
        FaceEnvironment env = environment();
        env.widgetRendering = widget;
        const QSize size(800, 600);
        // 12:00: both hands point up, clear of the line through the centre.
        const QImage image = render(size, utc("2024-06-01T16:00:00Z"), env);
        const Dial dial = dialOf(size, widget);
        const double R1 = 1.08 * dial.R;
        const QColor background(0, 255, 0);
        // Outermost ink right of the centre, along the horizontal through it.
        int outer = -1;
        for (int x = size.width() - 1; x > dial.c.x() && outer < 0; --x)
            if (!test::colorNear(image.pixelColor(x, int(dial.c.y())), background, widget ? 1 : 12))
                outer = x;
        QVERIFY2(std::abs(outer - (dial.c.x() + R1)) <= 3.0,
                 qPrintable(u"disc edge at %1, expected %2"_s.arg(outer).arg(dial.c.x() + R1)));
        // The disc's shadow tints the page under the disc's highlight (blue under
        // white at 0.38 over green), and only on screen.
        const QColor sheen = test::qColorAt(image, dial.c + QPointF(-0.3 * dial.R, -0.36 * dial.R));
        QVERIFY2(sheen.red() > 80, qPrintable(sheen.name()));
        if (widget)
            QVERIFY2(std::abs(sheen.blue() - sheen.red()) <= 1, qPrintable(sheen.name()));
        else
            QVERIFY2(sheen.blue() - sheen.red() >= 4, qPrintable(sheen.name()));
        // Beyond the rim and its shadow's reach the page is untouched.
        QVERIFY(test::colorNear(image.pixelColor(int(dial.c.x() + R1 + 0.25 * dial.R), int(dial.c.y())), background, 1));
        // The hands keep their shadow: it falls right of the upright hour hand (which
        // covers the minute hand), not left of it.
        const double b = 0.138 * dial.R;
        const QColor right = test::qColorAt(image, dial.c + QPointF(0.56 * b + 1, -0.5 * dial.R));
        const QColor left = test::qColorAt(image, dial.c + QPointF(-0.56 * b - 1, -0.5 * dial.R));
        QVERIFY2(right.green() + 4 < left.green(),
                 qPrintable(u"right of the hand %1, left %2"_s.arg(right.green()).arg(left.green())));
    }

    // Vibrant: black canvas, white hands and marks; the words of both hands are
    // black on them, so the hour half of the sentence stays readable.
    void vibrant_data()
    {
        QTest::addColumn<bool>("widget");
        QTest::newRow("screen") << false;
        QTest::newRow("widget") << true;
    }
    void vibrant()
    {
        QFETCH(bool, widget);
        FaceEnvironment env = environment();
        env.vibrant = true;
        env.widgetRendering = widget;
        const QSize size(600, 600);
        const QImage image = render(size, utc("2024-06-01T13:00:00Z"), env);  // 09:00
        const Dial dial = dialOf(size, widget);
        QVERIFY(test::colorNear(image.pixelColor(3, 3), QColor(0, 0, 0), 1));
        // Hour hand (left) and minute hand (up), beside the words.
        QVERIFY(test::colorNear(test::qColorAt(image, dial.c + QPointF(-0.6 * dial.R, 0.35 * 0.138 * dial.R)),
                                QColor(255, 255, 255), 2));
        QVERIFY(test::colorNear(test::qColorAt(image, dial.c + QPointF(0.35 * 0.112 * dial.R, -0.6 * dial.R)),
                                QColor(255, 255, 255), 2));
        // Both halves show as dark letters on their white hands.
        const auto dark = [](QColor c) { return c.red() < 128; };
        const auto hourRuns = runsFromTip(image, dial.c, QPointF(-1, 0), 0.8 * dial.R, 0.15 * dial.R,
                                          0.3 * 0.138 * dial.R, dark);
        QVERIFY2(hourRuns.size() >= 5, qPrintable(QString::number(hourRuns.size())));
        const auto minuteRuns = runsFromTip(image, dial.c, QPointF(0, -1), 0.85 * dial.R, 0.15 * dial.R,
                                            0.3 * 0.112 * dial.R, dark);
        QVERIFY(minuteRuns.size() >= 5);
        // The major tick at 3 o'clock: white at 0.32 over the black disc.
        const QColor tick = test::qColorAt(image, dial.c + QPointF(0.97 * dial.R, 0));
        QVERIFY2(tick.red() > 60 && tick.red() == tick.green() && tick.green() == tick.blue(),
                 qPrintable(QString::number(tick.red())));
    }

    // Tiny dials: the words never shrink below 8 points, however narrow the hand.
    void smallestWords()
    {
        const QSize size(120, 120);  // hour hand 7 points wide: 0.31 of it would be a 2-point font
        // 09:00, sentence 3: the hour hand lies level, pointing left.
        const QList<test::TextInk> texts =
            test::renderFaceTexts(AboutTimeFace(), size, utc("2024-06-01T13:00:00Z"), environment());
        QCOMPARE(texts.size(), 2);
        // "IT ALL WORKS OUT" at 8 points would run past the centre (about 60 points), so
        // it fills the hand from the cap to near the tip, about 33 points.
        const QRectF hour = texts[1].ink;
        QVERIFY2(hour.width() > 28 && hour.right() < 60 - 0.032 * 0.43 * 120,
                 qPrintable(u"words at %1..%2"_s.arg(hour.left()).arg(hour.right())));
    }

    // In the small and medium widgets, every sentence's minute half stays on its hand,
    // between the centre cap and the tip, rather than running past the centre.
    void wordsStayOnTheirHand_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("small widget") << QSize(170, 170);
        QTest::newRow("medium widget") << QSize(364, 170);
        QTest::newRow("large widget") << QSize(364, 382);
    }
    void wordsStayOnTheirHand()
    {
        QFETCH(QSize, size);
        const double scale = 2;
        FaceEnvironment env = environment();
        env.useUTC = true;
        env.widgetRendering = true;
        env.widgetCompact = true;
        const Dial dial = dialOf(size, true);
        const double cx = scale * dial.c.x(), R = scale * dial.R;
        // At a quarter past, the minute hand lies level to the right of the centre.
        for (int hour = 0; hour < 10; ++hour) {
            const Date date = utc("2024-06-01T00:15:00Z").addingTimeInterval(3600.0 * hour);
            const QList<test::TextInk> texts = test::renderFaceTexts(AboutTimeFace(), size, date, env, scale);
            QCOMPARE(texts.size(), 2);
            const QRectF minute = texts[0].ink;  // the minute hand is drawn first
            QVERIFY2(minute.left() > cx + 0.032 * R && minute.right() < cx + 0.89 * R,
                     qPrintable(u"%1 at %2..%3, the cap ends at %4"_s.arg(texts[0].text)
                                    .arg(minute.left())
                                    .arg(minute.right())
                                    .arg(cx + 0.032 * R)));
        }
    }

    void degenerateCanvases()
    {
        const FaceEnvironment env = environment();
        for (const QSize size : {QSize(2, 500), QSize(500, 2)}) {
            const QImage image = render(size, utc("2024-06-01T13:00:00Z"), env);
            QVERIFY(test::inkBounds(image, QColor(0, 0, 0, 0), 0).isEmpty());
        }
        // 3 × 3 is enough for a face: the background covers every pixel, the dial lightens the middle.
        const QImage tiny = render(QSize(3, 3), utc("2024-06-01T13:00:00Z"), env);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x)
                QCOMPARE(tiny.pixelColor(x, y).alpha(), 255);
        QVERIFY(tiny.pixelColor(1, 1) != QColor(0, 255, 0));
        // Instants far outside any calendar still pick one of the ten sentences.
        for (double unix : {1e300, -1e300, 9.3e18}) {
            const int index = AboutTimeFace::phraseIndex(Date::fromUnix(unix));
            QVERIFY(index >= 0 && index <= 9);
        }

        QImage canvas(4, 4, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::black);
        {
            GraphicsContext context(canvas);
            for (const QSizeF s : {QSizeF(0, 0), QSizeF(-5, 10), QSizeF(qInf(), 100), QSizeF(qQNaN(), 10)})
                AboutTimeFace().render(context, s, utc("2024-06-01T13:00:00Z"), env);
        }
        QCOMPARE(canvas.pixelColor(1, 1), QColor(Qt::black));
        // An instant without a value still draws a whole face.
        const QImage nan = render(QSize(200, 200), Date(qQNaN()), env);
        QVERIFY(test::colorNear(nan.pixelColor(2, 2), QColor(0, 255, 0), 1));
    }

    void deterministicAndDeaf()
    {
        const Date date = utc("2024-06-01T13:17:42.25Z");
        const FaceEnvironment base = environment();
        const QImage reference = render(QSize(500, 400), date, base);
        QCOMPARE(render(QSize(500, 400), date, base), reference);
        QList<FaceEnvironment> changed(6, base);
        changed[0].twelveHour = true;
        changed[1].language = u"de"_s;
        changed[2].variantID = u"anything"_s;
        changed[3].widgetCompact = true;
        changed[4].temperatureFahrenheit = true;
        changed[5].data = ScreenData::mock();
        for (const FaceEnvironment& env : changed)
            QCOMPARE(render(QSize(500, 400), date, env), reference);
        // useUTC moves the hands (New York is four hours behind).
        FaceEnvironment universal = base;
        universal.useUTC = true;
        QVERIFY(render(QSize(500, 400), date, universal) != reference);
    }
};

QTEST_MAIN(TestAboutTimeFace)
#include "tst_AboutTimeFace.moc"
