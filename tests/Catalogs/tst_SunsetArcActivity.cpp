/*
 * Checks the planning of an activity that follows daylight down to sunset, then its progress,
 * countdown and arc drawing. Plan::make turns an instant and a place into either a plan or a
 * reason for refusing one, and both outcomes are tested. The solar cases first ask the planner for
 * the day's sunset and derive their edge instants from it, so no exact second is written down. The
 * arithmetic cases use hand-built times that can be checked by eye.
 */
#include "Catalogs/SunsetArcActivity.h"
#include "Model/FacePalette.h"
#include "support/FaceRender.h"
#include "support/TestSupport.h"

#include <QTest>

#include <cmath>

using namespace horvex;
using test::utc;

namespace {

using Plan = SunsetArcActivityPlan;
using Kind = SunsetArcActivityPlan::Unavailability::Kind;

// The zone belongs to the place: the planner refuses a location without a usable one, as
// failuresInOrder() shows.
const GeoLocation kLondon{51.5074, -0.1278, QStringLiteral("London"), QStringLiteral("Europe/London")};

// The sunset of the day holding `noon`, found through the planner itself at noon.
Plan planAt(Date now, const GeoLocation& place = kLondon)
{
    // A refusal is not reported from here. The caller gets a default-built Plan and has to notice
    // through its own checks.
    const auto result = Plan::make(now, place);
    if (const Plan* plan = std::get_if<Plan>(&result))
        return *plan;
    return Plan{};
}

} // namespace

class TestSunsetArcActivity : public QObject {
    Q_OBJECT
private slots:
    // Fixes the default locale, so text formatted through it does not vary with the machine
    // running the test.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom)); }

    void planInsideTheLastEightHours()
    {
        // 16:00 UTC is about four hours and twenty minutes before sunset, well inside the
        // eight-hour window. The expected solar times are rounded to the minute, so the checks
        // below allow five minutes either way.
        const Plan plan = planAt(utc("2026-06-21T16:00:00Z"));
        // London midsummer: sunrise near 03:43 UTC, sunset near 20:21 UTC.
        QVERIFY(std::abs(plan.sunrise.timeIntervalSince(utc("2026-06-21T03:43:00Z"))) < 300);
        QVERIFY(std::abs(plan.sunset.timeIntervalSince(utc("2026-06-21T20:21:00Z"))) < 300);
        // The start is the instant asked for, neither rounded nor moved to sunrise.
        QCOMPARE(plan.startedAt, utc("2026-06-21T16:00:00Z"));
        QCOMPARE(plan.timeZoneIdentifier, QStringLiteral("Europe/London"));
        QCOMPARE(plan.location, kLondon);

        // Exactly eight hours before sunset the plan is made; a second earlier it is too early.
        const Date edge = plan.sunset.addingTimeInterval(-28800);
        QVERIFY(std::holds_alternative<Plan>(Plan::make(edge, kLondon)));
        // The window is 28800 seconds, or 8 times 3600. With sunset near 20:21 UTC it opens near
        // 12:21, and one second before that must already be refused.
        const auto early = Plan::make(edge.addingTimeInterval(-1), kLondon);
        const auto* why = std::get_if<Plan::Unavailability>(&early);
        QVERIFY(why);
        QCOMPARE(why->kind, Kind::tooEarly);
        // The refusal carries the instant at which a plan becomes possible. Equality is exact, so
        // the planner must find the same sunset when asked here as it did at 16:00.
        QCOMPARE(why->date, std::optional<Date>(edge));
        // The time is written in the place's zone: an edge near 12:21 UTC reads about 13:21 in
        // London in June. It is built with timeString() because the exact minute depends on the
        // solar calculation.
        QCOMPARE(why->message(false),
                 QStringLiteral("Sunset Arc becomes available at %1, eight hours before sunset.")
                     .arg(Plan::timeString(edge, false, QStringLiteral("Europe/London"))));
    }

