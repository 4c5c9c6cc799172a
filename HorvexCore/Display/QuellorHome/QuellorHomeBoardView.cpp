#include "Display/QuellorHome/QuellorHomeBoardView.h"

#include "Faces/StillLayer.h"
#include "Model/ClockTime.h"
#include "Model/FacePalette.h"
#include "Model/FaceRegistry.h"
#include "Model/TemperatureUnit.h"
#include "Model/WeatherReading.h"
#include "Platform/Surface/Symbols.h"
#include "Platform/ThreadKept.h"

#include <QLocale>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

namespace horvex {

std::optional<QuellorHomeBoardLayout::Tile> QuellorHomeBoardLayout::tile(const QString& id) const
{
    for (const Tile& t : tiles)
        if (t.id == id)
            return t;
    return std::nullopt;
}

namespace {

// ---- Type and colour ----------------------------------------------------------

namespace Style {
constexpr double caption = 12;
constexpr double callout = 16;
constexpr double title2 = 22;
} // namespace Style

// The secondary label colour of a dark scheme.
const Color kSecondary = Color::rgb255(235, 235, 245, 0.6);
const Color kCyan = Color::rgb255(92, 217, 255);
const Color kAmber = Color::rgb255(245, 180, 65);
const Color kBackground = Color::rgb255(4, 9, 18);

// The standard padding inside a tile, and the corner radius of a tile.
constexpr double kPadding = 16;
constexpr double kCornerRadius = 16;

enum class HAlign { leading, center, trailing };

Text styled(const QString& s, const Font& font, Color color) { return Text(s).font(font).foregroundColor(color); }

// One line of text, shrunk toward its smallest scale to fit the width and
// then shortened with an ellipsis if it still does not.
struct Line {
    QString text;
    Font font;
    Color color;
    QSizeF size;
};

QSizeF measure(const GraphicsContext& ctx, const QString& s, const Font& font)
{
    return ctx.resolve(styled(s.isEmpty() ? QStringLiteral(" ") : s, font, Color::white())).measure();
}

Line fitLine(const GraphicsContext& ctx, const QString& s, Font font, Color color, double width, double minScale = 1)
{
    width = std::max(width, 1.0);
    QSizeF size = measure(ctx, s, font);
    if (size.width() > width && minScale < 1) {
        const double smallest = font.size * minScale;
        font.size = std::max(smallest, font.size * width / size.width() * 0.995);
        size = measure(ctx, s, font);
        for (int round = 0; round < 6 && size.width() > width && font.size > smallest; ++round) {
            font.size = std::max(smallest, font.size * 0.97);
            size = measure(ctx, s, font);
        }
    }
    QString text = s;
    if (size.width() > width) {
        qsizetype lo = 0, hi = s.size();
        while (lo < hi) {
            const qsizetype mid = (lo + hi + 1) / 2;
            if (measure(ctx, s.left(mid).trimmed() + QStringLiteral("\u2026"), font).width() <= width)
                lo = mid;
            else
                hi = mid - 1;
        }
        text = s.left(lo).trimmed() + QStringLiteral("\u2026");
        size = measure(ctx, text, font);
    }
    return {text, font, color, size};
}

// Up to `maxLines` lines broken at spaces, the last one shortened.
QList<Line> fitLines(const GraphicsContext& ctx, const QString& s, const Font& font, Color color, double width,
                     int maxLines)
{
    if (maxLines <= 1 || measure(ctx, s, font).width() <= width)
        return {fitLine(ctx, s, font, color, width)};
    const QStringList words = s.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QList<Line> lines;
    QString current;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString candidate = current.isEmpty() ? words[i] : current + QLatin1Char(' ') + words[i];
        if (current.isEmpty() || measure(ctx, candidate, font).width() <= width) {
            current = candidate;
            continue;
        }
        if (lines.size() == maxLines - 1)
            break;
        lines.append(fitLine(ctx, current, font, color, width));
        current = words[i];
    }
    if (lines.size() == maxLines - 1) {
        // The rest of the words, shortened.
        QString rest = current;
        qsizetype used = 0;
        for (const Line& l : lines)
            used += l.text.split(QLatin1Char(' '), Qt::SkipEmptyParts).size();
        rest = QStringList(words.mid(used)).join(QLatin1Char(' '));
        lines.append(fitLine(ctx, rest, font, color, width));
    } else if (!current.isEmpty()) {
        lines.append(fitLine(ctx, current, font, color, width));
    }
    return lines;
}

// A vertical stack of lines and symbols, centred vertically in an area and
// aligned horizontally by the stack's alignment.
struct Stack {
    struct Item {
        QList<Line> lines;    // text
        QString symbol;       // or a symbol of this size, with an optional title beside it
        double symbolSize = 0;
        Color symbolColor;
        std::optional<Line> symbolTitle;
        double height() const
        {
            if (!symbol.isEmpty())
                return std::max(symbolSize, symbolTitle ? symbolTitle->size.height() : 0.0);
            double h = 0;
            for (const Line& l : lines)
                h += l.size.height();
            return h;
        }
        double width() const
        {
            if (!symbol.isEmpty())
                return symbolSize + (symbolTitle ? 6 + symbolTitle->size.width() : 0.0);
            double w = 0;
            for (const Line& l : lines)
                w = std::max(w, l.size.width());
            return w;
        }
    };
    std::vector<Item> items;
    double spacing = 0;
    HAlign align = HAlign::leading;

