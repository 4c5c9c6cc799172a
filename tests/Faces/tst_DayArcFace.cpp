#include "Faces/DayArcFace.h"
#include "support/FaceRender.h"
#include "support/TestSupport.h"
#include "Model/Astro.h"
#include "Model/ClockTime.h"
#include "Platform/Surface/GraphicsContext.h"

#include <QDir>
#include <QTest>

#include <cmath>
#include <numbers>

using namespace horvex;

namespace {

Date iso(const char* text) { return *Date::fromISO8601(QString::fromLatin1(text)); }

const QSize kSize(1200, 800);

FaceEnvironment environment()
{
    FaceEnvironment env;
    env.palette = FacePalette::deepSpace();
    env.reducedMotion = true;  // whole-second pictures unless a test asks for motion
    return env;
}

QImage render(Date date, const FaceEnvironment& env, QSize size = kSize)
{
    // The drawing surface antialiases a glyph drawn for the first time in a
    // process slightly differently from later frames; the second frame is the
    // steady one, so that is the one compared.
    test::renderFace(DayArcFace(), size, date, env);
    return test::renderFace(DayArcFace(), size, date, env);
}

// The arch of the Part's geometry on a canvas, for probing pixels.
struct Arch {
    double W, H, m, yH, yP;
    explicit Arch(QSize size, bool compact = false)
        : W(size.width()), H(size.height()), m(0.085 * W), yH((compact ? 0.66 : 0.74) * H),
          yP((compact ? 0.30 : 0.26) * H)
    {
    }
    QPointF at(double u) const
    {
        return QPointF(m + u * (W - 2 * m), yH + (yP - yH) * std::sin(std::numbers::pi * u));
    }
};

// New York's daylight window on 2024-06-21, the default place's, truncated to whole seconds.
struct Window {
    Date sunrise, sunset;
};
Window newYorkWindow()
{
    const auto state = Astro::daylightState(iso("2024-06-21T16:00:00Z"), 40.71, -74.01);
    const auto window = *state.window();
    auto whole = [](Date d) { return Date::fromUnix(std::floor(d.unixSeconds())); };
    return {whole(window.sunrise), whole(window.sunset)};
}

Date midday()
{
    const Window w = newYorkWindow();
    return Date(std::round((w.sunrise.secondsSinceReferenceDate + w.sunset.secondsSinceReferenceDate) / 2));
}

bool warm(QColor c) { return c.red() - c.blue() > 60; }

int countNear(const QImage& image, const QRect& box, QColor colour, int tolerance)
{
    int n = 0;
    for (int y = std::max(0, box.top()); y <= std::min(image.height() - 1, box.bottom()); ++y)
        for (int x = std::max(0, box.left()); x <= std::min(image.width() - 1, box.right()); ++x)
            n += test::colorNear(image.pixelColor(x, y), colour, tolerance);
    return n;
}

// Ink of a band of the canvas against the palette background, in canvas coordinates.
QRect inkIn(const QImage& image, const QRect& box, const FacePalette& palette, int tolerance = 24)
{
    const QRect ink = test::inkBounds(image.copy(box), palette.background.toQColor(), tolerance);
    return ink.isEmpty() ? ink : ink.translated(box.topLeft());
}

const QColor kSunCore(255, 247, 230);

} // namespace

