#include "Catalogs/CardSamples.h"
#include "Catalogs/HomeUtilityWidgetView.h"
#include "Platform/Surface/Symbols.h"
#include "Model/FacePalette.h"
#include "Platform/Surface/GraphicsContext.h"
#include "support/FaceRender.h"
#include "support/TestSupport.h"

#include <QDateTime>
#include <QTest>
#include <QScopeGuard>
#include <QRegularExpression>
#include <QTimeZone>
#include <QThread>

#include <cmath>
#include <functional>
#include <limits>
#include <tuple>

using namespace horvex;
using test::utc;

namespace {

const Date kNow = utc("2026-03-10T16:20:00Z");  // 12:20 in New York
const QColor kHost(38, 40, 46);                  // what shows through an accented card
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

const QStringList kUtilities{"temperature", "rain", "seven-day-forecast", "tide", "golden-hour", "moon-phase",
                             "world-moments"};

HomeUtilityWidgetView sampleView(const QString& id, WidgetTier tier,
                                 SurfacePreviewRenderingMode mode = SurfacePreviewRenderingMode::fullColor)
{
    HomeUtilityWidgetView view;
    view.utilityID = id;
    view.tier = tier;
    view.date = kNow;
    view.settings.temperatureUnit = TemperatureUnit::celsius;
    view.data = sampleScreenData(kNow);
    view.renderingMode = mode;
    return view;
}

struct Rendered {
    QImage image;
    CardLayout layout;
};

Rendered render(const HomeUtilityWidgetView& view, std::optional<QSizeF> size = std::nullopt)
{
    Rendered r;
    const QSizeF s = size.value_or(HomeUtilityWidgetView::defaultSize(view.tier));
    r.image = test::renderDrawing(QSize(int(s.width()), int(s.height())),
                                  [&](GraphicsContext& c) { view.render(c, s, &r.layout); }, Color::fromQColor(kHost));
    return r;
}

QString tierName(WidgetTier t)
{
    static const QStringList names{"small", "medium", "large", "extraLarge"};
    return names[rawValue(t)];
}

// Pixels in a rectangle whose colour is near the given one.
int countNear(const QImage& image, const QRectF& rect, QColor color, int tolerance)
{
    int n = 0;
    const QRect r = rect.toAlignedRect().intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (test::colorNear(image.pixelColor(x, y), color, tolerance))
                ++n;
    return n;
}

} // namespace

