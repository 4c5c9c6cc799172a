// Texts that a palette or a moving part could make unreadable, measured on pixels:
// each glyph pixel against the same pixel drawn without the text.

#include "Faces/AboutTimeFace.h"
#include "Faces/BloomFace.h"
#include "Faces/CarouselFace.h"
#include "Faces/CipherClockFace.h"
#include "Faces/CircularCalendarFace.h"
#include "Faces/DayArcFace.h"
#include "Faces/ElementsFace.h"
#include "Faces/FlipboardFace.h"
#include "Faces/MayaFace.h"
#include "Faces/QuellorSkyFace.h"
#include "Faces/TideFace.h"
#include "Catalogs/HomeUtilityWidgetView.h"
#include "Model/ClockTime.h"
#include "Model/ClockWidgetKind.h"
#include "Model/FaceRegistry.h"
#include "support/FaceRender.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QLineF>
#include <QTest>

#include <cmath>
#include <memory>

using namespace horvex;
using namespace Qt::StringLiterals;

namespace {

std::unique_ptr<ClockFace> makeFace(const QString& id)
{
    if (auto face = FaceRegistry::makeDisplayFace(id))
        return face;
    if (id == u"bloom")
        return std::make_unique<BloomFace>();
    if (id == u"flipboard")
        return std::make_unique<FlipboardFace>();
    if (id == u"quellor-sky")
        return std::make_unique<QuellorSkyFace>();
    if (id == u"day-arc")
        return std::make_unique<DayArcFace>();
    if (id == u"circular-calendar")
        return std::make_unique<CircularCalendarFace>();
    if (id == u"maya")
        return std::make_unique<MayaFace>();
    if (id == u"about-time")
        return std::make_unique<AboutTimeFace>();
    if (id == u"carousel")
        return std::make_unique<CarouselFace>();
    if (id == u"cipher")
        return std::make_unique<CipherClockFace>();
    if (id == u"elements")
        return std::make_unique<ElementsFace>();
    if (id == u"tide")
        return std::make_unique<TideFace>();
    return nullptr;
}

// A text's ink near a point given as shares of the canvas: lets a row pick one of
// several drawings of the same text (one letter of a ring, say).
struct Near {
    double x = -1, y = -1;
};

} // namespace

Q_DECLARE_METATYPE(Near)

namespace {

// The palettes a person can give a face: its own, the app's, or the one it always keeps.
QList<FacePalette> palettesOf(const FaceDescriptor& d)
{
    switch (d.themeBehavior) {
    case FaceThemeBehavior::global: return FacePalette::all();
    case FaceThemeBehavior::custom: return d.customPalettes;
    case FaceThemeBehavior::fixed: break;
    }
    return {FacePalette::by(std::nullopt, d.customPalettes)};
}

// A shape a face is shown in: a screen's, or a desktop widget's (drawn as a widget, at two
// pixels a point).
struct Shape {
    QString name;
    QSize size;
    double scale = 1;
    std::optional<WidgetTier> widget;
};

QList<Shape> shapesOf(const FaceDescriptor& d)
{
    QList<Shape> shapes{{u"landscape"_s, QSize(1920, 1080), 1.0, std::nullopt}, {u"square"_s, QSize(1080, 1080), 1.0, std::nullopt},
                        {u"portrait"_s, QSize(800, 1280), 1.0, std::nullopt}};
    if (FaceRegistry::isWidgetEligible(d.id))
        for (WidgetTier tier : allWidgetTiers)
            if (tier >= d.minWidgetTier)
                shapes.append({sizeName(tier).toLower() + u" widget"_s,
                               HomeUtilityWidgetView::defaultSize(tier).toSize(), 2.0, tier});
    return shapes;
}

// Weather, a tide and a place, all fresh: the faces that show readings show them.
ScreenData freshReadings(Date now)
{
    WeatherData weather;
    weather.temperatureC = 19;
    weather.weatherCode = 2;
    weather.tempMaxC = 24;
    weather.tempMinC = 14;
    weather.apparentTemperatureC = 18;
    weather.windSpeedKph = 12;
    weather.humidityPct = 61;
    weather.aqi = 42;
    weather.uvIndex = 4;
    for (int hour = -2; hour < 24; ++hour)
        weather.hourly.append({now.addingTimeInterval(3600.0 * hour), 18 + std::sin(hour / 4.0) * 4, 30});
    TideData tide;
    tide.stationLabel = u"Port Test"_s;
    for (int hour = -6; hour < 30; ++hour)
        tide.points.append({now.addingTimeInterval(3600.0 * hour), 1.5 + std::sin(hour / 2.0)});
    ScreenData data;
    data.weather = weather;
    data.tide = tide;
    data.location = GeoLocation{40.7, -74.0, u"Port Test"_s, std::nullopt};
    data.status = DataStatus::fresh;
    data.fetchedAt = now;
    return data;
}

} // namespace