    void add(const Line& line) { items.push_back({{line}, {}, 0, {}, std::nullopt}); }
    void add(const QList<Line>& lines) { items.push_back({lines, {}, 0, {}, std::nullopt}); }
    void addSymbol(const QString& name, double size, Color color, std::optional<Line> title = std::nullopt)
    {
        items.push_back({{}, name, size, color, title});
    }

    double height() const
    {
        double h = 0;
        for (const Item& i : items)
            h += i.height();
        return h + spacing * double(std::max<size_t>(items.size(), 1) - 1);
    }

    double xFor(const RectF& area, double w) const
    {
        switch (align) {
        case HAlign::leading: return area.left();
        case HAlign::center: return area.left() + (area.width() - w) / 2;
        case HAlign::trailing: return area.right() - w;
        }
        return area.left();
    }

    // Draws and returns the texts and the symbol, top to bottom. Lines fit the width on their
    // own; a stack taller than its area (or a symbol wider than it) is drawn smaller as a whole,
    // so it never crosses the tile's outline. An area with no room draws nothing.
    void draw(GraphicsContext& ctx, const RectF& area, QStringList* texts, QString* symbol) const
    {
        if (!(area.width() > 0) || !(area.height() > 0))
            return;
        double w = 0;
        for (const Item& item : items)
            w = std::max(w, item.width());
        const double fit = std::min({1.0, area.width() / std::max(w, 1e-9), area.height() / std::max(height(), 1e-9)});
        if (fit < 1) {
            ctx.translateBy(area.left(), area.top());
            ctx.scaleBy(fit, fit);
            ctx.translateBy(-area.left(), -area.top());
            drawItems(ctx, RectF(area.left(), area.top(), area.width() / fit, area.height() / fit), texts, symbol);
            ctx.translateBy(area.left(), area.top());
            ctx.scaleBy(1 / fit, 1 / fit);
            ctx.translateBy(-area.left(), -area.top());
        } else {
            drawItems(ctx, area, texts, symbol);
        }
    }

private:
    void drawItems(GraphicsContext& ctx, const RectF& area, QStringList* texts, QString* symbol) const
    {
        double y = area.top() + (area.height() - height()) / 2;
        for (const Item& item : items) {
            const double h = item.height();
            if (!item.symbol.isEmpty()) {
                const double x = xFor(area, item.width());
                Symbols::draw(ctx, item.symbol, PointF(x + item.symbolSize / 2, y + h / 2), item.symbolSize,
                              item.symbolColor);
                if (symbol)
                    *symbol = item.symbol;
                if (item.symbolTitle) {
                    const Line& t = *item.symbolTitle;
                    ctx.draw(styled(t.text, t.font, t.color), PointF(x + item.symbolSize + 6, y + h / 2),
                             UnitPoint::leading());
                    if (texts)
                        texts->append(t.text);
                }
            } else {
                double ly = y;
                for (const Line& l : item.lines) {
                    ctx.draw(styled(l.text, l.font, l.color), PointF(xFor(area, l.size.width()), ly),
                             UnitPoint::topLeading());
                    if (texts)
                        texts->append(l.text);
                    ly += l.size.height();
                }
            }
            y += h + spacing;
        }
    }
};

// ---- Configuration ------------------------------------------------------------

std::optional<QString> configString(const QuellorHomeJSONObject& config, const char* key)
{
    const auto it = config.constFind(QLatin1String(key));
    return it == config.constEnd() ? std::nullopt : it->stringValue();
}

bool configBool(const QuellorHomeJSONObject& config, const char* key, bool fallback)
{
    const auto it = config.constFind(QLatin1String(key));
    if (it == config.constEnd())
        return fallback;
    return it->boolValue().value_or(fallback);
}

// ---- Tiles --------------------------------------------------------------------

using Tile = QuellorHomeBoardLayout::Tile;

QString fallbackName(QuellorHomeFallback kind) { return rawValue(kind); }

void drawPlaceholder(GraphicsContext& ctx, const RectF& area, const QuellorHomeTilePlan& plan,
                     QuellorHomeFallback kind, Tile& tile)
{
    const bool omit = kind == QuellorHomeFallback::omit;
    Stack stack;
    stack.spacing = 7;
    stack.align = HAlign::center;
    stack.addSymbol(omit ? QStringLiteral("eye.slash") : QStringLiteral("photo"), 22, kSecondary);
    stack.add(fitLines(ctx, omit ? QStringLiteral("Not shown natively") : QStringLiteral("Preview unavailable"),
                       Font::system(Style::caption, FontWeight::semibold), kSecondary, area.width(), 3));
    stack.draw(ctx, area, &tile.texts, &tile.symbol);
    tile.content = QStringLiteral("placeholder");
    tile.accessibilityLabel = plan.tile.type + QStringLiteral(" uses its declared ") + fallbackName(kind) +
                              QStringLiteral(" fallback");
}

void drawDigitalClock(GraphicsContext& ctx, const RectF& area, const QuellorHomeJSONObject& config,
                      const HorvexSettings& settings, Date date, Tile& tile)
{
    const QTimeZone zone = QuellorHomeBoardView::tileTimeZone(config);
    const bool seconds = configBool(config, "seconds", false);
    const bool showDate = configBool(config, "showDate", true);
    const QString align = configString(config, "align").value_or(QString());
    const std::optional<QString> label = configString(config, "label");
    const QString time = QuellorHomeBoardView::timeText(date, zone, settings.twelveHour, seconds);

    Stack stack;
    stack.spacing = 5;
    stack.align = align == QLatin1String("center") ? HAlign::center
                  : align == QLatin1String("right") ? HAlign::trailing
                                                    : HAlign::leading;
    if (label && !label->isEmpty())
        stack.add(fitLine(ctx, *label, Font::system(Style::caption, FontWeight::semibold), kSecondary, area.width()));
    stack.add(fitLine(ctx, time, Font::system(52, FontWeight::medium, FontDesign::monospaced), kCyan, area.width(),
                      0.24));
    if (showDate)
        stack.add(fitLine(ctx, QuellorHomeBoardView::dateText(date, zone), Font::system(Style::caption).monospacedDigit(),
                          kSecondary, area.width()));
    stack.draw(ctx, area, &tile.texts, nullptr);
    tile.content = QStringLiteral("master-digital");
    tile.accessibilityLabel = QStringLiteral("Time ") + time;
}

void drawTimeZone(GraphicsContext& ctx, const RectF& area, const QuellorHomeJSONObject& config,
                  const HorvexSettings& settings, Date date, Tile& tile)
{
    const QTimeZone zone = QuellorHomeBoardView::tileTimeZone(config);
    const QString label = configString(config, "label").value_or(QString::fromUtf8(zone.id()));
    const QString time =
        QuellorHomeBoardView::timeText(date, zone, settings.twelveHour, configBool(config, "seconds", false));
    Stack stack;
    stack.spacing = 6;
    stack.add(fitLine(ctx, label, Font::system(Style::caption, FontWeight::semibold), kSecondary, area.width()));
    stack.add(fitLine(ctx, time, Font::system(36, FontWeight::medium, FontDesign::monospaced), kAmber, area.width(),
                      0.3));
    stack.draw(ctx, area, &tile.texts, nullptr);
    tile.content = QStringLiteral("timezone");
    tile.accessibilityLabel = label + QStringLiteral(", ") + time;
}

void drawWeather(GraphicsContext& ctx, const RectF& area, const HorvexSettings& settings, const ScreenData& data,
                 Date date, Tile& tile)
{
    // An old reading says its age; one a day old or more is none.
    const WeatherReading reading = WeatherReading::of(data, date);
    const std::optional<WeatherData>& weather = reading.weather;
    const QString symbol = QuellorHomeBoardView::weatherSymbolName(
        weather ? std::optional<qint64>(weather->weatherCode) : std::nullopt);
    Stack stack;
    stack.spacing = 8;
    const Font captionBold = Font::system(Style::caption, FontWeight::semibold);
    const QString heading = reading.isCurrent() || !weather
        ? QStringLiteral("Weather")
        : QStringLiteral("Weather \u00B7 ") + reading.ageLabel();
    stack.addSymbol(symbol, 16, kSecondary, fitLine(ctx, heading, captionBold, kSecondary, area.width() - 22));
    QString spoken;
    if (!weather) {
        const Line none = fitLine(ctx, QStringLiteral("Conditions unavailable"),
                                  Font::system(Style::callout, FontWeight::semibold), kSecondary, area.width());
        stack.add(none);
        spoken = QStringLiteral("Conditions unavailable");
    } else {
        const FormattedTemperature t =
            formattedTemperature(weather->temperatureC, isFahrenheit(settings.temperatureUnit, QLocale()));
        const QString temperature = QString::asprintf("%lld", static_cast<long long>(t.value)) + t.symbol;
        stack.add(fitLine(ctx, temperature, Font::system(42, FontWeight::semibold, FontDesign::rounded), kCyan,
                          area.width(), 0.35));
        QStringList parts{data.location ? data.location->label : QStringLiteral("Current location")};
        if (weather->humidityPct && std::isfinite(*weather->humidityPct))
            parts << QStringLiteral("Humidity %1%").arg(qint64(std::round(*weather->humidityPct)));
        const QString detail = parts.join(QStringLiteral(" \u00B7 "));
        stack.add(fitLines(ctx, detail, Font::system(Style::caption), kSecondary, area.width(), 2));
        spoken = temperature + QStringLiteral(", ") + detail;
        if (!reading.isCurrent())
            spoken += QStringLiteral(", ") + ReadingAge{true, reading.age}.spoken();
    }
    stack.draw(ctx, area, &tile.texts, &tile.symbol);
    tile.content = QStringLiteral("weather");
    tile.accessibilityLabel = QStringLiteral("Weather, ") + spoken;
}

FaceEnvironment faceEnvironment(const QString& faceID, const HorvexSettings& settings, const ScreenData& data,
                                bool reduceMotion)
{
    return settings.renderEnvironment(faceID, reduceMotion, false, false, data);
}

std::shared_ptr<const ClockFace> makeTileFace(const QString& faceID)
{
    std::unique_ptr<ClockFace> face = FaceRegistry::makeFace(faceID);
    if (!face)
        face = FaceRegistry::makeFace(QStringLiteral("wordclock"));
    return face;
}

void drawFaceClock(GraphicsContext& ctx, const RectF& frame, const QString& faceID, const ClockFace* face,
                   const HorvexSettings& settings, const ScreenData& data, Date date, bool reduceMotion, Tile& tile)
{
    const FaceEnvironment env = faceEnvironment(faceID, settings, data, reduceMotion);
    // The face's canvas starts on a whole device pixel, so faces that keep
    // pictures can lay them 1:1.
    const double scale = ctx.pointScale() > 0 ? ctx.pointScale() : 1;
    const PointF origin(std::round(frame.left() * scale) / scale, std::round(frame.top() * scale) / scale);
    const QSizeF size(frame.width(), frame.height());
    ctx.fill(Path::rect(frame), Shading::color(env.palette.background));
    if (face && size.width() > 0 && size.height() > 0)
        ctx.drawLayer([&](GraphicsContext& layer) {
            layer.translateBy(origin.x(), origin.y());
            layer.clip(Path::rect(RectF(0, 0, size.width(), size.height())));
            face->render(layer, size, date, env);
        });
    tile.content = QStringLiteral("clock");
    tile.faceID = faceID;
    const std::optional<FaceDescriptor> descriptor = FaceRegistry::descriptor(faceID);
    tile.accessibilityLabel = (descriptor ? descriptor->name : QStringLiteral("Clock")) + QStringLiteral(" clock, ") +
                              ClockTime(date, settings.useUTC).timeString(settings.twelveHour);
}

void drawUnavailable(GraphicsContext& ctx, QSizeF size)
{
    const double width = std::max(1.0, size.width() - 2 * kPadding);
    Stack stack;
    stack.spacing = 10;
    stack.align = HAlign::center;
    stack.addSymbol(QStringLiteral("rectangle.slash"), 44, kSecondary);
    stack.add(fitLine(ctx, QStringLiteral("Layout unavailable"), Font::system(Style::title2, FontWeight::bold),
                      Color::white(), width));
    stack.add(fitLines(ctx, QStringLiteral("This workspace has no compatible native layout."),
                       Font::system(Style::callout), kSecondary, width, 3));
    stack.draw(ctx, RectF(kPadding, 0, width, size.height()), nullptr, nullptr);
}

// ---- The kept picture ---------------------------------------------------------

// What a tile of the board is planned to show: whether it moves and, for a
// clock tile, the face it shows (made once, not per frame).
struct PlannedTile {
    // It shows seconds or a face that does; every other tile holds its
    // picture for the minute (times without seconds, dates, faces that show
    // nothing finer) or until its data or configuration changes (weather,
    // placeholders).
    bool moves = false;
    std::optional<QString> faceID;           // a clock tile's face
    std::shared_ptr<const ClockFace> face;   // drawn for it
};

PlannedTile planTile(const QuellorHomeTilePlan& plan, const HorvexSettings& settings, const ScreenData& data,
                     bool reduceMotion)
{
    PlannedTile planned;
    if (!plan.disposition.isNative())
        return planned;
    const QString& renderer = plan.disposition.rendererID;
    if (renderer == QLatin1String("master-digital") || renderer == QLatin1String("timezone")) {
        planned.moves = configBool(plan.tile.config, "seconds", false);
    } else if (renderer == QLatin1String("clock")) {
        planned.faceID = QuellorHomeNativeBridge::nativeFaceID(plan.tile);
        if (planned.faceID) {
            planned.face = makeTileFace(*planned.faceID);
            planned.moves = !planned.face ||
                !planned.face->changesOnlyOnTheMinute(faceEnvironment(*planned.faceID, settings, data, reduceMotion));
        }
    }
    return planned;
}

// The tiles of a layout variant, planned once and kept (per drawing thread)
// while the manifest, the variant and what the faces are asked with hold.
struct BoardPlan {
    QuellorHomeWidgetManifest manifest;
    QuellorHomeLayoutVariant variant;
    HorvexSettings settings;
    ScreenData data;
    bool reduceMotion = false;
    bool made = false;
    QList<QuellorHomeTilePlan> plans;  // the drawn tiles, in drawing order
    QList<PlannedTile> tiles;          // what each of them shows, at the same index
};

thread_local quint64 boardPlansMade = 0;

const BoardPlan& boardPlan(const QuellorHomeImport& imported, const QuellorHomeLayoutVariant& variant,
                           const HorvexSettings& settings, const ScreenData& data, bool reduceMotion)
{
    thread_local ThreadKept<BoardPlan> keptHere;
    BoardPlan& kept = *keptHere;
    if (kept.made && kept.reduceMotion == reduceMotion && kept.variant == variant && kept.settings == settings &&
        kept.data == data && kept.manifest == imported.manifest)
        return kept;
    ++boardPlansMade;
    kept = BoardPlan{imported.manifest, variant, settings, data, reduceMotion, true, {}, {}};
    kept.plans = QuellorHomeNativeBridge(imported).plans(variant);
    kept.plans.removeIf([](const QuellorHomeTilePlan& p) {
        return !p.disposition.isNative() && p.disposition.fallback == QuellorHomeFallback::omit;
    });
    kept.tiles.reserve(kept.plans.size());
    for (const QuellorHomeTilePlan& plan : kept.plans)
        kept.tiles.append(planTile(plan, settings, data, reduceMotion));
    return kept;
}

struct StillBoardTag {};

// Everything the kept picture depends on besides its size and resolution.
struct StillBoardKey {
    QList<QuellorHomeTilePlan> plans;  // places, kinds and configurations of every tile
    QuellorHomeTheme theme;
    HorvexSettings settings;
    QPointF drift;
    QString locale;                      // dates and temperature units follow it
    std::optional<WeatherData> weather;  // only when a kept tile shows the weather,
    std::optional<GeoLocation> location;
    QString weatherAge;                  // with its age as shown
    QStringList texts;                   // the kept time tiles' time and date, in their zones
    std::optional<ScreenData> data;      // only when a kept tile shows a face: faces read any of it
    QByteArray zone;                     // likewise, the zone it shows the time in,
    std::optional<qint64> minute;        // the minute it shows and whether motion is reduced
    bool reduceMotion = false;
    friend bool operator==(const StillBoardKey&, const StillBoardKey&) = default;
};

thread_local quint64 stillBoardDrawings = 0;

// A piece of the kept picture around a tile's rounded edge, with the tile's
// rounded shape taken out (so its alpha is what lies outside the shape), to
// lay over a face drawn square: what the face drew outside its rounded tile
// gives way to the board underneath, antialiased as a clip would.
struct CornerPiece {
    Image image;
    RectF at;  // in board points, drift included
};

QList<CornerPiece> cutCornerPieces(const QImage& still, double scale, PointF drift, const RectF& frame)
{
    QList<CornerPiece> pieces;
    const RectF f(frame.left() + drift.x(), frame.top() + drift.y(), frame.width(), frame.height());
    const double left = f.left() * scale, top = f.top() * scale, right = f.right() * scale, bottom = f.bottom() * scale;
    if (!std::isfinite(left) || !std::isfinite(top) || !std::isfinite(right) || !std::isfinite(bottom) ||
        std::max({std::abs(left), std::abs(top), std::abs(right), std::abs(bottom)}) > 1e6)
        return pieces;
    // A face may reach a pixel past its frame (its origin is rounded to a
    // whole pixel): one more on every side.
    const int x0 = int(std::floor(left)) - 1, y0 = int(std::floor(top)) - 1;
    const int x1 = int(std::ceil(right)) + 1, y1 = int(std::ceil(bottom)) + 1;
    const int w = x1 - x0, h = y1 - y0;
    // The corner curve leaves the straight edge within 1.53 radii of the corner.
    const int corner = int(std::ceil(2 * kCornerRadius * scale)) + 2;
    const int band = 3;  // the pixel outside, the edge's own and one inside
    QList<QRect> rects;
    if (2 * corner >= w || 2 * corner >= h) {
        rects << QRect(x0, y0, w, h);
    } else {
        rects << QRect(x0, y0, corner, corner) << QRect(x1 - corner, y0, corner, corner)
              << QRect(x0, y1 - corner, corner, corner) << QRect(x1 - corner, y1 - corner, corner, corner)
              << QRect(x0 + corner, y0, w - 2 * corner, band) << QRect(x0 + corner, y1 - band, w - 2 * corner, band)
              << QRect(x0, y0 + corner, band, h - 2 * corner) << QRect(x1 - band, y0 + corner, band, h - 2 * corner);
    }
    for (const QRect& wanted : rects) {
        const QRect r = wanted.intersected(still.rect());
        if (r.isEmpty())
            continue;
        QImage piece = still.copy(r).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QImage shape(r.size(), QImage::Format_ARGB32_Premultiplied);
        if (piece.isNull() || shape.isNull())
            return {};
        shape.fill(Qt::transparent);
        {
            GraphicsContext mask(shape, scale);
            mask.translateBy(-r.x() / scale, -r.y() / scale);
            mask.fill(Path::roundedRect(f, kCornerRadius), Shading::color(Color::white()));
        }
        {
            QPainter p(&piece);
            p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
            p.drawImage(0, 0, shape);
        }
        pieces.append({Image(std::move(piece)), RectF(r.x() / scale, r.y() / scale, r.width() / scale,
                                                      r.height() / scale)});
    }
    return pieces;
}

// The pieces of every tile (none for a tile whose frame is empty), cut again
// only when the kept picture was drawn afresh: the tiles, their places, the
// drift and the size are all part of what it is kept by.
const QList<QList<CornerPiece>>& cornerPieces(const QImage& still, double scale, PointF drift,
                                               const std::function<QList<RectF>()>& frames)
{
    struct Pieces {
        qint64 picture = 0;
        double scale = 0;
        bool made = false;
        QList<QList<CornerPiece>> pieces;
    };
    thread_local ThreadKept<Pieces> keptHere;
    Pieces& kept = *keptHere;
    if (kept.made && kept.picture == still.cacheKey() && kept.scale == scale)
        return kept.pieces;
    kept.pieces.clear();
    for (const RectF& frame : frames())
        kept.pieces.append(frame.isEmpty() ? QList<CornerPiece>() : cutCornerPieces(still, scale, drift, frame));
    kept.picture = still.cacheKey();
    kept.scale = scale;
    kept.made = true;
    return kept.pieces;
}

} // namespace

