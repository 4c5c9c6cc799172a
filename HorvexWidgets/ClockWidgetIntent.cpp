/*
 * Turns the catalogues of faces, palettes, languages and styles into the choices a clock widget's
 * configuration offers, and turns stored ids back into such choices and then into plain ids to
 * draw with. The queries hand their kind or face id to the option functions, which ask the
 * catalogue and the registry. fromIdentifiers resolves the face first, because the theme, language
 * and style lookups take the face it found. selection() then reads the choices back, treats a
 * sentinel as no choice, and puts the kind's fallback in place of a face the kind does not allow.
 */
#include "ClockWidgetIntent.h"

#include "Catalogs/WidgetCatalog.h"
#include "Model/FaceRegistry.h"
#include "Model/HorvexSettings.h"
#include "Platform/Storage/DefaultsStore.h"

#include <QLocale>
#include <QLoggingCategory>

namespace horvex {

Q_LOGGING_CATEGORY(widgetOptionsLog, "horvex.widgets.options")

namespace ClockWidgetSentinels {

// Built on the first call, which the language makes thread-safe for a local static, and alive
// until the program ends, so the reference may be kept. The tests for a sentinel compare the id
// alone: the id must stay as stored, while the name may change.
const WidgetEntity& follow()
{
    static const WidgetEntity entity{QStringLiteral("__follow__"), QStringLiteral("Follow App")};
    return entity;
}

const WidgetEntity& byDefault()
{
    static const WidgetEntity entity{QStringLiteral("__default__"), QStringLiteral("Default")};
    return entity;
}

const WidgetEntity& minimalist()
{
    static const WidgetEntity entity{QStringLiteral("minimalist"), QStringLiteral("Minimalist")};
    return entity;
}

} // namespace ClockWidgetSentinels

namespace {

WidgetEntity entityOf(const FaceDescriptor& d)
{
    return {d.id, d.name};
}

// No identifiers means no filter, while a list that is given but empty lets nothing through. The
// result keeps the order of the descriptors: faces a, b, c with identifiers {c, a} give a, c.
QList<WidgetEntity> filtered(const QList<FaceDescriptor>& descriptors, const std::optional<QStringList>& identifiers)
{
    QList<WidgetEntity> list;
    for (const FaceDescriptor& d : descriptors) {
        if (identifiers && !identifiers->contains(d.id))
            continue;
        // A collection lists each face once, but the entity list must not repeat one either way.
        const WidgetEntity e = entityOf(d);
        if (!list.contains(e))
            list.append(e);
    }
    return list;
}

// The collection, or nothing with a line in the log: the ids are compiled in,
// so a miss is a programming error, but it must never take the widgets down.
std::optional<WidgetCollection> lookUp(const QString& collectionID)
{
    auto found = WidgetCatalog::collection(collectionID);
    if (!found)
        qCWarning(widgetOptionsLog, "Unknown widget collection id %s", qUtf8Printable(collectionID));
    return found;
}

// Keeps the order of `list`, not that of the identifiers, and drops ids the list does not have. A
// stored sentinel id is found here too, as the option lists start with their sentinel.
QList<WidgetEntity> filterOwnList(const QList<WidgetEntity>& list, const QStringList& identifiers)
{
    QList<WidgetEntity> result;
    for (const WidgetEntity& e : list)
        if (identifiers.contains(e.id))
            result.append(e);
    return result;
}

// An absent entity and the sentinel both come out as no value, so the code that takes the result
// need not know the sentinels.
std::optional<QString> chosen(const std::optional<WidgetEntity>& entity, const WidgetEntity& sentinel)
{
    if (!entity || entity->id == sentinel.id)
        return std::nullopt;
    return entity->id;
}

} // namespace

namespace ClockWidgetOptions {

QList<WidgetEntity> faceEntities(const QString& collectionID, const std::optional<QStringList>& identifiers)
{
    const auto collection = lookUp(collectionID);
    if (!collection)
        return {};
    return filtered(WidgetCatalog::descriptors(*collection), identifiers);
}

QString defaultFaceID(const QString& collectionID, ClockWidgetKind kind)
{
    const QString candidate = HorvexSettings::load(HorvexSettings::sharedDefaults()).widgetDefaultFaceID(kind);
    const auto collection = lookUp(collectionID);
    // Without a collection there is nothing to check the user's default against, so it is returned
    // as it is.
    if (!collection)
        return candidate;
    if (collection->faceIDs.contains(candidate))
        return candidate;
    return collection->faceIDs.isEmpty() ? QStringLiteral("wordclock") : collection->faceIDs.first();
}

std::optional<WidgetEntity> defaultFaceEntity(const QString& collectionID, ClockWidgetKind kind)
{
    const QString id = defaultFaceID(collectionID, kind);
    // The id can lack a descriptor, for instance when it was returned unchecked for an unknown
    // collection. The first face of the collection then takes its place, or no value if there is
    // none.
    if (const auto d = FaceRegistry::descriptor(id))
        return entityOf(*d);
    const auto collection = lookUp(collectionID);
    if (!collection)
        return std::nullopt;
    const QList<FaceDescriptor> list = WidgetCatalog::descriptors(*collection);
    if (list.isEmpty())
        return std::nullopt;
    return entityOf(list.first());
}

// A face with a fixed theme offers the follow entry alone. A face id without a descriptor does not
// count as fixed and goes on to selectablePalettes, as an absent one does.
QList<WidgetEntity> themeOptions(const std::optional<QString>& faceID)
{
    QList<WidgetEntity> list{ClockWidgetSentinels::follow()};
    if (faceID) {
        const auto d = FaceRegistry::descriptor(*faceID);
        if (d && d->themeBehavior == FaceThemeBehavior::fixed)
            return list;
    }
    for (const FacePalette& p : FaceRegistry::selectablePalettes(faceID))
        list.append({p.id, p.name});
    return list;
}

// Does not filter themeOptions as the language and style queries filter their lists: a stored
// palette id may have to resolve to a palette of another id, which a plain filter would drop. The
// result follows the order of the identifiers. If x resolves to a palette named Y, {"__follow__",
// x} gives the follow entry and then {x, "Y"}.
QList<WidgetEntity> themeEntities(const std::optional<QString>& faceID, const QStringList& identifiers)
{
    const WidgetEntity& follow = ClockWidgetSentinels::follow();
    if (faceID) {
        const auto d = FaceRegistry::descriptor(*faceID);
        if (d && d->themeBehavior == FaceThemeBehavior::fixed)
            return identifiers.contains(follow.id) ? QList<WidgetEntity>{follow} : QList<WidgetEntity>{};
    }
    if (identifiers.isEmpty())
        return {};
    const QList<FaceRegistry::PaletteRehydration> pairs =
        FaceRegistry::rehydratedPalettes(faceID.value_or(QString()), identifiers);
    QList<WidgetEntity> list;
    for (const QString& id : identifiers) {
        // Handled before the pairs are searched, as the follow entry is no palette and must come
        // back unchanged.
        if (id == follow.id) {
            list.append(follow);
            continue;
        }
        for (const FaceRegistry::PaletteRehydration& pair : pairs)
            if (pair.requestedID == id) {
                // The stored id stays, even when it resolved to a palette of another id.
                list.append({id, pair.palette.name});
                // The first pair for an id wins, so one identifier adds at most one entry; an id
                // without a pair adds none.
                break;
            }
    }
    return list;
}

// The language code QLocale found must equal the part of the identifier before the first "_" or
// "-", otherwise the identifier is shown unchanged. "pt_BR" is cut to "pt", which matches, so a
// reader in another language sees "Portuguese"; "EN" does not match the lower-case "en" and stays
// "EN".
QString languageName(const QString& identifier)
{
    const QLocale named(identifier);
    if (named.language() == QLocale::C || named.language() == QLocale::AnyLanguage ||
        QLocale::languageToCode(named.language()) != identifier.section(u'_', 0, 0).section(u'-', 0, 0))
        return identifier;
    const QLocale current;
    // Qt names languages in English and in their own tongue only: a reader of
    // the language sees its own name, everyone else the English one.
    if (current.language() == named.language()) {
        const QString native = named.nativeLanguageName();
        // Locale data may lack a native name; the English name below then serves this reader too.
        if (!native.isEmpty())
            return native;
    }
    return QLocale::languageToString(named.language());
}

// With no face, or one without a descriptor, the follow entry is the whole list, since the
// languages come from the face.
QList<WidgetEntity> languageOptions(const std::optional<QString>& faceID)
{
    QList<WidgetEntity> list{ClockWidgetSentinels::follow()};
    if (!faceID)
        return list;
    if (const auto d = FaceRegistry::descriptor(*faceID))
        for (const QString& id : d->languages)
            list.append({id, languageName(id)});
    return list;
}

// Built like languageOptions, but headed by the default entry, which is the sentinel selection()
// tests the style against.
QList<WidgetEntity> variantOptions(const std::optional<QString>& faceID)
{
    QList<WidgetEntity> list{ClockWidgetSentinels::byDefault()};
    if (!faceID)
        return list;
    if (const auto d = FaceRegistry::descriptor(*faceID))
        for (const FaceVariant& v : d->variants)
            list.append({v.id, v.name});
    return list;
}

} // namespace ClockWidgetOptions

// The lock screen has no collection, so the methods below test for that kind before they use this
// id.
QString FaceQuery::collectionID() const
{
    switch (kind) {
    case ClockWidgetKind::compact: return QStringLiteral("compact");
    case ClockWidgetKind::standard: return QStringLiteral("standard");
    case ClockWidgetKind::showcase: return QStringLiteral("showcase");
    case ClockWidgetKind::extraLarge: return QStringLiteral("extra-large");
    case ClockWidgetKind::lockScreen: break;
    }
    return {};
}

QString FaceQuery::typeDisplayName() const
{
    switch (kind) {
    case ClockWidgetKind::compact: return QStringLiteral("Compact Face");
    case ClockWidgetKind::standard: return QStringLiteral("Standard Face");
    case ClockWidgetKind::showcase: return QStringLiteral("Showcase Face");
    case ClockWidgetKind::extraLarge: return QStringLiteral("Extra Large Face");
    case ClockWidgetKind::lockScreen: break;
    }
    return QStringLiteral("Face");
}

QList<WidgetEntity> FaceQuery::suggestedEntities() const
{
    if (kind == ClockWidgetKind::lockScreen)
        return filtered(WidgetCatalog::lockDescriptors(), std::nullopt);
    return ClockWidgetOptions::faceEntities(collectionID());
}

// The older minimalist id is added by hand because suggestedEntities does not offer it. Without
// this a stored configuration holding it would lose its face here, and selection() could not carry
// it over to its new form.
QList<WidgetEntity> FaceQuery::entities(const QStringList& identifiers) const
{
    QList<WidgetEntity> list = kind == ClockWidgetKind::lockScreen
                                   ? filtered(WidgetCatalog::lockDescriptors(), identifiers)
                                   : ClockWidgetOptions::faceEntities(collectionID(), identifiers);
    if (identifiers.contains(ClockWidgetSentinels::minimalist().id))
        list.append(ClockWidgetSentinels::minimalist());
    return list;
}

// The lock screen repeats the steps of defaultFaceEntity on its own list: the user's default if
// listed, else the first face, else no value.
std::optional<WidgetEntity> FaceQuery::defaultResult() const
{
    if (kind != ClockWidgetKind::lockScreen)
        return ClockWidgetOptions::defaultFaceEntity(collectionID(), kind);
    const QList<FaceDescriptor> list = WidgetCatalog::lockDescriptors();
    const QString candidate = HorvexSettings::load(HorvexSettings::sharedDefaults()).widgetDefaultFaceID(kind);
    for (const FaceDescriptor& d : list)
        if (d.id == candidate)
            return entityOf(d);
    if (list.isEmpty())
        return std::nullopt;
    return entityOf(list.first());
}

QList<WidgetEntity> ThemeQuery::suggestedEntities() const
{
    return ClockWidgetOptions::themeOptions(faceID);
}

QList<WidgetEntity> ThemeQuery::entities(const QStringList& identifiers) const
{
    return ClockWidgetOptions::themeEntities(faceID, identifiers);
}

std::optional<WidgetEntity> ThemeQuery::defaultResult() const
{
    return ClockWidgetSentinels::follow();
}

QList<WidgetEntity> LanguageQuery::suggestedEntities() const
{
    return ClockWidgetOptions::languageOptions(faceID);
}

// Filters what the face offers, so a stored language that this face lacks resolves to nothing,
// while the follow entry is found for any face.
QList<WidgetEntity> LanguageQuery::entities(const QStringList& identifiers) const
{
    return filterOwnList(suggestedEntities(), identifiers);
}

std::optional<WidgetEntity> LanguageQuery::defaultResult() const
{
    return ClockWidgetSentinels::follow();
}

QList<WidgetEntity> VariantQuery::suggestedEntities() const
{
    return ClockWidgetOptions::variantOptions(faceID);
}

QList<WidgetEntity> VariantQuery::entities(const QStringList& identifiers) const
{
    return filterOwnList(suggestedEntities(), identifiers);
}

std::optional<WidgetEntity> VariantQuery::defaultResult() const
{
    return ClockWidgetSentinels::byDefault();
}

QString ClockWidgetIntent::title() const
{
    // Named as the Widgets page names the sizes.
    if (kind == ClockWidgetKind::lockScreen)
        return QStringLiteral("Clock");
    return sizeName(kind) + QStringLiteral(" Clock");
}

// Works everything out anew on each call, and faceID(), themeID() and variantID() each call it; a
// caller that needs several of them can call this once.
ClockWidgetIntent::Selection ClockWidgetIntent::selection() const
{
    const std::optional<QString> variantChoice = chosen(variant, ClockWidgetSentinels::byDefault());
    const std::optional<QString> paletteChoice = chosen(theme, ClockWidgetSentinels::follow());
    const QStringList allowed = allowedFaceIDs(kind);

    auto normalized = [](const QString& faceID, const std::optional<QString>& variantID,
                         const std::optional<QString>& paletteID) {
        const FaceRegistry::WidgetSelection s = FaceRegistry::normalizedWidgetSelection(faceID, variantID, paletteID);
        return Selection{s.faceID, s.variantID, s.paletteID};
    };

    if (face) {
        // The legacy face is renamed before the size check: it lives on as a
        // style of the Classic face, which a size may well offer.
        if (face->id == ClockWidgetSentinels::minimalist().id) {
            const Selection migrated = normalized(face->id, variantChoice, paletteChoice);
            // A migrated face the kind does not allow falls through to the fallback below, which
            // starts from the style and palette first chosen, not from the migrated ones.
            if (allowed.contains(migrated.faceID))
                return migrated;
        } else if (allowed.contains(face->id)) {
            return normalized(face->id, variantChoice, paletteChoice);
        }
    }
    return normalized(fallbackFaceID(kind), variantChoice, paletteChoice);
}

QString ClockWidgetIntent::faceID() const
{
    return selection().faceID;
}

std::optional<QString> ClockWidgetIntent::themeID() const
{
    return selection().paletteID;
}

std::optional<QString> ClockWidgetIntent::variantID() const
{
    return selection().variantID;
}

std::optional<QString> ClockWidgetIntent::languageID() const
{
    // The language takes no part in selection(): it is returned as chosen, without a check against
    // the face that is finally drawn.
    return chosen(language, ClockWidgetSentinels::follow());
}

ClockWidgetIntent ClockWidgetIntent::fromIdentifiers(ClockWidgetKind kind, const std::optional<QString>& faceID,
                                                     const std::optional<QString>& themeID,
                                                     const std::optional<QString>& languageID,
                                                     const std::optional<QString>& variantID)
{
    ClockWidgetIntent intent;
    intent.kind = kind;
    auto first = [](const QList<WidgetEntity>& list) -> std::optional<WidgetEntity> {
        if (list.isEmpty())
            return std::nullopt;
        return list.first();
    };
    if (faceID)
        intent.face = first(FaceQuery{kind}.entities({*faceID}));
    // The dependent choices are resolved against the face as stored, as the
    // configuration host reads the face parameter before the others.
    const std::optional<QString> chosenFace = intent.face ? std::optional<QString>(intent.face->id) : std::nullopt;
    // If the stored face resolved to nothing, these queries run without a face. A stored language
    // "de" is then dropped, as only the follow entry is on offer, while a theme id is still looked
    // up among the palettes.
    if (themeID)
        intent.theme = first(ThemeQuery{chosenFace}.entities({*themeID}));
    if (languageID)
        intent.language = first(LanguageQuery{chosenFace}.entities({*languageID}));
    if (variantID)
        intent.variant = first(VariantQuery{chosenFace}.entities({*variantID}));
    return intent;
}

} // namespace horvex