class TestFaceTextContrast : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { test::setTimeZone("UTC"); }

    // Every text of a face reads at least 3:1, in every palette and every shape the face is
    // offered in, measured as drawn at that size: against what lies under its glyphs, on nine
    // pixels of every ten, and against nine of every ten pixels of the ground beside them. Each
    // face is drawn at one instant in each shape and palette: as it is, without its texts, and
    // with them inked black and then white (what stays alike is covered), and once more for a
    // text that reads low there (to measure it without only its own drawing). What a face marks
    // as an ornament is not held to it.
    void everyTextReadsInEveryShape_data()
    {
        QTest::addColumn<QString>("face");
        QTest::addColumn<QString>("palette");
        QTest::addColumn<QString>("shape");
        for (const QList<FaceRegistry::FaceType>* list : {&FaceRegistry::all(), &FaceRegistry::implementedCandidates()})
            for (const FaceRegistry::FaceType& type : *list)
                for (const FacePalette& palette : palettesOf(type.descriptor()))
                    for (const Shape& shape : shapesOf(type.descriptor()))
                        QTest::newRow(qPrintable(u"%1 %2 %3"_s.arg(type.id(), palette.id, shape.name)))
                            << type.id() << palette.id << shape.name;
    }
    void everyTextReadsInEveryShape()
    {
        QFETCH(QString, face);
        QFETCH(QString, palette);
        QFETCH(QString, shape);
        const std::unique_ptr<ClockFace> drawn = FaceRegistry::makeDisplayFace(face);
        QVERIFY(drawn);
        const FaceDescriptor& d = drawn->faceDescriptor();
        const QList<Shape> shapes = shapesOf(d);
        const auto at = std::find_if(shapes.begin(), shapes.end(), [&](const Shape& s) { return s.name == shape; });
        QVERIFY(at != shapes.end());
        const Date date = *Date::fromISO8601(u"2026-06-21T17:47:20Z"_s);
        FaceEnvironment env;
        env.useUTC = true;
        env.reducedMotion = true;
        env.palette = FacePalette::by(palette, d.customPalettes);
        env.widgetRendering = at->widget.has_value();
        env.widgetCompact = at->widget && *at->widget <= WidgetTier::medium;
        env.data = freshReadings(date);
        QImage image;
        QStringList low;
        // A text reads where its whole glyph pixels read on what lies under them and on the ground
        // beside them, and where its strokes as drawn read on that ground (for type a few pixels
        // tall, whose strokes are thinner than a pixel, the only measure). A text that something
        // else covers (a tenth of its glyphs hidden) is not what is read there; of one partly
        // covered, what shows is measured.
        // A text whose glyphs fill their ink box (a dash, a bar) has no ground beside them there
        // (measured as 0): it is read on what lies under it alone.
        const auto reads = [](const auto& m) {
            if (m.unchanged >= 0.1)
                return true;
            const bool whole = m.pixels < 20 || (m.low >= 3 && (m.beside == 0 || m.beside >= 3));
            return whole && (m.strokePixels < 4 || m.stroke >= 3);
        };
        for (const test::TextReading& r : test::textReadings(*drawn, at->size, date, env, at->scale, &image)) {
            // A face's ornaments (a word clock's unlit letters, say) are faint on purpose and not
            // read: where the marks sit is held by tst_FaceOrnaments.
            if (r.ornament || reads(r))
                continue;
            // Measured again against the face drawn without that one drawing only.
            const test::TextContrast exact = test::textContrast(
                *drawn, at->size, date, env, r.text, at->scale, [ink = r.ink](const QRectF& box) { return box == ink; });
            if (reads(exact))
                continue;
            low << u"\"%1\" %2:1 under its glyphs, %3:1 beside them, strokes %4:1 (%5 px at %6,%7)"_s.arg(r.text)
                       .arg(exact.low, 0, 'f', 2)
                       .arg(exact.beside, 0, 'f', 2)
                       .arg(exact.stroke, 0, 'f', 2)
                       .arg(exact.pixels)
                       .arg(r.ink.x(), 0, 'f', 0)
                       .arg(r.ink.y(), 0, 'f', 0);
        }
        if (!low.isEmpty()) {
            const QString picture = u"%1/contrast-%2.png"_s.arg(QDir::tempPath(), QString(QTest::currentDataTag()).replace(u' ', u'-'));
            test::savePng(image, picture);
            low << picture;
        }
        QVERIFY2(low.isEmpty(), qPrintable(low.join(u"\n")));
    }

    // Every text here reads at least 3:1 against what lies under it, on nine pixels
    // of every ten of its glyphs, and against nine of every ten pixels of the ground beside them.
    void textsRead_data()
    {
        QTest::addColumn<QString>("face");
        QTest::addColumn<QString>("palette");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QString>("instant");
        QTest::addColumn<QString>("text");     // the text measured, or empty with `follows`
        QTest::addColumn<QString>("follows");  // the text drawn just before the one measured
        QTest::addColumn<Near>("near");
        QTest::addColumn<bool>("compact");  // drawn as a compact widget

        const QSize wide(1920, 1080), square(1080, 1080), tall(800, 1280);
        const auto row = [](const QString& name) -> QTestData& { return QTest::newRow(qPrintable(name)); };

        // The seed head grows over the readout from about :55.
        for (const QString& palette : {u"bio"_s, u"mono"_s})
            for (const auto& [shape, size] : {std::pair{u"16:9"_s, wide}, {u"square"_s, square}, {u"portrait"_s, tall}})
                for (const QString& instant : {u"09:55:00"_s, u"09:59:30"_s})
                    row(u"bloom %1 %2 %3"_s.arg(palette, shape, instant))
                        << "bloom" << palette << size << 1.0 << u"2026-06-21T%1Z"_s.arg(instant) << instant << QString()
                        << Near{} << false;

        // The caption and date under the board, on the bare ground.
        for (const auto& [palette, name] : {std::pair{u"solari"_s, u"Solari"_s}, {u"amber"_s, u"Amber"_s}, {u"ivory"_s, u"Ivory"_s}})
            for (const auto& [shape, size] : {std::pair{u"16:9"_s, wide}, {u"portrait"_s, tall}}) {
                row(u"flipboard %1 caption %2"_s.arg(palette, shape))
                    << "flipboard" << palette << size << 1.0 << "2026-06-21T09:20:00Z" << u"Local · "_s + name
                    << QString() << Near{} << false;
                row(u"flipboard %1 date %2"_s.arg(palette, shape))
                    << "flipboard" << palette << size << 1.0 << "2026-06-21T09:20:00Z" << QString()
                    << u"Local · "_s + name << Near{} << false;
            }

        // White lettering on the day sky, from early morning to the evening, full screen and as a
        // large widget.
        for (const QString& instant : {u"07:10"_s, u"09:20"_s, u"11:40"_s, u"13:00"_s, u"15:30"_s, u"17:30"_s})
            for (const auto& [shape, size] : {std::pair{u"16:9"_s, wide}, {u"square"_s, square}, {u"portrait"_s, tall},
                                              {u"large"_s, QSize(364, 382)}}) {
                const ClockTime clock(*Date::fromISO8601(u"2026-06-21T%1:00Z"_s.arg(instant)), true);
                const QString time = QString::asprintf("%d:%02d", clock.hour % 12 == 0 ? 12 : clock.hour % 12, clock.minute);
                for (const QString& text : {time, clock.hour < 12 ? u"AM"_s : u"PM"_s, u"SUNDAY · JUNE 21"_s})
                    row(u"quellor sky %1 %2 %3"_s.arg(instant, shape, text))
                        << "quellor-sky" << "sky" << size << (shape == u"large" ? 2.0 : 1.0)
                        << u"2026-06-21T%1:00Z"_s.arg(instant) << text
                        << QString() << Near{} << false;
            }

        // At dawn and dusk the sun passes low beside the block; a compact widget sets the time alone.
        for (const QString& instant : {u"06:20"_s, u"18:40"_s})
            for (const QString& text : {instant == u"06:20" ? u"6:20"_s : u"6:40"_s, u"SUNDAY · JUNE 21"_s})
                row(u"quellor sky %1 16:9 %2"_s.arg(instant, text))
                    << "quellor-sky" << "sky" << wide << 1.0 << u"2026-06-21T%1:00Z"_s.arg(instant) << text << QString()
                    << Near{} << false;
        for (const auto& [instant, time] : {std::pair{u"06:20"_s, u"6:20"_s}, {u"07:10"_s, u"7:10"_s}, {u"09:20"_s, u"9:20"_s},
                                            {u"13:00"_s, u"1:00"_s}, {u"17:30"_s, u"5:30"_s}, {u"18:40"_s, u"6:40"_s}})
            for (const auto& [name, size] : {std::pair{u"small"_s, QSize(170, 170)}, {u"medium"_s, QSize(364, 170)}})
                row(u"quellor sky %1 compact %2"_s.arg(instant, name))
                    << "quellor-sky" << "sky" << size << 2.0 << u"2026-06-21T%1:00Z"_s.arg(instant) << time << QString()
                    << Near{} << true;

        // Sunrise in amber, sunset in cyan, and the seconds in amber.
        for (const QString& palette : {u"daybreak"_s, u"sky"_s, u"deep-space"_s}) {
            row(u"day arc %1 sunrise"_s.arg(palette))
                << "day-arc" << palette << wide << 1.0 << "2026-06-21T16:20:07Z" << QString() << "SUNRISE" << Near{} << false;
            row(u"day arc %1 sunset"_s.arg(palette))
                << "day-arc" << palette << wide << 1.0 << "2026-06-21T16:20:07Z" << QString() << "SUNSET" << Near{} << false;
            row(u"day arc %1 seconds"_s.arg(palette))
                << "day-arc" << palette << wide << 1.0 << "2026-06-21T16:20:07Z" << "07" << QString() << Near{} << false;
        }

        // The month under the pointer (JUNE, set letter by letter; U and N stand nearest the top).
        for (const QString& palette : {u"sky"_s, u"bio"_s, u"mono"_s})
            for (const QString& letter : {u"U"_s, u"N"_s})
                row(u"circular calendar %1 month %2"_s.arg(palette, letter))
                    << "circular-calendar" << palette << square << 1.0 << "2026-06-21T09:20:00Z" << letter
                    << QString() << Near{0.5, 0.5 - 0.35} << false;

        // The H, M and S captions (the numbers alone in portrait).
        for (const QString& palette : {u"instrument-panel"_s, u"brass"_s, u"paper"_s}) {
            for (const QString& text : {u"H 09"_s, u"M 41"_s, u"S 07"_s})
                row(u"maya %1 %2"_s.arg(palette, text))
                    << "maya" << palette << wide << 1.0 << "2026-09-30T09:41:07Z" << text << QString() << Near{} << false;
            row(u"maya %1 portrait"_s.arg(palette))
                << "maya" << palette << tall << 1.0 << "2026-09-30T09:41:07Z" << "41" << QString() << Near{} << false;
        }

        // The words on the hour hand, in every palette (the hand lies to the right at 03:10).
        for (const FacePalette& palette : AboutTimeFace::palettes()) {
            const Date date = *Date::fromISO8601(u"2026-06-21T03:10:00Z"_s);
            row(u"about time %1 hour words"_s.arg(palette.id))
                << "about-time" << palette.id << square << 1.0 << "2026-06-21T03:10:00Z"
                << AboutTimeFace::phrase(date).hour << QString() << Near{} << false;
            row(u"about time %1 minute words"_s.arg(palette.id))
                << "about-time" << palette.id << square << 1.0 << "2026-06-21T03:10:00Z"
                << AboutTimeFace::phrase(date).minute << QString() << Near{} << false;
        }

        // The lit second beside the groove, at 4K and at 1080p, still and mid-second.
        for (const FacePalette& palette : CarouselFace::palettes())
            for (const auto& [name, size, scale] : {std::tuple{u"4K"_s, wide, 2.0}, {u"1080p"_s, wide, 1.0}})
                for (const QString& instant : {u"09:41:07.000"_s, u"09:41:07.600"_s})
                    row(u"carousel %1 %2 %3"_s.arg(palette.id, name, instant))
                        << "carousel" << palette.id << size << scale << u"2026-09-30T%1Z"_s.arg(instant) << "07"
                        << QString() << Near{0.5 + 0.92 * 207 / 480 * 1080 / 1920.0, 0.5} << false;

        // The warm readings and categories where weather is known.
        for (const QString& palette : {u"instrument-panel"_s, u"storm"_s, u"sky"_s})
            for (const QString& text : {u"SENSITIVE"_s, u"HIGH"_s, u"14\u00B0C"_s, u"TEMPERATURE"_s})
                row(u"elements %1 %2"_s.arg(palette, text))
                    << "elements" << palette << QSize(1200, 800) << 1.0 << "2026-09-30T09:41:07Z" << text << QString()
                    << Near{} << false;

        // The cell labels.
        for (const QString& palette : {u"brass"_s, u"phosphor-green"_s, u"paper"_s, u"mono"_s})
            for (const auto& [shape, size] : {std::pair{u"16:9"_s, wide}, {u"portrait"_s, tall}})
                for (const QString& label : {u"HOURS"_s, u"MINUTES"_s, u"SECONDS"_s})
                    row(u"cipher %1 %2 %3"_s.arg(palette, shape, label))
                        << "cipher" << palette << size << 1.0 << "2026-09-30T09:41:07Z" << label << QString()
                        << Near{} << false;

        // The day part and the high, in amber, on a light palette (the sample weather).
        for (const QString& palette : {u"sky"_s}) {
            for (const QString& text : {u"in the afternoon"_s, u"HIGH 24°    LOW 14°"_s})
                row(u"word weather %1 %2"_s.arg(palette, text))
                    << "wordWeather" << palette << wide << 1.0 << "2026-06-21T14:20:07Z" << text << QString() << Near{}
                    << false;
            row(u"word weather %1 compact day part"_s.arg(palette))
                << "wordWeather" << palette << QSize(364, 170) << 2.0 << "2026-06-21T14:20:07Z"
                << u"in the afternoon · 19°C (sample)"_s << QString() << Near{} << true;
        }

        // The readings' labels and the chart's turning points (the second "H 09:00" is the chart's).
        for (const QString& palette : {u"sky"_s, u"bio"_s, u"mono"_s})
            for (const auto& [shape, size] : {std::pair{u"16:9"_s, wide}, {u"square"_s, square}, {u"portrait"_s, tall}})
                for (const QString& text : {u"STATION"_s, u"LEVEL"_s, u"STATE"_s, u"NEXT"_s, u"H 09:00"_s, u"L 15:00"_s})
                    row(u"tide %1 %2 %3"_s.arg(palette, shape, text))
                        << "tide" << palette << size << 2.0 << "2026-09-30T09:41:07Z" << text << QString() << Near{}
                        << false;

        // The cell labels on a medium widget, where they are smallest (4.5 points), at 4
        // pixels a point (at 2 their glyphs leave too few pixels whole for this measure: the
        // Cipher face's own test holds them there).
        for (const QString& palette : {u"brass"_s, u"phosphor-green"_s, u"paper"_s, u"mono"_s})
            for (const QString& label : {u"HOURS"_s, u"MINUTES"_s})
                row(u"cipher %1 medium %2"_s.arg(palette, label))
                    << "cipher" << palette << QSize(364, 170) << 4.0 << "2026-06-21T14:20:07Z" << label << QString()
                    << Near{} << false;

        // The three captions.
        for (const QString& palette : {u"neon"_s, u"bio"_s, u"ember"_s})
            for (const auto& [shape, size] : {std::pair{u"16:9"_s, wide}, {u"portrait"_s, tall}})
                for (const QString& text : {u"HOUR"_s, u"MINUTE"_s, u"SECOND"_s})
                    row(u"polyrhythm %1 %2 %3"_s.arg(palette, shape, text))
                        << "polyrhythm" << palette << size << 1.0 << "2026-06-21T14:20:07Z" << text << QString()
                        << Near{} << false;

        // The time and the seconds over the drifting colour field, at several instants.
        for (const QString& instant : {u"14:20:07"_s, u"14:20:19"_s, u"14:20:41"_s, u"03:47:53"_s})
            for (const auto& [shape, size] : {std::pair{u"16:9"_s, wide}, {u"portrait"_s, tall}}) {
                const QString time = instant.left(5);
                for (const QString& text : {time, instant.right(2)})
                    row(u"lumina dark %1 %2 %3"_s.arg(instant, shape, text))
                        << "lumina" << "dark" << size << 1.0 << u"2026-06-21T%1Z"_s.arg(instant) << text << QString()
                        << Near{} << false;
            }

        // The place under the moon.
        for (const QString& palette : {u"mono"_s, u"bio"_s, u"sky"_s})
            for (const auto& [shape, size] : {std::pair{u"16:9"_s, wide}, {u"square"_s, square}, {u"portrait"_s, tall}})
                row(u"moon track %1 %2 place"_s.arg(palette, shape))
                    << "moon-track" << palette << size << 1.0 << "2026-06-21T14:20:07Z" << u"PORT TEST"_s << QString()
                    << Near{} << false;

        // The time while the sun passes beside it on a square canvas and a large widget: New York
        // on 21 June, 08:18-09:37 and 16:18-17:41 there (12:18-13:37 and 20:18-21:41 UTC).
        for (const QString& palette : {u"daybreak"_s, u"sky"_s, u"deep-space"_s})
            for (const auto& [shape, size, scale] : {std::tuple{u"square"_s, square, 1.0}, {u"large"_s, QSize(364, 382), 2.0}})
                for (const QString& instant : {u"12:18"_s, u"12:50"_s, u"13:30"_s, u"20:20"_s, u"21:00"_s, u"21:40"_s})
                    row(u"day arc %1 %2 time at %3"_s.arg(palette, shape, instant))
                        << "day-arc" << palette << size << scale << u"2026-06-21T%1:00Z"_s.arg(instant) << instant
                        << QString() << Near{} << false;

        // The names over sunrise and sunset.
        for (const QString& palette : {u"daybreak"_s, u"sky"_s, u"deep-space"_s})
            for (const auto& [shape, size] : {std::pair{u"16:9"_s, wide}, {u"square"_s, square}, {u"portrait"_s, tall}})
                for (const QString& text : {u"SUNRISE"_s, u"SUNSET"_s})
                    row(u"day arc %1 %2 %3"_s.arg(palette, shape, text))
                        << "day-arc" << palette << size << 1.0 << "2026-06-21T16:20:07Z" << text << QString() << Near{}
                        << false;

        // The outer rings' labels (the faintest) on the light palettes.
        for (const QString& palette : {u"paper"_s, u"sky"_s})
            for (const QString& text : {u"QUARTER Q2 · month 3 of 3"_s, u"ZODIAC Cancer · 1.6°"_s, u"YEAR 2026 · day 172 of 365"_s})
                row(u"concentric %1 %2"_s.arg(palette, text.section(u' ', 0, 0)))
                    << "concentric" << palette << square << 1.0 << "2026-06-21T14:20:07Z" << text << QString() << Near{}
                    << false;

        // The hour numbers where the track's glow runs thickest (the beads, the clock's hands, away
        // from them at 17:47:20).
        for (const QString& palette : {u"neon"_s, u"bio"_s, u"ember"_s})
            for (const auto& [shape, size] : {std::pair{u"16:9"_s, wide}, {u"square"_s, square}, {u"portrait"_s, tall}})
                for (const QString& text : {u"3"_s, u"4"_s, u"5"_s, u"6"_s})
                    row(u"lorenz %1 %2 %3"_s.arg(palette, shape, text))
                        << "lorenz" << palette << size << 1.0 << "2026-06-21T17:47:20Z" << text << QString() << Near{}
                        << false;

        // The age of old station data in amber, on the full chart and on a medium widget.
        for (const QString& palette : {u"sky"_s, u"bio"_s, u"mono"_s}) {
            row(u"tide %1 age"_s.arg(palette))
                << "tide" << palette << wide << 1.0 << "2026-09-30T09:41:07Z" << u"3 H AGO"_s << QString() << Near{}
                << false;
            row(u"tide %1 age compact"_s.arg(palette))
                << "tide" << palette << QSize(364, 170) << 2.0 << "2026-09-30T09:41:07Z" << u"3 H AGO"_s << QString()
                << Near{} << true;
        }
    }
    void textsRead()
    {
        QFETCH(QString, face);
        QFETCH(QString, palette);
        QFETCH(QSize, size);
        QFETCH(double, scale);
        QFETCH(QString, instant);
        QFETCH(QString, text);
        QFETCH(QString, follows);
        QFETCH(Near, near);
        QFETCH(bool, compact);

        const std::unique_ptr<ClockFace> drawn = makeFace(face);
        QVERIFY(drawn);
        FaceEnvironment env;
        env.useUTC = true;
        env.widgetCompact = compact;
        // A canvas of a widget's size is drawn as a widget.
        env.widgetRendering = size.width() < 400;
        env.palette = FacePalette::by(palette, drawn->faceDescriptor().customPalettes);
        const std::optional<Date> date = Date::fromISO8601(instant);
        QVERIFY(date);
        if (face == u"elements") {
            WeatherData weather;
            weather.temperatureC = 14;
            weather.aqi = 120;
            weather.uvIndex = 7;
            ScreenData data;
            data.weather = weather;
            data.status = DataStatus::fresh;
            env.data = data;
        }
        if (face == u"tide") {
            // A station's predictions, fetched three hours before: stale, and still shown.
            TideData tide;
            tide.stationLabel = u"Port Test"_s;
            const Date start = *Date::fromISO8601(u"2026-09-30T06:00:00Z"_s);
            for (int hour = 0; hour < 12; ++hour)
                tide.points.append({start.addingTimeInterval(3600.0 * hour), 1.5 + std::sin(hour / 2.0)});
            ScreenData data;
            data.tide = tide;
            data.status = DataStatus::stale;
            data.fetchedAt = date->addingTimeInterval(-3 * 3600.0);
            env.data = data;
        }
        if (face == u"moon-track") {
            ScreenData data;
            data.location = GeoLocation{40.7, -74.0, u"Port Test"_s, std::nullopt};
            env.data = data;
        }
        QCOMPARE(env.palette.id, palette);

        if (!follows.isEmpty()) {
            const QList<test::TextInk> texts = test::renderFaceTexts(*drawn, size, *date, env, scale);
            for (qsizetype i = 0; i + 1 < texts.size() && text.isEmpty(); ++i)
                if (texts[i].text == follows)
                    text = texts[i + 1].text;
            QVERIFY2(!text.isEmpty(), qPrintable(test::describeTexts(texts)));
        }
        std::function<bool(const QRectF&)> which;
        if (near.x >= 0) {
            const QPointF point(near.x * size.width() * scale, near.y * size.height() * scale);
            which = [point, size, scale](const QRectF& ink) {
                return QLineF(ink.center(), point).length() < 0.06 * std::min(size.width(), size.height()) * scale;
            };
        }
        const test::TextContrast contrast = test::textContrast(*drawn, size, *date, env, text, scale, which);
        const QString picture = QStringLiteral("%1/contrast-%2.png").arg(QDir::tempPath(), QString(QTest::currentDataTag()).replace(u' ', u'-'));
        QVERIFY2(contrast.pixels >= 20, qPrintable(text + QStringLiteral(": too few glyph pixels (%1)").arg(contrast.pixels)));
        // The glyphs changed the pixels they cover: the measurement is where the text is.
        QVERIFY2(contrast.unchanged < 0.1, qPrintable(QStringLiteral("%1: %2 of its glyph pixels unchanged")
                                                          .arg(text)
                                                          .arg(contrast.unchanged, 0, 'f', 2)));
        // A text stands on the ground beside its strokes too, not only on what lies right under
        // them (a shade cast round each glyph): that ground reads against it as well. About Time's
        // words are set on its hands, whose own paint fills their boxes.
        const bool besideCounts = face != u"about-time";
        if (contrast.low < 3 || (besideCounts && contrast.beside < 3))
            test::savePng(contrast.image, picture);
        QVERIFY2(contrast.low >= 3, qPrintable(QStringLiteral("%1: %2:1 on a tenth of its glyph pixels (median %3:1; %4)")
                                                   .arg(text)
                                                   .arg(contrast.low, 0, 'f', 2)
                                                   .arg(contrast.median, 0, 'f', 2)
                                                   .arg(picture)));
        if (besideCounts)
            QVERIFY2(contrast.beside >= 3, qPrintable(QStringLiteral("%1: %2:1 against a tenth of the ground beside its strokes (%3)")
                                                          .arg(text)
                                                          .arg(contrast.beside, 0, 'f', 2)
                                                          .arg(picture)));
    }
};

QTEST_MAIN(TestFaceTextContrast)
#include "tst_FaceTextContrast.moc"