    void outsideDaylight()
    {
        const Plan plan = planAt(utc("2026-06-21T16:00:00Z"));
        // Sunset itself is already outside: the window includes its opening instant but not its
        // end.
        const auto atSunset = Plan::make(plan.sunset, kLondon);
        const auto* why = std::get_if<Plan::Unavailability>(&atSunset);
        QVERIFY(why);
        QCOMPARE(why->kind, Kind::outsideDaylight);
        // The date is now the next sunrise, after this sunset. Near 03:43 UTC that is about 04:43
        // in London, and only the hour is compared, so a small solar difference does no harm.
        QVERIFY(why->date && *why->date > plan.sunset);
        QVERIFY(why->message(false).startsWith(QStringLiteral("Sunset Arc can start after sunrise at 04:")));
        // Without a date there is no time to print, so the message switches to wording that names
        // none.
        QCOMPARE((Plan::Unavailability{Kind::outsideDaylight, std::nullopt, QStringLiteral("Europe/London")}.message(false)),
                 QStringLiteral("Sunset Arc can start after the next sunrise."));
    }

    void failuresInOrder_data()
    {
        QTest::addColumn<std::optional<GeoLocation>>("place");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        // The rows follow the order of the checks: first a usable place, then its time zone, then
        // whether the sun crosses the horizon.
        QTest::newRow("no place") << std::optional<GeoLocation>() << int(Kind::locationUnavailable)
                                  << "Choose or resolve a location before starting Sunset Arc.";
        // Just past the limit. The pole row uses exactly 90 and -180 and gets as far as the
        // horizon check, so both limits count as valid.
        QTest::newRow("latitude beyond 90") << std::optional(GeoLocation{90.0001, 0, "x", "UTC"})
                                            << int(Kind::locationUnavailable)
                                            << "Choose or resolve a location before starting Sunset Arc.";
        // NaN is false in every ordered comparison, so a check that only asks whether the value is
        // too small or too large would let it through.
        QTest::newRow("NaN longitude") << std::optional(GeoLocation{10, std::nan(""), "x", "UTC"})
                                       << int(Kind::locationUnavailable)
                                       << "Choose or resolve a location before starting Sunset Arc.";
        // This place has good coordinates, so only the zone can stop it. A missing zone and a name
        // that matches no zone give the same kind and message.
        QTest::newRow("no zone") << std::optional(GeoLocation{51.5, -0.12, "London", std::nullopt})
                                 << int(Kind::locationTimeZoneUnavailable)
                                 << "Sunset Arc currently requires Current Location so its sunset time uses the "
                                    "location\u2019s time zone.";
        QTest::newRow("unknown zone") << std::optional(GeoLocation{51.5, -0.12, "London", QStringLiteral("Nowhere/Else")})
                                      << int(Kind::locationTimeZoneUnavailable)
                                      << "Sunset Arc currently requires Current Location so its sunset time uses the "
                                         "location\u2019s time zone.";
        // In June the sun stays above the horizon at the north pole all day, so there is neither a
        // sunrise nor a sunset to plan with.
        QTest::newRow("pole, edge of the range") << std::optional(GeoLocation{90.0, -180.0, "Pole", QStringLiteral("UTC")})
                                                 << int(Kind::noHorizonCrossing)
                                                 << "Sunrise and sunset cannot be resolved here today.";
    }
    void failuresInOrder()
    {
        QFETCH(std::optional<GeoLocation>, place);
        QFETCH(int, kind);
        QFETCH(QString, message);
        const auto result = Plan::make(utc("2026-06-21T12:00:00Z"), place);
        const auto* why = std::get_if<Plan::Unavailability>(&result);
        QVERIFY(why);
        QCOMPARE(int(why->kind), kind);
        // The 12-hour form is requested, but none of these messages contains a time, so the text
        // is the same as in the 24-hour form.
        QCOMPARE(why->message(true), message);
    }

