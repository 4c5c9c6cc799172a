#pragma once

#include "Model/WidgetTier.h"
#include "Model/ScreenData.h"
#include "Model/ClockFace.h"
#include "Model/ClockWidgetKind.h"
#include "Model/FacePalette.h"
#include "Model/TemperatureUnit.h"
#include "Platform/Failure.h"

#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace horvex {

class DefaultsStore;
struct StoredSettingsRecord;

// What could not be read of the stored record, and where it was kept.
struct UnreadSettings {
    bool unreadable = false;
    QStringList members;
    QString keptAs; // empty when no copy could be made
};

// Why a stored settings record could not be read.
enum class SettingsDecodingError {
    dataCorrupted, // not JSON, or JSON whose root is not an object
    typeMismatch,  // a strictly read member holds a value of another JSON type
};

// The user's settings: one record, stored as a JSON object under
// "horvex.settings.v1" in the defaults suite shared with the widget host.
struct HorvexSettings {
    bool twelveHour = false;
    bool useUTC = false;
    bool keepAwake = true;
    bool burnInShift = true;
    QString selectedFaceID = QStringLiteral("wordclock");
    QString watchSelectedFaceID = QStringLiteral("wordclock");
    QString paletteID = FacePalette::bio().id;
    QMap<QString, QString> faceVariants;  // face id -> variant id
    QMap<QString, QString> faceLanguages; // face id -> language code
    QMap<QString, QString> facePalettes;  // face id -> palette id
    std::optional<GeoLocation> location;
    LocationMode locationMode = LocationMode::automatic;
    QSet<QString> introducedFaceIDs;
    bool showFaceIntro = true;
    TemperatureUnit temperatureUnit = TemperatureUnit::automatic;
    bool hasCompletedAppTour = false;
    QMap<QString, QString> widgetDefaultFaceIDs; // ClockWidgetKind raw value -> face id
    QMap<QString, QString> utilityDefaultIDs;    // utility collection id -> utility id

    friend bool operator==(const HorvexSettings&, const HorvexSettings&) = default;

    // ---- JSON form ----------------------------------------------------------

    // Reads a record. Missing or null members take their defaults. A strictly
    // read member of the wrong shape throws Failure<SettingsDecodingError>; a
    // leniently read one takes its default (Model/HorvexSettingsMembers.h says
    // which is which). Unknown members are ignored.
    static HorvexSettings fromJSON(const QJsonValue& json);
    // Reads a record member by member, as `fromJSON` reads it, except that a strictly read
    // member of the wrong type takes its default and its name is added to `unreadMembers`
    // (the record fails as a whole when that is null); so is the name of a leniently read
    // member that did not read as it stands (it takes its default as in `fromJSON`).
    static HorvexSettings readMembers(const QJsonObject& object, QStringList* unreadMembers);
    // Parses JSON text, then `fromJSON`; throws Failure<SettingsDecodingError>.
    static HorvexSettings decode(const QByteArray& data);
    // The JSON object of the record; `location` is left out when absent.
    QJsonObject toJSON() const;
    // Compact JSON text, or nothing when the record cannot be written (a
    // location with a coordinate that is not finite has no JSON form).
    std::optional<QByteArray> encode() const;

    // ---- Widget defaults ----------------------------------------------------

    // The face a widget of this kind shows when its configuration names none.
    QString widgetDefaultFaceID(ClockWidgetKind kind) const;
    // Clears (nullopt) or sets the default; false, changing nothing, when the
    // kind does not allow the face.
    bool setWidgetDefaultFaceID(const std::optional<QString>& faceID, ClockWidgetKind kind);
    // The utility a utility widget of this tier shows when its configuration names none.
    QString utilityDefaultID(WidgetTier tier) const;
    // Clears (nullopt) or sets the default; false, changing nothing, when the
    // tier has no utility collection or the collection does not list the utility.
    bool setUtilityDefaultID(const std::optional<QString>& utilityID, WidgetTier tier);

    // ---- Storage ------------------------------------------------------------

    static QString storageKey();   // "horvex.settings.v1"
    static QString appGroupID();   // "group.com.tarnwick.horvex"
    // Where a stored record that could not be read is kept when a newer record
    // replaces it, so that saving never destroys the user's old settings.
    static QString undecodableKey(); // "horvex.settings.v1.undecodable"