class TestHomeUtilityWidgetView : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        test::setTimeZone("America/New_York");
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    }

    void symbolsComeFromTheIconFont()
    {
        // Every symbol a card names draws ink; an unknown name draws nothing.
        const QStringList names{"sun.max.fill", "cloud.sun.fill", "cloud.fill", "cloud.fog.fill", "cloud.drizzle.fill",
                                "cloud.rain.fill", "cloud.snow.fill", "cloud.bolt.rain.fill", "cloud.rain",
                                "thermometer.medium", "location.slash", "questionmark.circle", "drop.fill",
                                "water.waves", "sun.horizon.fill", "calendar.badge.exclamationmark",
                                "moonphase.new.moon", "moonphase.first.quarter", "moonphase.full.moon"};
        for (const QString& name : names) {
            QVERIFY2(Symbols::isKnown(name), qPrintable(name));
            const QImage img = test::renderDrawing(QSize(40, 40), [&](GraphicsContext& c) {
                Symbols::draw(c, name, PointF(20, 20), 32, Color::white());
            });
            const QRect ink = test::inkBounds(img, Qt::transparent, 10);
            QVERIFY2(ink.width() > 10 && ink.height() > 6, qPrintable(name));
            QVERIFY2(QRect(2, 2, 36, 36).contains(ink), qPrintable(name));
        }
        QVERIFY(!Symbols::isKnown(QStringLiteral("no.such.symbol")));
        // A full moon fills its disc, a new moon only rings it.
        auto centre = [](const QString& name) {
            const QImage img = test::renderDrawing(QSize(40, 40), [&](GraphicsContext& c) {
                Symbols::draw(c, name, PointF(20, 20), 32, Color::white());
            });
            return img.pixelColor(20, 20).alpha();
        };
        QCOMPARE(centre(QStringLiteral("moonphase.full.moon")), 255);
        QCOMPARE(centre(QStringLiteral("moonphase.new.moon")), 0);
    }

    void moonSymbols_data()
    {
        QTest::addColumn<double>("phase");
        QTest::addColumn<QString>("symbol");
        QTest::newRow("0") << 0.0 << "moonphase.new.moon";
        QTest::newRow("0.0625") << 0.0625 << "moonphase.waxing.crescent";
        QTest::newRow("0.25") << 0.25 << "moonphase.first.quarter";
        QTest::newRow("0.4") << 0.4 << "moonphase.waxing.gibbous";
        QTest::newRow("0.5") << 0.5 << "moonphase.full.moon";
        QTest::newRow("0.6") << 0.6 << "moonphase.waning.gibbous";
        QTest::newRow("0.75") << 0.75 << "moonphase.last.quarter";
        QTest::newRow("0.9") << 0.9 << "moonphase.waning.crescent";
        QTest::newRow("0.9375") << 0.9375 << "moonphase.new.moon";
        QTest::newRow("NaN") << kNaN << "moonphase.new.moon";
    }
    void moonSymbols()
    {
        QFETCH(double, phase);
        QFETCH(QString, symbol);
        QCOMPARE(moonPhaseSymbolName(phase), symbol);
    }

    // Every card, every tier, both renderings, on the sample data: the card
    // stays inside its frame, shows its title, and paints its background only
    // in full colour with accents in cyan (amber for golden hour) or white.
    void everyCard_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("tier");
        QTest::addColumn<bool>("accented");
        for (const QString& id : kUtilities)
            for (WidgetTier t : allWidgetTiers)
                for (bool accented : {false, true})
                    QTest::newRow(qPrintable(id + "/" + tierName(t) + (accented ? "/accented" : "/full")))
                        << id << rawValue(t) << accented;
    }
    void everyCard()
    {
        QFETCH(QString, id);
        QFETCH(int, tier);
        QFETCH(bool, accented);
        const auto mode = accented ? SurfacePreviewRenderingMode::accented : SurfacePreviewRenderingMode::fullColor;
        const HomeUtilityWidgetView view = sampleView(id, WidgetTier(tier), mode);
        const Rendered r = render(view);
        const QRectF card(QPointF(0, 0), HomeUtilityWidgetView::defaultSize(view.tier));

        QVERIFY(!r.layout.items.isEmpty());
        for (const CardLayout::Item& item : r.layout.items)
            QVERIFY2(card.adjusted(-0.5, -0.5, 0.5, 0.5).contains(item.rect),
                     qPrintable(QStringLiteral("%1 \"%2\" at %3,%4 %5x%6 leaves the card")
                                    .arg(item.role, item.text)
                                    .arg(item.rect.x()).arg(item.rect.y()).arg(item.rect.width()).arg(item.rect.height())));
        // Content stays out of the attribution's corner.
        if (const auto attribution = r.layout.first(QStringLiteral("attribution")))
            for (const CardLayout::Item& item : r.layout.items)
                if (item.role != QLatin1String("attribution"))
                    QVERIFY2(!item.rect.intersects(attribution->rect.adjusted(1, 1, -1, -1)), qPrintable(item.role));

        // Background: the theme's in full colour, the host's when accented.
        const QColor corner = r.image.pixelColor(1, 1);
        QVERIFY(test::colorNear(corner, accented ? kHost : HorvexTheme::background().toQColor(), 2));

        // The instrument's accent shows, in its colour.
        const Color accent = accented ? Color::white()
                                      : (id == QLatin1String("golden-hour") && view.tier != WidgetTier::small
                                             ? HorvexTheme::amber()
                                             : HorvexTheme::cyan());
        QVERIFY(countNear(r.image, r.image.rect(), accent.toQColor(), 12) > 20);
        if (!accented)
            QCOMPARE(countNear(r.image, r.image.rect(), Color::white().toQColor(), 3) > 0, true);  // primary text
        for (const CardLayout::Item& item : r.layout.items)
            if (item.role == QLatin1String("title") || item.role == QLatin1String("label"))
                QCOMPARE(item.color.toQColor().rgb() & 0xffffff,
                         (item.color == HorvexTheme::amber() ? HorvexTheme::amber() : accent).toQColor().rgb() &
                             0xffffff);
        // Determinism: the same inputs give the same pixels.
        QCOMPARE(render(view).image, r.image);
    }

    void titlesOnTheSampleData_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("text");
        QTest::newRow("temperature") << "temperature" << "title" << "TEMPERATURE";
        QTest::newRow("temperature value") << "temperature" << "value" << "19\u00B0";
        QTest::newRow("temperature detail") << "temperature" << "detail" << "Feels 18\u00B0 \u00B7 Humidity 64%";
        QTest::newRow("rain") << "rain" << "title" << "RAIN";
        QTest::newRow("rain value") << "rain" << "value" << "20%";
        QTest::newRow("rain detail") << "rain" << "detail" << "0.0 mm now";
        QTest::newRow("forecast") << "seven-day-forecast" << "title" << "FORECAST";
        QTest::newRow("tide") << "tide" << "title" << "TIDE";
        QTest::newRow("tide trend") << "tide" << "detail" << "Rising \u00B7 Sample";
        QTest::newRow("moon") << "moon-phase" << "title" << "MOON PHASE";
        QTest::newRow("golden") << "golden-hour" << "title" << "GOLDEN HOUR";
        QTest::newRow("world") << "world-moments" << "label" << "WORLD MOMENTS";
    }
    void titlesOnTheSampleData()
    {
        QFETCH(QString, id);
        QFETCH(QString, role);
        QFETCH(QString, text);
        const Rendered r = render(sampleView(id, WidgetTier::small));
        QVERIFY2(r.layout.texts(role).contains(text), qPrintable(r.layout.texts(role).join(" | ")));
    }

    // Edge cases: what each card shows for missing, stale, broken and foreign data.
    void edgeCases_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("tier");
        QTest::addColumn<std::function<void(HomeUtilityWidgetView&)>>("change");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("text");
        using Change = std::function<void(HomeUtilityWidgetView&)>;
        const Change noLocation = [](HomeUtilityWidgetView& v) { v.data = ScreenData::locationOnly(std::nullopt); };
        const Change noData = [](HomeUtilityWidgetView& v) {
            v.data.weather.reset();
            v.data.tide.reset();
            v.data.status = DataStatus::unavailable;
        };
        for (const QString id : {"temperature", "rain", "seven-day-forecast", "tide", "golden-hour"})
            for (WidgetTier t : allWidgetTiers) {
                QTest::newRow(qPrintable(id + "/no location/" + tierName(t)))
                    << id << rawValue(t) << noLocation << "placeholder-title" << "Open Rarirad Erud";
                QTest::newRow(qPrintable(id + "/no location caption/" + tierName(t)))
                    << id << rawValue(t) << noLocation << "placeholder-caption"
                    << "Choose a location for local conditions.";
            }
        const QList<std::pair<const char*, const char*>> unavailable{
            {"temperature", "Temperature unavailable"}, {"rain", "Rain unavailable"},
            {"seven-day-forecast", "Forecast unavailable"}, {"tide", "Tide unavailable"}};
        for (const auto& [id, title] : unavailable)
            for (WidgetTier t : allWidgetTiers)
                QTest::newRow(qPrintable(QString::fromLatin1(id) + "/no data/" + tierName(t)))
                    << QString::fromLatin1(id) << rawValue(t) << noData << "placeholder-title" << QString::fromLatin1(title);

        QTest::newRow("unknown id") << "Temperature" << 1 << Change() << "placeholder-title" << "Utility unavailable";
        QTest::newRow("unknown id, no place")
            << " tide" << 0 << noLocation << "placeholder-caption" << "Choose a location for local conditions.";
        QTest::newRow("temperature NaN") << "temperature" << 0
                                         << Change([](HomeUtilityWidgetView& v) { v.data.weather->temperatureC = kNaN; })
                                         << "value" << "\u2014";
        QTest::newRow("temperature huge") << "temperature" << 1
                                          << Change([](HomeUtilityWidgetView& v) { v.data.weather->temperatureC = 1e300; })
                                          << "value" << "\u2014";
        QTest::newRow("fahrenheit") << "temperature" << 0
                                    << Change([](HomeUtilityWidgetView& v) {
                                           v.data.weather->temperatureC = 21.5;
                                           v.settings.temperatureUnit = TemperatureUnit::fahrenheit;
                                       })
                                    << "value" << "71\u00B0";
        QTest::newRow("celsius half") << "temperature" << 0
                                      << Change([](HomeUtilityWidgetView& v) { v.data.weather->temperatureC = 21.5; })
                                      << "value" << "22\u00B0";
        QTest::newRow("no feels, no humidity") << "temperature" << 0
                                               << Change([](HomeUtilityWidgetView& v) {
                                                      v.data.weather->apparentTemperatureC.reset();
                                                      v.data.weather->humidityPct.reset();
                                                  })
                                               << "detail" << "Current conditions";
        QTest::newRow("humidity only, halves up") << "temperature" << 0
                                                  << Change([](HomeUtilityWidgetView& v) {
                                                         v.data.weather->apparentTemperatureC.reset();
                                                         v.data.weather->humidityPct = 54.5;
                                                     })
                                                  << "detail" << "Humidity 55%";
        QTest::newRow("NaN humidity and feels") << "temperature" << 0
                                                << Change([](HomeUtilityWidgetView& v) {
                                                       v.data.weather->apparentTemperatureC = kNaN;
                                                       v.data.weather->humidityPct = kNaN;
                                                   })
                                                << "detail" << "Current conditions";
        QTest::newRow("humidity out of range") << "temperature" << 0
                                               << Change([](HomeUtilityWidgetView& v) {
                                                      v.data.weather->apparentTemperatureC.reset();
                                                      v.data.weather->humidityPct = 4e12;
                                                  })
                                               << "detail" << "Current conditions";
        QTest::newRow("NaN high drops its row") << "temperature" << 1
                                                << Change([](HomeUtilityWidgetView& v) { v.data.weather->tempMaxC = kNaN; })
                                                << "row-label" << "Low";
        QTest::newRow("rain missing chance") << "rain" << 0
                                             << Change([](HomeUtilityWidgetView& v) {
                                                    v.data.weather->precipProbabilityNow.reset();
                                                    v.data.weather->hourly.clear();
                                                    v.data.weather->precipitationMm = 1.04;
                                                })
                                             << "value" << "\u2014";
        QTest::newRow("rain 1.04 mm") << "rain" << 0
                                      << Change([](HomeUtilityWidgetView& v) { v.data.weather->precipitationMm = 1.04; })
                                      << "detail" << "1.0 mm now";
        QTest::newRow("rain NaN mm") << "rain" << 1
                                     << Change([](HomeUtilityWidgetView& v) { v.data.weather->precipitationMm = kNaN; })
                                     << "detail" << "This hour";
        QTest::newRow("rain huge chance") << "rain" << 2
                                          << Change([](HomeUtilityWidgetView& v) {
                                                 v.data.weather->precipProbabilityNow = 1e308;
                                             })
                                          << "value" << "100%";
        QTest::newRow("tide unknown trend") << "tide" << 1
                                            << Change([](HomeUtilityWidgetView& v) {
                                                   for (auto& p : v.data.tide->points)
                                                       p.heightM = kNaN;
                                               })
                                            << "detail" << "Trend unknown \u00B7 Sample";
        QTest::newRow("tide no station") << "tide" << 0
                                         << Change([](HomeUtilityWidgetView& v) { v.data.tide->stationLabel.clear(); })
                                         << "detail" << "Rising";
        QTest::newRow("tide negative zero") << "tide" << 0
                                            << Change([](HomeUtilityWidgetView& v) {
                                                   for (auto& p : v.data.tide->points)
                                                       p.heightM = -0.004;
                                               })
                                            << "value" << "-0.00 m";
        QTest::newRow("tide huge") << "tide" << 2
                                   << Change([](HomeUtilityWidgetView& v) {
                                          for (auto& p : v.data.tide->points)
                                              p.heightM = 1e300;
                                      })
                                   << "value" << "\u2014";
        QTest::newRow("tide right to left station") << "tide" << 1
                                                    << Change([](HomeUtilityWidgetView& v) {
                                                           v.data.tide->stationLabel = QStringLiteral("ميناء الإسكندرية");
                                                       })
                                                    << "detail" << "Rising \u00B7 ميناء الإسكندرية";
        QTest::newRow("forecast NaN high") << "seven-day-forecast" << 1
                                           << Change([](HomeUtilityWidgetView& v) { v.data.weather->daily[0].highC = kNaN; })
                                           << "high" << "\u2014";
        QTest::newRow("forecast huge low") << "seven-day-forecast" << 0
                                           << Change([](HomeUtilityWidgetView& v) { v.data.weather->daily[0].lowC = -1e308; })
                                           << "temps" << "24\u00B0 / \u2014";
        QTest::newRow("golden place, no status") << "golden-hour" << 0
                                                 << Change([](HomeUtilityWidgetView& v) {
                                                        v.data.location.reset();
                                                        v.data.status = DataStatus::fresh;
                                                    })
                                                 << "placeholder-title" << "Open Rarirad Erud";
        QTest::newRow("polar night") << "golden-hour" << 0
                                     << Change([](HomeUtilityWidgetView& v) {
                                            v.data.location = GeoLocation{89.0, 0, QStringLiteral("Pole"), std::nullopt};
                                            v.date = utc("2026-12-21T12:00:00Z");
                                        })
                                     << "detail" << "No golden hour \u00B7 polar night";
        QTest::newRow("moon without a place") << "moon-phase" << 2 << noLocation << "name" << "First Quarter";
        QTest::newRow("world without a place") << "world-moments" << 0 << noLocation << "city" << "London";
    }
    void edgeCases()
    {
        QFETCH(QString, id);
        QFETCH(int, tier);
        QFETCH(std::function<void(HomeUtilityWidgetView&)>, change);
        QFETCH(QString, role);
        QFETCH(QString, text);
        HomeUtilityWidgetView view = sampleView(id, WidgetTier(tier));
        if (id == QLatin1String("moon-phase"))
            view.date = utc("2026-03-26T12:00:00Z");
        if (change)
            change(view);
        const Rendered r = render(view);
        // Texts that wrap are recorded line by line.
        QVERIFY2(r.layout.texts(role).join(QLatin1Char(' ')).contains(text),
                 qPrintable(QStringLiteral("%1: [%2]").arg(role, r.layout.texts(role).join(" | "))));
        const QRectF card(QPointF(0, 0), HomeUtilityWidgetView::defaultSize(view.tier));
        for (const CardLayout::Item& item : r.layout.items)
            QVERIFY2(card.adjusted(-0.5, -0.5, 0.5, 0.5).contains(item.rect), qPrintable(item.role + " " + item.text));
    }

    // A cached reading at each age it reaches offline, on every card that shows one: a stale
    // one says its age in its title and never "now"; one a day old or more is no reading, and
    // no figure of it is drawn. What the card says to a screen reader follows the same rule.
    void readingsSayTheirAge_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("tier");
        QTest::addColumn<double>("age");
        QTest::addColumn<QString>("title");       // the drawn title, or the placeholder's
        QTest::addColumn<QString>("spokenAge");   // in the spoken label ("" for none)
        const QList<std::tuple<const char*, const char*, const char*>> cards{
            {"temperature", "TEMPERATURE", "Temperature unavailable"},
            {"rain", "RAIN", "Rain unavailable"},
            {"seven-day-forecast", "FORECAST", "Forecast unavailable"},
            {"tide", "TIDE", "Tide unavailable"}};
        for (const auto& [id, title, none] : cards)
            for (const test::ReadingAgeCase& age : test::readingAgeCases())
                for (WidgetTier t : {WidgetTier::small, WidgetTier::medium, WidgetTier::extraLarge}) {
                    QString expected = QString::fromLatin1(none);
                    if (age.shown)
                        expected = age.mark.isEmpty() ? QString::fromLatin1(title)
                                                      : QString::fromLatin1(title) + QStringLiteral(" \u00B7 ") + age.mark;
                    QTest::newRow(qPrintable(QStringLiteral("%1/%2/%3").arg(id, age.name, tierName(t))))
                        << QString::fromLatin1(id) << rawValue(t) << age.seconds << expected
                        << (age.shown && !age.mark.isEmpty() ? QStringLiteral("from 3 hours ago") : QString());
                }
    }
    void readingsSayTheirAge()
    {
        QFETCH(QString, id);
        QFETCH(int, tier);
        QFETCH(double, age);
        QFETCH(QString, title);
        QFETCH(QString, spokenAge);
        HomeUtilityWidgetView view = sampleView(id, WidgetTier(tier));
        view.data = test::agedSampleData(kNow, age);
        const Rendered r = render(view);
        QStringList drawn;
        for (const CardLayout::Item& item : r.layout.items)
            if (item.role != QLatin1String("symbol") && !item.role.endsWith(QLatin1String("-chart")))
                drawn << item.text;
        const QString all = drawn.join(QStringLiteral(" | "));
        const bool shown = !title.endsWith(QLatin1String("unavailable"));
        // A small card too narrow for the name and the age keeps the age whole.
        const QString drawnTitle = r.layout.texts(shown ? "title" : "placeholder-title").join(QLatin1Char(' '));
        QVERIFY2(drawnTitle == title || (WidgetTier(tier) == WidgetTier::small && title.endsWith(QStringLiteral(" \u00B7 ") + drawnTitle)),
                 qPrintable(drawnTitle));
        // An old reading's figures are not drawn as if they were the weather.
        QCOMPARE(r.layout.texts("value").isEmpty() && r.layout.texts("high").isEmpty() && r.layout.texts("temps").isEmpty(),
                 !shown);
        static const QRegularExpression now(QStringLiteral("\\bnow\\b|this hour"),
                                            QRegularExpression::CaseInsensitiveOption);
        if (age > 0)
            QVERIFY2(!all.contains(now), qPrintable(all));
        else if (id == QLatin1String("rain"))
            QVERIFY2(all.contains(now), qPrintable(all));  // the same card says "now" of a fresh one
        QVERIFY2(!all.contains(QStringLiteral("CACHED")), qPrintable(all));

        const QString spoken = view.accessibilityLabel();
        if (!shown)
            QVERIFY2(spoken.contains(QStringLiteral("unavailable")), qPrintable(spoken));
        else if (spokenAge.isEmpty())
            QVERIFY2(!spoken.contains(QStringLiteral(" ago")), qPrintable(spoken));
        else
            QVERIFY2(spoken.contains(spokenAge), qPrintable(spoken));
    }

    void keptCardsMatchFreshOnes_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<WidgetTier>("tier");
        QTest::addColumn<double>("scale");
        for (const char* id : {"rain", "world-moments"})
            for (WidgetTier tier : {WidgetTier::small, WidgetTier::extraLarge})
                for (double scale : {1.0, 2.0})
                    QTest::addRow("%s %s @%gx", id, qPrintable(tierName(tier)), scale) << QString::fromLatin1(id) << tier << scale;
    }

    void keptCardsMatchFreshOnes()
    {
        // Drawn without a layout, a card may be laid down as the picture kept from
        // before; it must be the very picture a fresh drawing makes, and change as
        // soon as what it shows changes.
        QFETCH(QString, id);
        QFETCH(WidgetTier, tier);
        QFETCH(double, scale);
        const QSizeF size = HomeUtilityWidgetView::defaultSize(tier);
        const auto draw = [&](const HomeUtilityWidgetView& view, bool recorded) {
            CardLayout layout;
            return test::renderDrawing(
                QSize(int(size.width()), int(size.height())),
                [&](GraphicsContext& c) { view.render(c, size, recorded ? &layout : nullptr); },
                Color::fromQColor(kHost), scale);
        };
        HomeUtilityWidgetView view = sampleView(id, tier);
        // The glyph caches settle on the first drawing at a size; compare after it.
        draw(view, true);
        const QImage fresh = draw(view, true);
        QCOMPARE(draw(view, false), fresh);
        QCOMPARE(draw(view, false), fresh);  // the kept picture

        // Later: the world's clocks move on; the rain forecast is gone.
        HomeUtilityWidgetView later = view;
        later.date = kNow.addingTimeInterval(3 * 3600 + 7 * 60);
        if (id == u"rain")
            later.data.weather.reset();
        draw(later, true);
        const QImage laterFresh = draw(later, true);
        QVERIFY(laterFresh != fresh);
        QCOMPARE(draw(later, false), laterFresh);
        QCOMPARE(draw(view, false), fresh);
    }

    void worldMomentsLayoutHeldAcrossFrames_data()
    {
        QTest::addColumn<WidgetTier>("tier");
        for (WidgetTier tier : {WidgetTier::small, WidgetTier::medium, WidgetTier::large, WidgetTier::extraLarge})
            QTest::addRow("%s", qPrintable(tierName(tier))) << tier;
    }

    void worldMomentsLayoutHeldAcrossFrames()
    {
        // The rows' scale is found once per card area and reused: a card drawn after frames of
        // other hours must be the card a thread that never drew one makes.
        QFETCH(WidgetTier, tier);
        const QSizeF size = HomeUtilityWidgetView::defaultSize(tier);
        const auto draw = [&](Date date) {
            HomeUtilityWidgetView view = sampleView(QStringLiteral("world-moments"), tier);
            view.date = date;
            CardLayout layout;
            return test::renderDrawing(
                QSize(int(size.width()), int(size.height())),
                [&](GraphicsContext& c) { view.render(c, size, &layout); }, Color::fromQColor(kHost));
        };
        const Date later = kNow.addingTimeInterval(11 * 3600 + 23 * 60);
        for (int hour = 0; hour < 24; hour += 5)
            draw(kNow.addingTimeInterval(hour * 3600));
        const QImage held = draw(later);
        QImage fresh;
        std::unique_ptr<QThread> thread(QThread::create([&] {
            draw(later); // the glyph caches of a new thread settle on its first drawing
            fresh = draw(later);
        }));
        thread->start();
        QVERIFY(thread->wait(30000));
        QCOMPARE(held, fresh);
    }

    void unknownUtilityHasNoAttribution()
    {
        HomeUtilityWidgetView view = sampleView(QStringLiteral("Tide"), WidgetTier::medium);
        const Rendered r = render(view);
        QVERIFY(r.layout.withRole(QStringLiteral("attribution")).isEmpty());
        QCOMPARE(r.layout.contentRect.bottom(), 170.0 - 16);
        QCOMPARE(view.accessibilityLabel(), QStringLiteral("Utility widget unavailable"));
    }

    void bottomPadding_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("tier");
        QTest::addColumn<double>("bottom");
        QTest::newRow("weather small") << "temperature" << 0 << 24.0;
        QTest::newRow("weather medium") << "rain" << 1 << 26.0;
        QTest::newRow("moon medium") << "moon-phase" << 1 << 16.0;
        QTest::newRow("world small") << "world-moments" << 0 << 12.0;
    }
    void bottomPadding()
    {
        QFETCH(QString, id);
        QFETCH(int, tier);
        QFETCH(double, bottom);
        const HomeUtilityWidgetView view = sampleView(id, WidgetTier(tier));
        const Rendered r = render(view);
        QCOMPARE(HomeUtilityWidgetView::defaultSize(view.tier).height() - r.layout.contentRect.bottom(), bottom);
    }

    void attribution()
    {
        HomeUtilityWidgetView tide = sampleView(QStringLiteral("tide"), WidgetTier::small);
        tide.data.fetchedAt = utc("2026-03-10T11:40:00Z");  // 07:40 in New York
        QCOMPARE(tide.attributionText(), std::optional<QString>("NOAA PREDICTION \u00B7 MLLW\nNOT FOR NAVIGATION"));
        tide.tier = WidgetTier::medium;
        QCOMPARE(tide.attributionText(),
                 std::optional<QString>("NOAA PREDICTION \u00B7 MLLW \u00B7 UPDATED 07:40\nNOT FOR NAVIGATION"));
        tide.settings.useUTC = true;
        QCOMPARE(tide.attributionText(),
                 std::optional<QString>("NOAA PREDICTION \u00B7 MLLW \u00B7 UPDATED 11:40\nNOT FOR NAVIGATION"));
        tide.settings.useUTC = false;
        tide.settings.twelveHour = true;
        // A language whose own short time is on the 24-hour clock still shows the 12-hour one asked for.
        QVERIFY2(tide.attributionText()->contains(QStringLiteral("UPDATED 7:40 AM")), qPrintable(*tide.attributionText()));
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QVERIFY(tide.attributionText()->contains(QStringLiteral("UPDATED 7:40\u202FAM")) ||
                tide.attributionText()->contains(QStringLiteral("UPDATED 7:40 AM")));
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        tide.settings.twelveHour = false;

        // Drawn in the bottom-trailing corner, white at the rendering's opacity, two lines.
        const Rendered r = render(tide);
        const QList<CardLayout::Item> lines = r.layout.withRole(QStringLiteral("attribution"));
        QCOMPARE(lines.size(), 2);
        QVERIFY(std::abs(lines[1].rect.right() - (364 - 9)) < 0.5);
        QVERIFY(std::abs(lines[1].rect.bottom() - (170 - 9)) < 0.5);
        QVERIFY(std::abs(lines[0].rect.right() - lines[1].rect.right()) < 0.5);
        QCOMPARE(lines[0].color.opacity, 0.48);
        tide.renderingMode = SurfacePreviewRenderingMode::accented;
        QCOMPARE(render(tide).layout.first(QStringLiteral("attribution"))->color.opacity, 0.78);

        for (const QString id : {"moon-phase", "golden-hour", "world-moments"})
            QVERIFY(!sampleView(id, WidgetTier::medium).attributionText());
        HomeUtilityWidgetView weather = sampleView(QStringLiteral("rain"), WidgetTier::large);
        weather.data = ScreenData::locationOnly(std::nullopt);
        QCOMPARE(weather.attributionText(), std::optional<QString>("WEATHER \u00B7 OPEN-METEO"));
    }

    void accentedDrawsNoBackground()
    {
        HomeUtilityWidgetView view = sampleView(QStringLiteral("rain"), WidgetTier::medium,
                                                SurfacePreviewRenderingMode::accented);
        QImage image(364, 170, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            GraphicsContext c(image);
            view.render(c, QSizeF(364, 170));
        }
        QCOMPARE(image.pixelColor(2, 2).alpha(), 0);
        QCOMPARE(image.pixelColor(363, 0).alpha(), 0);
    }

    void chartsCarryTheAccent()
    {
        // The first rain bar stands out in the accent; the others are fainter.
        for (bool accented : {false, true}) {
            const HomeUtilityWidgetView view = sampleView(QStringLiteral("rain"), WidgetTier::large,
                                                          accented ? SurfacePreviewRenderingMode::accented
                                                                   : SurfacePreviewRenderingMode::fullColor);
            const Rendered r = render(view);
            const auto chart = r.layout.first(QStringLiteral("bar-chart"));
            QVERIFY(chart);
            QCOMPARE(chart->text, QStringLiteral("24"));
            QVERIFY(chart->rect.height() >= 110);
            const QColor first = r.image.pixelColor(int(chart->rect.left() + 3), int(chart->rect.bottom() - 3));
            const Color accent = accented ? Color::white() : HorvexTheme::cyan();
            QVERIFY2(test::colorNear(first, accent.toQColor(), 6), qPrintable(first.name()));
            const QColor second = r.image.pixelColor(int(chart->rect.left() + chart->rect.width() / 24 + 5),
                                                     int(chart->rect.bottom() - 3));
            QVERIFY(!test::colorNear(second, accent.toQColor(), 20));
        }
    }

    void temperatureHoursStartNow()
    {
        // Six stale hours lead the list; the chart starts at the current hour.
        HomeUtilityWidgetView view = sampleView(QStringLiteral("temperature"), WidgetTier::large);
        QList<WeatherData::HourPoint> hourly;
        const Date hour = utc("2026-03-10T16:00:00Z");
        for (int i = -6; i < 24; ++i)
            hourly.append({hour.addingTimeInterval(i * 3600.0), double(i), 0});
        view.data.weather->hourly = hourly;
        Rendered r = render(view);
        QVERIFY(r.layout.texts(QStringLiteral("label")).contains(QStringLiteral("NEXT 12 HOURS")));
        QStringList hours = r.layout.texts(QStringLiteral("hour"));
        QCOMPARE(hours, QStringList({"12:00", "14:00", "16:00", "18:00", "20:00", "22:00", "23:00"}));

        view.tier = WidgetTier::extraLarge;
        r = render(view);
        QVERIFY(r.layout.texts(QStringLiteral("label")).contains(QStringLiteral("NEXT 18 HOURS")));
        QCOMPARE(r.layout.texts(QStringLiteral("hour")),
                 QStringList({"12:00", "15:00", "18:00", "21:00", "00:00", "03:00", "05:00"}));
        // The labels run from the leading to the trailing edge of the content.
        const QList<CardLayout::Item> items = r.layout.withRole(QStringLiteral("hour"));
        QVERIFY(std::abs(items.first().rect.left() - r.layout.contentRect.left()) < 0.5);
        QVERIFY(std::abs(items.last().rect.right() - r.layout.contentRect.right()) < 0.5);

        view.tier = WidgetTier::large;
        view.data.weather->hourly = hourly.mid(6, 4);
        r = render(view);
        QCOMPARE(r.layout.texts(QStringLiteral("hour")).size(), 4);
        view.data.weather->hourly.clear();
        r = render(view);
        QVERIFY(r.layout.texts(QStringLiteral("label")).contains(QStringLiteral("NEXT 0 HOURS")));
        QVERIFY(r.layout.texts(QStringLiteral("hour")).isEmpty());
        QVERIFY(r.layout.first(QStringLiteral("line-chart")));
    }

    void temperatureRowsByTier()
    {
        HomeUtilityWidgetView view = sampleView(QStringLiteral("temperature"), WidgetTier::small);
        QVERIFY(render(view).layout.texts(QStringLiteral("row-label")).isEmpty());
        view.tier = WidgetTier::medium;
        Rendered r = render(view);
        QCOMPARE(r.layout.texts(QStringLiteral("row-label")), QStringList({"High", "Low", "Feels"}));
        QCOMPARE(r.layout.texts(QStringLiteral("row-value")), QStringList({"24\u00B0", "14\u00B0", "18\u00B0"}));
        // The detail column takes the right half.
        QVERIFY(r.layout.first(QStringLiteral("row-label"))->rect.left() > 364 / 2.0);
        view.data.weather->tempMaxC.reset();
        view.data.weather->tempMinC.reset();
        view.data.weather->apparentTemperatureC.reset();
        QVERIFY(render(view).layout.texts(QStringLiteral("row-label")).isEmpty());
    }

    void worldMomentRows_data()
    {
        QTest::addColumn<int>("tier");
        QTest::addColumn<int>("rows");
        QTest::newRow("small") << 0 << 2;
        QTest::newRow("medium") << 1 << 3;
        QTest::newRow("large") << 2 << 5;
        QTest::newRow("extra large") << 3 << 7;
    }
    void worldMomentRows()
    {
        QFETCH(int, tier);
        QFETCH(int, rows);
        const Rendered r = render(sampleView(QStringLiteral("world-moments"), WidgetTier(tier)));
        QCOMPARE(r.layout.texts(QStringLiteral("city")).size(), rows);
        QCOMPARE(r.layout.texts(QStringLiteral("time")).size(), rows);
        QCOMPARE(r.layout.withRole(QStringLiteral("divider")).size(), rows - 1);
        QCOMPARE(r.layout.texts(QStringLiteral("description")).size(), tier == 0 ? 0 : rows);
        // Dividers lie between rows: below each city but the last.
        const auto cities = r.layout.withRole(QStringLiteral("city"));
        const auto dividers = r.layout.withRole(QStringLiteral("divider"));
        for (int i = 0; i < rows - 1; ++i) {
            QVERIFY(dividers[i].rect.top() > cities[i].rect.bottom());
            QVERIFY(dividers[i].rect.bottom() <= cities[i + 1].rect.top() + 0.5);
        }
    }

    // Every time a card draws follows the 12-hour setting, so tiles side by side on a board
    // agree: world moments as the golden hour, the tide and the hourly chart.
    void everyTimeFollowsTheTwelveHourSetting_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("tier");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("locale");
        for (const char* locale : {"en_GB", "en_US"}) {
            const QString l = QString::fromLatin1(locale);
            QTest::newRow(qPrintable(l + "/world moments")) << "world-moments" << 1 << "time" << l;
            QTest::newRow(qPrintable(l + "/golden hour")) << "golden-hour" << 1 << "row-value" << l;
            QTest::newRow(qPrintable(l + "/tide")) << "tide" << 1 << "event-time" << l;
            QTest::newRow(qPrintable(l + "/next hours")) << "temperature" << 2 << "hour" << l;
        }
    }

    void everyTimeFollowsTheTwelveHourSetting()
    {
        QFETCH(QString, id);
        QFETCH(int, tier);
        QFETCH(QString, role);
        QFETCH(QString, locale);
        QLocale::setDefault(QLocale(locale));
        const auto cleanup = qScopeGuard([] { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom)); });
        // "07:59", or "7:59 AM" with any space before the day period (a narrow one in some languages).
        const QRegularExpression twentyFour(QStringLiteral("^\\d\\d:\\d\\d$"));
        const QRegularExpression twelve(QStringLiteral("^(1[0-2]|[1-9]):[0-5]\\d[\\s\\x{202F}]?(AM|PM)$"),
                                        QRegularExpression::CaseInsensitiveOption);
        // The hourly row says AM or PM where it starts and where it changes only.
        const QRegularExpression bareTwelve(QStringLiteral("^(1[0-2]|[1-9]):[0-5]\\d$"));
        const bool rowOfHours = role == QLatin1String("hour");
        for (bool twelveHour : {false, true}) {
            HomeUtilityWidgetView view = sampleView(id, WidgetTier(tier));
            view.settings.twelveHour = twelveHour;
            const QStringList texts = render(view).layout.texts(role);
            QVERIFY2(!texts.isEmpty(), qPrintable(role));
            for (qsizetype i = 0; i < texts.size(); ++i)
                // A golden-hour row is a range of two times.
                for (const QString& time : texts[i].split(QChar(0x2013))) {
                    const bool ok = !twelveHour ? twentyFour.match(time).hasMatch()
                                                : twelve.match(time).hasMatch()
                                                      || (rowOfHours && i > 0 && bareTwelve.match(time).hasMatch());
                    QVERIFY2(ok, qPrintable(QStringLiteral("%1 (%2-hour)").arg(time).arg(twelveHour ? 12 : 24)));
                }
        }
    }

    // The model behind world moments: 12-hour times in each city's zone when asked.
    void worldMomentsOnTheTwelveHourClock()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        const auto cleanup = qScopeGuard([] { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom)); });
        const QList<HomeWorldMomentModel> moments = worldMomentCities(utc("2026-01-15T04:43:00Z"), 7, true);
        QCOMPARE(moments.size(), 7);
        QVERIFY2(moments[0].time.startsWith(QStringLiteral("4:43")) && moments[0].time.endsWith(QStringLiteral("AM")),
                 qPrintable(moments[0].time));  // London
        QVERIFY2(moments[3].time.startsWith(QStringLiteral("1:43")) && moments[3].time.endsWith(QStringLiteral("PM")),
                 qPrintable(moments[3].time));  // Tokyo
        QCOMPARE(worldMomentCities(utc("2026-01-15T04:43:00Z"), 1, false).first().time, QStringLiteral("04:43"));
    }

    void goldenHourUsesThisComputersZone()
    {
        // Tokyo's windows in New York time, the system zone, as the clocks beside them are.
        HomeUtilityWidgetView view = sampleView(QStringLiteral("golden-hour"), WidgetTier::medium);
        view.data.location = GeoLocation{35.68, 139.69, QStringLiteral("Tokyo"), QStringLiteral("Asia/Tokyo")};
        view.date = utc("2026-03-10T03:00:00Z");
        const HomeGoldenHourModel model = HomeGoldenHourModel::make(view.date, *view.data.location);
        QVERIFY(model.morningWindow() && model.eveningWindow());
        const auto inZone = [](Date d, const char* zone) {
            return QDateTime::fromMSecsSinceEpoch(qint64(std::llround((d.secondsSinceReferenceDate + 978307200.0) * 1000)),
                                                  QTimeZone(zone))
                .toString(QStringLiteral("HH:mm"));
        };
        const auto expected = [&](const char* zone) {
            QStringList out;
            for (const auto& w : {*model.morningWindow(), *model.eveningWindow()})
                out << inZone(w.start, zone) + QStringLiteral("\u2013") + inZone(w.end, zone);
            return out;
        };
        const QStringList rows = render(view).layout.texts(QStringLiteral("row-value"));
        QCOMPARE(rows, expected("America/New_York"));
        QVERIFY(rows != expected("Asia/Tokyo"));
        // With UTC asked for, UTC.
        view.settings.useUTC = true;
        QCOMPARE(render(view).layout.texts(QStringLiteral("row-value")), expected("UTC"));
    }

    void goldenRingShowsProgress()
    {
        HomeUtilityWidgetView view = sampleView(QStringLiteral("golden-hour"), WidgetTier::large);
        const HomeGoldenHourModel model = HomeGoldenHourModel::make(view.date, *view.data.location);
        const auto next = model.nextWindow();
        QVERIFY(next);
        // Halfway through the window, the arc covers the right half of the ring and not the left.
        view.date = next->start.addingTimeInterval(next->end.timeIntervalSince(next->start) / 2);
        const Rendered r = render(view);
        const auto ring = r.layout.first(QStringLiteral("ring"));
        QVERIFY(ring);
        QCOMPARE(ring->text, QStringLiteral("0.500"));
        const QPointF c = ring->rect.center();
        const double radius = ring->rect.width() / 2 - 4;
        const QColor right = r.image.pixelColor(int(c.x() + radius), int(c.y()));
        const QColor left = r.image.pixelColor(int(c.x() - radius), int(c.y()));
        QVERIFY2(test::colorNear(right, HorvexTheme::amber().toQColor(), 10), qPrintable(right.name()));
        QVERIFY(!test::colorNear(left, HorvexTheme::amber().toQColor(), 40));
    }

    void forecastColumns_data()
    {
        QTest::addColumn<int>("tier");
        QTest::addColumn<int>("days");
        QTest::addColumn<QString>("firstWeekday");
        QTest::newRow("small") << 0 << 2 << "Tue";
        QTest::newRow("medium") << 1 << 5 << "T";
        QTest::newRow("large") << 2 << 7 << "Tue";
        QTest::newRow("extra large") << 3 << 7 << "Tue";
    }
    void forecastColumns()
    {
        QFETCH(int, tier);
        QFETCH(int, days);
        QFETCH(QString, firstWeekday);
        HomeUtilityWidgetView view = sampleView(QStringLiteral("seven-day-forecast"), WidgetTier(tier));
        view.data.weather->daily[1].precipProbabilityMax = 0;
        view.data.weather->daily[2].precipProbabilityMax = 1;
        const Rendered r = render(view);
        const QStringList weekdays = r.layout.texts(QStringLiteral("weekday"));
        QCOMPARE(weekdays.size(), days);
        QCOMPARE(weekdays.first(), firstWeekday);
        if (tier >= 2) {
            // 0 % shows no line, 1 % shows "1%".
            QCOMPARE(r.layout.texts(QStringLiteral("percent")).size(), days - 1);
            QVERIFY(r.layout.texts(QStringLiteral("percent")).contains(QStringLiteral("1%")));
        } else {
            QVERIFY(r.layout.texts(QStringLiteral("percent")).isEmpty());
        }
        // One day only: one row or column.
        view.data.weather->daily = view.data.weather->daily.mid(0, 1);
        QCOMPARE(render(view).layout.texts(QStringLiteral("weekday")).size(), 1);
    }

    void tideNextEventColumn()
    {
        HomeUtilityWidgetView view = sampleView(QStringLiteral("tide"), WidgetTier::medium);
        Rendered r = render(view);
        QVERIFY(r.layout.texts(QStringLiteral("label")).contains(QStringLiteral("NEXT HIGH")));
        const auto time = r.layout.first(QStringLiteral("event-time"));
        QVERIFY(time);
        QVERIFY(std::abs(time->rect.right() - r.layout.contentRect.right()) < 0.5);
        QVERIFY(r.layout.first(QStringLiteral("line-chart"))->rect.height() >= 48);
        // No next event: the column goes, the chart stays.
        view.data.tide->points = view.data.tide->points.mid(0, 2);
        r = render(view);
        QVERIFY(!r.layout.first(QStringLiteral("event-time")));
        QVERIFY(r.layout.first(QStringLiteral("line-chart")));
    }

    void moonTexts()
    {
        HomeUtilityWidgetView view = sampleView(QStringLiteral("moon-phase"), WidgetTier::medium);
        const Astro::MoonState moon = Astro::moonState(view.date);
        const int percent = int(std::round(moon.illumination * 100));
        Rendered r = render(view);
        QCOMPARE(r.layout.texts(QStringLiteral("detail")).first(),
                 QStringLiteral("%1% illuminated \u00B7 day %2").arg(percent).arg(qint64(std::round(moon.ageDays))));
        QCOMPARE(r.layout.first(QStringLiteral("disc"))->rect.width(), 82.0);
        view.tier = WidgetTier::extraLarge;
        r = render(view);
        QCOMPARE(r.layout.texts(QStringLiteral("detail")).first(),
                 QStringLiteral("%1% illuminated \u00B7 %2 days old").arg(percent).arg(QString::asprintf("%.1f", moon.ageDays)));
        QCOMPARE(r.layout.first(QStringLiteral("disc"))->rect.width(), 164.0);
        QCOMPARE(r.layout.first(QStringLiteral("symbol"))->text, moonPhaseSymbolName(moon.phase));
    }

    // ---- The spoken label ---------------------------------------------------

    void accessibility_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("tier");
        QTest::addColumn<std::function<void(HomeUtilityWidgetView&)>>("change");
        QTest::addColumn<QString>("label");
        using Change = std::function<void(HomeUtilityWidgetView&)>;
        const Change noLocation = [](HomeUtilityWidgetView& v) { v.data = ScreenData::locationOnly(std::nullopt); };
        QTest::newRow("temperature") << "temperature" << 0
                                     << Change([](HomeUtilityWidgetView& v) { v.data.weather->temperatureC = 21.5; })
                                     << "Temperature 22\u00B0. Weather data from Open-Meteo.";
        QTest::newRow("temperature no place") << "temperature" << 0 << noLocation
                                              << "Temperature needs a location. Open Rarirad Erud to choose one. "
                                                 "Weather data from Open-Meteo.";
        QTest::newRow("temperature NaN") << "temperature" << 0
                                         << Change([](HomeUtilityWidgetView& v) { v.data.weather->temperatureC = kNaN; })
                                         << "Temperature unavailable. Weather data from Open-Meteo.";
        QTest::newRow("rain stale") << "rain" << 0
                                    << Change([](HomeUtilityWidgetView& v) {
                                           v.data.weather->precipProbabilityNow = 30;
                                           v.data.status = DataStatus::stale;
                                           v.data.fetchedAt = v.date.addingTimeInterval(-40 * 60);
                                       })
                                    << "Rain chance 30 percent, from 40 minutes ago. Weather data from Open-Meteo.";
        QTest::newRow("rain no chance") << "rain" << 1
                                        << Change([](HomeUtilityWidgetView& v) {
                                               v.data.weather->precipProbabilityNow.reset();
                                               v.data.weather->hourly.clear();
                                               v.data.weather->precipitationMm = 0.3;
                                           })
                                        << "Rain forecast unavailable. Weather data from Open-Meteo.";
        QTest::newRow("rain no place") << "rain" << 1 << noLocation
                                       << "Rain forecast needs a location. Open Rarirad Erud to choose one. Weather data "
                                          "from Open-Meteo.";
        const Change tideAt = [](HomeUtilityWidgetView& v) {
            v.data.tide->points = {{utc("2026-03-10T15:00:00Z"), 1.4}, {utc("2026-03-10T17:00:00Z"), 1.151}};
            v.data.fetchedAt = utc("2026-03-10T11:40:00Z");
        };
        QTest::newRow("tide falling") << "tide" << 1 << tideAt
                                      << "Tide 1.23 meters, falling. NOAA tide prediction, MLLW datum, updated 07:40. Not "
                                         "for navigation.";
        QTest::newRow("tide stale, no fetch time") << "tide" << 1
                                            << Change([tideAt](HomeUtilityWidgetView& v) {
                                                   tideAt(v);
                                                   v.data.fetchedAt.reset();
                                                   v.data.status = DataStatus::stale;
                                               })
                                            << "Tide unavailable. NOAA tide prediction, MLLW datum. Not for navigation.";
        QTest::newRow("tide unknown trend") << "tide" << 0
                                            << Change([](HomeUtilityWidgetView& v) {
                                                   v.data.tide->points = {{utc("2026-03-10T15:00:00Z"), 1.4},
                                                                          {utc("2026-03-10T16:20:00Z"), 1.4},
                                                                          {utc("2026-03-10T16:20:30Z"), kNaN}};
                                                   v.data.fetchedAt.reset();
                                               })
                                            << "Tide 1.40 meters, trend unknown. NOAA tide prediction, MLLW datum. Not "
                                               "for navigation.";
        QTest::newRow("tide no data") << "tide" << 0
                                      << Change([](HomeUtilityWidgetView& v) {
                                             v.data.tide.reset();
                                             v.data.fetchedAt.reset();
                                         })
                                      << "Tide unavailable. NOAA tide prediction, MLLW datum. Not for navigation.";
        QTest::newRow("moon, no place") << "moon-phase" << 0
                                        << Change([](HomeUtilityWidgetView& v) {
                                               v.data = ScreenData::locationOnly(std::nullopt);
                                               v.date = utc("2026-03-26T12:00:00Z");
                                           })
                                        << "First Quarter, 58 percent illuminated";
        QTest::newRow("golden, no location, not noLocation")
            << "golden-hour" << 0
            << Change([](HomeUtilityWidgetView& v) {
                   v.data.location.reset();
                   v.data.status = DataStatus::stale;
               })
            << "Golden Hour needs a location";
        QTest::newRow("golden, no place") << "golden-hour" << 2 << noLocation
                                          << "Golden Hour needs a location. Open Rarirad Erud to choose one.";
        QTest::newRow("world small") << "world-moments" << 0 << Change() << "London, 16:20; Dubai, 20:20";
        QTest::newRow("world medium") << "world-moments" << 1 << Change()
                                      << "London, 16:20; Dubai, 20:20; Mumbai, 21:50";
        QTest::newRow("forecast") << "seven-day-forecast" << 1
                                  << Change([](HomeUtilityWidgetView& v) {
                                         v.data.weather->daily = v.data.weather->daily.mid(0, 2);
                                     })
                                  << "Seven day forecast. Tuesday, high 24\u00B0, low 14\u00B0; Wednesday, high 21\u00B0, "
                                     "low 13\u00B0. Weather data from Open-Meteo.";
        QTest::newRow("forecast none") << "seven-day-forecast" << 1
                                       << Change([](HomeUtilityWidgetView& v) { v.data.weather->daily.clear(); })
                                       << "Seven day forecast unavailable. Weather data from Open-Meteo.";
        QTest::newRow("unknown, no place") << "moon" << 0 << noLocation << "Utility widget unavailable";
    }
    void accessibility()
    {
        QFETCH(QString, id);
        QFETCH(int, tier);
        QFETCH(std::function<void(HomeUtilityWidgetView&)>, change);
        QFETCH(QString, label);
        HomeUtilityWidgetView view = sampleView(id, WidgetTier(tier));
        if (change)
            change(view);
        QCOMPARE(view.accessibilityLabel(), label);
    }

    void goldenAccessibilityMatchesTheModel()
    {
        HomeUtilityWidgetView view = sampleView(QStringLiteral("golden-hour"), WidgetTier::small);
        const QString sentence = HomeGoldenHourModel::make(view.date, *view.data.location).accessibilitySentence();
        QVERIFY(sentence.startsWith(QStringLiteral("Golden Hour. ")));
        QCOMPARE(view.accessibilityLabel(), sentence);
    }
};

QTEST_MAIN(TestHomeUtilityWidgetView)
#include "tst_HomeUtilityWidgetView.moc"