// ---- The board ----------------------------------------------------------------

QuellorHomeAspect QuellorHomeBoardView::aspect(QSizeF size)
{
    const double ratio = size.width() / std::max(size.height(), 1.0);
    if (ratio < 1.2)
        return QuellorHomeAspect::narrow;
    if (ratio > 2.05)
        return QuellorHomeAspect::ultrawide;
    return QuellorHomeAspect::wide;
}

RectF QuellorHomeBoardView::tileFrame(const QuellorHomeRect& rect, QSizeF size)
{
    const double w = rect.w * size.width(), h = rect.h * size.height();
    const double cx = (rect.x + rect.w / 2) * size.width(), cy = (rect.y + rect.h / 2) * size.height();
    return RectF(cx - w / 2, cy - h / 2, w, h);
}

Color QuellorHomeBoardView::themeColor(const QString& text)
{
    qsizetype start = 0, end = text.size();
    while (start < end && !text[start].isLetterOrNumber())
        ++start;
    while (end > start && !text[end - 1].isLetterOrNumber())
        --end;
    const QStringView digits = QStringView(text).mid(start, end - start);
    // Exactly six hexadecimal digits: no sign, no "0x", no other digits.
    if (digits.size() != 6)
        return kBackground;
    for (const QChar c : digits)
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')))
            return kBackground;
    const uint v = digits.toUInt(nullptr, 16);
    return Color(((v >> 16) & 255) / 255.0, ((v >> 8) & 255) / 255.0, (v & 255) / 255.0, 1);
}

