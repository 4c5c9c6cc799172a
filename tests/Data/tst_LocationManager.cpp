/*
 * Drives LocationManager through a fake source that counts permission and location requests and
 * lets each test push authorization changes, deliveries and failures by hand. The tests follow the
 * path from a request, through the permission answer, to the callback that receives a GeoLocation.
 * Separate cases check the signal sent on an authorization change and the place LocationResolver
 * falls back to. Each test builds its own objects, so no counts carry over between them.
 */
#include "Data/LocationManager.h"
#include "support/FakeLocationSource.h"
#include "support/TestSupport.h"

#include <QSignalSpy>
#include <QTest>

using namespace horvex;
using horvex::test::FakeLocationSource;

// Test data columns store their values by meta-type, which addColumn and QFETCH need for this
// enum.
Q_DECLARE_METATYPE(LocationAuthorization)

class TestLocationManager : public QObject {
    Q_OBJECT

    // A manager over a fake source, with the source kept at hand.
    static std::pair<std::unique_ptr<LocationManager>, FakeLocationSource*> make(LocationAuthorization status)
    {
        auto source = std::make_unique<FakeLocationSource>(status);
        // Taken before the move, which leaves source empty. The manager then owns the fake, so
        // this pointer is good only while the manager lives.
        FakeLocationSource* raw = source.get();
        return {std::make_unique<LocationManager>(std::move(source)), raw};
    }

private slots:
    void firstRequestAsksPermissionThenOneLocation_data()
    {
        QTest::addColumn<LocationAuthorization>("granted");
        QTest::newRow("always") << LocationAuthorization::authorizedAlways;
        QTest::newRow("when in use") << LocationAuthorization::authorizedWhenInUse;
    }
    void firstRequestAsksPermissionThenOneLocation()
    {
        QFETCH(LocationAuthorization, granted);
        auto [manager, source] = make(LocationAuthorization::notDetermined);
        QCOMPARE(source->permissionRequests, 0); // creating asks nothing
        QList<GeoLocation> resolved;
        manager->requestIfNeeded([&](const GeoLocation& place) { resolved.append(place); });
        QCOMPARE(source->permissionRequests, 1);
        QCOMPARE(source->locationRequests, 0);
        // The grant alone must trigger the location request; requestIfNeeded is not called again.
        source->changeAuthorization(granted);
        QCOMPARE(manager->authorization(), granted);
        QCOMPARE(source->locationRequests, 1);
        // A location has been asked for but none delivered, so the callback must not have run.
        QVERIFY(resolved.isEmpty());
    }

    void deniedAsksNothingUntilGranted_data()
    {
        QTest::addColumn<LocationAuthorization>("status");
        QTest::newRow("denied") << LocationAuthorization::denied;
        QTest::newRow("restricted") << LocationAuthorization::restricted;
    }
    void deniedAsksNothingUntilGranted()
    {
        QFETCH(LocationAuthorization, status);
        auto [manager, source] = make(status);
        int calls = 0;
        manager->requestIfNeeded([&](const GeoLocation&) { ++calls; });
        QCOMPARE(source->permissionRequests + source->locationRequests, 0);
        source->deliver({QGeoCoordinate(1, 2)}); // a stray delivery still reaches the callback
        QCOMPARE(calls, 1);
        // The request made while access was refused is not repeated: the change to a granted
        // status has to lead to exactly one location request.
        source->changeAuthorization(LocationAuthorization::authorizedAlways);
        QCOMPARE(source->locationRequests, 1);
    }

    void grantedAsksOneLocationAndDeliversTheLast()
    {
        // Set before the delivery because the expected place carries this zone's name.
        test::setTimeZone("Europe/Berlin");
        auto [manager, source] = make(LocationAuthorization::authorizedWhenInUse);
        QList<GeoLocation> resolved;
        manager->requestIfNeeded([&](const GeoLocation& place) { resolved.append(place); });
        QCOMPARE(source->locationRequests, 1);
        QCOMPARE(source->permissionRequests, 0);
        // Three locations in one delivery: one call, with the last; coordinates far from the zone.
        source->deliver({QGeoCoordinate(10, 20), QGeoCoordinate(11, 21), QGeoCoordinate(35.6762, 139.6503)});
        QCOMPARE(resolved.size(), 1);
        // The coordinates come from the third entry, while the zone is the one set above, which
        // shows it is not worked out from the coordinates.
        QCOMPARE(resolved.first(), (GeoLocation{35.6762, 139.6503, QStringLiteral("Current location"),
                                                QStringLiteral("Europe/Berlin")}));
        // Neither an empty delivery nor a failure may call back, so the count stays at 1.
        source->deliver({});
        source->fail();
        QCOMPARE(resolved.size(), 1);
        // The callback stays for later locations; a new one replaces it.
        int second = 0;
        manager->setOnResolve([&](const GeoLocation&) { ++second; });
        source->deliver({QGeoCoordinate(1, 1)});
        QCOMPARE(resolved.size(), 1);
        QCOMPARE(second, 1);
    }

    void authorizationIsPublished()
    {
        auto [manager, source] = make(LocationAuthorization::notDetermined);
        // The spy records only signals sent after it is created, so it must precede the change.
        QSignalSpy spy(manager.get(), &LocationManager::authorizationWillChange);
        source->changeAuthorization(LocationAuthorization::denied);
        QCOMPARE(spy.size(), 1);
        QCOMPARE(manager->authorization(), LocationAuthorization::denied);
        QCOMPARE(source->locationRequests, 0);
    }

    void fallbackPlace()
    {
        // With no place given, the result is New York without a time zone; a given place comes
        // back unchanged.
        QCOMPARE(LocationResolver::resolve(std::nullopt),
                 (GeoLocation{40.7128, -74.006, QStringLiteral("New York"), std::nullopt}));
        const GeoLocation paris{48.8566, 2.3522, QStringLiteral("Paris"), std::nullopt};
        QCOMPARE(LocationResolver::resolve(paris), paris);
    }
};

QTEST_GUILESS_MAIN(TestLocationManager)
#include "tst_LocationManager.moc"
