#include "Model/HorvexSettings.h"

#include "Catalogs/UtilityWidgetCatalog.h"
#include "Catalogs/SurfaceGalleryCatalog.h"
#include "Model/FaceRegistry.h"
#include "Platform/Storage/DamagedFile.h"
#include "Platform/Storage/DefaultsStore.h"
#include "Model/ModelLog.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QMutex>
#include <QSet>

#include <cstdio>

namespace horvex {

QString HorvexSettings::storageKey() { return QStringLiteral("horvex.settings.v1"); }
QString HorvexSettings::appGroupID() { return QStringLiteral("group.com.tarnwick.horvex"); }
QString HorvexSettings::undecodableKey() { return QStringLiteral("horvex.settings.v1.undecodable"); }
QString HorvexSettings::keptSettingsSuffix() { return QStringLiteral(".unread-settings"); }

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

// The JSON text of a stored value that is not a data value (another program's string or
// number, say).
QByteArray jsonText(const QJsonValue& value)
{
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2); // without the array's brackets
}

// Keeps what did not read of a stored record in a file beside the suite at `suitePath`, and says
// so on stderr once per copy and process; where it was kept (empty when it could not be).
QString keepRecordAside(const QString& suitePath, const StoredSettingsRecord& record)
{
    const QString keptAs = keepCopyAside(suitePath, HorvexSettings::keptSettingsSuffix(), record.original);
    static QMutex mutex;
    static auto* told = new QSet<QString>;
    QMutexLocker locker(&mutex);
    if (!keptAs.isEmpty() && !told->contains(keptAs)) {
        told->insert(keptAs);
        const QString what = record.unreadable
            ? QStringLiteral("the settings record could not be read")
            : QStringLiteral("%1 could not be read").arg(record.unreadMembers.join(QStringLiteral(", ")));
        qCWarning(modelLog, "%s: %s and use the defaults; the record as it was is kept in %s", qPrintable(suitePath),
                  qPrintable(what), qPrintable(keptAs));
    }
    return keptAs;
}

template <class Map> void changeEntries(const Map& before, const Map& after, QList<HorvexSettings::Change>& changes,
                                        Map HorvexSettings::*member)
{
    QSet<typename Map::key_type> keys;
    for (auto it = before.begin(); it != before.end(); ++it)
        keys.insert(it.key());
    for (auto it = after.begin(); it != after.end(); ++it)
        keys.insert(it.key());
    for (const auto& key : keys) {
        const bool wasThere = before.contains(key);
        const bool isThere = after.contains(key);
        if (wasThere == isThere && (!isThere || before.value(key) == after.value(key)))
            continue;
        if (isThere)
            changes.append([member, key, value = after.value(key)](HorvexSettings& s) { (s.*member).insert(key, value); });
        else
            changes.append([member, key](HorvexSettings& s) { (s.*member).remove(key); });
    }
}