    void progressAndRemaining()
    {
        // The fields are start, sunrise, sunset, place and zone. Progress is measured from sunrise
        // and not from the start: noon is 8 of the 16 hours between 04:00 and 20:00, hence 0.5.
        const Plan plan{utc("2026-06-21T16:00:00Z"), utc("2026-06-21T04:00:00Z"), utc("2026-06-21T20:00:00Z"), kLondon,
                        QStringLiteral("Europe/London")};
        // Before sunrise the fraction stays at 0, and after sunset it stays at 1, so the drawing
        // never gets a position off the arc.
        QCOMPARE(plan.progress(utc("2026-06-21T03:00:00Z")), 0.0);
        QCOMPARE(plan.progress(utc("2026-06-21T12:00:00Z")), 0.5);
        QCOMPARE(plan.progress(utc("2026-06-21T21:00:00Z")), 1.0);
        QCOMPARE(plan.remaining(utc("2026-06-21T19:00:00Z")), 3600.0);
        QCOMPARE(plan.remaining(utc("2026-06-21T21:00:00Z")), 0.0);
        // Sunrise equals sunset, so the day has no length to divide by. Half a second later the
        // result is 0.5, as with a divisor held to at least one second.
        const Plan instant{plan.startedAt, plan.sunrise, plan.sunrise, kLondon, plan.timeZoneIdentifier};
        QCOMPARE(instant.progress(plan.sunrise.addingTimeInterval(0.5)), 0.5);
        QCOMPARE(Plan::timeString(utc("2026-06-21T19:05:00Z"), false, QStringLiteral("Europe/London")), QStringLiteral("20:05"));
        QCOMPARE(Plan::timeString(utc("2026-06-21T19:05:00Z"), true, QStringLiteral("Europe/London")), QStringLiteral("8:05 PM"));
        // An unknown zone gives a dash instead of a time in some other zone that would look right.
        QCOMPARE(Plan::timeString(utc("2026-06-21T19:05:00Z"), false, QStringLiteral("Nowhere/Else")), QStringLiteral("\u2014"));
    }

    void countdown()
    {
        SunsetArcCountdownView view{utc("2026-06-21T16:00:00Z"), utc("2026-06-21T20:21:09Z"), false, false};
        // From 18:16:00 to 20:21:09 is 2 hours, 5 minutes and 9 seconds. Minutes and seconds are
        // padded to two digits, hours are not.
        QCOMPARE(view.text(utc("2026-06-21T18:16:00Z")), QStringLiteral("2:05:09"));
        QCOMPARE(view.accessibilityLabel(), QStringLiteral("Daylight remaining"));
        // After sunset the countdown rests at zero. It does not turn into "Sunset" by itself,
        // because that depends on the complete flag set below and not on the clock.
        QCOMPARE(view.accessibilityValue(utc("2026-06-21T21:00:00Z")), QStringLiteral("0:00:00"));
        view.complete = true;
        QCOMPARE(view.text(utc("2026-06-21T21:00:00Z")), QStringLiteral("Sunset"));
        view.compact = true;
        QCOMPARE(view.text(utc("2026-06-21T21:00:00Z")), QStringLiteral("Done"));
        // The compact form shortens only the visible text to "Done"; the spoken value keeps the
        // full word.
        QCOMPARE(view.accessibilityValue(utc("2026-06-21T21:00:00Z")), QStringLiteral("Sunset"));
    }

    void progressArcPixels()
    {
        const SunsetArcProgressStyle style{false, false};
        // The arc starts and ends on the baseline and peaks at the top margin.
        QCOMPARE(style.point(0, 200, 60), PointF(8, 52));
        // Both ends share the baseline, 8 above the bottom of the box: 60 minus 8 is 52. The peak
        // lies 8 below the top.
        QCOMPARE(style.point(1, 200, 60).y(), 52.0);
        QVERIFY(std::abs(style.point(0.5, 200, 60).y() - 8) < 1e-9);
        // f = 0: the sun sits at the start of the baseline in amber; halfway it is at the top.
        for (double f : {0.0, 0.5}) {
            // Drawn on black and sampled at the centre of the sun, which for f = 0 is pixel (8,
            // 52).
            const QImage img = test::renderDrawing(QSize(200, 60), [&](GraphicsContext& c) { style.draw(c, QSizeF(200, 60), f); },
                                                   Color::black());
            const PointF sun = style.point(f, 200, 60);
            QVERIFY(test::colorNear(img.pixelColor(int(sun.x()), int(sun.y())), HorvexTheme::amber().toQColor(), 30));
        }
        // Luminance reduced: a white sun, no amber glow.
        const SunsetArcProgressStyle dim{true, true};
        const QImage img = test::renderDrawing(QSize(120, 25), [&](GraphicsContext& c) { dim.draw(c, QSizeF(120, 25), 1.0); },
                                               Color::black());
        // The sample point comes from the same style that drew the image, so the check follows
        // that style's own margins in the smaller box.
        const PointF sun = dim.point(1, 120, 25);
        const QColor c = img.pixelColor(int(sun.x()), int(sun.y()));
        // All three channels must be bright. Blue matters most, as it is the one a strong amber
        // lacks.
        QVERIFY2(c.red() > 150 && c.green() > 150 && c.blue() > 150, qPrintable(c.name()));
    }
};

QTEST_MAIN(TestSunsetArcActivity)
#include "tst_SunsetArcActivity.moc"
