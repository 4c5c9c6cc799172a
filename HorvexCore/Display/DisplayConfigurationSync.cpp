/*
 * Holds one display configuration in memory and mirrors it, as encoded bytes under a single key,
 * to a local store and, when there is one, a synced store. The constructor loads both copies,
 * picks one by its stamp and then subscribes to outside changes. save() goes from memory to the
 * local store to the synced one; handleExternalChange() goes from the synced store to memory, the
 * local store and the onExternalChange callback. Failed reads and writes become a status or are
 * swallowed, and the copy in memory stays in effect.
 */
#include "Display/DisplayConfigurationSync.h"

#include "Model/HorvexSettings.h"

namespace horvex {

void UbiquitousDisplayConfigurationStore::set(const QByteArray& data, const QString& key)
{
    if (!store->setData(data, key) || !store->synchronize())
        throw Failure<StoreError>(StoreError::synchronizationUnavailable);
}

QString UbiquitousDisplayConfigurationStore::writeProblem() const { return store->lastWriteProblem(); }

// The signal's key list arrives as a filled optional, so this store never reports the changed keys
// as unknown.
QMetaObject::Connection UbiquitousDisplayConfigurationStore::observeExternalChanges(
    QObject* context, std::function<void(const std::optional<QStringList>&)> handler)
{
    return QObject::connect(store.get(), &CloudKeyValueStore::didChangeExternally, context,
                            [handler](const QStringList& keys) { handler(keys); });
}

QString message(DisplaySyncStatus status)
{
    switch (status) {
    case DisplaySyncStatus::ready: return QStringLiteral("Ready");
    case DisplaySyncStatus::savedToICloud: return QStringLiteral("Saved to the synced folder");
    case DisplaySyncStatus::savedOnThisDevice: return QStringLiteral("Saved on this device");
    case DisplaySyncStatus::updatedFromICloud: return QStringLiteral("Updated from the synced folder");
    case DisplaySyncStatus::usingLocalFallback: return QStringLiteral("Using settings from this device");
    case DisplaySyncStatus::saveFailed: return QStringLiteral("Couldn\u2019t save display settings");
    case DisplaySyncStatus::newerVersionKept:
        return QStringLiteral("Using settings from this device; the synced folder keeps settings from a newer version");
    }
    return {};
}

// Both stores use this same key. Under another name the records already saved would no longer be
// found and would count as absent.
QString DisplayConfigurationSyncController::storageKey() { return QStringLiteral("rariradErud.displayConfiguration.v1"); }

// `localStore` must not be null, as it is read and written without a check. An empty `now` is
// replaced by Date::now because load() may call it before this constructor ends.
DisplayConfigurationSyncController::DisplayConfigurationSyncController(
    std::shared_ptr<DisplayConfigurationStore> localStore, std::shared_ptr<DisplayConfigurationStore> cloudStore,
    std::function<Date()> now, QObject* parent)
    : QObject(parent), m_localStore(std::move(localStore)), m_cloudStore(std::move(cloudStore)),
      m_now(now ? std::move(now) : std::function<Date()>(&Date::now)),
      m_configuration(DisplayConfiguration::defaultConfiguration())
{
    m_status = m_cloudStore ? DisplaySyncStatus::usingLocalFallback : DisplaySyncStatus::ready;
    // Local goes first: when both copies are stamped too far ahead, each takes the clock's time at
    // its own load, so with a clock that runs forward the synced copy is at least as new and wins.
    const Loaded local = load(m_localStore.get());
    const Loaded remote = m_cloudStore ? load(m_cloudStore.get()) : Loaded{};

    if (remote.configuration
        && (!local.configuration || remote.configuration->modifiedAt >= local.configuration->modifiedAt)) {
        m_configuration = *remote.configuration;
        m_status = DisplaySyncStatus::updatedFromICloud;
        try {
            m_localStore->set(m_configuration.encode(), storageKey());
        } catch (...) {
            // The adopted copy is in effect all the same.
        }
    } else {
        // The cloud copy is missing, unreadable or older. It stays as it is until
        // the user's next save: pushing this computer's copy now could overwrite
        // what another machine is about to deliver, and nobody asked for a save.
        if (local.configuration)
            m_configuration = *local.configuration;
        if (remote.newerSchema)
            m_status = DisplaySyncStatus::newerVersionKept;
    }

    if (m_cloudStore)
        m_observer = m_cloudStore->observeExternalChanges(
            this, [this](const std::optional<QStringList>& keys) { handleExternalChange(keys); });
}

// A null `cloud` must become a null store here: a wrapper around it would dereference the null
// pointer on its first read.
DisplayConfigurationSyncController::DisplayConfigurationSyncController(const DefaultsStore& localDefaults,
                                                                       std::shared_ptr<CloudKeyValueStore> cloud,
                                                                       std::function<Date()> now, QObject* parent)
    : DisplayConfigurationSyncController(
          std::make_shared<LocalDisplayConfigurationStore>(localDefaults),
          cloud ? std::make_shared<UbiquitousDisplayConfigurationStore>(std::move(cloud)) : nullptr, std::move(now),
          parent)
{
}

std::unique_ptr<DisplayConfigurationSyncController> DisplayConfigurationSyncController::forThisComputer(QObject* parent)
{
    return std::make_unique<DisplayConfigurationSyncController>(
        HorvexSettings::sharedDefaults(), std::shared_ptr<CloudKeyValueStore>(CloudKeyValueStore::fromEnvironment()),
        &Date::now, parent);
}

// The observer's lambda uses members that are gone by the time ~QObject would cut the connection,
// so it is cut here first.
DisplayConfigurationSyncController::~DisplayConfigurationSyncController() { disconnect(m_observer); }

DisplayConfigurationSyncController::Loaded DisplayConfigurationSyncController::load(DisplayConfigurationStore* store) const
{
    std::optional<QByteArray> bytes;
    try {
        bytes = store->data(storageKey());
    } catch (...) {
        return {};
    }
    if (!bytes)
        return {};
    try {
        DisplayConfiguration configuration = DisplayConfiguration::decode(*bytes);
        const Date now = m_now();
        // With the clock at T, a stamp of T + 90000 seconds becomes T, while T + 3600 stays as it
        // is.
        if (configuration.modifiedAt.timeIntervalSince(now) > maximumFutureSkewSeconds)
            configuration.modifiedAt = now;
        return {configuration, false};
    } catch (const Failure<DisplayConfigurationError>& failure) {
        // The error carries a schema version. One higher than this program knows is told apart
        // from other decoding failures, which look like no record at all.
        return {std::nullopt, failure.error.schemaVersion > DisplayConfiguration::currentSchemaVersion};
    } catch (...) {
        return {};
    }
}

// Asks for the declared version alone, without decoding the whole record. The caller must have
// checked m_cloudStore for null.
bool DisplayConfigurationSyncController::cloudHoldsNewerSchema() const
{
    try {
        const std::optional<QByteArray> bytes = m_cloudStore->data(storageKey());
        if (!bytes)
            return false;
        const std::optional<qint64> version = DisplayConfiguration::declaredSchemaVersion(*bytes);
        return version && *version > DisplayConfiguration::currentSchemaVersion;
    } catch (...) {
        return false;
    }
}

DisplaySyncStatus DisplayConfigurationSyncController::save(const DisplayConfiguration& configuration)
{
    m_configuration = configuration.normalized(m_now());
    m_cloudWriteProblem.clear();
    QByteArray bytes;
    try {
        bytes = m_configuration.encode();
        m_localStore->set(bytes, storageKey());
    } catch (...) {
        return m_status = DisplaySyncStatus::saveFailed;
    }
    if (!m_cloudStore)
        return m_status = DisplaySyncStatus::savedOnThisDevice;
    // The synced store is read again at each save, since a newer record may have arrived after
    // start-up.
    if (cloudHoldsNewerSchema())
        return m_status = DisplaySyncStatus::newerVersionKept;
    try {
        m_cloudStore->set(bytes, storageKey());
        m_status = DisplaySyncStatus::savedToICloud;
    } catch (...) {
        m_status = DisplaySyncStatus::savedOnThisDevice;
        m_cloudWriteProblem = m_cloudStore->writeProblem();
    }
    return m_status;
}

DisplayExternalChangeResult DisplayConfigurationSyncController::handleExternalChange(
    const std::optional<QStringList>& changedKeys)
{
    // An empty list differs from nothing: it lacks the key and is ignored, whereas nothing goes on
    // to the load.
    if (changedKeys && !changedKeys->contains(storageKey()))
        return DisplayExternalChangeResult::ignoredUnrelated;
    const Loaded remote = m_cloudStore ? load(m_cloudStore.get()) : Loaded{};
    if (!remote.configuration) {
        m_status = remote.newerSchema ? DisplaySyncStatus::newerVersionKept : DisplaySyncStatus::usingLocalFallback;
        return DisplayExternalChangeResult::ignoredInvalid;
    }
    // A copy stamped 100 against 100 in effect is stale, so the echo of this controller's own save
    // is not adopted again. The status is left alone too.
    if (!(remote.configuration->modifiedAt > m_configuration.modifiedAt))
        return DisplayExternalChangeResult::ignoredStale;
    m_configuration = *remote.configuration;
    m_status = DisplaySyncStatus::updatedFromICloud;
    try {
        m_localStore->set(m_configuration.encode(), storageKey());
    } catch (...) {
    }
    if (onExternalChange)
        onExternalChange(m_configuration);
    return DisplayExternalChangeResult::accepted;
}

} // namespace horvex