template <class T> void changeField(const T& before, const T& after, QList<HorvexSettings::Change>& changes,
                                    T HorvexSettings::*member)
{
    if (!(before == after))
        changes.append([member, after](HorvexSettings& s) { s.*member = after; });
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

StoredSettingsRecord HorvexSettings::readStored(const QJsonObject& suite)
{
    StoredSettingsRecord record;
    const QJsonValue value = suite.value(storageKey());
    if (value.isUndefined())
        return record;
    record.present = true;
    const auto data = DefaultsStore::dataValue(value);
    if (!data) {
        record.unreadable = true;
        record.original = jsonText(value);
        return record;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(*data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        record.unreadable = true;
        record.original = *data;
        return record;
    }
    record.settings = readMembers(document.object(), &record.unreadMembers);
    if (!record.unreadMembers.isEmpty())
        record.original = *data;
    return record;
}

std::optional<UnreadSettings> HorvexSettings::keepUnreadAside(const DefaultsStore& store)
{
    const StoredSettingsRecord record = readStored(store.dictionaryRepresentation());
    if (record.complete())
        return std::nullopt;
    return UnreadSettings{record.unreadable, record.unreadMembers, keepRecordAside(store.filePath(), record)};
}

HorvexSettings HorvexSettings::load(const DefaultsStore& store)
{
    return normalized(readStored(store.dictionaryRepresentation()).settings);
}

bool HorvexSettings::save(const DefaultsStore& store) const
{
    if (!encode())
        return false;
    const HorvexSettings whole = *this;
    return update(store, [whole](HorvexSettings& s) { s = whole; });
}

HorvexSettings::Change HorvexSettings::changeBetween(const HorvexSettings& before, const HorvexSettings& after)
{
    QList<Change> changes;
    changeField(before.twelveHour, after.twelveHour, changes, &HorvexSettings::twelveHour);
    changeField(before.useUTC, after.useUTC, changes, &HorvexSettings::useUTC);
    changeField(before.keepAwake, after.keepAwake, changes, &HorvexSettings::keepAwake);
    changeField(before.burnInShift, after.burnInShift, changes, &HorvexSettings::burnInShift);
    changeField(before.selectedFaceID, after.selectedFaceID, changes, &HorvexSettings::selectedFaceID);
    changeField(before.watchSelectedFaceID, after.watchSelectedFaceID, changes, &HorvexSettings::watchSelectedFaceID);
    changeField(before.paletteID, after.paletteID, changes, &HorvexSettings::paletteID);
    changeEntries(before.faceVariants, after.faceVariants, changes, &HorvexSettings::faceVariants);
    changeEntries(before.faceLanguages, after.faceLanguages, changes, &HorvexSettings::faceLanguages);
    changeEntries(before.facePalettes, after.facePalettes, changes, &HorvexSettings::facePalettes);
    changeField(before.location, after.location, changes, &HorvexSettings::location);
    changeField(before.locationMode, after.locationMode, changes, &HorvexSettings::locationMode);
    for (const QString& id : after.introducedFaceIDs - before.introducedFaceIDs)
        changes.append([id](HorvexSettings& s) { s.introducedFaceIDs.insert(id); });
    for (const QString& id : before.introducedFaceIDs - after.introducedFaceIDs)
        changes.append([id](HorvexSettings& s) { s.introducedFaceIDs.remove(id); });
    changeField(before.showFaceIntro, after.showFaceIntro, changes, &HorvexSettings::showFaceIntro);
    changeField(before.temperatureUnit, after.temperatureUnit, changes, &HorvexSettings::temperatureUnit);
    changeField(before.hasCompletedAppTour, after.hasCompletedAppTour, changes, &HorvexSettings::hasCompletedAppTour);
    changeEntries(before.widgetDefaultFaceIDs, after.widgetDefaultFaceIDs, changes,
                  &HorvexSettings::widgetDefaultFaceIDs);
    changeEntries(before.utilityDefaultIDs, after.utilityDefaultIDs, changes, &HorvexSettings::utilityDefaultIDs);
    const Change all = [changes](HorvexSettings& s) {
        for (const Change& change : changes)
            change(s);
    };
    // A field added to the record but not to the list above would be silently dropped: then
    // the whole record is written rather than lose what the user did.
    HorvexSettings check = before;
    all(check);
    if (!(check == after))
        return [after](HorvexSettings& s) { s = after; };
    return all;
}

bool HorvexSettings::update(const DefaultsStore& store, const Change& change, std::function<void()> onWritten)
{
    if (!change)
        return false;
    // A change that leaves a record without a JSON form is refused before anything waits.
    HorvexSettings trial = load(store);
    change(trial);
    if (!trial.encode())
        return false;
    return store.update(
        storageKey(),
        [change, suitePath = store.filePath()](QJsonObject& stored) {
            // A record we cannot read whole is still the user's: keep it before replacing it.
            const StoredSettingsRecord old = readStored(stored);
            if (old.unreadable)
                stored.insert(undecodableKey(), DefaultsStore::dataMemberValue(old.original));
            if (!old.complete())
                keepRecordAside(suitePath, old);
            HorvexSettings record = normalized(old.settings);
            change(record);
            if (const auto data = record.encode())
                stored.insert(storageKey(), DefaultsStore::dataMemberValue(*data));
        },
        std::move(onWritten));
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