PointF QuellorHomeBoardView::drift(QuellorHomeSurface surface, bool burnInShift, Date date)
{
    if (surface != QuellorHomeSurface::screensaver || !burnInShift)
        return {0, 0};
    const QDateTime utc = date.toQDateTime().toUTC();
    const int minute = utc.isValid() ? utc.time().minute() : 0;
    const double a = minute / 60.0 * 2 * std::numbers::pi;
    return {4 * std::cos(a), 4 * std::sin(a)};
}

QString QuellorHomeBoardView::weatherSymbolName(std::optional<qint64> code)
{
    if (!code)
        return QStringLiteral("cloud.slash");
    const qint64 c = *code;
    if (c == 0)
        return QStringLiteral("sun.max.fill");
    if (c >= 1 && c <= 3)
        return QStringLiteral("cloud.sun.fill");
    if (c >= 45 && c <= 48)
        return QStringLiteral("cloud.fog.fill");
    if ((c >= 51 && c <= 67) || (c >= 80 && c <= 82))
        return QStringLiteral("cloud.rain.fill");
    if ((c >= 71 && c <= 77) || c == 85 || c == 86)
        return QStringLiteral("cloud.snow.fill");
    if (c >= 95 && c <= 99)
        return QStringLiteral("cloud.bolt.rain.fill");
    return QStringLiteral("cloud.fill");
}

