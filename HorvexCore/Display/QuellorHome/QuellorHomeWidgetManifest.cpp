/*
 * Converts the widget manifest between its JSON form and its records, in both directions. One
 * constant table per enumeration pairs each value with its text, and writing and reading search
 * that same table, so the two directions cannot drift apart. Surfaces are the exception: their
 * texts come from the workspace code. Reading goes from the manifest down to each capability and
 * stops with an exception at the first broken member, so a caller gets a whole record or none.
 * Limits, duplicate ids and supported schema versions are not checked here.
 */
#include "Display/QuellorHome/QuellorHomeWidgetManifest.h"

#include <QJsonArray>

#include <array>
#include <utility>

namespace horvex {

namespace {

// The row count is part of the type. Too many rows fail to compile, but a count larger than the
// rows given would leave an entry with a null text, so a new enumerator needs both its row and the
// raised count.
template <class E, size_t N> using RawTable = std::array<std::pair<E, const char*>, N>;

constexpr RawTable<QuellorHomeRenderer, 2> kRenderers{{{QuellorHomeRenderer::web, "web"},
                                                       {QuellorHomeRenderer::swift, "swift"}}};
constexpr RawTable<QuellorHomeInteraction, 2> kInteractions{{{QuellorHomeInteraction::passive, "passive"},
                                                             {QuellorHomeInteraction::direct, "direct"}}};
constexpr RawTable<QuellorHomeNetworkPolicy, 5> kNetwork{{
    {QuellorHomeNetworkPolicy::none, "none"},
    {QuellorHomeNetworkPolicy::firstParty, "first-party"},
    {QuellorHomeNetworkPolicy::thirdParty, "third-party"},
    {QuellorHomeNetworkPolicy::thirdPartyFavicon, "third-party-favicon"},
    {QuellorHomeNetworkPolicy::firstPartyUpload, "first-party-upload"},
}};
constexpr RawTable<QuellorHomePrivacyClass, 6> kPrivacy{{
    {QuellorHomePrivacyClass::publicData, "public"},
    {QuellorHomePrivacyClass::hostname, "hostname"},
    {QuellorHomePrivacyClass::location, "location"},
    {QuellorHomePrivacyClass::query, "query"},
    {QuellorHomePrivacyClass::privateData, "private"},
    {QuellorHomePrivacyClass::sensitive, "sensitive"},
}};
constexpr RawTable<QuellorHomeOfflinePolicy, 5> kOffline{{
    {QuellorHomeOfflinePolicy::available, "available"},
    {QuellorHomeOfflinePolicy::poster, "poster"},
    {QuellorHomeOfflinePolicy::fallback, "fallback"},
    {QuellorHomeOfflinePolicy::cached, "cached"},
    {QuellorHomeOfflinePolicy::unavailable, "unavailable"},
}};
constexpr RawTable<QuellorHomeFallback, 3> kFallbacks{{{QuellorHomeFallback::omit, "omit"},
                                                       {QuellorHomeFallback::poster, "poster"},
                                                       {QuellorHomeFallback::cached, "cached"}}};

// Linear search by value. A value without a row gives a null string, which `parse` would not
// accept when the text is read back.
template <class E, size_t N> QString raw(const RawTable<E, N>& table, E value)
{
    for (const auto& [e, s] : table)
        if (e == value)
            return QString::fromLatin1(s);
    return {};
}

// The comparison is exact and case-sensitive: "first-party" gives firstParty, "First-Party" gives
// nothing.
template <class E, size_t N> std::optional<E> parse(const RawTable<E, N>& table, const QString& text)
{
    for (const auto& [e, s] : table)
        if (text == QLatin1String(s))
            return e;
    return std::nullopt;
}

// An enumeration member: a string that must be one of the raw values.
template <class E, size_t N> E readEnum(const RawTable<E, N>& table, const QJsonValue& value)
{
    // The kind is checked before the text: a number here fails as typeMismatch in `readString`,
    // while a string outside the table, such as "canvas", fails as dataCorrupted.
    if (const auto e = parse(table, QuellorHomeJSON::readString(value)))
        return *e;
    throw Failure<DecodingError>(DecodingError::dataCorrupted);
}

} // namespace

QString rawValue(QuellorHomeRenderer value) { return raw(kRenderers, value); }
QString rawValue(QuellorHomeInteraction value) { return raw(kInteractions, value); }
QString rawValue(QuellorHomeNetworkPolicy value) { return raw(kNetwork, value); }
QString rawValue(QuellorHomePrivacyClass value) { return raw(kPrivacy, value); }
QString rawValue(QuellorHomeOfflinePolicy value) { return raw(kOffline, value); }
QString rawValue(QuellorHomeFallback value) { return raw(kFallbacks, value); }
std::optional<QuellorHomeRenderer> quellorHomeRendererFromRawValue(const QString& s) { return parse(kRenderers, s); }
std::optional<QuellorHomeInteraction> quellorHomeInteractionFromRawValue(const QString& s)
{
    return parse(kInteractions, s);
}
std::optional<QuellorHomeNetworkPolicy> quellorHomeNetworkPolicyFromRawValue(const QString& s)
{
    return parse(kNetwork, s);
}
std::optional<QuellorHomePrivacyClass> quellorHomePrivacyClassFromRawValue(const QString& s)
{
    return parse(kPrivacy, s);
}
std::optional<QuellorHomeOfflinePolicy> quellorHomeOfflinePolicyFromRawValue(const QString& s)
{
    return parse(kOffline, s);
}
std::optional<QuellorHomeFallback> quellorHomeFallbackFromRawValue(const QString& s) { return parse(kFallbacks, s); }

// Writes every member that `fromJSON` requires, under the same keys, so the output can be read
// back; list order is kept.
QJsonObject QuellorHomeWidgetCapability::toJSON() const
{
    QJsonArray surfaceArray, rendererArray;
    for (QuellorHomeSurface s : surfaces)
        surfaceArray.append(rawValue(s));
    for (QuellorHomeRenderer r : renderers)
        rendererArray.append(rawValue(r));
    return {{QStringLiteral("id"), id},
            {QStringLiteral("schemaVersion"), QJsonValue(schemaVersion)},
            {QStringLiteral("surfaces"), surfaceArray},
            {QStringLiteral("renderers"), rendererArray},
            {QStringLiteral("interaction"), rawValue(interaction)},
            {QStringLiteral("network"), rawValue(network)},
            {QStringLiteral("privacy"), rawValue(privacy)},
            {QStringLiteral("offline"), rawValue(offline)},
            {QStringLiteral("burnInSafe"), burnInSafe},
            {QStringLiteral("fallback"), rawValue(fallback)}};
}

// Members are read in a fixed order, and that order decides which error is reported for a document
// with several faults. Unknown members are never looked at.
QuellorHomeWidgetCapability QuellorHomeWidgetCapability::fromJSON(const QJsonValue& json)
{
    using namespace QuellorHomeJSON;
    const QJsonObject o = readObject(json);
    QuellorHomeWidgetCapability c;
    c.id = readString(required(o, "id"));
    c.schemaVersion = readInteger(required(o, "schemaVersion"));
    // `readArray` returns its array by value, and the loop keeps that temporary alive until it
    // ends. An empty array is accepted and leaves the list empty; repeated entries are kept.
    for (const QJsonValue& s : readArray(required(o, "surfaces"))) {
        const auto surface = quellorHomeSurfaceFromRawValue(readString(s));
        if (!surface)
            throw Failure<DecodingError>(DecodingError::dataCorrupted);
        c.surfaces.append(*surface);
    }
    // One unknown renderer text refuses the whole capability, and with it the manifest, rather
    // than being dropped.
    for (const QJsonValue& r : readArray(required(o, "renderers")))
        c.renderers.append(readEnum(kRenderers, r));
    c.interaction = readEnum(kInteractions, required(o, "interaction"));
    c.network = readEnum(kNetwork, required(o, "network"));
    c.privacy = readEnum(kPrivacy, required(o, "privacy"));
    c.offline = readEnum(kOffline, required(o, "offline"));
    c.burnInSafe = readBool(required(o, "burnInSafe"));
    c.fallback = readEnum(kFallbacks, required(o, "fallback"));
    return c;
}

QJsonObject QuellorHomeWidgetManifest::toJSON() const
{
    QJsonArray array;
    for (const QuellorHomeWidgetCapability& c : widgets)
        array.append(c.toJSON());
    return {{QStringLiteral("schemaVersion"), QJsonValue(schemaVersion)}, {QStringLiteral("widgets"), array}};
}

QuellorHomeWidgetManifest QuellorHomeWidgetManifest::fromJSON(const QJsonValue& json)
{
    using namespace QuellorHomeJSON;
    const QJsonObject o = readObject(json);
    QuellorHomeWidgetManifest m;
    m.schemaVersion = readInteger(required(o, "schemaVersion"));
    // Document order is kept, which matters where ids repeat: the native bridge uses the first
    // capability of an id.
    for (const QJsonValue& w : readArray(required(o, "widgets")))
        m.widgets.append(QuellorHomeWidgetCapability::fromJSON(w));
    return m;
}

} // namespace horvex
