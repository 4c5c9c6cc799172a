#pragma once

#include "Display/DisplayConfiguration.h"
#include "Platform/Storage/CloudKeyValueStore.h"
#include "Platform/Date.h"
#include "Platform/Storage/DefaultsStore.h"
#include "Platform/Failure.h"

#include <QByteArray>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace horvex {

// Where a display configuration record is kept. Reads and writes may throw
// (any exception counts as a failed read or write).
class DisplayConfigurationStore {
public:
    virtual ~DisplayConfigurationStore() = default;

    // The data value under the key, or nothing.
    virtual std::optional<QByteArray> data(const QString& key) = 0;
    virtual void set(const QByteArray& data, const QString& key) = 0;
    // Why the last `set` failed, in words for the user; empty when the store cannot tell.
    virtual QString writeProblem() const { return {}; }

    // Calls `handler` on `context`'s thread whenever the store learns that the
    // record was changed elsewhere, with the keys that changed (nothing when
    // the store cannot tell). The connection ends with `context`. A store that
    // announces nothing returns an invalid connection (the default).
    virtual QMetaObject::Connection observeExternalChanges(
        QObject* context, std::function<void(const std::optional<QStringList>& changedKeys)> handler)
    {
        Q_UNUSED(context);
        Q_UNUSED(handler);
        return {};
    }
};

// The store on this computer: one DefaultsStore suite. Never throws: a write
// that has to wait for the suite's lock is kept by the suite and written later.
class LocalDisplayConfigurationStore final : public DisplayConfigurationStore {
public:
    explicit LocalDisplayConfigurationStore(DefaultsStore defaults) : defaults(std::move(defaults)) {}
    std::optional<QByteArray> data(const QString& key) override { return defaults.data(key); }
    void set(const QByteArray& data, const QString& key) override { defaults.set(data, key); }

    const DefaultsStore defaults;
};

// The store in the synced folder (CloudKeyValueStore).
class UbiquitousDisplayConfigurationStore final : public DisplayConfigurationStore {
public:
    // Thrown by `set` when the new value did not reach the folder.
    enum class StoreError { synchronizationUnavailable };

    explicit UbiquitousDisplayConfigurationStore(std::shared_ptr<CloudKeyValueStore> store) : store(std::move(store)) {}
    std::optional<QByteArray> data(const QString& key) override { return store->data(key); }
    // Throws Failure<StoreError> when the folder could not be written.
    void set(const QByteArray& data, const QString& key) override;
    QMetaObject::Connection observeExternalChanges(
        QObject* context, std::function<void(const std::optional<QStringList>&)> handler) override;
    QString writeProblem() const override;

    const std::shared_ptr<CloudKeyValueStore> store;
};

// The outcome of the last step of the sync controller; `message` is shown to the user.
enum class DisplaySyncStatus {
    ready,               // "Ready": start-up without a cloud store, nothing adopted
    savedToICloud,       // "Saved to the synced folder"
    savedOnThisDevice,   // "Saved on this device": no cloud store, or it could not be written
    updatedFromICloud,   // "Updated from the synced folder"
    usingLocalFallback,  // "Using settings from this device": the cloud copy is absent, unreadable or older
    saveFailed,          // "Couldn’t save display settings"
    // The synced folder holds a record written by a newer version of this
    // program. It is left untouched: never adopted, never overwritten.
    newerVersionKept,    // "Using settings from this device; the synced folder keeps settings from a newer version"
};
QString message(DisplaySyncStatus status);

// What handling one external change did.
enum class DisplayExternalChangeResult { accepted, ignoredUnrelated, ignoredInvalid, ignoredStale };

// Owns the display configuration in effect, keeps it in the local store and in
// the synced folder, and follows changes that arrive through the folder.
//
// Start-up: the cloud copy is adopted when it is at least as new as the local
// copy (a tie goes to the cloud) and written into the local store; otherwise
// the local copy is used and the cloud copy is left as it is. Start-up never
// writes to the cloud store: only a save does. Saving stamps the configuration
// with the clock, normalises it and writes both stores. A change announced by the cloud store is adopted only when strictly
// newer than the configuration in effect.
//
// A copy that is missing, unreadable or of an unknown shape counts as absent.
// A copy stamped more than a day ahead of the clock counts as stamped now, so
// one machine with a wrong clock cannot pin the configuration. A cloud record
// of a newer schema than this program knows is kept as it is (status
// `newerVersionKept`), and saves leave it alone.
//
// Used on the GUI thread.
class DisplayConfigurationSyncController : public QObject {
    Q_OBJECT
public:
    // "rariradErud.displayConfiguration.v1".
    static QString storageKey();
    // Stamps further ahead of the clock than this count as stamped now.
    static constexpr double maximumFutureSkewSeconds = 86400;

    // `cloudStore` may be null (no synced folder); `now` stamps saves and
    // bounds future stamps. Reconciles the two copies at once.
    DisplayConfigurationSyncController(std::shared_ptr<DisplayConfigurationStore> localStore,
                                       std::shared_ptr<DisplayConfigurationStore> cloudStore,
                                       std::function<Date()> now = &Date::now, QObject* parent = nullptr);
    // Wraps a defaults suite and an optional synced folder.
    DisplayConfigurationSyncController(const DefaultsStore& localDefaults, std::shared_ptr<CloudKeyValueStore> cloud,
                                       std::function<Date()> now = &Date::now, QObject* parent = nullptr);
    // The app-group suite (the standard defaults when it cannot be opened) and
    // the synced folder of RARIRAD_ERUD_CLOUD_DIR, when set.
    static std::unique_ptr<DisplayConfigurationSyncController> forThisComputer(QObject* parent = nullptr);
    ~DisplayConfigurationSyncController() override;

    const DisplayConfiguration& configuration() const { return m_configuration; }
    DisplaySyncStatus status() const { return m_status; }
    bool hasCloudStore() const { return m_cloudStore != nullptr; }

    // Called with the adopted configuration whenever a change from the cloud
    // store is accepted.
    std::function<void(const DisplayConfiguration&)> onExternalChange;

    // Stamps, normalises and stores the configuration; the result is also `status()`.
    // `configuration()` is the new copy whatever the writes do.
    DisplaySyncStatus save(const DisplayConfiguration& configuration);
    // After a save that stayed on this device although there is a synced folder: why the folder
    // was not written ("the synced folder is full"); empty otherwise.
    QString cloudWriteProblem() const { return m_cloudWriteProblem; }

    // Handles a change announced by the cloud store (called by the controller
    // itself; callers may call it too). Nothing for `changedKeys` means the
    // keys are unknown, which counts as relevant.
    DisplayExternalChangeResult handleExternalChange(const std::optional<QStringList>& changedKeys);

private:
    struct Loaded {
        std::optional<DisplayConfiguration> configuration;
        bool newerSchema = false;  // a record of a later version is stored
    };
    Loaded load(DisplayConfigurationStore* store) const;
    bool cloudHoldsNewerSchema() const;

    std::shared_ptr<DisplayConfigurationStore> m_localStore;
    std::shared_ptr<DisplayConfigurationStore> m_cloudStore;
    std::function<Date()> m_now;
    DisplayConfiguration m_configuration;
    DisplaySyncStatus m_status = DisplaySyncStatus::ready;
    QString m_cloudWriteProblem;
    QMetaObject::Connection m_observer;
};

} // namespace horvex
