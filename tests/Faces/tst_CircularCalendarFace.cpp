#include "Faces/CircularCalendarFace.h"
#include "Faces/FaceMath.h"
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

// Far-apart colours: the accent red, the text blue; the host paints black.
const FacePalette probePalette{u"probe"_s, u"Probe"_s, Color(1, 0, 0), Color(0, 0, 1), Color(0, 1, 0),
                              Color(1, 1, 1, 0.1), false};
const QColor amber(245, 180, 65);
// The lit month's amber, deepened just enough to read on the palette's ground where
// the pointer's needle runs over it (the probe's green is as light as a light palette's).
const QColor monthAmber = shadedToRead(Color::fromQColor(amber), probePalette.background, 3.8).toQColor();

using test::utc;

FaceEnvironment environment(std::optional<QString> language = std::nullopt)
{
    FaceEnvironment env;
    env.palette = probePalette;
    env.language = std::move(language);
    return env;
}

// 900 × 1000: S = 900 with room above the rings for the pointer.
const QSize canvas(900, 1000);
constexpr double S = 900, cx = 450, cy = 500, f = 0.03 * S;
constexpr double dayRadius = 0.435 * S, monthRadius = 0.35 * S, weekdayRadius = 0.265 * S;

QImage render(Date date, const FaceEnvironment& env, QSize size = canvas)
{
    return test::renderFace(CircularCalendarFace(), size, date, env, Color::black());
}

// The point at `degrees` clockwise from the top on a ring.
QPointF onRing(double radius, double degrees)
{
    const double a = degrees * pi / 180;
    return {cx + radius * std::sin(a), cy - radius * std::cos(a)};
}

int countIn(const QImage& image, QPointF centre, double half, const std::function<bool(QColor)>& match)
{
    int n = 0;
    for (int y = int(centre.y() - half); y <= int(centre.y() + half); ++y)
        for (int x = int(centre.x() - half); x <= int(centre.x() + half); ++x)
            if (x >= 0 && y >= 0 && x < image.width() && y < image.height() && match(image.pixelColor(x, y)))
                ++n;
    return n;
}

// Dim glyphs are the text colour at 0.22 over black; the band alone is 0.05.
bool dimInk(QColor c) { return c.blue() > 35 && c.red() < 30 && c.green() < 30; }
bool litRed(QColor c) { return c.red() > 200 && c.green() < 60 && c.blue() < 60; }
bool litBlue(QColor c) { return c.blue() > 200 && c.red() < 60 && c.green() < 60; }
bool litAmber(QColor c) { return test::colorNear(c, amber, 40); }
bool litMonth(QColor c) { return test::colorNear(c, monthAmber, 40); }

// Columns holding matching pixels in a band of rows: their runs (start, length).
QList<QPair<int, int>> columnRuns(const QImage& image, double y0, double y1, const std::function<bool(QColor)>& match)
{
    QList<QPair<int, int>> runs;
    int start = -1;
    for (int x = 0; x <= image.width(); ++x) {
        bool hit = false;
        for (int y = int(y0); y <= int(y1) && x < image.width() && !hit; ++y)
            hit = match(image.pixelColor(x, y));
        if (hit && start < 0)
            start = x;
        if (!hit && start >= 0) {
            runs.append({start, x - start});
            start = -1;
        }
    }
    return runs;
}

} // namespace

