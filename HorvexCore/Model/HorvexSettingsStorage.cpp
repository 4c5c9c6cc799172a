#include "Model/HorvexSettings.h"

#include "Catalogs/UtilityWidgetCatalog.h"
#include "Catalogs/SurfaceGalleryCatalog.h"
#include "Model/FaceRegistry.h"
#include "Platform/DefaultsStore.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace horvex {

QString HorvexSettings::storageKey() { return QStringLiteral("horvex.settings.v1"); }
QString HorvexSettings::appGroupID() { return QStringLiteral("group.com.tarnwick.horvex"); }
QString HorvexSettings::undecodableKey() { return QStringLiteral("horvex.settings.v1.undecodable"); }

DefaultsStore HorvexSettings::sharedDefaults()
{
    if (auto suite = DefaultsStore::suite(appGroupID()))
        return *suite;
    return DefaultsStore::standard();
}

namespace {

const QString braun = QStringLiteral("braun");
const QString minimalist = QStringLiteral("minimalist");
const QString wordClock = QStringLiteral("wordclock");

bool isClassicVariant(const QString& variant)
{
    return variant == QLatin1String("braun") || variant == QLatin1String("minimalist")
           || variant == QLatin1String("glass");
}

// The stored record, decoded; nothing when nothing is stored or it cannot be read.
std::optional<HorvexSettings> storedSettings(const DefaultsStore& store)
{
    const auto data = store.data(HorvexSettings::storageKey());
    if (!data)
        return std::nullopt;
    try {
        return HorvexSettings::decode(*data);
    } catch (const Failure<SettingsDecodingError>&) {
        return std::nullopt;
    }
}

// The bytes of a stored value under the key that does not decode as settings,
// or nothing when the key is empty or holds a readable record.
std::optional<QByteArray> undecodableStoredBytes(const DefaultsStore& store)
{
    const QString key = HorvexSettings::storageKey();
    if (const auto data = store.data(key)) {
        try {
            HorvexSettings::decode(*data);
            return std::nullopt;
        } catch (const Failure<SettingsDecodingError>&) {
            return *data;
        }
    }
    // Something other than a data value under the key (another program's
    // string or number, say): keep its JSON text.
    const QJsonObject all = store.dictionaryRepresentation();
    if (!all.contains(key))
        return std::nullopt;
    const QByteArray wrapped = QJsonDocument(QJsonArray{all.value(key)}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2); // without the array's brackets
}

} // namespace

HorvexSettings HorvexSettings::normalized(HorvexSettings s)
{
    // 1-4: the Classic face takes its look from its variant, never from a palette.
    const bool hasClassicVariant = s.faceVariants.contains(braun) && isClassicVariant(s.faceVariants.value(braun));
    if (s.selectedFaceID == minimalist) {
        s.selectedFaceID = braun;
        if (!hasClassicVariant)
            s.faceVariants.insert(braun, minimalist);
    } else if (!hasClassicVariant && s.facePalettes.contains(braun)) {
        s.faceVariants.insert(braun, s.facePalettes.value(braun) == QLatin1String("glass") ? QStringLiteral("glass")
                                                                                           : braun);
    }
    s.facePalettes.remove(braun);

    // 5: older palette ids of the syntax tree face.
    const QString syntaxTree = QStringLiteral("syntax-tree");
    if (s.facePalettes.contains(syntaxTree)) {
        const auto mapped = FaceRegistry::normalizedPaletteID(syntaxTree, s.facePalettes.value(syntaxTree));
        if (mapped)
            s.facePalettes.insert(syntaxTree, *mapped);
    }

    // 6: only catalogue faces can be the app's face.
    if (!FaceRegistry::descriptor(s.selectedFaceID))
        s.selectedFaceID = wordClock;

    // 7: the watch face.
    if (s.watchSelectedFaceID == minimalist)
        s.watchSelectedFaceID = braun;
    else if (!WatchFaceCatalog::availableFaceIDs().contains(s.watchSelectedFaceID))
        s.watchSelectedFaceID = wordClock;

    // 8: the global palette is one of the shared ones.
    const QList<FacePalette>& shared = FacePalette::all();
    if (std::none_of(shared.begin(), shared.end(), [&](const FacePalette& p) { return p.id == s.paletteID; }))
        s.paletteID = FacePalette::bio().id;

    // 9: widget defaults the kind no longer allows.
    for (ClockWidgetKind kind : allClockWidgetKinds) {
        const QString key = rawValue(kind);
        const auto it = s.widgetDefaultFaceIDs.find(key);
        if (it == s.widgetDefaultFaceIDs.end())
            continue;
        const QStringList allowed = allowedFaceIDs(kind);
        if (*it == minimalist && allowed.contains(braun))
            *it = braun;
        else if (!allowed.contains(*it))
            s.widgetDefaultFaceIDs.erase(it);
    }

    // 10: utility defaults that no collection lists.
    QMap<QString, QString> utilities;
    for (const auto& collection : UtilityWidgetCatalog::collections()) {
        const auto it = s.utilityDefaultIDs.constFind(collection.id);
        if (it != s.utilityDefaultIDs.constEnd() && collection.utilityIDs.contains(*it))
            utilities.insert(collection.id, *it);
    }
    s.utilityDefaultIDs = utilities;
    return s;
}

HorvexSettings HorvexSettings::load(const DefaultsStore& store)
{
    const auto stored = storedSettings(store);
    if (!stored)
        return HorvexSettings();
    return normalized(*stored);
}

bool HorvexSettings::save(const DefaultsStore& store) const
{
    const auto data = encode();
    if (!data)
        return false;
    // A record we cannot read is still the user's: keep it before replacing it.
    if (const auto old = undecodableStoredBytes(store)) {
        if (!store.set(*old, undecodableKey()))
            return false;
    }
    return store.set(*data, storageKey());
}

FaceEnvironment HorvexSettings::renderEnvironment(const QString& faceID, bool reducedMotion, bool widgetCompact,
                                                  bool widgetRendering, const std::optional<ScreenData>& data) const
{
    auto descriptor = FaceRegistry::descriptor(faceID);
    if (!descriptor)
        descriptor = FaceRegistry::implementedDescriptor(faceID);
    const QList<FacePalette> customPalettes = descriptor ? descriptor->customPalettes : QList<FacePalette>();

    std::optional<QString> requestedPalette;
    if (customPalettes.isEmpty())
        requestedPalette = paletteID;
    else if (facePalettes.contains(faceID))
        requestedPalette = facePalettes.value(faceID);

    const auto entry = [&faceID](const QMap<QString, QString>& map) -> std::optional<QString> {
        const auto it = map.constFind(faceID);
        if (it == map.constEnd())
            return std::nullopt;
        return *it;
    };

    FaceEnvironment env;
    env.twelveHour = twelveHour;
    env.useUTC = useUTC;
    env.variantID = entry(faceVariants);
    env.language = entry(faceLanguages);
    env.reducedMotion = reducedMotion;
    env.palette = FacePalette::by(requestedPalette, customPalettes);
    env.widgetCompact = widgetCompact;
    env.widgetRendering = widgetRendering;
    env.vibrant = false;
    env.temperatureFahrenheit = isFahrenheit(temperatureUnit, QLocale());
    env.data = data;
    return env;
}

FaceEnvironment HorvexSettings::environment(const QString& faceID, bool widgetCompact, bool widgetRendering,
                                            const std::optional<ScreenData>& data) const
{
    return renderEnvironment(faceID, true, widgetCompact, widgetRendering, data);
}

} // namespace horvex
