/*
 * Decides what a shared clock widget shows for its family and settings, then draws it. The
 * configured face ID is first resolved to one the family allows, and that resolved ID drives the
 * environment, the choice between a full face and a plain time card, the background and the spoken
 * label. render() brings these together: container first, then either time text or the face
 * itself. The view caches nothing, so every step works its answer out again from the
 * configuration, and all steps must go through resolvedFaceID() to agree on the face.
 */
#include "Catalogs/SharedFaceWidget.h"

#include "Catalogs/WidgetCatalog.h"
#include "Model/ClockTime.h"
#include "Model/FacePalette.h"
#include "Model/FaceRegistry.h"
#include "Model/TemperatureUnit.h"

#include <QLocale>
#include <QTimeZone>

#include <cmath>

namespace horvex {

namespace SharedWidgetFamilies {

// The default covers systemSmall and the accessory families, so those are measured against the
// small tier.
WidgetTier tier(SharedWidgetFamily family)
{
    switch (family) {
    case SharedWidgetFamily::systemMedium: return WidgetTier::medium;
    case SharedWidgetFamily::systemLarge: return WidgetTier::large;
    case SharedWidgetFamily::systemExtraLarge: return WidgetTier::extraLarge;
    default: return WidgetTier::small;
    }
}

bool widgetCompact(SharedWidgetFamily family)
{
    return family != SharedWidgetFamily::systemLarge && family != SharedWidgetFamily::systemExtraLarge;
}

bool isAccessory(SharedWidgetFamily family)
{
    return family == SharedWidgetFamily::accessoryRectangular || family == SharedWidgetFamily::accessoryCircular ||
           family == SharedWidgetFamily::accessoryInline;
}

// The four system families each read one named collection, and an unknown collection gives an
// empty list. Every other family gets the lock descriptors, in their catalog order.
QStringList allowedFaceIDs(SharedWidgetFamily family)
{
    auto collection = [](const char* id) {
        const auto c = WidgetCatalog::collection(QString::fromLatin1(id));
        return c ? c->faceIDs : QStringList();
    };
    switch (family) {
    case SharedWidgetFamily::systemSmall: return collection("compact");
    case SharedWidgetFamily::systemMedium: return collection("standard");
    case SharedWidgetFamily::systemLarge: return collection("showcase");
    case SharedWidgetFamily::systemExtraLarge: return collection("extra-large");
    default: {
        QStringList ids;
        for (const FaceDescriptor& d : WidgetCatalog::lockDescriptors())
            ids.append(d.id);
        return ids;
    }
    }
}

QString fallbackFaceID(SharedWidgetFamily family)
{
    const QStringList allowed = allowedFaceIDs(family);
    const QString wordclock = QStringLiteral("wordclock");
    // Medium and extra large skip the word clock preference and take the first face of their
    // collection, so the order of those collections matters here.
    const bool prefersWordClock =
        family != SharedWidgetFamily::systemMedium && family != SharedWidgetFamily::systemExtraLarge;
    if (prefersWordClock && allowed.contains(wordclock))
        return wordclock;
    // With an empty list, "wordclock" is returned even though it is not allowed, so callers always
    // get a non-empty ID.
    return allowed.isEmpty() ? wordclock : allowed.first();
}

QStringList facesKeptWhenConstrained(SharedWidgetFamily family)
{
    switch (family) {
    case SharedWidgetFamily::systemMedium: return {QStringLiteral("spoken"), QStringLiteral("binary")};
    case SharedWidgetFamily::systemLarge: return {QStringLiteral("wordclock")};
    // Keeping no face means a constrained extra large widget always ends up on its fallback face.
    case SharedWidgetFamily::systemExtraLarge: return {};
    default:
        return {QStringLiteral("wordclock"), QStringLiteral("spoken"), QStringLiteral("binary"), QStringLiteral("braun")};
    }
}

QString replacementWhenConstrained(SharedWidgetFamily family)
{
    switch (family) {
    case SharedWidgetFamily::systemMedium: return QStringLiteral("spoken");
    case SharedWidgetFamily::systemExtraLarge: return fallbackFaceID(family);
    default: return QStringLiteral("wordclock");
    }
}

} // namespace SharedWidgetFamilies

// A preview gets mock data without calling the loader. Otherwise the loader's result is passed on,
// and an empty function counts as having no data, because calling an empty std::function would
// throw.
std::optional<ScreenData> WidgetSnapshotDataPolicy::resolve(bool isPreview,
                                                            const std::function<std::optional<ScreenData>()>& loadCached)
{
    if (isPreview)
        return ScreenData::mock();
    return loadCached ? loadCached() : std::nullopt;
}

namespace {

// A theme the widget chose: the palette of that id among the face's own palettes first,
// then the built-in ones; when neither has it, the face's default as the app shows it.
FacePalette chosenPalette(const QString& id, const QList<FacePalette>& custom)
{
    // The face's own palettes are searched first, so an ID present in both lists resolves to the
    // face's version.
    for (const FacePalette& p : custom)
        if (p.id == id)
            return p;
    for (const FacePalette& p : FacePalette::all())
        if (p.id == id)
            return p;
    return FacePalette::by(std::nullopt, custom);
}

// Registered faces win; the implemented ones are asked only when the registry has no descriptor
// for the ID.
std::optional<FaceDescriptor> registryOrImplemented(const QString& id)
{
    if (auto d = FaceRegistry::descriptor(id))
        return d;
    return FaceRegistry::implementedDescriptor(id);
}

} // namespace

// Works in two passes: the family's allowed list first, then the narrower set for constrained
// rendering. For example, a constrained systemMedium keeps an allowed "binary", but turns any
// other allowed face except "spoken" into "spoken", or into the first allowed face if "spoken" is
// not in the collection.
QString SharedFaceWidgetView::resolvedFaceID() const
{
    using namespace SharedWidgetFamilies;
    const SharedWidgetFamily family = configuration.family;
    const QStringList allowed = allowedFaceIDs(family);
    if (!allowed.contains(configuration.faceID))
        return fallbackFaceID(family);
    if (!isConstrained())
        return configuration.faceID;
    if (facesKeptWhenConstrained(family).contains(configuration.faceID))
        return configuration.faceID;
    if (family == SharedWidgetFamily::systemExtraLarge)
        return fallbackFaceID(family);
    const QString replacement = replacementWhenConstrained(family);
    // The replacement is a fixed name, so it is checked against the family's collection before
    // use.
    return allowed.contains(replacement) ? replacement : fallbackFaceID(family);
}

FaceEnvironment SharedFaceWidgetView::environment() const
{
    const QString f = resolvedFaceID();
    const HorvexSettings& settings = configuration.settings;
    const std::optional<FaceDescriptor> descriptor = registryOrImplemented(f);
    const QList<FacePalette> custom = descriptor ? descriptor->customPalettes : QList<FacePalette>();
    std::optional<QString> paletteID;
    // The global palette ID applies only to faces without palettes of their own. A face that has
    // its own but no stored choice leaves paletteID unset, so the global ID is never looked up
    // among them.
    if (custom.isEmpty())
        paletteID = settings.paletteID;
    else if (settings.facePalettes.contains(f))
        paletteID = settings.facePalettes.value(f);

    FaceEnvironment env;
    env.twelveHour = settings.twelveHour;
    env.useUTC = settings.useUTC;
    // Variant and language are set only when stored for this face; otherwise the FaceEnvironment
    // defaults remain.
    if (settings.faceVariants.contains(f))
        env.variantID = settings.faceVariants.value(f);
    if (settings.faceLanguages.contains(f))
        env.language = settings.faceLanguages.value(f);
    env.reducedMotion = true;
    // Following the app, the widget shows the face as the app does: the face's own palette
    // choice, else its first palette (a face without palettes of its own: the global one).
    env.palette = FacePalette::by(paletteID, custom);
    env.widgetCompact = SharedWidgetFamilies::widgetCompact(configuration.family);
    env.widgetRendering = true;
    env.temperatureFahrenheit = isFahrenheit(settings.temperatureUnit, QLocale());
    env.data = configuration.data;

    // From here the widget's own theme, language and variant replace what the app settings gave,
    // so this must come after the settings have been applied.
    if (configuration.themeID) {
        const auto registered = FaceRegistry::descriptor(f);
        env.palette = chosenPalette(*configuration.themeID, registered ? registered->customPalettes : QList<FacePalette>());
    }
    if (configuration.language)
        env.language = configuration.language;
    if (configuration.variantID)
        env.variantID = configuration.variantID;

    // Runs last so that the white-on-black colours also override a theme chosen for the widget.
    // Accessory families are vibrant even when not constrained.
    env.vibrant = isConstrained() || SharedWidgetFamilies::isAccessory(configuration.family);
    if (env.vibrant) {
        env.palette.accent = Color::white();
        env.palette.text = Color::white();
        env.palette.background = Color::black();
        env.palette.faint = Color::white(1, 0.35);
        env.palette.isLight = false;
    }
    return env;
}

// Compares the resolved face's minimum tier with the family's tier. A face that needs more than
// small becomes a time card on an accessory, and a large-only face on systemMedium becomes a size
// card. A face without a registered descriptor counts as small and gets the canvas.
SharedFaceWidgetView::Content SharedFaceWidgetView::content() const
{
    const SharedWidgetFamily family = configuration.family;
    // Inline is answered before any face lookup, since it shows text whatever the face is.
    if (family == SharedWidgetFamily::accessoryInline)
        return Content::inlineTime;
    const auto descriptor = FaceRegistry::descriptor(resolvedFaceID());
    if (SharedWidgetFamilies::isAccessory(family))
        return descriptor && descriptor->minWidgetTier > WidgetTier::small ? Content::accessoryTimeCard
                                                                            : Content::faceCanvas;
    const WidgetTier t = descriptor ? descriptor->minWidgetTier : WidgetTier::small;
    return t <= SharedWidgetFamilies::tier(family) ? Content::faceCanvas : Content::sizeTimeCard;
}

// True only in full colour at normal luminance; accessories are always vibrant, so they never draw
// plain.
bool SharedFaceWidgetView::drawsPlain() const
{
    return !environment().vibrant && !configuration.luminanceReduced;
}

Color SharedFaceWidgetView::containerBackground() const
{
    switch (content()) {
    case Content::sizeTimeCard: return HorvexTheme::background();
    case Content::inlineTime:
    case Content::accessoryTimeCard: return Color::clear();
    case Content::faceCanvas:
        if (SharedWidgetFamilies::isAccessory(configuration.family))
            return Color::clear();
        // When not plain, a translucent black takes the place of the palette background.
        return drawsPlain() ? environment().palette.background : Color::black().withOpacity(0.22);
    }
    return Color::clear();
}

QString SharedFaceWidgetView::timeString() const
{
    return ClockTime(configuration.date, configuration.settings.useUTC).timeString(configuration.settings.twelveHour);
}

QString SharedFaceWidgetView::accessibilityLabel() const
{
    const auto descriptor = FaceRegistry::descriptor(resolvedFaceID());
    // Falls back to "Clock" when the resolved face has no registered descriptor, so the label
    // always has a name before the time.
    return (descriptor ? descriptor->name : QStringLiteral("Clock")) + QStringLiteral(", ") + timeString();
}

void SharedFaceWidgetView::render(GraphicsContext& context, QSizeF size) const
{
    if (!isDrawable(size))
        return;
    const RectF frame(0, 0, size.width(), size.height());
    const Color container = containerBackground();
    // A clear container has zero opacity, so the fill is skipped and whatever lies beneath stays
    // visible.
    if (container.opacity > 0)
        context.fill(Path::rect(frame), Shading::color(container));
    const Content kind = content();
    const auto descriptor = FaceRegistry::descriptor(resolvedFaceID());

    if (kind == Content::inlineTime) {
        context.draw(Text(timeString())
                         .font(Font::system(17, FontWeight::bold, FontDesign::monospaced))
                         .foregroundColor(Color::white()),
                     frame.center());
        return;
    }
    if (kind == Content::sizeTimeCard || kind == Content::accessoryTimeCard) {
        const bool sizeCard = kind == Content::sizeTimeCard;
        const Color color = sizeCard ? HorvexTheme::cyan() : Color::white();
        const Text time = Text(timeString())
                              .font(Font::system(sizeCard ? 20 : 17, FontWeight::bold, FontDesign::monospaced))
                              .foregroundColor(color);
        const Text name = Text(descriptor ? descriptor->name.toUpper() : QString())
                              .font(Font::system(sizeCard ? 10 : 9, FontWeight::regular, FontDesign::monospaced))
                              .kerning(2)
                              .foregroundColor(color.withOpacity(0.6));
        // Both texts are measured first so that the pair can be centred as one block.
        const QSizeF timeSize = context.resolve(time).measure();
        const QSizeF nameSize = context.resolve(name).measure();
        const double spacing = sizeCard ? 4 : 2;
        // With a time 24 high, a name 12 high and spacing 4 in a frame 100 high, the block is 40
        // high: the time starts at 50 - 20 = 30 and the name at 30 + 24 + 4 = 58.
        const double top = frame.center().y() - (timeSize.height() + spacing + nameSize.height()) / 2;
        context.draw(time, PointF(frame.center().x(), top), UnitPoint::top());
        context.draw(name, PointF(frame.center().x(), top + timeSize.height() + spacing), UnitPoint::top());
        return;
    }
    const FaceEnvironment env = environment();
    if (drawsPlain())
        context.fill(Path::rect(frame), Shading::color(env.palette.background));
    std::unique_ptr<ClockFace> face;
    if (const auto index = FaceRegistry::index(resolvedFaceID()))
        face = FaceRegistry::all()[*index].make();
    // Covers both an ID missing from the registry and a factory that returned null; if the word
    // clock cannot be made either, only the background is drawn.
    if (!face)
        face = FaceRegistry::makeDisplayFace(QStringLiteral("wordclock"));
    if (face)
        face->render(context, size, configuration.date, env);
}

} // namespace horvex
