#pragma once

#include "Data/LocationManager.h"
#include "Model/ScreenData.h"

#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QTimer>
#include <functional>
#include <memory>

namespace horvex {

struct HorvexSettings;

// The application's live environmental data for one place: refreshed on start, on request, after
// a new device location and every refresh interval; keeps the last good values of an unchanged
// place when a fetch fails; writes what it fetched into the shared cache; publishes the merged
// snapshot with its status through dataChanged. Lives on the GUI thread.
class ScreenDataStore : public QObject {
    Q_OBJECT
public:
    using SettingsProvider = std::function<HorvexSettings()>;
    // Stores a change to the user's settings (a new device location), applied to the record
    // as it stands when written, so nothing else in it is touched.
    using SettingsWriter = std::function<void(const std::function<void(HorvexSettings&)>&)>;

    template <class T> struct RefreshOutcome {
        std::optional<T> value; // absent: the fetch failed (why does not matter)
        bool succeeded() const { return value.has_value(); }
    };

    // `settings` is read on every pass. A store that may write device locations back needs
    // `saveSettings`; without one (fixed settings, as the passive display passes) the store never
    // writes the settings. A null location source means the machine's own.
    ScreenDataStore(SettingsProvider settings, double refreshInterval, SettingsWriter saveSettings = {},
                    std::unique_ptr<LocationSource> locationSource = nullptr, QObject* parent = nullptr);
    ~ScreenDataStore() override;

    // A store over the shared suite: settings read from it on every call, device locations saved into it.
    static ScreenDataStore* sharedSettingsStore(double refreshInterval, QObject* parent = nullptr);
    // A store for a place of its own (a passive display's configured city): it starts from the
    // shared cache when that holds its place, but never writes that cache, which belongs to the
    // user's own place and the widgets that read it; nor does it write any settings.
    static ScreenDataStore* placeStore(SettingsProvider settings, double refreshInterval, QObject* parent = nullptr);
    // Whether what it fetches goes into the shared per-place cache.
    bool writesSharedCache() const { return m_writesSharedCache; }
    static SettingsProvider sharedSettingsProvider();
    static SettingsWriter sharedSettingsWriter();

    const ScreenData& data() const { return m_data; }
    double refreshInterval() const { return m_refreshInterval; }
    bool isRefreshing() const { return m_isRefreshing; }
    LocationManager& locationManager() const { return *m_locationManager; }

    // Hooks the device location (automatic mode only), starts a refresh and restarts the periodic timer.
    void start();
    // One coalesced run: when a run is going on, asks it for one more pass and returns at once.
    // The future completes when this call's passes are done.
    QFuture<void> refresh();
    // One pass: fetch, merge, cache, publish.
    QFuture<void> performRefresh();
    void schedulePeriodicRefresh();
    // A device location: saved into the settings while they are in automatic mode, then a refresh.
    void handleResolvedLocation(const GeoLocation& location);

signals:
    void dataChanged(const horvex::ScreenData& data);

private:
    void runPasses(std::shared_ptr<QPromise<void>> promise);
    void publish(const ScreenData& data);

    ScreenData m_data;
    double m_refreshInterval = 0;
    QTimer m_refreshTimer;
    bool m_isRefreshing = false;
    bool m_refreshRequested = false;
    SettingsProvider m_settingsProvider;
    SettingsWriter m_saveSettings;
    LocationManager* m_locationManager = nullptr;
    bool m_writesSharedCache = true;
};

} // namespace horvex
