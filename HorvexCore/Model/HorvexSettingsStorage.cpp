#include "Model/HorvexSettings.h"
#include "Model/HorvexSettingsMembers.h"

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

// A member's value after a change from `base` to `wanted`, applied to `current`. A map is changed
// entry by entry and a set element by element, so what the change did not touch stays as
// `current` holds it. With `keepNewer`, `current` is what the member holds when the change is
// written: where it no longer holds what `base` held, another program changed it since and its
// value stands (for a map, per entry).
QJsonValue changedMember(const QJsonValue& base, const QJsonValue& wanted, const QJsonValue& current, bool keepNewer)
{
    if (base == wanted)
        return current;
    if (keepNewer && current == base)
        return wanted;
    if (base.isObject() && wanted.isObject() && (current.isObject() || current.isUndefined())) {
        const QJsonObject b = base.toObject();
        const QJsonObject w = wanted.toObject();
        QJsonObject changed = current.toObject();
        QStringList keys = b.keys() + w.keys();
        keys.removeDuplicates();
        for (const QString& key : keys) {
            if (b.value(key) == w.value(key) || (keepNewer && changed.value(key) != b.value(key)))
                continue;
            if (w.contains(key))
                changed.insert(key, w.value(key));
            else
                changed.remove(key);
        }
        return changed;
    }
    if (base.isArray() && wanted.isArray() && (current.isArray() || current.isUndefined())) {
        const QJsonArray b = base.toArray();
        const QJsonArray w = wanted.toArray();
        QStringList changed = current.toVariant().toStringList();
        for (const QJsonValue& added : w)
            if (!b.contains(added) && !changed.contains(added.toString()))
                changed.append(added.toString());
        for (const QJsonValue& removed : b)
            if (!w.contains(removed))
                changed.removeAll(removed.toString());
        changed.sort(); // any order is valid; a stable one keeps the file diffable
        return QJsonArray::fromStringList(changed);
    }
    return keepNewer ? current : wanted;
}

// The members a record of this version has.
const QStringList& knownMembers()
{
    static const QStringList names = [] {
        QStringList list;
        settingsMembers::forEach([&](const auto& member) { list.append(QString(member.key)); });
        return list;
    }();
    return names;
}

// The record a change from `baseJSON` to `wantedJSON` leaves of `old`, as it is written: the
// record as reads see it (repaired), with the change applied where nobody changed it since; a
// member this version does not know, or one that did not read, stays as stored unless the
// change sets it.
QJsonObject changedRecord(const StoredSettingsRecord& old, const QJsonObject& baseJSON, const QJsonObject& wantedJSON)
{
    const QJsonObject now = HorvexSettings::normalized(old.settings).toJSON();
    QJsonObject record = now;
    QStringList changed;
    for (const QString& key : knownMembers()) {
        if (baseJSON.value(key) == wantedJSON.value(key))
            continue;
        changed.append(key);
        const QJsonValue merged = changedMember(baseJSON.value(key), wantedJSON.value(key), now.value(key), true);
        if (merged.isUndefined())
            record.remove(key);
        else
            record.insert(key, merged);
    }
    for (auto it = old.members.begin(); it != old.members.end(); ++it) {
        const bool unknown = !knownMembers().contains(it.key());
        const bool unread = old.unreadMembers.contains(it.key()) && !changed.contains(it.key());
        if (unknown || unread)
            record.insert(it.key(), it.value());
    }
    return record;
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
    record.members = document.object();
    record.settings = readMembers(record.members, &record.unreadMembers);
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
    const QJsonObject b = before.toJSON();
    const QJsonObject a = after.toJSON();
    QList<std::pair<QString, std::pair<QJsonValue, QJsonValue>>> members;
    for (const QString& key : knownMembers())
        if (b.value(key) != a.value(key))
            members.append({key, {b.value(key), a.value(key)}});
    const Change all = [members](HorvexSettings& s) {
        if (members.isEmpty())
            return;
        QJsonObject json = s.toJSON();
        for (const auto& [key, values] : members) {
            const QJsonValue changed = changedMember(values.first, values.second, json.value(key), false);
            if (changed.isUndefined())
                json.remove(key);
            else
                json.insert(key, changed);
        }
        s = readMembers(json, nullptr);
    };
    // A field the JSON form does not carry would be silently dropped: then the whole record is
    // written rather than lose what the user did.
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
    // What the change is: the record as reads see it now, and as the change leaves it. A change
    // that leaves a record without a JSON form is refused before anything waits.
    const HorvexSettings base = load(store);
    HorvexSettings wanted = base;
    change(wanted);
    if (!wanted.encode())
        return false;
    return store.update(
        storageKey(),
        [baseJSON = base.toJSON(), wantedJSON = wanted.toJSON(), suitePath = store.filePath()](QJsonObject& stored) {
            // A record we cannot read whole is still the user's: keep it before replacing it.
            const StoredSettingsRecord old = readStored(stored);
            if (old.unreadable)
                stored.insert(undecodableKey(), DefaultsStore::dataMemberValue(old.original));
            if (!old.complete())
                keepRecordAside(suitePath, old);
            const QJsonObject record = changedRecord(old, baseJSON, wantedJSON);
            stored.insert(storageKey(),
                          DefaultsStore::dataMemberValue(QJsonDocument(record).toJson(QJsonDocument::Compact)));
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
