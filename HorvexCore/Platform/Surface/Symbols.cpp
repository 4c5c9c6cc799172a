#include "Platform/Surface/Symbols.h"

#include <QFont>
#include <QHash>
#include <QMutex>
#include <QRawFont>

#include <array>
#include <cmath>
#include <numbers>

namespace horvex::Symbols {

namespace {

// A symbol is one glyph or a few glyphs laid over each other (the font has
// no cloud with rain or sun, so those are composed of its cloud, drops, flakes
// and sun). Each glyph lists Material Icons code points, best first; the first
// one the installed font has is used (older builds of the font lack some icons).
struct Layer {
    std::array<char32_t, 3> codePoints;
    double scale = 1;   // of the symbol's size
    double dx = 0;      // offset of the glyph's centre, in symbol sizes
    double dy = 0;
};

struct Entry {
    const char* name;
    QList<Layer> layers;
};

constexpr char32_t kSun = 0xe81a, kSunOld = 0xe430, kCloud = 0xe2bd, kCloudOutline = 0xe2c2, kDrop = 0xe798,
                   kFlake = 0xeb3b;

const QList<Entry>& table()
{
    static const QList<Entry> entries{
        {"sun.max.fill", {{{kSun, kSunOld, 0}}}},
        {"cloud.sun.fill", {{{kSun, kSunOld, 0}, 0.62, -0.2, -0.2}, {{kCloud, 0, 0}, 0.82, 0.08, 0.1}}},
        {"cloud.fill", {{{kCloud, 0xe42d, 0}}}},
        {"cloud.fog.fill", {{{0xe818 /*foggy*/, 0xe3c7 /*dehaze*/, 0}}}},
        {"cloud.drizzle.fill",
         {{{kCloud, 0, 0}, 0.8, 0, -0.14}, {{kDrop, 0, 0}, 0.26, -0.14, 0.32}, {{kDrop, 0, 0}, 0.26, 0.14, 0.32}}},
        {"cloud.rain.fill",
         {{{kCloud, 0, 0}, 0.8, 0, -0.14},
          {{kDrop, 0, 0}, 0.28, -0.22, 0.32},
          {{kDrop, 0, 0}, 0.28, 0, 0.36},
          {{kDrop, 0, 0}, 0.28, 0.22, 0.32}}},
        {"cloud.snow.fill",
         {{{kCloud, 0, 0}, 0.8, 0, -0.14}, {{kFlake, 0, 0}, 0.26, -0.16, 0.34}, {{kFlake, 0, 0}, 0.26, 0.16, 0.34}}},
        {"cloud.bolt.rain.fill", {{{0xebdb /*thunderstorm*/, 0xea0b /*bolt*/, 0}}}},
        {"cloud.rain",
         {{{kCloudOutline, kCloud, 0}, 0.8, 0, -0.14},
          {{kDrop, 0, 0}, 0.24, -0.18, 0.32},
          {{kDrop, 0, 0}, 0.24, 0.18, 0.32}}},
        {"thermometer.medium", {{{0xf076 /*thermostat*/, 0xe1ff /*device_thermostat*/, 0}}}},
        {"location.slash", {{{0xe0c7 /*location_off*/, 0xe1b6 /*location_disabled*/, 0}}}},
        {"questionmark.circle", {{{0xe8fd /*help_outline*/, 0xe887 /*help*/, 0}}}},
        {"arrow.up.right.square", {{{0xe89e /*open_in_new*/, 0xe895 /*launch*/, 0}}}},
        {"display.2", {{{0xe30c /*desktop_windows*/, 0xe30b /*desktop_mac*/, 0}}}},
        {"wifi.slash", {{{0xe648 /*signal_wifi_off*/, 0xe1da /*wifi_off*/, 0}}}},
        {"speedometer", {{{0xe9e4 /*speed*/, 0xe8b5 /*schedule*/, 0}}}},
        {"drop.fill", {{{kDrop, 0xe91c /*opacity*/, 0}}}},
        {"water.waves", {{{0xe176 /*waves*/, 0xf084 /*water*/, 0}}}},
        {"sun.horizon.fill", {{{0xe1c6 /*wb_twilight*/, kSunOld, 0}}}},
        {"calendar.badge.exclamationmark", {{{0xe615 /*event_busy*/, 0xe878 /*event*/, 0}}}},
        {"hourglass", {{{0xea5b /*hourglass_empty*/, 0xe88b /*hourglass_full*/, 0}}}},
        {"cloud.slash", {{{0xe2c1 /*cloud_off*/, kCloud, 0}}}},
        {"eye.slash", {{{0xe8f5 /*visibility_off*/, 0, 0}}}},
        {"photo", {{{0xe410 /*photo*/, 0xe3f4 /*image*/, 0}}}},
        {"rectangle.slash", {{{0xef47 /*web_asset_off*/, 0xe99d /*desktop_access_disabled*/, 0}}}},
        // Controls of the windows.
        {"gearshape", {{{0xe8b8 /*settings*/, 0, 0}}}},
        {"chevron.backward", {{{0xe5cb /*chevron_left*/, 0, 0}}}},
        {"xmark", {{{0xe5cd /*close*/, 0, 0}}}},
        {"display.2", {{{0xe30c /*desktop_windows*/, 0, 0}}}},
        {"rectangle.slash", {{{0xe14b /*block*/, 0, 0}}}},
        {"chevron.right", {{{0xe5cc /*chevron_right*/, 0, 0}}}},
        {"chevron.down", {{{0xe5cf /*expand_more*/, 0, 0}}}},
        {"chevron.compact.up", {{{0xe316 /*keyboard_arrow_up*/, 0, 0}}}},
        {"chevron.compact.down", {{{0xe313 /*keyboard_arrow_down*/, 0, 0}}}},
        {"slider.horizontal.3", {{{0xe429 /*tune*/, 0, 0}}}},
        {"rectangle.3.group", {{{0xe1bd /*widgets*/, 0, 0}}}},
        {"applewatch", {{{0xe334 /*watch*/, 0, 0}}}},
        {"tv", {{{0xe333 /*tv*/, 0, 0}}}},
        {"clock", {{{0xe8b5 /*schedule*/, 0, 0}}}},
        {"info.circle", {{{0xe88e /*info*/, 0, 0}}}},
        {"circle.grid.cross", {{{0xe5c3 /*apps*/, 0, 0}}}},
        {"sparkles", {{{0xe65f /*auto_awesome*/, 0, 0}}}},
        {"checkmark", {{{0xe5ca /*check*/, 0, 0}}}},
        {"square.grid.2x2", {{{0xe9b0 /*grid_view*/, 0, 0}}}},
        {"hammer", {{{0xe869 /*build*/, 0, 0}}}},
    };
    return entries;
}

const QRawFont& iconFont()
{
    static const QRawFont font = [] {
        QFont f(QStringLiteral("Material Icons"));
        f.setPixelSize(100);
        QRawFont raw = QRawFont::fromFont(f);
        return raw;
    }();
    return font;
}

// The phase each moon symbol stands for.
std::optional<double> moonPhaseOf(const QString& name)
{
    static const std::array<std::pair<const char*, double>, 8> phases{{
        {"moonphase.new.moon", 0.0},
        {"moonphase.waxing.crescent", 0.125},
        {"moonphase.first.quarter", 0.25},
        {"moonphase.waxing.gibbous", 0.375},
        {"moonphase.full.moon", 0.5},
        {"moonphase.waning.gibbous", 0.625},
        {"moonphase.last.quarter", 0.75},
        {"moonphase.waning.crescent", 0.875},
    }};
    for (const auto& [n, p] : phases)
        if (name == QLatin1String(n))
            return p;
    return std::nullopt;
}

// The glyph outline at 100 pixels per em, with its ink box, built once per code point.
struct Glyph {
    QPainterPath path;
    RectF bounds;
};

// The outline scaled and moved, element by element (paths have no transform of their own).
Path placed(const QPainterPath& qp, double scale, double dx, double dy)
{
    Path path;
    for (int i = 0; i < qp.elementCount(); ++i) {
        const QPainterPath::Element e = qp.elementAt(i);
        const PointF p(e.x * scale + dx, e.y * scale + dy);
        if (e.isMoveTo()) {
            path.move(p);
        } else if (e.isLineTo()) {
            path.addLine(p);
        } else if (e.isCurveTo() && i + 2 < qp.elementCount()) {
            const QPainterPath::Element c2 = qp.elementAt(i + 1);
            const QPainterPath::Element to = qp.elementAt(i + 2);
            path.addCurve(PointF(to.x * scale + dx, to.y * scale + dy), p,
                          PointF(c2.x * scale + dx, c2.y * scale + dy));
            i += 2;
        }
    }
    return path;
}

std::optional<Glyph> glyph(char32_t cp)
{
    static QMutex mutex;
    static QHash<char32_t, std::optional<Glyph>> cache;
    QMutexLocker lock(&mutex);
    if (auto it = cache.constFind(cp); it != cache.constEnd())
        return *it;
    std::optional<Glyph> result;
    const QRawFont& font = iconFont();
    if (font.isValid() && font.supportsCharacter(uint(cp))) {
        const QString s = QString::fromUcs4(&cp, 1);
        const QList<quint32> indexes = font.glyphIndexesForString(s);
        if (!indexes.isEmpty() && indexes.first() != 0) {
            const QPainterPath qp = font.pathForGlyph(indexes.first());
            if (!qp.isEmpty())
                result = Glyph{qp, qp.boundingRect()};
        }
    }
    cache.insert(cp, result);
    return result;
}

void drawMoon(GraphicsContext& context, double phase, PointF center, double size, Color color)
{
    // A disc outline with the lit part filled: the limb on the lit side and the
    // terminator, an ellipse whose half-width follows the phase.
    const double r = size * 0.42;
    const double line = std::max(1.0, size * 0.045);
    context.stroke(Path::ellipse(RectF(center.x() - r, center.y() - r, 2 * r, 2 * r)), Shading::color(color),
                   line);
    const double p = phase - std::floor(phase);
    if (p < 1e-6)
        return;
    if (std::abs(p - 0.5) < 1e-6) {
        context.fill(Path::ellipse(RectF(center.x() - r, center.y() - r, 2 * r, 2 * r)), Shading::color(color));
        return;
    }
    const bool waxing = p < 0.5;
    // Terminator half-width: r·cos(2πp), signed so that it bulges toward the dark side before the quarter.
    const double k = std::cos(2 * std::numbers::pi * p);
    const int steps = 48;
    Path lit;
    for (int i = 0; i <= steps; ++i) {
        const double a = -std::numbers::pi / 2 + std::numbers::pi * i / steps;
        const double x = (waxing ? 1 : -1) * r * std::cos(a);
        const PointF pt(center.x() + x, center.y() + r * std::sin(a));
        i == 0 ? lit.move(pt) : lit.addLine(pt);
    }
    for (int i = steps; i >= 0; --i) {
        const double a = -std::numbers::pi / 2 + std::numbers::pi * i / steps;
        const double x = (waxing ? 1 : -1) * r * k * std::cos(a);
        lit.addLine(PointF(center.x() + x, center.y() + r * std::sin(a)));
    }
    lit.closeSubpath();
    context.fill(lit, Shading::color(color));
}

} // namespace

namespace {

std::optional<char32_t> available(const Layer& layer)
{
    for (char32_t cp : layer.codePoints)
        if (cp != 0 && glyph(cp))
            return cp;
    return std::nullopt;
}

const Entry* entry(const QString& name)
{
    for (const Entry& e : table())
        if (name == QLatin1String(e.name))
            return &e;
    return nullptr;
}

} // namespace

std::optional<char32_t> codePoint(const QString& name)
{
    const Entry* e = entry(name);
    if (!e || e->layers.isEmpty())
        return std::nullopt;
    return available(e->layers.first());
}

bool isMoonPhase(const QString& name)
{
    return moonPhaseOf(name).has_value();
}

bool isKnown(const QString& name)
{
    return isMoonPhase(name) || codePoint(name).has_value();
}

void draw(GraphicsContext& context, const QString& name, PointF center, double size, Color color)
{
    if (!(size > 0) || !std::isfinite(size))
        return;
    if (const auto phase = moonPhaseOf(name)) {
        drawMoon(context, *phase, center, size, color);
        return;
    }
    const Entry* e = entry(name);
    if (!e)
        return;
    // The glyphs are designed on a square em with the baseline at its foot:
    // x 0...100, y -100...0 at 100 pixels per em.
    for (const Layer& layer : e->layers) {
        const auto cp = available(layer);
        if (!cp)
            continue;
        const double side = size * layer.scale;
        const double cx = center.x() + layer.dx * size;
        const double cy = center.y() + layer.dy * size;
        context.fill(placed(glyph(*cp)->path, side / 100.0, cx - side / 2, cy + side / 2), Shading::color(color));
    }
}

QString glyph(const QString& name)
{
    const auto cp = codePoint(name);
    return cp ? QString::fromUcs4(&*cp, 1) : QString();
}

QFont font(int pixelSize)
{
    QFont f(QStringLiteral("Material Icons"));
    f.setPixelSize(pixelSize);
    f.setStyleStrategy(QFont::NoFontMerging);
    return f;
}

} // namespace horvex::Symbols
