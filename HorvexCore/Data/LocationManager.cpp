/*
 * Turns a request for the device's place into a GeoLocation handed to a stored callback. The
 * manager asks its source for permission first; the source's status change then triggers the
 * location request, so one call to requestIfNeeded can run the whole chain. With permission
 * already granted, it goes straight to the location request. Refusals and errors end the chain
 * without calling the callback.
 */
#include "Data/LocationManager.h"

#include <QGeoPositionInfoSource>
#include <QGuiApplication>
#include <QTimeZone>
#include <QVariantMap>

namespace horvex {

bool isAuthorized(LocationAuthorization status)
{
    return status == LocationAuthorization::authorizedAlways || status == LocationAuthorization::authorizedWhenInUse;
}

GeoLocation LocationResolver::defaultLocation()
{
    return GeoLocation{40.7128, -74.006, QStringLiteral("New York"), std::nullopt};
}

QtLocationSource::QtLocationSource(QObject* parent) : LocationSource(parent) {}

void QtLocationSource::setStatus(LocationAuthorization status)
{
    // An unchanged status emits nothing, so listeners don't start another location request for it.
    if (status == m_status)
        return;
    m_status = status;
    emit authorizationChanged();
}

void QtLocationSource::requestWhenInUseAuthorization()
{
    // Once the status has settled, even as restricted, later calls return here and don't try to
    // create a source again.
    if (m_source || m_status != LocationAuthorization::notDetermined)
        return;
    QVariantMap parameters;
    // GeoClue asks the desktop to authorise the application named by its desktop file.
    const QString desktopId = QGuiApplication::desktopFileName();
    parameters.insert(QStringLiteral("desktopId"), desktopId.isEmpty() ? QStringLiteral("rarirad-erud") : desktopId);
    m_source = QGeoPositionInfoSource::createDefaultSource(parameters, this);
    if (!m_source) {
        setStatus(LocationAuthorization::restricted);
        return;
    }
    m_source->setPreferredPositioningMethods(QGeoPositionInfoSource::NonSatellitePositioningMethods);
    connect(m_source, &QGeoPositionInfoSource::positionUpdated, this, [this](const QGeoPositionInfo& info) {
        if (info.isValid() && info.coordinate().isValid())
            emit locationsUpdated({info.coordinate()});
        else
            emit failed();
    });
    connect(m_source, &QGeoPositionInfoSource::errorOccurred, this, [this](QGeoPositionInfoSource::Error error) {
        // The status becomes denied before failed is emitted, and from then on requestLocation
        // does nothing.
        if (error == QGeoPositionInfoSource::AccessError)
            setStatus(LocationAuthorization::denied);
        emit failed();
    });
    // This must come last: with a direct connection the manager calls requestLocation from inside
    // this call, which needs m_source set and its handlers connected.
    setStatus(LocationAuthorization::authorizedWhenInUse);
}

void QtLocationSource::requestLocation()
{
    if (m_source && isAuthorized(m_status))
        m_source->requestUpdate();
}

LocationManager::LocationManager(std::unique_ptr<LocationSource> source, QObject* parent) : QObject(parent)
{
    // Ownership moves from the unique_ptr to the QObject parent set on the next line, so the
    // source is deleted with the manager.
    m_source = source ? source.release() : new QtLocationSource;
    m_source->setParent(this);
    m_authorization = m_source->authorizationStatus();
    connect(m_source, &LocationSource::authorizationChanged, this, &LocationManager::handleAuthorizationChange);
    connect(m_source, &LocationSource::locationsUpdated, this, &LocationManager::handleLocations);
    // Failures change nothing: the caller keeps whatever place it had.
}

void LocationManager::requestIfNeeded(ResolveCallback callback)
{
    // Stored before asking, because a source may answer before the request returns.
    m_onResolve = std::move(callback);
    requestPermissionOrLocation();
}

void LocationManager::requestPermissionOrLocation()
{
    const LocationAuthorization status = m_source->authorizationStatus();
    if (status == LocationAuthorization::notDetermined)
        m_source->requestWhenInUseAuthorization();
    else if (isAuthorized(status))
        m_source->requestLocation();
}

void LocationManager::handleAuthorizationChange()
{
    const LocationAuthorization status = m_source->authorizationStatus();
    // Emitted before the member changes: during the signal, authorization() still gives the old
    // status and the argument the new one.
    emit authorizationWillChange(status);
    m_authorization = status;
    if (isAuthorized(status))
        m_source->requestLocation();
}

void LocationManager::handleLocations(const QList<QGeoCoordinate>& locations)
{
    if (locations.isEmpty())
        return;
    // With several positions in the list, the final one is used and the others are ignored.
    const QGeoCoordinate& last = locations.last();
    const GeoLocation place{last.latitude(), last.longitude(), QStringLiteral("Current location"),
                            QString::fromUtf8(QTimeZone::systemTimeZoneId())};
    if (m_onResolve)
        m_onResolve(place);
}

} // namespace horvex