QTimeZone QuellorHomeBoardView::tileTimeZone(const QuellorHomeJSONObject& config)
{
    const std::optional<QString> tz = configString(config, "tz");
    if (tz && *tz != QLatin1String("local")) {
        // Only a name from the system's own list of zones is used: the
        // zone database would otherwise look the text up as a file name.
        const QByteArray id = tz->toUtf8();
        if (!id.isEmpty() && id.size() <= 128 && QTimeZone::isTimeZoneIdAvailable(id))
            return QTimeZone(id);
    }
    return QTimeZone::systemTimeZone();
}

QString QuellorHomeBoardView::timeText(Date date, const QTimeZone& zone, bool twelveHour, bool seconds)
{
    const QDateTime local = date.toQDateTime().toTimeZone(zone);
    const QString pattern = twelveHour ? (seconds ? QStringLiteral("h:mm:ss AP") : QStringLiteral("h:mm AP"))
                                       : (seconds ? QStringLiteral("HH:mm:ss") : QStringLiteral("HH:mm"));
    return QLocale::c().toString(local, pattern);
}

QString QuellorHomeBoardView::dateText(Date date, const QTimeZone& zone)
{
    const QDateTime local = date.toQDateTime().toTimeZone(zone);
    const QLocale locale;
    // Weekday, month and day, each abbreviated, in the order the locale writes them.
    const bool monthFirst = locale.language() == QLocale::C || locale.language() == QLocale::English
        ? locale.territory() != QLocale::UnitedKingdom
        : locale.dateFormat(QLocale::ShortFormat).indexOf(QLatin1Char('M')) <
              locale.dateFormat(QLocale::ShortFormat).indexOf(QLatin1Char('d'));
    return locale.toString(local, monthFirst ? QStringLiteral("ddd, MMM d") : QStringLiteral("ddd d MMM"));
}

