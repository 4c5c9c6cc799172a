/*
 * Turns a widget size into the instruments it can show and settles which one a configured widget
 * displays. A tier is first mapped to a collection id, and every later step looks the collection
 * up in the catalog by that id. The query side supplies the choices and a default for a
 * configuration dialog. The intent side reduces a choice that may be absent to one utility id.
 */
#include "UtilityWidgetIntent.h"

#include "Catalogs/UtilityWidgetCatalog.h"
#include "Model/ClockWidgetKind.h"
#include "Model/HorvexSettings.h"
#include "Platform/Storage/DefaultsStore.h"

#include <QLoggingCategory>

namespace horvex {

Q_LOGGING_CATEGORY(utilityOptionsLog, "horvex.widgets.utility")

namespace {

QString collectionIDFor(WidgetTier tier)
{
    switch (tier) {
    case WidgetTier::small: return QStringLiteral("compact-utility");
    case WidgetTier::medium: return QStringLiteral("standard-utility");
    case WidgetTier::large: return QStringLiteral("showcase-utility");
    case WidgetTier::extraLarge: return QStringLiteral("extra-large-utility");
    }
    // Reached only by a value outside the four tiers, which is treated as small.
    return QStringLiteral("compact-utility");
}

// Named as the Widgets page names the sizes and what they show.
QString titleFor(const QString& collectionID)
{
    const auto collection = UtilityWidgetCatalog::collection(collectionID);
    // An id the catalog does not know is titled as the small size, the same fallback utilityID
    // takes.
    return sizeName(collection ? collection->tier : WidgetTier::small) + QStringLiteral(" Instrument");
}

} // namespace

namespace UtilityWidgetOptions {

QList<WidgetEntity> utilityEntities(const QString& collectionID, const std::optional<QStringList>& identifiers)
{
    const auto collection = UtilityWidgetCatalog::collection(collectionID);
    if (!collection)
        return {};
    QList<WidgetEntity> list;
    for (const QString& id : collection->utilityIDs) {
        // No list lets every id pass, while a list that is present but empty lets none pass.
        if (identifiers && !identifiers->contains(id))
            continue;
        if (const auto d = UtilityWidgetCatalog::descriptor(id)) {
            const WidgetEntity e{d->id, d->name};
            // An id listed twice in the collection is offered once, at its first place.
            if (!list.contains(e))
                list.append(e);
        }
    }
    return list;
}

} // namespace UtilityWidgetOptions

UtilityQuery UtilityQuery::forTier(WidgetTier tier)
{
    return {collectionIDFor(tier)};
}

QString UtilityQuery::typeDisplayName() const
{
    return titleFor(collectionID);
}

QList<WidgetEntity> UtilityQuery::suggestedEntities() const
{
    return UtilityWidgetOptions::utilityEntities(collectionID);
}

QList<WidgetEntity> UtilityQuery::entities(const QStringList& identifiers) const
{
    return UtilityWidgetOptions::utilityEntities(collectionID, identifiers);
}

std::optional<WidgetEntity> UtilityQuery::defaultResult() const
{
    const auto collection = UtilityWidgetCatalog::collection(collectionID);
    if (!collection)
        return std::nullopt;
    const QString id = HorvexSettings::load(HorvexSettings::sharedDefaults()).utilityDefaultID(collection->tier);
    // A default id without a descriptor gives no default; the dialog then selects the first row.
    if (const auto d = UtilityWidgetCatalog::descriptor(id))
        return WidgetEntity{d->id, d->name};
    return std::nullopt;
}

UtilityWidgetIntent UtilityWidgetIntent::forTier(WidgetTier tier, std::optional<WidgetEntity> utility)
{
    return {collectionIDFor(tier), std::move(utility)};
}

QString UtilityWidgetIntent::title() const
{
    return titleFor(collectionID);
}

QString UtilityWidgetIntent::utilityID() const
{
    // Only the id of the choice is passed on; whether the size offers it is left to the catalog.
    const std::optional<QString> chosen = utility ? std::optional<QString>(utility->id) : std::nullopt;
    const auto collection = UtilityWidgetCatalog::collection(collectionID);
    if (!collection) {
        // Compiled-in ids never miss; should one, the widget still shows the small default.
        qCWarning(utilityOptionsLog, "Unknown utility widget collection id %s", qUtf8Printable(collectionID));
        return UtilityWidgetCatalog::resolveUtilityID(chosen, WidgetTier::small);
    }
    return UtilityWidgetCatalog::resolveUtilityID(chosen, collection->tier);
}

} // namespace horvex
