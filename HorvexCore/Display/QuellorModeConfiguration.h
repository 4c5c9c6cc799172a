#pragma once

#include "Display/SaverPresentation.h"

#include <QByteArray>
#include <QList>

namespace horvex {

class DefaultsStore;

// Why a stored Quellor Mode configuration could not be read.
struct QuellorModeConfigurationError {
    enum class Kind {
        notAnObject,       // the document is not a JSON object
        invalidValue,      // "schemaVersion" or "automaticStartMinutes" is not an integer
        unsupportedSchema, // a schema version other than 1; `version` holds it
    };
    Kind kind = Kind::notAnObject;
    int version = 0;
    friend bool operator==(const QuellorModeConfigurationError&, const QuellorModeConfigurationError&) = default;
};

// The stored choice of Quellor Mode: what it shows and after how many idle minutes it starts
// by itself (0: never). Its presentation is always normalised and its minutes always one of
// the supported values.
struct QuellorModeConfiguration {
    int schemaVersion = 1;
    SaverPresentation presentation = SaverPresentation::fallback();
    int automaticStartMinutes = 0;

    QuellorModeConfiguration() = default;
    // Keeps the schema version as given; normalises the presentation; minutes that are not
    // supported become 0.
    QuellorModeConfiguration(const SaverPresentation& presentation, int automaticStartMinutes, int schemaVersion);

    friend bool operator==(const QuellorModeConfiguration&, const QuellorModeConfiguration&) = default;

    static constexpr int currentSchemaVersion = 1;
    static QString storageKey(); // "quellor.mode.configuration.v1"
    // 0, 5, 10, 15, 30, 60.
    static const QList<int>& supportedIdleMinutes();

    // {"schemaVersion", "presentation", "automaticStartMinutes"}.
    QJsonObject toJSON() const;
    QByteArray encode() const;
    // Throws Failure<QuellorModeConfigurationError>; a presentation that cannot be read becomes
    // the fallback, absent numbers take their defaults.
    static QuellorModeConfiguration fromJSON(const QJsonValue& json);
    static QuellorModeConfiguration decode(const QByteArray& data);

    // The stored configuration, or (nothing readable stored) one that shows the fallback face
    // when Quellor Mode may show it, else the word clock, and never starts by itself. Never
    // writes.
    static QuellorModeConfiguration load(const DefaultsStore& store, const QString& fallbackFaceID);
    // Replaces what is stored; true once it is on disk.
    bool save(const DefaultsStore& store) const;

    // True when the minutes are a supported value above 0 and the idle time, finite and not
    // negative, has reached them.
    static bool shouldActivate(double afterIdleSeconds, int automaticStartMinutes);
};

// In-process notifications that tie the menu, the settings sheet, the control center and the
// Quellor Mode controller together (posted on NotificationCenter with nothing attached).
namespace QuellorModeNotifications {
QString settingsRequested(); // "com.tarnwick.horvex.quellor-mode-settings-requested"
QString startRequested();    // "com.tarnwick.horvex.quellor-mode-start-requested"
QString fullScreenRequested(); // "com.tarnwick.horvex.mac-full-screen-requested"
} // namespace QuellorModeNotifications

} // namespace horvex