void QuellorHomeBoardView::render(GraphicsContext& ctx, QSizeF size, Date date, bool reduceMotion,
                                  QuellorHomeBoardLayout* layout) const
{
    QuellorHomeBoardLayout record;
    record.accessibilityLabel = imported.workspace.name + QStringLiteral(" dashboard");
    const double W = size.width(), H = size.height();
    if (!(W > 0) || !(H > 0) || !std::isfinite(W) || !std::isfinite(H)) {
        if (layout)
            *layout = record;
        return;
    }
    const RectF board(0, 0, W, H);
    const Color bg = themeColor(imported.workspace.theme.bg);

    record.aspect = aspect(size);
    const std::optional<QuellorHomeLayoutVariant> variant = imported.selectVariant(sceneID, surface, record.aspect);
    if (!variant) {
        ctx.fill(Path::rect(board), Shading::color(bg));
        drawUnavailable(ctx, size);
        if (layout)
            *layout = record;
        return;
    }
    record.variantID = variant->id;
    // The drift lands on whole device pixels: a picture moved by a fraction of
    // a pixel would be resampled (soft) and faces could not lay their kept
    // pictures 1:1. A fraction of a pixel of drift protects the screen no more.
    const PointF exact = drift(surface, settings.burnInShift, date);
    const double pixels = ctx.pointScale() > 0 ? ctx.pointScale() : 1;
    record.drift = PointF(std::round(exact.x() * pixels) / pixels, std::round(exact.y() * pixels) / pixels);

    const BoardPlan& plan = boardPlan(imported, *variant, settings, screenData, reduceMotion);
    const QList<QuellorHomeTilePlan>& plans = plan.plans;
    const QList<PlannedTile>& tiles = plan.tiles;

    const Color accent = themeColor(imported.workspace.theme.accent);
    const auto tileRecord = [&](const QuellorHomeTilePlan& plan) {
        Tile tile;
        tile.id = plan.tile.id;
        tile.frame = tileFrame(plan.tile.rect, size);
        return tile;
    };
    // A face can reach a tile's rounded corners; the other tiles keep inside
    // their padding, so they need no clip (an antialiased clip over a whole
    // tile is dear at 4K).
    const auto roundsCorners = [](const PlannedTile& planned) { return planned.face != nullptr; };
    // A tile's content, over its fill and under its outline. `clipCorners`
    // false: the caller lays the rounded corners over it afterwards.
    const auto drawContent = [&](GraphicsContext& t, qsizetype i, Tile& tile, bool clipCorners) {
        const QuellorHomeTilePlan& plan = plans[i];
        const PlannedTile& planned = tiles[i];
        const RectF frame = tile.frame;
        if (clipCorners && roundsCorners(planned))
            t.clip(Path::roundedRect(frame, kCornerRadius));
        const RectF content = frame.adjusted(kPadding, kPadding, -kPadding, -kPadding);
        const QuellorHomeRenderDisposition& d = plan.disposition;
        if (!d.isNative()) {
            drawPlaceholder(t, content, plan, d.fallback, tile);
        } else if (d.rendererID == QLatin1String("master-digital")) {
            drawDigitalClock(t, content, plan.tile.config, settings, date, tile);
        } else if (d.rendererID == QLatin1String("timezone")) {
            drawTimeZone(t, content, plan.tile.config, settings, date, tile);
        } else if (d.rendererID == QLatin1String("weather")) {
            drawWeather(t, content, settings, screenData, date, tile);
        } else if (d.rendererID == QLatin1String("clock")) {
            if (planned.faceID)
                drawFaceClock(t, frame, *planned.faceID, planned.face.get(), settings, screenData, date, reduceMotion,
                              tile);
            else
                drawPlaceholder(t, content, plan, plan.capability.fallback, tile);
        } else {
            drawPlaceholder(t, content, plan, plan.capability.fallback, tile);
        }
    };
    const auto fillTile = [](GraphicsContext& t, const Tile& tile) {
        t.fill(Path::roundedRect(tile.frame, kCornerRadius), Shading::color(Color::white(1, 0.045)));
    };
    const auto outlineTile = [](GraphicsContext& stack, const Tile& tile) {
        stack.stroke(Path::roundedRect(tile.frame, kCornerRadius), Shading::color(Color::white(1, 0.1)), 1);
    };
    // Everything behind the tiles, clipped to the board and moved by the drift.
    const auto drawBackdrop = [&](GraphicsContext& stack) {
        stack.clip(Path::rect(board));
        stack.translateBy(record.drift.x(), record.drift.y());
        // The gradient from the background to the accent at a tenth, laid
        // over the opaque background, is the opaque gradient to their tenth
        // mix: drawn so, it replaces pixels instead of blending each one.
        const Color tenth(bg.red + (accent.red - bg.red) * 0.1, bg.green + (accent.green - bg.green) * 0.1,
                          bg.blue + (accent.blue - bg.blue) * 0.1, 1);
        stack.fill(Path::rect(board),
                   Shading::linearGradient(Gradient(QList<Color>{bg, tenth}), PointF(0, 0), PointF(W, H)));
    };

    // Tiles whose picture holds for the minute or until the data changes are
    // kept, with the background, as one finished picture; each frame lays it
    // and draws only the tiles that move on it.
    // The moving tiles are drawn after the kept picture, so they must not
    // reach a tile drawn after them (outline included); else all is drawn afresh.
    bool layered = true;
    for (qsizetype i = 0; i < plans.size() && layered; ++i) {
        if (!tiles[i].moves)
            continue;
        const RectF reach = tileFrame(plans[i].tile.rect, size).adjusted(-1, -1, 1, 1);
        for (qsizetype j = i + 1; j < plans.size() && layered; ++j)
            layered = !reach.intersects(tileFrame(plans[j].tile.rect, size).adjusted(-1, -1, 1, 1));
    }

    if (!layered) {
        ctx.fill(Path::rect(board), Shading::color(bg));
        ctx.drawLayer([&](GraphicsContext& stack) {
            drawBackdrop(stack);
            for (qsizetype i = 0; i < plans.size(); ++i) {
                Tile tile = tileRecord(plans[i]);
                stack.drawLayer([&](GraphicsContext& t) {
                    fillTile(t, tile);
                    drawContent(t, i, tile, true);
                });
                outlineTile(stack, tile);
                record.tiles.append(tile);
            }
        });
        if (layout)
            *layout = record;
        return;
    }

    StillBoardKey key;
    key.plans = plans;
    key.theme = imported.workspace.theme;
    key.settings = settings;
    key.drift = QPointF(record.drift.x(), record.drift.y());
    key.locale = QLocale().name();
    for (qsizetype i = 0; i < plans.size(); ++i) {
        if (tiles[i].moves || !plans[i].disposition.isNative())
            continue;
        const QString& renderer = plans[i].disposition.rendererID;
        if (renderer == QLatin1String("weather")) {
            const WeatherReading reading = WeatherReading::of(screenData, date);
            key.weather = reading.weather;
            key.location = screenData.location;
            key.weatherAge = reading.ageLabel();
        } else if (renderer == QLatin1String("clock") && tiles[i].faceID) {
            key.data = screenData;
            key.zone = QTimeZone::systemTimeZoneId();
            key.minute = qint64(std::floor(date.unixSeconds() / 60));
            key.reduceMotion = reduceMotion;
        } else if (renderer == QLatin1String("master-digital") || renderer == QLatin1String("timezone")) {
            // What such a tile shows of the time, in its zone.
            const QTimeZone zone = tileTimeZone(plans[i].tile.config);
            key.texts << timeText(date, zone, settings.twelveHour, false) << dateText(date, zone);
        }
    }
    // The records of the kept tiles are made with their picture.
    thread_local ThreadKept<QList<Tile>> tilesKept;
    QList<Tile>& keptTiles = *tilesKept;
    const QImage* still = layStillLayer<StillBoardTag, StillBoardKey>(ctx, size, key, [&](GraphicsContext& still) {
        ++stillBoardDrawings;
        keptTiles.clear();
        still.fill(Path::rect(board), Shading::color(bg));
        still.drawLayer([&](GraphicsContext& stack) {
            drawBackdrop(stack);
            for (qsizetype i = 0; i < plans.size(); ++i) {
                Tile tile = tileRecord(plans[i]);
                stack.drawLayer([&](GraphicsContext& t) {
                    fillTile(t, tile);
                    if (!tiles[i].moves)
                        drawContent(t, i, tile, true);
                });
                if (!tiles[i].moves) {
                    outlineTile(stack, tile);
                    keptTiles.append(tile);
                }
            }
        });
    });
    // A moving face is drawn square and its rounded corners are laid over it,
    // cut from the kept picture once: a clip to the rounded tile would be
    // worked out over the whole tile for every stroke of every frame.
    const QList<QList<CornerPiece>>* corners = nullptr;
    if (still && !still->isNull())
        corners = &cornerPieces(*still, ctx.pointScale(), record.drift, [&] {
            QList<RectF> frames;
            for (qsizetype i = 0; i < plans.size(); ++i)
                frames.append(tiles[i].moves && roundsCorners(tiles[i]) ? tileFrame(plans[i].tile.rect, size) : RectF());
            return frames;
        });
    ctx.drawLayer([&](GraphicsContext& stack) {
        stack.clip(Path::rect(board));
        stack.translateBy(record.drift.x(), record.drift.y());
        qsizetype kept = 0;
        for (qsizetype i = 0; i < plans.size(); ++i) {
            if (!tiles[i].moves) {
                record.tiles.append(kept < keptTiles.size() ? keptTiles[kept++] : tileRecord(plans[i]));
                continue;
            }
            Tile tile = tileRecord(plans[i]);
            const bool laid = corners && roundsCorners(tiles[i]) && i < corners->size() && !(*corners)[i].isEmpty();
            stack.drawLayer([&](GraphicsContext& t) { drawContent(t, i, tile, !laid); });
            if (laid)
                for (const CornerPiece& piece : (*corners)[i])
                    stack.draw(piece.image, piece.at.translated(-record.drift.x(), -record.drift.y()));
            outlineTile(stack, tile);
            record.tiles.append(tile);
        }
    });
    if (layout)
        *layout = record;
}

