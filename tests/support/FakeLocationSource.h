#pragma once

#include "Data/LocationManager.h"

namespace horvex::test {

// A location source driven by the test: it counts what it is asked and reports what it is told.
class FakeLocationSource : public LocationSource {
    Q_OBJECT
public:
    explicit FakeLocationSource(LocationAuthorization status = LocationAuthorization::notDetermined)
        : m_status(status)
    {
    }

    LocationAuthorization authorizationStatus() const override { return m_status; }
    void requestWhenInUseAuthorization() override { ++permissionRequests; }
    void requestLocation() override { ++locationRequests; }

    // The platform's answer to a permission question.
    void changeAuthorization(LocationAuthorization status)
    {
        m_status = status;
        emit authorizationChanged();
    }
    void deliver(const QList<QGeoCoordinate>& locations) { emit locationsUpdated(locations); }
    void fail() { emit failed(); }

    int permissionRequests = 0;
    int locationRequests = 0;

private:
    LocationAuthorization m_status;
};

} // namespace horvex::test