    // The shared suite, opened anew on every call; the standard defaults when
    // the suite cannot be opened.
    static DefaultsStore sharedDefaults();
    // The stored record, repaired against the face registry and the widget
    // catalogues, read member by member (`readStored`); the default settings when
    // nothing readable is stored. Never writes.
    static HorvexSettings load(const DefaultsStore& store);
    // Writes this record whole, over whatever is stored; true once it is on disk.
    // For a record received complete (the watch exchange, a reset); a view that
    // changed some fields of its copy uses `update` with `changeBetween`, so it
    // never writes back fields that others changed since its copy was loaded.
    bool save(const DefaultsStore& store) const;

    // What one action changes in the settings.
    using Change = std::function<void(HorvexSettings&)>;
    // The change that turns `before` into `after`: each field that differs, and in the maps
    // and the set of introduced faces each entry that differs; nothing else. Applied to
    // another record it changes only what this action changed.
    static Change changeBetween(const HorvexSettings& before, const HorvexSettings& after);
    // Applies `change` to the record as it stands in the store at the moment of writing
    // (read, change, write, under the store's lock), repaired as `load` repairs it, so no
    // caller writes back fields it did not change. What the change sets is what it made
    // differ from the record as reads saw it when `update` was called; a member (or map entry,
    // or set member) that another program changed since keeps the other program's value, so a
    // change that had to wait never overwrites a newer one. Members this version does not know,
    // and members that did not read, are written back as they stood unless the change sets
    // them. True once on disk. False when the changed
    // record cannot be encoded (nothing is written), or when it waits for the store's lock or
    // a failed write: then the store keeps it, reads see it at once, and it is written later,
    // never dropped. A stored record that could not be read is first copied under
    // `undecodableKey()`, and one that did not read whole is kept beside the suite
    // (`keepUnreadAside`) before it is replaced. `onWritten` runs on the application's thread once the change has
    // changed the file, now or when a waiting change is finally written.
    static bool update(const DefaultsStore& store, const Change& change, std::function<void()> onWritten = {});
    // Whether the desktop widgets draw anything that differs between the two records: the
    // faces' theme, style and language, the clock's form, the temperature unit, the place, the
    // widgets' default faces and utilities (the members Model/HorvexSettingsMembers.h marks
    // as shown on widgets).
    static bool widgetsShowChange(const HorvexSettings& before, const HorvexSettings& after);
    // `update`, for a view that holds a copy of the settings (`held`, before the change): once the
    // change is on disk the desktop widgets are told to look again (and `onReload` runs) when it
    // changes anything they show. The one rule every view writes by.
    static bool write(const DefaultsStore& store, const HorvexSettings& held, const Change& change,
                      std::function<void()> onReload = {});

    // What the suite holds under `storageKey()`, read member by member so that one member in
    // a shape this version does not read (a newer version's, a hand edit's) costs only that
    // member, never the whole record.
    static StoredSettingsRecord readStored(const QJsonObject& suite);

    // Looks at the stored record and, when anything of it does not read, keeps the record as it
    // is in a file beside the suite (`keptSettingsSuffix()`, numbered as damaged files are) and
    // names it on stderr; nothing when the record reads whole or nothing is stored. The suite
    // itself is not written: the defaults stand in for what did not read until a change is saved.
    static std::optional<UnreadSettings> keepUnreadAside(const DefaultsStore& store);
    static QString keptSettingsSuffix(); // ".unread-settings"

    // The repairs `load` applies to a readable record, in order.
    static HorvexSettings normalized(HorvexSettings settings);

    // ---- Render environments ------------------------------------------------

    FaceEnvironment renderEnvironment(const QString& faceID, bool reducedMotion, bool widgetCompact,
                                      bool widgetRendering, const std::optional<ScreenData>& data) const;
    // The same with reduced motion always on.
    FaceEnvironment environment(const QString& faceID, bool widgetCompact, bool widgetRendering,
                                const std::optional<ScreenData>& data) const;
};

// The settings record as the suite holds it (`HorvexSettings::readStored`).
struct StoredSettingsRecord {
    HorvexSettings settings;    // as read, not yet repaired; the defaults when nothing reads
    bool present = false;       // something is stored under the key
    bool unreadable = false;    // it is not a record at all (not a data value, bad base64, not JSON)
    QStringList unreadMembers;  // members that did not read and took their defaults
    QByteArray original;        // the stored record as it is, when anything did not read
    QJsonObject members;        // the record's members as stored, when it is a JSON object
    bool complete() const { return !unreadable && unreadMembers.isEmpty(); }
};

} // namespace horvex