quint64 QuellorHomeBoardView::keptPictureDrawings() { return stillBoardDrawings; }

quint64 QuellorHomeBoardView::tilePlansMade() { return boardPlansMade; }

// ---- The widget ---------------------------------------------------------------

QuellorHomeBoardWidget::QuellorHomeBoardWidget(QuellorHomeBoardView board, QWidget* parent)
    : QWidget(parent), board_(std::move(board))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAccessibleName(board_.imported.workspace.name + QStringLiteral(" dashboard"));
    // Redraw on each whole second, so the clocks tick with the system clock.
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, [this] {
        update();
        timer_.start(1000 - int(QDateTime::currentMSecsSinceEpoch() % 1000));
    });
    timer_.start(1000 - int(QDateTime::currentMSecsSinceEpoch() % 1000));
}

void QuellorHomeBoardWidget::setBoard(QuellorHomeBoardView board)
{
    board_ = std::move(board);
    setAccessibleName(board_.imported.workspace.name + QStringLiteral(" dashboard"));
    update();
}

void QuellorHomeBoardWidget::setReduceMotion(bool reduceMotion)
{
    reduceMotion_ = reduceMotion;
    update();
}

void QuellorHomeBoardWidget::paintEvent(QPaintEvent*)
{
    const double scale = devicePixelRatioF();
    const QSize pixels(int(std::ceil(width() * scale)), int(std::ceil(height() * scale)));
    if (pixels.isEmpty())
        return;
    if (frame_.size() != pixels)
        frame_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    frame_.fill(Qt::transparent);
    {
        GraphicsContext context(frame_, scale);
        board_.render(context, QSizeF(width(), height()), Date::now(), reduceMotion_, &layout_);
    }
    frame_.setDevicePixelRatio(scale);
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), frame_);
    setAccessibleDescription(QStringList([this] {
        QStringList labels;
        for (const auto& t : layout_.tiles)
            labels << t.accessibilityLabel;
        return labels;
    }()).join(QStringLiteral("; ")));
}

} // namespace horvex
