#pragma once

// The widget manifest: the second document of a Quellor Home import. It
// declares every widget type a workspace's tiles may name, where it may be
// placed, which renderers can draw it and what stands in for it when it is
// not drawn natively. Same JSON rules as the workspace document
// (QuellorHomeWorkspace.h): every member required, enumerations as their raw
// strings, unknown members ignored, Failure<DecodingError> on a broken form.

#include "Display/QuellorHome/QuellorHomeWorkspace.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace horvex {

// `swift` is the system's own (native) drawing of a widget; `web` alone means
// the widget is never drawn natively.
enum class QuellorHomeRenderer { web, swift };
enum class QuellorHomeInteraction { passive, direct };
enum class QuellorHomeNetworkPolicy { none, firstParty, thirdParty, thirdPartyFavicon, firstPartyUpload };
enum class QuellorHomePrivacyClass { publicData, hostname, location, query, privateData, sensitive };
enum class QuellorHomeOfflinePolicy { available, poster, fallback, cached, unavailable };
// What the board puts in place of a tile that is not drawn natively.
enum class QuellorHomeFallback { omit, poster, cached };

// Raw values: "web"/"swift", "passive"/"direct", "none"/"first-party"/
// "third-party"/"third-party-favicon"/"first-party-upload", "public"/
// "hostname"/"location"/"query"/"private"/"sensitive", "available"/"poster"/
// "fallback"/"cached"/"unavailable", "omit"/"poster"/"cached".
QString rawValue(QuellorHomeRenderer value);
QString rawValue(QuellorHomeInteraction value);
QString rawValue(QuellorHomeNetworkPolicy value);
QString rawValue(QuellorHomePrivacyClass value);
QString rawValue(QuellorHomeOfflinePolicy value);
QString rawValue(QuellorHomeFallback value);
std::optional<QuellorHomeRenderer> quellorHomeRendererFromRawValue(const QString& raw);
std::optional<QuellorHomeInteraction> quellorHomeInteractionFromRawValue(const QString& raw);
std::optional<QuellorHomeNetworkPolicy> quellorHomeNetworkPolicyFromRawValue(const QString& raw);
std::optional<QuellorHomePrivacyClass> quellorHomePrivacyClassFromRawValue(const QString& raw);
std::optional<QuellorHomeOfflinePolicy> quellorHomeOfflinePolicyFromRawValue(const QString& raw);
std::optional<QuellorHomeFallback> quellorHomeFallbackFromRawValue(const QString& raw);

// One declared widget type.
struct QuellorHomeWidgetCapability {
    QString id;  // what tiles put in their `type`
    qint64 schemaVersion = 1;
    QList<QuellorHomeSurface> surfaces;
    QList<QuellorHomeRenderer> renderers;
    // Declarative only: no rule reads these four.
    QuellorHomeInteraction interaction = QuellorHomeInteraction::passive;
    QuellorHomeNetworkPolicy network = QuellorHomeNetworkPolicy::none;
    QuellorHomePrivacyClass privacy = QuellorHomePrivacyClass::publicData;
    QuellorHomeOfflinePolicy offline = QuellorHomeOfflinePolicy::available;
    bool burnInSafe = false;  // may stay on a screensaver
    QuellorHomeFallback fallback = QuellorHomeFallback::poster;

    bool hasRenderer(QuellorHomeRenderer renderer) const { return renderers.contains(renderer); }
    friend bool operator==(const QuellorHomeWidgetCapability&, const QuellorHomeWidgetCapability&) = default;

    QJsonObject toJSON() const;
    static QuellorHomeWidgetCapability fromJSON(const QJsonValue& json);
};

struct QuellorHomeWidgetManifest {
    static constexpr qint64 currentSchemaVersion = 1;

    qint64 schemaVersion = currentSchemaVersion;
    QList<QuellorHomeWidgetCapability> widgets;  // in document order
    friend bool operator==(const QuellorHomeWidgetManifest&, const QuellorHomeWidgetManifest&) = default;

    QJsonObject toJSON() const;
    static QuellorHomeWidgetManifest fromJSON(const QJsonValue& json);
};

} // namespace horvex