class TestCircularCalendarFace : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { test::setTimeZone("America/New_York"); }

    void descriptor()
    {
        const FaceDescriptor& d = CircularCalendarFace::descriptor();
        QCOMPARE(d.id, u"circular-calendar"_s);
        QCOMPARE(d.name, u"Circular Calendar"_s);
        QCOMPARE(d.blurb, u"Three rings of curved text — day, month, weekday — turn so today lands lit at the top, "
                          u"around an analog clock."_s);
        QVERIFY(d.variants.isEmpty());
        QCOMPARE(d.languages, (QStringList{u"en"_s, u"de"_s, u"fr"_s, u"it"_s, u"es"_s, u"pt"_s, u"nl"_s, u"sv"_s,
                                           u"la"_s, u"ja"_s, u"ko"_s, u"ar"_s}));
        QCOMPARE(d.customPalettes, (QList<FacePalette>{FacePalette::sky(), FacePalette::bio(), FacePalette::mono()}));
        QCOMPARE(d.themeBehavior, FaceThemeBehavior::custom);
        QCOMPARE(d.cadence, FaceCadence::perSecond);
        QCOMPARE(d.minWidgetTier, WidgetTier::medium);
    }

    void languageTable()
    {
        const auto& table = CircularCalendarFace::languageTable();
        QCOMPARE(table.size(), 12);
        for (const QString& code : CircularCalendarFace::descriptor().languages) {
            QVERIFY2(table.contains(code), qPrintable(code));
            QCOMPARE(table[code].days.size(), 7);
            QCOMPARE(table[code].months.size(), 12);
            const bool whole = code == u"ja"_s || code == u"ko"_s || code == u"ar"_s;
            QCOMPARE(table[code].split, !whole);
        }
        QCOMPARE(table[u"fr"_s].months[5], u"JUIN"_s);
        QCOMPARE(table[u"sv"_s].days[0], u"MÅN"_s);
        QCOMPARE(table[u"ja"_s].months[9], u"10月"_s);
        QCOMPARE(table[u"ar"_s].days[0], u"الاثنين"_s);
        QCOMPARE(table[u"ar"_s].months[11], u"ديسمبر"_s);
    }

    // Today's day, month and weekday stand lit at the top of their rings: the day
    // in the accent, the month amber, the weekday in the full text colour.
    void todayLitAtTop()
    {
        const QImage image = render(utc("2024-06-21T16:00:00Z"), environment());
        QVERIFY(countIn(image, onRing(dayRadius, 0), 1.5 * f, litRed) > 20);
        QVERIFY(countIn(image, onRing(monthRadius, 0), 1.5 * f, litMonth) > 20);
        QVERIFY(countIn(image, onRing(weekdayRadius, 0), 1.5 * f, litBlue) > 20);
        // Nothing else is lit: half a ring away there are only dim glyphs or nothing.
        for (double radius : {dayRadius, monthRadius, weekdayRadius}) {
            QCOMPARE(countIn(image, onRing(radius, 180), 1.5 * f, litRed), 0);
            QCOMPARE(countIn(image, onRing(radius, 180), 1.5 * f, litBlue), 0);
            QCOMPARE(countIn(image, onRing(radius, 180), 1.5 * f, litAmber), 0);
            QCOMPARE(countIn(image, onRing(radius, 180), 1.5 * f, litMonth), 0);
        }
    }

    // The day ring keeps all 31 labels 2.55 units apart (270 / 78.5 degrees a
    // unit); the quarter left empty follows the 31st clockwise.
    void dayRing_data()
    {
        QTest::addColumn<QString>("instant");
        QTest::addColumn<bool>("useUTC");
        QTest::addColumn<bool>("nextShown");
        QTest::addColumn<bool>("previousShown");
        QTest::newRow("31 May: nothing after 31") << "2024-05-31T16:00:00Z" << false << false << true;
        QTest::newRow("30 June: 31 still follows") << "2024-06-30T16:00:00Z" << false << true << true;
        QTest::newRow("1 June: nothing before 01") << "2024-06-01T16:00:00Z" << false << true << false;
        QTest::newRow("22:30 on 31 May in New York") << "2024-06-01T02:30:00Z" << false << false << true;
        QTest::newRow("02:30 on 1 June in UTC") << "2024-06-01T02:30:00Z" << true << true << false;
    }
    void dayRing()
    {
        QFETCH(QString, instant);
        QFETCH(bool, useUTC);
        QFETCH(bool, nextShown);
        QFETCH(bool, previousShown);
        FaceEnvironment env = environment();
        env.useUTC = useUTC;
        const QImage image = render(*Date::fromISO8601(instant), env);
        const double pitch = 2.55 * 270 / 78.5;
        QCOMPARE(countIn(image, onRing(dayRadius, pitch), 0.8 * f, dimInk) > 10, nextShown);
        QCOMPARE(countIn(image, onRing(dayRadius, -pitch), 0.8 * f, dimInk) > 10, previousShown);
    }

    // On the 31st the empty quarter runs clockwise from the top and 01 stands just
    // past 3 o'clock.
    void lastDayOfMonth()
    {
        const QImage image = render(utc("2024-05-31T16:00:00Z"), environment());
        for (double degrees : {30.0, 50.0, 70.0, 88.0})
            QCOMPARE(countIn(image, onRing(dayRadius, degrees), 0.8 * f, dimInk), 0);
        const double unit = 270 / 78.5;
        QVERIFY(countIn(image, onRing(dayRadius, 360 - 76.5 * unit), 0.8 * f, dimInk) > 10);
    }

    // Monday is the first weekday entry and Sunday the last, so the empty quarter
    // lies before Monday and after Sunday; split languages light a whole word,
    // the others one sign.
    void weekdays_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("instant");
        QTest::addColumn<double>("pitch");     // degrees from one entry to the next
        QTest::addColumn<bool>("monday");
        QTest::addColumn<bool>("wideLit");
        const double en = 3.55 * 270 / 24.3, ja = 1.55 * 270 / 10.3;
        QTest::newRow("en Monday") << "en" << "2024-06-03T16:00:00Z" << en << true << true;
        QTest::newRow("en Sunday") << "en" << "2024-06-02T16:00:00Z" << en << false << true;
        QTest::newRow("ja Monday") << "ja" << "2024-06-03T16:00:00Z" << ja << true << false;
        QTest::newRow("ja Sunday") << "ja" << "2024-06-02T16:00:00Z" << ja << false << false;
    }
    void weekdays()
    {
        QFETCH(QString, language);
        QFETCH(QString, instant);
        QFETCH(double, pitch);
        QFETCH(bool, monday);
        QFETCH(bool, wideLit);
        const QImage image = render(*Date::fromISO8601(instant), environment(language));
        const double toNext = monday ? pitch : -pitch;
        QVERIFY(countIn(image, onRing(weekdayRadius, toNext), 0.8 * f, dimInk) > 10);
        QCOMPARE(countIn(image, onRing(weekdayRadius, -toNext * 60 / pitch), f, dimInk), 0);
        const double top = cy - weekdayRadius;
        const auto runs = columnRuns(image, top - 0.7 * f, top + 0.7 * f, litBlue);
        QVERIFY(!runs.isEmpty());
        const int width = runs.last().first + runs.last().second - runs.first().first;
        QVERIFY2(std::abs(runs.first().first + width / 2.0 - cx) < 4, "lit weekday not centred");
        if (wideLit)
            QVERIFY2(width > 3 * f, qPrintable(QString::number(width)));
        else
            QVERIFY2(width < 1.3 * f && width > 0.5 * f, qPrintable(QString::number(width)));
    }

    // Split names are laid out a letter a unit; whole names are one glyph.
    void monthGlyphs_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("instant");
        QTest::addColumn<int>("letters");  // separate runs of lit ink; 0: one centred glyph
        QTest::newRow("fr JUIN") << "fr" << "2024-06-21T16:00:00Z" << 4;
        QTest::newRow("en JUN") << "en" << "2024-06-21T16:00:00Z" << 3;
        QTest::newRow("la IVL") << "la" << "2024-07-21T16:00:00Z" << 3;
        QTest::newRow("ja 10月") << "ja" << "2024-10-21T16:00:00Z" << 0;
        QTest::newRow("ar أكتوبر") << "ar" << "2024-10-21T16:00:00Z" << 0;
    }
    void monthGlyphs()
    {
        QFETCH(QString, language);
        QFETCH(QString, instant);
        QFETCH(int, letters);
        const QImage image = render(*Date::fromISO8601(instant), environment(language));
        const double top = cy - monthRadius;
        const auto runs = columnRuns(image, top - 0.7 * f, top + 0.7 * f, litMonth);
        QVERIFY(!runs.isEmpty());
        const int width = runs.last().first + runs.last().second - runs.first().first;
        QVERIFY2(std::abs(runs.first().first + width / 2.0 - cx) < 4, "lit month not centred");
        if (letters > 0) {
            QCOMPARE(runs.size(), letters);
        } else {
            // One text, no wider than the name itself at the ring's font size.
            QVERIFY2(width < 3.5 * f, qPrintable(QString::number(width)));
        }
    }

    void languageFallback()
    {
        const Date date = utc("2024-06-21T16:00:00Z");
        const QImage english = render(date, environment(u"en"_s));
        QCOMPARE(render(date, environment()), english);
        QCOMPARE(render(date, environment(u"xx"_s)), english);
        QCOMPARE(render(date, environment(u""_s)), english);
        QVERIFY(render(date, environment(u"de"_s)) != english);
    }

    // A compact widget drops the month ring; the others keep their radii.
    void compactDropsMonths()
    {
        const Date date = utc("2024-06-21T16:00:00Z");
        const QImage full = render(date, environment());
        FaceEnvironment env = environment();
        env.widgetCompact = true;
        const QImage compact = render(date, env);
        for (double degrees = 20; degrees <= 340; degrees += 10) {
            const QPointF p = onRing(monthRadius, degrees);
            QCOMPARE(compact.pixelColor(p.toPoint()), QColor(0, 0, 0));
            QVERIFY(full.pixelColor(p.toPoint()).blue() >= 10);
        }
        for (int y = 0; y < canvas.height(); y += 3) {
            for (int x = 0; x < canvas.width(); x += 3) {
                const double r = std::hypot(x - cx, y - cy);
                if (r < 0.285 * S || r > 0.415 * S)
                    QVERIFY2(full.pixelColor(x, y) == compact.pixelColor(x, y), qPrintable(u"%1,%2"_s.arg(x).arg(y)));
            }
        }
    }

    // The analog clock: ticks, three hands and the accent dot.
    void clock()
    {
        FaceEnvironment env = environment();
        env.useUTC = true;
        const QImage image = render(utc("2024-06-21T10:10:15Z"), env);
        const double R = 0.189 * S;
        auto at = [&](double degrees, double radius) { return test::qColorAt(image, onRing(radius, degrees)); };
        // Second hand on 3 o'clock in the accent.
        QVERIFY(test::colorNear(at(90, 0.6 * R), QColor(255, 0, 0), 3));
        // Minute hand at 10¼ minutes, text at 0.72; hour hand just past 10, text at 0.92.
        QVERIFY(test::colorNear(at(61.5, 0.5 * R), QColor(0, 0, 184), 3));
        QVERIFY(test::colorNear(at(305.125, 0.35 * R), QColor(0, 0, 235), 3));
        // Nothing along the minute hand's line beyond its length, within the ticks.
        QCOMPARE(at(61.5, 0.85 * R), QColor(0, 0, 0));
        QVERIFY(test::colorNear(test::qColorAt(image, QPointF(cx, cy)), QColor(255, 0, 0), 3));
        // The 6 o'clock tick is a fifth tick: text at 0.85, from 0.89 R to R.
        QVERIFY(test::colorNear(test::qColorAt(image, QPointF(cx, cy + 0.95 * R)), QColor(0, 0, 217), 3));
        QCOMPARE(test::qColorAt(image, QPointF(cx, cy + 0.86 * R)), QColor(0, 0, 0));
        // Between two ticks there is no ink.
        QCOMPARE(at(183, 0.97 * R), QColor(0, 0, 0));
    }

    void pointer()
    {
        const QImage image = render(utc("2024-06-21T16:00:00Z"), environment());
        const double yT = cy - 0.485 * S;
        QVERIFY(test::colorNear(test::qColorAt(image, QPointF(cx, yT)), amber, 3));
        // The glow above the triangle is amber too.
        const QColor glow = test::qColorAt(image, QPointF(cx, yT - 0.02 * S));
        QVERIFY2(glow.red() > 20 && glow.red() > glow.green() && glow.green() > glow.blue(),
                 qPrintable(glow.name(QColor::HexArgb)));
        // The needle fades toward the clock: brighter near its top than near its foot.
        const QColor high = test::qColorAt(image, QPointF(cx, cy - 0.46 * S));
        const QColor low = test::qColorAt(image, QPointF(cx, cy - 0.21 * S));
        QVERIFY(high.red() > low.red() + 30);
    }

    // On canvases no taller than wide the pointer stands whole inside the top
    // edge, and clear of today's lit day number below it.
    void pointerInsideTheCanvas_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("16:9") << QSize(1600, 900);
        QTest::newRow("16:10") << QSize(1440, 900);
        QTest::newRow("4:3") << QSize(1024, 768);
        QTest::newRow("21:9") << QSize(2560, 1080);
        QTest::newRow("square") << QSize(900, 900);
        QTest::newRow("large widget") << QSize(364, 382);
    }
    void pointerInsideTheCanvas()
    {
        QFETCH(QSize, size);
        const double s = std::min(size.width(), size.height());
        const QImage image = render(utc("2024-06-21T16:00:00Z"), environment(), size);
        const QRect top(0, 0, size.width(), int(0.1 * s));
        QRect triangle, lit;
        for (int y = top.top(); y <= top.bottom(); ++y)
            for (int x = top.left(); x <= top.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (litAmber(c))
                    triangle |= QRect(x, y, 1, 1);
                if (litRed(c))
                    lit |= QRect(x, y, 1, 1);
            }
        QVERIFY(!triangle.isEmpty());
        QVERIFY(!lit.isEmpty());
        // Whole: its flat top lies below the edge and it keeps its full height.
        QVERIFY2(triangle.top() > 0, qPrintable(QStringLiteral("top %1").arg(triangle.top())));
        QVERIFY2(triangle.height() >= 0.02 * s, qPrintable(QStringLiteral("height %1").arg(triangle.height())));
        QVERIFY2(triangle.width() >= 0.03 * s, qPrintable(QStringLiteral("width %1").arg(triangle.width())));
        QVERIFY2(triangle.bottom() < lit.top(),
                 qPrintable(QStringLiteral("pointer to %1, day from %2").arg(triangle.bottom()).arg(lit.top())));
    }

    // Within a day only the clock moves; the rings turn with the date.
    void ringsFollowTheDate()
    {
        const QImage morning = render(utc("2024-06-21T14:10:15Z"), environment());
        const QImage evening = render(utc("2024-06-21T21:45:50Z"), environment());
        QVERIFY(morning != evening);
        for (int y = 0; y < canvas.height(); y += 2)
            for (int x = 0; x < canvas.width(); x += 2)
                if (std::hypot(x - cx, y - cy) > 0.2 * S)
                    QVERIFY(morning.pixelColor(x, y) == evening.pixelColor(x, y));
        const QImage tomorrow = render(utc("2024-06-22T14:10:15Z"), environment());
        QVERIFY(countIn(tomorrow, onRing(dayRadius, 180), 2 * f, [&](QColor) { return true; }) > 0);
        bool ringsDiffer = false;
        for (int y = 0; y < canvas.height() && !ringsDiffer; ++y)
            for (int x = 0; x < canvas.width() && !ringsDiffer; ++x)
                if (std::hypot(x - cx, y - cy) > 0.41 * S)
                    ringsDiffer = morning.pixelColor(x, y) != tomorrow.pixelColor(x, y);
        QVERIFY(ringsDiffer);
    }

    void deterministicAndDeaf()
    {
        const Date date = utc("2024-06-21T14:10:15Z");
        const FaceEnvironment base = environment();
        const QImage reference = render(date, base, QSize(500, 400));
        QCOMPARE(render(date, base, QSize(500, 400)), reference);
        QList<FaceEnvironment> changed(7, base);
        changed[0].twelveHour = true;
        changed[1].variantID = u"anything"_s;
        changed[2].reducedMotion = true;
        changed[3].widgetRendering = true;
        changed[4].temperatureFahrenheit = true;
        changed[5].data = ScreenData::mock();
        changed[6].vibrant = true;
        for (const FaceEnvironment& env : changed)
            QCOMPARE(render(date, env, QSize(500, 400)), reference);
    }

    void degenerateCanvases()
    {
        QImage tiny(4, 4, QImage::Format_ARGB32_Premultiplied);
        tiny.fill(Qt::black);
        {
            GraphicsContext context(tiny);
            for (const QSizeF s : {QSizeF(0, 0), QSizeF(-5, 10), QSizeF(10, 0), QSizeF(qInf(), 100), QSizeF(qQNaN(), 10)})
                CircularCalendarFace().render(context, s, utc("2024-06-21T14:10:15Z"), environment());
        }
        QCOMPARE(tiny.pixelColor(1, 1), QColor(Qt::black));
        // An instant without a value reads as day 1 of month 1, a Sunday, at 00:00:00.
        const QImage nan = render(Date(qQNaN()), environment());
        QCOMPARE(nan, render(utc("2023-01-01T00:00:00Z"), [] { auto e = environment(); e.useUTC = true; return e; }()));
    }
};

QTEST_MAIN(TestCircularCalendarFace)
#include "tst_CircularCalendarFace.moc"
