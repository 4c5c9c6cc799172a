#pragma once

#include "Model/HorvexSettings.h"
#include "Platform/Date.h"
#include "Platform/Failure.h"

#include <QByteArray>
#include <QString>
#include <QUuid>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace horvex {

class DefaultsStore;

// The settings exchange with a companion watch app: a versioned message that
// carries the whole settings record, its acknowledgement, and the applier that
// takes a received message into the local store once and never out of order.
// Messages travel in an application-context dictionary, one key each, as the
// message's JSON bytes. No transport exists in this system: this is the
// library a companion's transport calls.
//
// JSON form of a payload: {"schemaVersion": 1, "identifier": "<UUID>",
// "sentAt": <seconds since 2001-01-01T00:00:00Z>, "settings": {...}}; of an
// acknowledgement: {"payloadIdentifier": "<UUID>", "appliedAt": <seconds>}.
// UUIDs are written in upper case and read in any case.

enum class WatchSettingsPayloadErrorKind { unsupportedSchema, missingPayload, invalidPayload };
struct WatchSettingsPayloadError {
    WatchSettingsPayloadErrorKind kind = WatchSettingsPayloadErrorKind::invalidPayload;
    int schemaVersion = 0;  // the version received, for unsupportedSchema
    friend bool operator==(const WatchSettingsPayloadError&, const WatchSettingsPayloadError&) = default;
};

enum class WatchSettingsAcknowledgementError { missingAcknowledgement, invalidAcknowledgement };

struct WatchSettingsPayload {
    static constexpr int currentSchemaVersion = 1;
    static QString applicationContextKey();  // "rariradErud.watchSettings"

    int schemaVersion = currentSchemaVersion;
    QUuid identifier;
    Date sentAt;
    HorvexSettings settings;

    QByteArray encode() const;
    // {"rariradErud.watchSettings": <JSON bytes>}.
    QVariantMap applicationContext() const;
    // Throws Failure<WatchSettingsPayloadError>.
    static WatchSettingsPayload decode(const QVariantMap& applicationContext);

    friend bool operator==(const WatchSettingsPayload&, const WatchSettingsPayload&) = default;
};

struct WatchSettingsAcknowledgement {
    static QString applicationContextKey();  // "rariradErud.watchSettingsAck"

    QUuid payloadIdentifier;
    Date appliedAt;

    QByteArray encode() const;
    QVariantMap applicationContext() const;
    // Throws Failure<WatchSettingsAcknowledgementError>.
    static WatchSettingsAcknowledgement decode(const QVariantMap& applicationContext);

    friend bool operator==(const WatchSettingsAcknowledgement&, const WatchSettingsAcknowledgement&) = default;
};

struct WatchSettingsApplyResult {
    enum class Kind {
        applied,
        ignoredDuplicate,
        ignoredStale,
        // Sent more than a day after the receiver's clock (or at no real
        // instant): applying it would block every true message until then.
        ignoredFromFuture,
        // The settings could not be stored; the guards are left as they were
        // so that the message can be tried again.
        saveFailed,
    };
    Kind kind = Kind::applied;
    bool settingsChanged = false;
    friend bool operator==(const WatchSettingsApplyResult&, const WatchSettingsApplyResult&) = default;
};

namespace WatchSettingsPayloadApplier {

QString lastIdentifierKey();  // "horvex.watchSync.lastIdentifier"
QString lastSentAtKey();      // "horvex.watchSync.lastSentAt" (seconds since 1970)

WatchSettingsApplyResult apply(const WatchSettingsPayload& payload, const DefaultsStore& store,
                               const std::function<void()>& reloadWidgets, Date now = Date::now());

} // namespace WatchSettingsPayloadApplier

// The name observers of a completed exchange listen for; nothing posts it here.
QString horvexWatchSettingsDidSyncNotificationName();

} // namespace horvex
