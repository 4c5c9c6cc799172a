/*
 * Holds the table of widgets on offer and draws one timeline entry as such a widget. A kind looked
 * up here leads to its family, and the family to a pixel size. The two views pair an entry with
 * its environment, derive the drawing parameters from both and leave the painting to a shared
 * view. Each also gives the link that belongs to what it shows.
 */
#include "WidgetBundle.h"

#include "Catalogs/HomeUtilityWidgetView.h"
#include "Model/ClockDetailSource.h"
#include "Model/FacePalette.h"
#include "Model/RariradErudDeepLink.h"

namespace horvex {

namespace HorvexWidgetsBundle {

// The list is built on the first call and lives until the program ends, so the reference may be
// kept. Its order matters: WidgetContent takes the first element, the small clock, for a placement
// whose kind has no descriptor.
const QList<WidgetDescriptor>& widgets()
{
    // Each is named by the size the Widgets page offers and what it shows.
    static const QList<WidgetDescriptor> list{
        {QStringLiteral("CompactWidget"), true, ClockWidgetKind::compact, WidgetTier::small,
         SharedWidgetFamily::systemSmall, QStringLiteral("Small Clock"),
         QStringLiteral("A small, bold clock face. Pick the face, theme, and style.")},
        {QStringLiteral("StandardWidget"), true, ClockWidgetKind::standard, WidgetTier::medium,
         SharedWidgetFamily::systemMedium, QStringLiteral("Medium Clock"),
         QStringLiteral("A medium clock face with room for detail. Pick the face, theme, and style.")},
        {QStringLiteral("ShowcaseWidget"), true, ClockWidgetKind::showcase, WidgetTier::large,
         SharedWidgetFamily::systemLarge, QStringLiteral("Large Clock"),
         QStringLiteral("A large, immersive clock face. Pick the face, theme, and style.")},
        {QStringLiteral("ExtraLargeWidget"), true, ClockWidgetKind::extraLarge, WidgetTier::extraLarge,
         SharedWidgetFamily::systemExtraLarge, QStringLiteral("Extra Large Clock"),
         QStringLiteral("An extra-large immersive clock face. Pick the face, theme, and style.")},
        {QStringLiteral("CompactUtilityWidget"), false, ClockWidgetKind::compact, WidgetTier::small,
         SharedWidgetFamily::systemSmall, QStringLiteral("Small Instrument"),
         QStringLiteral("Temperature, rain, moon phase, golden hour, or tide at a glance.")},
        {QStringLiteral("StandardUtilityWidget"), false, ClockWidgetKind::standard, WidgetTier::medium,
         SharedWidgetFamily::systemMedium, QStringLiteral("Medium Instrument"),
         QStringLiteral("A timely environmental or world utility with room for detail.")},
        {QStringLiteral("ShowcaseUtilityWidget"), false, ClockWidgetKind::showcase, WidgetTier::large,
         SharedWidgetFamily::systemLarge, QStringLiteral("Large Instrument"),
         QStringLiteral("Forecast, tide, sun, moon, or world context on a large canvas.")},
        // The widest size lives on a large desktop here, not on a tablet.
        {QStringLiteral("ExtraLargeUtilityWidget"), false, ClockWidgetKind::extraLarge, WidgetTier::extraLarge,
         SharedWidgetFamily::systemExtraLarge, QStringLiteral("Extra Large Instrument"),
         QStringLiteral("A wide forecast, tide, sun, moon, or world dashboard for a large desktop.")},
    };
    return list;
}

// The comparison is exact and case-sensitive: "StandardWidget" is found, "standardwidget" is not.
// The descriptor is returned as a copy.
std::optional<WidgetDescriptor> widget(const QString& kind)
{
    for (const WidgetDescriptor& w : widgets())
        if (w.kind == kind)
            return w;
    return std::nullopt;
}

QSize pixelSize(SharedWidgetFamily family)
{
    // The size comes from the utility view's default for the matching tier, so a clock and an
    // instrument of one family are equally large. toSize rounds to whole pixels.
    return HomeUtilityWidgetView::defaultSize(SharedWidgetFamilies::tier(family)).toSize();
}

std::optional<SharedWidgetFamily> familyFromName(const QString& name)
{
    // Lowercasing first makes the match independent of case. It is also why "extraLarge", as
    // familyName spells it, is read back: it becomes "extralarge" before the test.
    const QString n = name.toLower();
    if (n == u"small" || n == u"systemsmall")
        return SharedWidgetFamily::systemSmall;
    if (n == u"medium" || n == u"systemmedium")
        return SharedWidgetFamily::systemMedium;
    if (n == u"large" || n == u"systemlarge")
        return SharedWidgetFamily::systemLarge;
    if (n == u"extralarge" || n == u"extra-large" || n == u"systemextralarge")
        return SharedWidgetFamily::systemExtraLarge;
    return std::nullopt;
}

QString familyName(SharedWidgetFamily family)
{
    switch (family) {
    case SharedWidgetFamily::systemMedium: return QStringLiteral("medium");
    case SharedWidgetFamily::systemLarge: return QStringLiteral("large");
    case SharedWidgetFamily::systemExtraLarge: return QStringLiteral("extraLarge");
    // Small shares this branch with a value outside the enum.
    default: return QStringLiteral("small");
    }
}

} // namespace HorvexWidgetsBundle

namespace {

std::optional<QUrl> faceLink(const QString& faceID)
{
    // Both views build their links here, so a clock and an instrument carry the same journey
    // source.
    return RariradErudDeepLink::face(faceID, ClockDetailSource::widgetJourney).url();
}

} // namespace

SharedFaceWidgetConfiguration FaceWidgetView::configuration() const
{
    SharedFaceWidgetConfiguration c;
    c.faceID = entry.faceID;
    c.date = entry.date;
    c.settings = entry.settings;
    c.themeID = entry.themeID;
    c.language = entry.language;
    c.variantID = entry.variantID;
    c.data = entry.data;
    c.family = environment.family;
    // Vibrant is the reverse of full color. Reduced luminance is handed on separately here,
    // whereas UtilityWidgetView folds both conditions into tinted().
    c.vibrant = !environment.fullColor;
    c.luminanceReduced = environment.luminanceReduced;
    return c;
}

void FaceWidgetView::render(GraphicsContext& context, QSizeF size) const
{
    SharedFaceWidgetView{configuration()}.render(context, size);
}

std::optional<QUrl> FaceWidgetView::url() const
{
    // Starts from the same configuration that render uses, so the link and the drawing resolve the
    // face from equal inputs.
    return faceLink(SharedFaceWidgetView{configuration()}.resolvedFaceID());
}

WidgetTier UtilityWidgetView::tier() const
{
    switch (environment.family) {
    case SharedWidgetFamily::systemMedium: return WidgetTier::medium;
    case SharedWidgetFamily::systemLarge: return WidgetTier::large;
    case SharedWidgetFamily::systemExtraLarge: return WidgetTier::extraLarge;
    default: return WidgetTier::small;
    }
}

bool UtilityWidgetView::tinted() const
{
    // One condition is enough: a full color widget with reduced luminance is tinted too. The
    // rendering mode and the background both follow this test, so accented drawing goes together
    // with a clear background.
    return !environment.fullColor || environment.luminanceReduced;
}

SurfacePreviewRenderingMode UtilityWidgetView::renderingMode() const
{
    return tinted() ? SurfacePreviewRenderingMode::accented : SurfacePreviewRenderingMode::fullColor;
}

Color UtilityWidgetView::containerBackground() const
{
    return tinted() ? Color::clear() : HorvexTheme::background();
}

void UtilityWidgetView::render(GraphicsContext& context, QSizeF size) const
{
    // Written as a negated test so that NaN ends here as well: every ordered comparison with NaN
    // is false, and a check for "<= 0" would let it through.
    if (!(size.width() > 0 && size.height() > 0))
        return;
    const Color background = containerBackground();
    // The clear background of a tinted widget is not painted, so what the context already holds
    // stays visible behind the instrument.
    if (background.opacity > 0)
        context.fill(Path::rect(RectF(0, 0, size.width(), size.height())), Shading::color(background));
    HomeUtilityWidgetView{entry.utilityID, tier(), entry.date, entry.settings, entry.data, renderingMode()}.render(
        context, size);
}

std::optional<QString> UtilityWidgetView::linkedFaceID(const QString& utilityID)
{
    // Several utilities may lead to one face: temperature, rain and seven-day-forecast all give
    // wordWeather. An id without a row gives no face, and url() is then empty too.
    static const QList<QPair<QString, QString>> table{
        {QStringLiteral("temperature"), QStringLiteral("wordWeather")},
        {QStringLiteral("rain"), QStringLiteral("wordWeather")},
        {QStringLiteral("seven-day-forecast"), QStringLiteral("wordWeather")},
        {QStringLiteral("moon-phase"), QStringLiteral("moon-track")},
        {QStringLiteral("golden-hour"), QStringLiteral("day-arc")},
        {QStringLiteral("tide"), QStringLiteral("tide")},
        {QStringLiteral("world-moments"), QStringLiteral("spoken")},
    };
    for (const auto& [utility, face] : table)
        if (utility == utilityID)
            return face;
    return std::nullopt;
}

std::optional<QUrl> UtilityWidgetView::url() const
{
    const auto face = linkedFaceID(entry.utilityID);
    if (!face)
        return std::nullopt;
    return faceLink(*face);
}

} // namespace horvex
