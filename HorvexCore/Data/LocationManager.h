#pragma once

#include "Model/ScreenData.h"

#include <QGeoCoordinate>
#include <QList>
#include <QObject>
#include <functional>
#include <memory>

class QGeoPositionInfoSource;

namespace horvex {

// Permission to learn the device location; numbered as the platforms that ask users number it.
enum class LocationAuthorization {
    notDetermined = 0,
    restricted = 1,
    denied = 2,
    authorizedAlways = 3,
    authorizedWhenInUse = 4,
};

// Either kind of grant lets a single location request through.
bool isAuthorized(LocationAuthorization status);

// Where device locations come from. The application uses QtLocationSource; tests use a fake.
class LocationSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual LocationAuthorization authorizationStatus() const = 0;
    // Asks for permission to use the location while the program is in use; the answer arrives
    // through authorizationChanged.
    virtual void requestWhenInUseAuthorization() = 0;
    // One location, delivered once through locationsUpdated (or failed); not continuous updates.
    virtual void requestLocation() = 0;

signals:
    void authorizationChanged();
    void locationsUpdated(const QList<QGeoCoordinate>& locations);
    void failed();
};

// Qt Positioning's default source (GeoClue 2 on Linux), asked for network-based, city-scale
// positions. The source is created when permission is first asked for; a machine without one
// reports `restricted`, and one whose service refuses access reports `denied`. A created source
// counts as granted: GeoClue decides per request and answers a refusal with an access error.
class QtLocationSource : public LocationSource {
    Q_OBJECT
public:
    explicit QtLocationSource(QObject* parent = nullptr);
    LocationAuthorization authorizationStatus() const override { return m_status; }
    void requestWhenInUseAuthorization() override;
    void requestLocation() override;

private:
    void setStatus(LocationAuthorization status);

    QGeoPositionInfoSource* m_source = nullptr;
    LocationAuthorization m_status = LocationAuthorization::notDetermined;
};

// Learns, once per request, roughly where the machine is and hands it on as a GeoLocation
// labelled "Current location" in the machine's own time zone. Errors are dropped.
class LocationManager : public QObject {
    Q_OBJECT
public:
    using ResolveCallback = std::function<void(const GeoLocation&)>;

    // Takes ownership of the source; none means Qt Positioning's default source.
    explicit LocationManager(std::unique_ptr<LocationSource> source = nullptr, QObject* parent = nullptr);

    LocationAuthorization authorization() const { return m_authorization; }
    LocationSource& source() const { return *m_source; }

    // Replaces the callback that receives every later location.
    void setOnResolve(ResolveCallback callback) { m_onResolve = std::move(callback); }
    // Stores the callback, then asks for permission (not yet asked) or for one location (granted).
    void requestIfNeeded(ResolveCallback callback);
    // The same steps without replacing the callback.
    void requestPermissionOrLocation();

signals:
    void authorizationWillChange(LocationAuthorization newStatus);

private:
    void handleAuthorizationChange();
    void handleLocations(const QList<QGeoCoordinate>& locations);

    LocationSource* m_source = nullptr;
    ResolveCallback m_onResolve;
    LocationAuthorization m_authorization = LocationAuthorization::notDetermined;
};

// The place rule for callers that have no better one.
struct LocationResolver {
    // New York, without a time zone.
    static GeoLocation defaultLocation();
    static GeoLocation resolve(const std::optional<GeoLocation>& stored) { return stored.value_or(defaultLocation()); }
};

} // namespace horvex