class TestDayArcFace : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { test::setTimeZone("America/New_York"); }

    // On a canvas near square the arch's sides run where the time stands: the sun and the
    // glow right round it (the pixels the sun's disc and its glow's core saturate to full
    // red) keep out of the time's box all morning and afternoon. New York, 21 June: the sun
    // crossed the first digit from 08:18 to 09:37 and the last from 16:18 to 17:41.
    void theSunKeepsOffTheTime_data()
    {
        QTest::addColumn<QString>("palette");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QString>("instant"); // local
        for (const QString& palette : {QStringLiteral("daybreak"), QStringLiteral("sky"), QStringLiteral("deep-space")})
            for (const auto& [shape, size, scale] : {std::tuple{"square", QSize(1080, 1080), 1.0},
                                                     {"large widget", QSize(364, 382), 2.0}})
                for (const char* instant : {"08:18", "08:40", "09:00", "09:20", "09:37", "16:18", "16:40", "17:00", "17:20", "17:41"})
                    QTest::newRow(qPrintable(QStringLiteral("%1 %2 %3").arg(palette, QLatin1String(shape), QLatin1String(instant))))
                        << palette << size << scale << QString::fromLatin1(instant);
    }
    void theSunKeepsOffTheTime()
    {
        QFETCH(QString, palette);
        QFETCH(QSize, size);
        QFETCH(double, scale);
        QFETCH(QString, instant);
        FaceEnvironment env = environment();
        env.palette = FacePalette::by(palette, DayArcFace::descriptor().customPalettes);
        QCOMPARE(env.palette.id, palette);
        env.widgetRendering = size.width() < 400;
        const Date date = *Date::fromISO8601(QStringLiteral("2026-06-21T%1:00-04:00").arg(instant));
        const DayArcFace face;
        const QList<test::TextInk> texts = test::renderFaceTexts(face, size, date, env, scale);
        const std::optional<QRectF> time = test::inkOfText(texts, instant);
        QVERIFY2(time, qPrintable(test::describeTexts(texts)));
        const QImage without = test::renderFaceWithoutText(face, size, date, env, instant, scale);
        int sun = 0, inBox = 0;
        const QRect box = time->toAlignedRect();
        for (int y = 0; y < without.height(); ++y)
            for (int x = 0; x < without.width(); ++x)
                if (without.pixelColor(x, y).red() >= 252) {
                    ++sun;
                    inBox += box.contains(x, y);
                }
        QVERIFY2(sun > 50, qPrintable(QString::number(sun))); // the sun is there to be seen
        if (inBox > 0)
            test::savePng(test::renderFace(face, size, date, env, env.palette.background, scale),
                          QStringLiteral("%1/day-arc-sun-%2.png").arg(QDir::tempPath(), QString(QTest::currentDataTag()).replace(u' ', u'-')));
        QVERIFY2(inBox == 0, qPrintable(QStringLiteral("%1 of the sun's pixels in the time's box %2,%3 %4x%5")
                                            .arg(inBox).arg(box.x()).arg(box.y()).arg(box.width()).arg(box.height())));
    }

    void descriptor()
    {
        const FaceDescriptor& d = DayArcFace::descriptor();
        QCOMPARE(d.id, QStringLiteral("day-arc"));
        QCOMPARE(d.name, QStringLiteral("Day Arc"));
        QCOMPARE(d.blurb, QStringLiteral("The daylight window as an arc across the sky — sunrise to sunset, a glowing "
                                         "sun on its current position, and daylight remaining."));
        QVERIFY(d.variants.isEmpty());
        QVERIFY(d.languages.isEmpty());
        QStringList palettes;
        for (const FacePalette& p : d.customPalettes)
            palettes << p.id;
        QCOMPARE(palettes, (QStringList{"daybreak", "sky", "deep-space"}));
        QCOMPARE(d.themeBehavior, FaceThemeBehavior::custom);
        QCOMPARE(d.cadence, FaceCadence::continuous);
        QCOMPARE(d.minWidgetTier, WidgetTier::medium);
    }

    void clockText_data()
    {
        QTest::addColumn<double>("minutes");
        QTest::addColumn<bool>("twelveHour");
        QTest::addColumn<QString>("expected");
        QTest::newRow("719.6 rounds up to noon") << 719.6 << true << "12:00 PM";
        QTest::newRow("-30 wraps to the evening") << -30.0 << false << "23:30";
        QTest::newRow("midnight in 12-hour") << 0.0 << true << "12:00 AM";
        QTest::newRow("half a minute rounds away from zero") << 59.5 << false << "01:00";
        QTest::newRow("just before midnight") << 1439.4 << false << "23:59";
        QTest::newRow("rounds onto the next day") << 1439.5 << false << "00:00";
        QTest::newRow("afternoon in 12-hour") << 13 * 60 + 5.0 << true << "1:05 PM";
        QTest::newRow("morning in 12-hour") << 9 * 60 + 41.0 << true << "9:41 AM";
        QTest::newRow("two days later") << 2 * 1440 + 61.0 << false << "01:01";
        QTest::newRow("not a number") << qQNaN() << false << "00:00";
        QTest::newRow("huge") << 1e300 << false << "00:00";
    }
    void clockText()
    {
        QFETCH(double, minutes);
        QFETCH(bool, twelveHour);
        QFETCH(QString, expected);
        QCOMPARE(DayArcFace::clockText(minutes, twelveHour), expected);
    }

    void durationText_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("expected");
        QTest::newRow("125.9 s") << 125.9 << "0h 02m 05s";
        QTest::newRow("negative") << -12.0 << "0h 00m 00s";
        QTest::newRow("a long day") << 15 * 3600 + 4 * 60 + 9.999 << "15h 04m 09s";
        QTest::newRow("over a day") << 25 * 3600.0 << "25h 00m 00s";
        QTest::newRow("not a number") << qQNaN() << "0h 00m 00s";
    }
    void durationText()
    {
        QFETCH(double, seconds);
        QFETCH(QString, expected);
        QCOMPARE(DayArcFace::durationText(seconds), expected);
    }

    void minutesOfDay_data()
    {
        QTest::addColumn<QString>("instant");
        QTest::addColumn<bool>("useUTC");
        QTest::addColumn<double>("expected");
        QTest::newRow("UTC") << "2024-06-21T09:25:30.9Z" << true << 9 * 60 + 25 + 0.5;
        QTest::newRow("New York summer time") << "2024-06-21T09:25:30Z" << false << 5 * 60 + 25 + 0.5;
        QTest::newRow("New York winter, previous day") << "2024-01-10T03:00:15Z" << false << 22 * 60 + 0.25;
    }
    void minutesOfDay()
    {
        QFETCH(QString, instant);
        QFETCH(bool, useUTC);
        QFETCH(double, expected);
        QCOMPARE(DayArcFace::minutesOfDay(*Date::fromISO8601(instant), ClockTime::calendar(useUTC)), expected);
        QCOMPARE(DayArcFace::minutesOfDay(Date(qInf()), ClockTime::calendar(useUTC)), 0.0);
    }

    // At midday the sun sits on the top of the arch; the glowing stroke runs
    // behind it from sunrise, and the track ahead of it is only dotted.
    void middaySunAtTheTop()
    {
        const FaceEnvironment env = environment();
        const QImage image = render(midday(), env);
        const Arch arch(kSize);
        QVERIFY2(test::colorNear(test::qColorAt(image, arch.at(0.5)), kSunCore, 8),
                 qPrintable(test::qColorAt(image, arch.at(0.5)).name()));
        QVERIFY(warm(test::qColorAt(image, arch.at(0.25))));
        QVERIFY(!warm(test::qColorAt(image, arch.at(0.75))));
        // The sun is nowhere else on the arch.
        QVERIFY(!test::colorNear(test::qColorAt(image, arch.at(0.1)), kSunCore, 40));
        QVERIFY(!test::colorNear(test::qColorAt(image, arch.at(0.9)), kSunCore, 40));
    }

    // Exactly at sunrise the sun rests on the left end and nothing is travelled yet.
    void sunriseSunAtTheLeftEnd()
    {
        const Window w = newYorkWindow();
        const QImage image = render(w.sunrise, environment());
        const Arch arch(kSize);
        QVERIFY(test::colorNear(test::qColorAt(image, arch.at(0)), kSunCore, 8));
        QVERIFY(!warm(test::qColorAt(image, arch.at(0.1))));
        QVERIFY(!test::colorNear(test::qColorAt(image, arch.at(0.5)), kSunCore, 40));
        // Later in the morning the travelled stroke lies behind the sun.
        const QImage later = render(w.sunrise.addingTimeInterval(3 * 3600), environment());
        QVERIFY(warm(test::qColorAt(later, arch.at(0.1))));
        QVERIFY(!test::colorNear(test::qColorAt(later, arch.at(0)), kSunCore, 40));
    }

    // After sunset: no sun on the arch, a resting marker at the right end, and the
    // centre label counts until sunrise (a shorter label than the daylight one).
    void nightRestsAtTheRightEnd()
    {
        const Window w = newYorkWindow();
        const FaceEnvironment env = environment();
        const QImage night = render(w.sunset.addingTimeInterval(10 * 60), env);
        const QImage day = render(midday(), env);
        const Arch arch(kSize);
        const QRect sky(0, 0, kSize.width(), int(0.33 * kSize.height()));
        QCOMPARE(countNear(night, sky, kSunCore, 20), 0);
        QVERIFY(countNear(day, sky, kSunCore, 20) >= 5);

        auto brightness = [](QColor c) { return c.red() + c.green() + c.blue(); };
        const QColor right = test::qColorAt(night, arch.at(1));
        const QColor left = test::qColorAt(night, arch.at(0));
        QVERIFY2(brightness(right) > brightness(left) + 150, qPrintable(right.name() + " " + left.name()));
        // Before sunrise the marker rests on the left.
        const QImage dawn = render(w.sunrise.addingTimeInterval(-30 * 60), env);
        QVERIFY(brightness(test::qColorAt(dawn, arch.at(0))) > brightness(test::qColorAt(dawn, arch.at(1))) + 150);

        // "UNTIL SUNRISE" (13 letters) against "DAYLIGHT REMAINING" (18), set monospaced.
        const double D = 800, vs = 0.052 * D;
        const int labelY = int(0.9 * kSize.height() - 0.55 * vs);
        const QRect band(300, labelY - 12, 600, 24);
        const QRect nightLabel = inkIn(night, band, env.palette);
        const QRect dayLabel = inkIn(day, band, env.palette);
        QVERIFY(!nightLabel.isEmpty() && !dayLabel.isEmpty());
        QVERIFY2(std::abs(dayLabel.width() / double(nightLabel.width()) - 18.0 / 13.0) < 0.08,
                 qPrintable(QStringLiteral("%1 / %2").arg(dayLabel.width()).arg(nightLabel.width())));
        // Both centred on the canvas.
        QVERIFY(std::abs(nightLabel.center().x() - 600) <= 3);
        QVERIFY(std::abs(dayLabel.center().x() - 600) <= 3);
    }

    // Sunrise and sunset times sit at the margins of the bottom row, in amber and cyan.
    void bottomRowColours()
    {
        const FaceEnvironment env = environment();
        const QImage image = render(midday(), env);
        const double m = 0.085 * kSize.width();
        const double vs = 0.052 * 800;
        const int valueY = int(0.9 * kSize.height() + 0.3 * vs);
        const QRect left = inkIn(image, QRect(0, valueY - 18, 400, 36), env.palette);
        const QRect right = inkIn(image, QRect(800, valueY - 18, 400, 36), env.palette);
        QVERIFY(std::abs(left.left() - m) <= 4);
        QVERIFY(std::abs(right.right() - (kSize.width() - m)) <= 4);
        const QColor amber = HorvexTheme::amber().toQColor();
        const QColor cyan = HorvexTheme::cyan().toQColor();
        QVERIFY(countNear(image, left, amber, 10) > 30);
        QVERIFY(countNear(image, right, cyan, 10) > 30);
        QCOMPARE(countNear(image, left, cyan, 40), 0);
    }

    void polar_data()
    {
        QTest::addColumn<QString>("instant");
        QTest::addColumn<bool>("polarDay");
        QTest::newRow("midsummer") << "2024-06-21T12:00:00Z" << true;
        QTest::newRow("midwinter") << "2024-12-21T12:00:00Z" << false;
    }
    // Above the Arctic Circle at the solstices: the time, a title and a subtitle with
    // the place, and no arch at all.
    void polar()
    {
        QFETCH(QString, instant);
        QFETCH(bool, polarDay);
        const Date date = *Date::fromISO8601(instant);
        QCOMPARE(Astro::daylightState(date, 78.22, 15.65).kind(),
                 polarDay ? Astro::SolarDayState::Kind::polarDay : Astro::SolarDayState::Kind::polarNight);
        FaceEnvironment env = environment();
        env.data = ScreenData::locationOnly(GeoLocation{78.22, 15.65, QStringLiteral("Longyearbyen"), std::nullopt});
        const QImage image = render(date, env);
        const double H = kSize.height(), D = 800;

        // No horizon, track or end dots.
        const QRect arch = inkIn(image, QRect(0, int(0.2 * H), kSize.width(), int(0.12 * H)), env.palette, 6);
        QVERIFY(arch.isEmpty());
        QVERIFY(inkIn(image, QRect(0, int(0.72 * H), kSize.width(), int(0.05 * H)), env.palette, 6).isEmpty());

        // The amber title, centred; "MIDNIGHT SUN" is one letter longer than "POLAR NIGHT".
        const QRect titleBand(0, int(0.62 * H - 0.05 * D), kSize.width(), int(0.1 * D));
        const QRect title = inkIn(image, titleBand, env.palette);
        QVERIFY(countNear(image, title, HorvexTheme::amber().toQColor(), 10) > 200);
        QVERIFY(std::abs(title.center().x() - 600) <= 3);
        const double advance = title.width() / (polarDay ? 11.6 : 10.6);  // letters between outer ink edges
        QVERIFY2(advance > 0.5 * 0.06 * D && advance < 0.7 * 0.06 * D, qPrintable(QString::number(advance)));

        // The place's label, upper-cased, ends the subtitle: another label changes only that line.
        FaceEnvironment other = env;
        other.data->location->label = QStringLiteral("Svalbard");
        const QImage relabelled = render(date, other);
        QRect changed;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) != relabelled.pixel(x, y))
                    changed |= QRect(x, y, 1, 1);
        QVERIFY(!changed.isEmpty());
        QVERIFY(changed.top() >= 0.70 * H - 0.03 * D && changed.bottom() <= 0.70 * H + 0.03 * D);
    }

    // No data, data without a place and data with New York itself draw the same;
    // another place draws another day.
    void defaultPlace()
    {
        const Date date = iso("2024-06-21T18:37:12Z");
        FaceEnvironment env = environment();
        const QImage none = render(date, env);
        env.data = ScreenData{};
        QCOMPARE(render(date, env), none);
        env.data = ScreenData::locationOnly(GeoLocation{40.71, -74.01, QStringLiteral("New York"), std::nullopt});
        QCOMPARE(render(date, env), none);
        env.data = ScreenData::locationOnly(GeoLocation{64.15, -21.94, QStringLiteral("Reykjavik"), std::nullopt});
        QVERIFY(render(date, env) != none);
    }

    // A compact widget keeps the arch and the time but drops the seconds, the
    // AM/PM and the bottom row; its time sits higher.
    void compact()
    {
        FaceEnvironment env = environment();
        env.twelveHour = true;
        const Date night = newYorkWindow().sunset.addingTimeInterval(3600);
        const QImage full = render(night, env);
        env.widgetCompact = true;
        const QImage compact = render(night, env);
        const double H = kSize.height(), D = 800;
        const QRect bottom(0, int(0.8 * H), kSize.width(), int(0.2 * H));
        QVERIFY(!inkIn(full, bottom, env.palette).isEmpty());
        QVERIFY(inkIn(compact, bottom, env.palette, 6).isEmpty());

        // The time: centred, larger and higher in the compact frame; nothing right of it.
        const QRect column(int(600 - 1.5 * 0.18 * D), int(0.36 * H), int(3 * 0.18 * D), int(0.24 * H));
        const QRect fullTime = inkIn(full, column, env.palette);
        const QRect compactTime = inkIn(compact, column, env.palette);
        QVERIFY(compactTime.height() > fullTime.height());
        QVERIFY(compactTime.center().y() < fullTime.center().y() - 0.02 * H);
        QVERIFY(std::abs(compactTime.center().y() - 0.42 * H) < 0.06 * D);
        const QRect rightOfTime(int(600 + 1.9 * 0.16 * D), int(0.3 * H), 300, int(0.3 * H));
        QVERIFY(!inkIn(full, rightOfTime, env.palette).isEmpty());
        // (The dotted track crosses the box but is far fainter than any text.)
        QVERIFY(inkIn(compact, rightOfTime, env.palette, 30).isEmpty());
    }

    // The 12-hour clock adds "AM"/"PM" under the seconds.
    void meridiem()
    {
        FaceEnvironment env = environment();
        const Date date = newYorkWindow().sunset.addingTimeInterval(3600);
        const double fs = 0.16 * 800, timeY = 0.46 * kSize.height();
        const QRect box(int(600 + 1.9 * fs), int(timeY + 0.12 * fs), int(1.2 * fs), int(0.32 * fs));
        QVERIFY(inkIn(render(date, env), box, env.palette, 30).isEmpty());
        env.twelveHour = true;
        QVERIFY(!inkIn(render(date, env), box, env.palette).isEmpty());
    }

    void vibrant()
    {
        FaceEnvironment env = environment();
        env.vibrant = true;
        const QImage image = render(midday(), env);
        QCOMPARE(test::qColorAt(image, QPointF(3, 3)), QColor(Qt::black));
        const double fs = 0.16 * 800;
        const QRect time(int(600 - 1.5 * fs), int(0.46 * 800 - 0.4 * fs), int(3 * fs), int(0.8 * fs));
        QVERIFY(countNear(image, time, QColor(Qt::white), 2) > 200);
        // The sun keeps its own colours.
        QVERIFY(test::colorNear(test::qColorAt(image, Arch(kSize).at(0.5)), kSunCore, 8));
    }

    // With reduced motion the picture changes only with whole seconds; without it
    // the sun moves and breathes within the second.
    void motion()
    {
        const Date date = midday().addingTimeInterval(0.1);
        FaceEnvironment env = environment();
        QCOMPARE(render(date, env), render(date.addingTimeInterval(0.5), env));
        QVERIFY(render(date, env) != render(date.addingTimeInterval(1), env));
        env.reducedMotion = false;
        QVERIFY(render(date, env) != render(date.addingTimeInterval(0.5), env));
        QCOMPARE(render(date, env), render(date, env));
    }

    // On the UTC clock New York's June day runs from 09:25 to 00:31: past midnight.
    // The sun is up at local midday and in the last half hour before 00:31 UTC
    // (near the sunset end), and it rests before the next sunrise after that.
    void daylightPastMidnightOnTheShownClock_data()
    {
        QTest::addColumn<QString>("when");
        QTest::addColumn<double>("sunAt");  // where on the arch the sun is, or -1 for none
        QTest::newRow("local midday") << "midday" << 0.5;
        QTest::newRow("20 minutes before sunset") << "before sunset" << 1 - 20.0 / (15 * 60 + 6);
        QTest::newRow("an hour after sunset") << "after sunset" << -1.0;
    }
    void daylightPastMidnightOnTheShownClock()
    {
        QFETCH(QString, when);
        QFETCH(double, sunAt);
        const Window w = newYorkWindow();
        FaceEnvironment env = environment();
        env.useUTC = true;
        // The shown sunset minute is earlier than the sunrise minute on this clock.
        QVERIFY(DayArcFace::minutesOfDay(w.sunset, ClockTime::calendar(true))
                < DayArcFace::minutesOfDay(w.sunrise, ClockTime::calendar(true)));
        const Date date = when == "midday"          ? midday()
            : when == "before sunset"                 ? w.sunset.addingTimeInterval(-20 * 60)
                                                      : w.sunset.addingTimeInterval(3600);
        const QImage image = render(date, env);
        const Arch arch(kSize);
        const QRect sky(0, 0, kSize.width(), int(0.33 * kSize.height()));
        if (sunAt < 0) {
            QCOMPARE(countNear(image, sky, kSunCore, 20), 0);
            auto brightness = [](QColor c) { return c.red() + c.green() + c.blue(); };
            const QColor left = test::qColorAt(image, arch.at(0)), right = test::qColorAt(image, arch.at(1));
            // Resting before the next sunrise: the marker is on the left.
            QVERIFY(brightness(left) > brightness(right) + 150);
        } else {
            QVERIFY2(test::colorNear(test::qColorAt(image, arch.at(sunAt)), kSunCore, 30),
                     qPrintable(test::qColorAt(image, arch.at(sunAt)).name()));
        }
    }

    // On a square 12-hour canvas the bottom row's three values keep apart: the
    // amber sunrise, the middle value with its symbol and the cyan sunset each
    // have their own stretch of the row, inside the canvas.
    void bottomRowKeepsApart_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("twelveHour");
        QTest::newRow("square, 12-hour") << QSize(800, 800) << true;
        QTest::newRow("large widget, 12-hour") << QSize(364, 382) << true;
        QTest::newRow("4:3, 12-hour") << QSize(1024, 768) << true;
        QTest::newRow("square, 24-hour") << QSize(800, 800) << false;
    }
    void bottomRowKeepsApart()
    {
        QFETCH(QSize, size);
        QFETCH(bool, twelveHour);
        FaceEnvironment env = environment();
        env.twelveHour = twelveHour;
        const QImage image = render(iso("2024-06-21T14:00:00Z"), env, size);  // 10 AM, daylight
        const double H = size.height(), D = std::min(size.width(), size.height());
        const QColor amber = HorvexTheme::amber().toQColor(), cyan = HorvexTheme::cyan().toQColor();
        const QColor text = env.palette.text.toQColor();
        QRect rise, middle, set;
        for (int y = int(0.9 * H - 0.02 * D); y <= int(0.9 * H + 0.05 * D) && y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (test::colorNear(c, amber, 60))
                    rise |= QRect(x, y, 1, 1);
                else if (test::colorNear(c, cyan, 60))
                    set |= QRect(x, y, 1, 1);
                else if (test::colorNear(c, text, 60))
                    middle |= QRect(x, y, 1, 1);
            }
        QVERIFY(!rise.isEmpty() && !middle.isEmpty() && !set.isEmpty());
        const QRect canvas(QPoint(0, 0), size);
        QVERIFY(canvas.contains(rise) && canvas.contains(middle) && canvas.contains(set));
        QVERIFY2(rise.right() < middle.left(),
                 qPrintable(QStringLiteral("sunrise to %1, middle from %2").arg(rise.right()).arg(middle.left())));
        QVERIFY2(middle.right() < set.left(),
                 qPrintable(QStringLiteral("middle to %1, sunset from %2").arg(middle.right()).arg(set.left())));
    }

    // Early in the day the travelled stroke stays narrower than the sun it leads to, in
    // every size the face is offered in: as wide as the sun, its round end read as a
    // second sun in the medium widget. Measured on pixels: the sun's disc along its
    // centre row, and the stroke's width across it, halfway between sunrise and the sun,
    // as what the frame holds that the same canvas before sunrise does not.
    void travelledArcNarrowerThanTheSun_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("compact");
        QTest::addColumn<double>("scale");
        QTest::newRow("medium widget") << QSize(364, 170) << true << 2.0;
        QTest::newRow("large widget") << QSize(364, 382) << false << 2.0;
        QTest::newRow("extra large widget") << QSize(768, 382) << false << 2.0;
        QTest::newRow("16:9") << QSize(1920, 1080) << false << 1.0;
    }
    void travelledArcNarrowerThanTheSun()
    {
        QFETCH(QSize, size);
        QFETCH(bool, compact);
        QFETCH(double, scale);
        FaceEnvironment env = environment();
        env.widgetCompact = compact;
        const Window w = newYorkWindow();
        const auto frame = [&](Date date) {
            test::renderFace(DayArcFace(), size, date, env, std::nullopt, scale);
            return test::renderFace(DayArcFace(), size, date, env, std::nullopt, scale);
        };
        const QImage day = frame(w.sunrise.addingTimeInterval(2.5 * 3600));
        const QImage night = frame(w.sunrise.addingTimeInterval(-2 * 3600));

        // The sun's centre is its palest pixel; its disc runs out to the opaque amber rim.
        QPoint centre;
        int best = 1 << 30;
        for (int y = 0; y < day.height(); ++y)
            for (int x = 0; x < day.width(); ++x) {
                const QColor c = day.pixelColor(x, y);
                const int d = std::abs(c.red() - kSunCore.red()) + std::abs(c.green() - kSunCore.green())
                    + std::abs(c.blue() - kSunCore.blue());
                if (d < best) {
                    best = d;
                    centre = QPoint(x, y);
                }
            }
        QVERIFY2(best < 40, qPrintable(QString::number(best)));
        int radius = 0;
        while (centre.x() + radius + 1 < day.width() && day.pixelColor(centre.x() + radius + 1, centre.y()).red() >= 200)
            ++radius;
        const double sunWidth = 2 * radius + 1;

        // Across the stroke: its runs down a column and along a row, halfway to the sun.
        const Arch arch(size, compact);
        const int column = int(std::round((arch.at(0).x() * scale + centre.x()) / 2));
        const auto lit = [&](int x, int y) {
            const QColor a = day.pixelColor(x, y), b = night.pixelColor(x, y);
            return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                             std::abs(a.blue() - b.blue())}) > 40;
        };
        int top = -1, bottom = -1;
        for (int y = centre.y(); y < day.height(); ++y) {
            if (lit(column, y)) {
                if (top < 0)
                    top = y;
                bottom = y;
            } else if (top >= 0) {
                break;
            }
        }
        QVERIFY2(top >= 0, "no travelled stroke below the sun's row");
        const int row = (top + bottom) / 2;
        int left = column, right = column;
        while (left > 0 && lit(left - 1, row))
            --left;
        while (right + 1 < day.width() && lit(right + 1, row))
            ++right;
        const double down = bottom - top + 1, across = right - left + 1;
        const double strokeWidth = down * across / std::hypot(down, across);
        QVERIFY2(strokeWidth < 0.8 * sunWidth,
                 qPrintable(QStringLiteral("stroke %1 px wide against a sun of %2 px").arg(strokeWidth).arg(sunWidth)));
        QVERIFY2(strokeWidth > 0.15 * sunWidth, qPrintable(QString::number(strokeWidth)));
    }

    // On the light sky palette the glows and the travelled stroke are laid over the
    // ground: added to it, they washed out into a white band. No pixel of the frame
    // is white, and the stroke still reads warm.
    void noWhiteBandOnALightSky_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("compact");
        QTest::addColumn<double>("hours");
        QTest::newRow("medium widget, morning") << QSize(364, 170) << true << 2.5;
        QTest::newRow("medium widget, afternoon") << QSize(364, 170) << true << 10.0;
        QTest::newRow("large widget, morning") << QSize(364, 382) << false << 2.5;
        QTest::newRow("extra large widget, evening") << QSize(768, 382) << false << 14.5;
        QTest::newRow("16:9, morning") << QSize(1920, 1080) << false << 1.0;
    }
    void noWhiteBandOnALightSky()
    {
        QFETCH(QSize, size);
        QFETCH(bool, compact);
        QFETCH(double, hours);
        FaceEnvironment env = environment();
        env.palette = FacePalette::sky();
        env.widgetCompact = compact;
        const Date date = newYorkWindow().sunrise.addingTimeInterval(hours * 3600);
        const QImage image = render(date, env, size);
        int white = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                white += std::min({c.red(), c.green(), c.blue()}) >= 248;
            }
        QVERIFY2(white <= 4, qPrintable(QStringLiteral("%1 white pixels").arg(white)));
        const Window w = newYorkWindow();
        const double pc = hours * 3600 / w.sunset.timeIntervalSince(w.sunrise);
        const QColor stroke = test::qColorAt(image, Arch(size, compact).at(pc / 2));
        QVERIFY2(stroke.red() - stroke.blue() > 40, qPrintable(stroke.name()));
    }

    void degenerateCanvasesDrawNothing()
    {
        QImage tiny(4, 4, QImage::Format_ARGB32_Premultiplied);
        tiny.fill(Qt::transparent);
        {
            GraphicsContext context(tiny);
            DayArcFace face;
            for (const QSizeF s :
                 {QSizeF(0, 0), QSizeF(-5, 10), QSizeF(100, 0), QSizeF(qInf(), 100), QSizeF(qQNaN(), 10)})
                face.render(context, s, midday(), environment());
        }
        QCOMPARE(tiny.pixelColor(1, 1), QColor(Qt::transparent));
    }
};

QTEST_MAIN(TestDayArcFace)
#include "tst_DayArcFace.moc"
