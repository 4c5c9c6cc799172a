// The desktop's reduce-motion setting: the portal's settings faked on a private session bus,
// KDE's kdeglobals in a folder of the test's own.

#include "Platform/Desktop/ReduceMotion.h"
#include "support/FakeDesktopServices.h"
#include "support/PrivateBus.h"

#include <QFile>
#include <QSaveFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace horvex;

namespace {
const QString kAppearance = QStringLiteral("org.freedesktop.appearance");
const QString kGnome = QStringLiteral("org.gnome.desktop.interface");

// Writes the file the way KDE does: a new file renamed over the old one.
void writeKdeGlobals(const QString& path, const QByteArray& contents)
{
    // QSaveFile writes to a temporary file and renames it in commit(), so a reader sees either the
    // old contents or the whole new ones. A failed QVERIFY here returns from this helper only: the
    // calling test is marked failed but runs on.
    QSaveFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(contents);
    QVERIFY(f.commit());
}
} // namespace

// Each test makes a ReduceMotion of its own from the two sources it can fake: a portal served on
// m_bus and the file at kdeglobals(). Both start out absent, and a test supplies just those it is
// about.
class tst_ReduceMotion : public QObject {
    Q_OBJECT

    test::PrivateBus m_bus;
    QTemporaryDir m_config;

    QString kdeglobals() const { return m_config.filePath(QStringLiteral("kdeglobals")); }

private slots:
    void initTestCase()
    {
        // The bus has to run before the first QDBusConnection::sessionBus(), which connects once
        // and then hands out the same connection to every test.
        QString error;
        if (!m_bus.start(test::PrivateBus::session, &error))
            QFAIL(qPrintable(error));
        QVERIFY(m_config.isValid());
    }
    // Runs after every data row too, even a failed one, so that no row finds the portal or the
    // file of the one before.
    void cleanup()
    {
        m_bus.dropServices();
        QFile::remove(kdeglobals());
    }

    void portalAtStart_data()
    {
        QTest::addColumn<QVariant>("reducedMotion"); // invalid: the portal does not know it
        QTest::addColumn<QVariant>("enableAnimations");
        QTest::addColumn<bool>("on");
        QTest::newRow("nothing known") << QVariant() << QVariant() << false;
        QTest::newRow("reduced motion") << QVariant(1u) << QVariant() << true;
        QTest::newRow("no preference") << QVariant(0u) << QVariant() << false;
        // Animations off would mean true by itself, as in a row below; a reduced-motion of 0 is an
        // answer and not a gap, so it decides.
        QTest::newRow("appearance wins over GNOME") << QVariant(0u) << QVariant(false) << false;
        QTest::newRow("appearance wins, reduced") << QVariant(1u) << QVariant(true) << true;
        QTest::newRow("GNOME animations off") << QVariant() << QVariant(false) << true;
        QTest::newRow("GNOME animations on") << QVariant() << QVariant(true) << false;
    }
    void portalAtStart()
    {
        QFETCH(QVariant, reducedMotion);
        QFETCH(QVariant, enableAnimations);
        QFETCH(bool, on);
        // Declared before the reader and therefore destroyed after it.
        test::FakePortalSettings portal;
        if (reducedMotion.isValid())
            portal.preset(kAppearance, QStringLiteral("reduced-motion"), reducedMotion);
        if (enableAnimations.isValid())
            portal.preset(kGnome, QStringLiteral("enable-animations"), enableAnimations);
        QVERIFY(m_bus.serve(test::FakePortalSettings::service(), test::FakePortalSettings::path(), &portal));

        ReduceMotion reader(QDBusConnection::sessionBus(), kdeglobals());
        // Off is also what the reader says when nothing is known, so only an expected true can be
        // waited for. The fixed wait below then gives a late answer from the other setting time to
        // show if it wrongly changes the result.
        if (on)
            QTRY_COMPARE(reader.on(), true);
        QTest::qWait(200); // both answers are in
        QCOMPARE(reader.on(), on);
    }

    void followsThePortalWhileRunning()
    {
        test::FakePortalSettings portal;
        portal.preset(kGnome, QStringLiteral("enable-animations"), true);
        QVERIFY(m_bus.serve(test::FakePortalSettings::service(), test::FakePortalSettings::path(), &portal));
        ReduceMotion reader(QDBusConnection::sessionBus(), kdeglobals());
        QSignalSpy spy(&reader, &ReduceMotion::changed);
        QTest::qWait(200);

        portal.set(kGnome, QStringLiteral("enable-animations"), false);
        QTRY_COMPARE(reader.on(), true);
        portal.set(kGnome, QStringLiteral("enable-animations"), true);
        QTRY_COMPARE(reader.on(), false);
        // Once the portal names reduced-motion, it is the one that counts.
        portal.set(kAppearance, QStringLiteral("reduced-motion"), 1u);
        QTRY_COMPARE(reader.on(), true);
        portal.set(kGnome, QStringLiteral("enable-animations"), true);
        portal.set(kAppearance, QStringLiteral("reduced-motion"), 0u);
        QTRY_COMPARE(reader.on(), false);
        portal.set(kGnome, QStringLiteral("enable-animations"), false);
        // The value is already false, so QTRY_COMPARE would pass at once; only a wait shows that
        // the GNOME change is ignored.
        QTest::qWait(200);
        QCOMPARE(reader.on(), false);
        // Other settings are not ours.
        portal.set(kAppearance, QStringLiteral("color-scheme"), 1u);
        QTest::qWait(100);
        QCOMPARE(reader.on(), false);
        // On and off by GNOME, then on and off by reduced-motion: four changes. Settings that
        // leave the result as it was must not signal.
        QCOMPARE(spy.size(), 4);
    }

    void kdeAnimationSpeed_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<bool>("on");
        QTest::newRow("instant") << QByteArray("[General]\nColorScheme=Breeze\n\n[KDE]\nAnimationDurationFactor=0\n")
                                 << true;
        QTest::newRow("slow") << QByteArray("[KDE]\nAnimationDurationFactor=0.5\n") << false;
        QTest::newRow("other group") << QByteArray("[General]\nAnimationDurationFactor=0\n") << false;
        QTest::newRow("not a number") << QByteArray("[KDE]\nAnimationDurationFactor=fast\n") << false;
        QTest::newRow("empty") << QByteArray() << false;
    }
    void kdeAnimationSpeed()
    {
        QFETCH(QByteArray, contents);
        QFETCH(bool, on);
        writeKdeGlobals(kdeglobals(), contents);
        ReduceMotion reader(QDBusConnection::sessionBus(), kdeglobals());
        // Compared without waiting: the file's value has to be there as soon as the reader is
        // made.
        QCOMPARE(reader.on(), on);
    }

    void followsKdeGlobalsWhileRunning()
    {
        ReduceMotion reader(QDBusConnection::sessionBus(), kdeglobals());
        QCOMPARE(reader.on(), false);
        // The file appears, is replaced, and goes.
        writeKdeGlobals(kdeglobals(), "[KDE]\nAnimationDurationFactor=0\n");
        QTRY_COMPARE(reader.on(), true);
        writeKdeGlobals(kdeglobals(), "[KDE]\nAnimationDurationFactor=1\n");
        QTRY_COMPARE(reader.on(), false);
        // The earlier rename put a new file at the path, so this second one shows that the reader
        // still follows the path and not the file it first saw. It also turns the setting on, so
        // that the removal has something to change.
        writeKdeGlobals(kdeglobals(), "[KDE]\nAnimationDurationFactor=0\n");
        QTRY_COMPARE(reader.on(), true);
        QVERIFY(QFile::remove(kdeglobals()));
        QTRY_COMPARE(reader.on(), false);
    }

    void eitherSourceIsEnough()
    {
        test::FakePortalSettings portal;
        portal.preset(kAppearance, QStringLiteral("reduced-motion"), 0u);
        QVERIFY(m_bus.serve(test::FakePortalSettings::service(), test::FakePortalSettings::path(), &portal));
        writeKdeGlobals(kdeglobals(), "[KDE]\nAnimationDurationFactor=0\n");
        ReduceMotion reader(QDBusConnection::sessionBus(), kdeglobals());
        // Gives the portal's 0 time to arrive: it overrules GNOME's setting but must not overrule
        // KDE's.
        QTest::qWait(200);
        QCOMPARE(reader.on(), true);
        writeKdeGlobals(kdeglobals(), "[KDE]\nAnimationDurationFactor=1\n");
        QTRY_COMPARE(reader.on(), false);
        portal.set(kAppearance, QStringLiteral("reduced-motion"), 1u);
        QTRY_COMPARE(reader.on(), true);
    }
};

// Needs no display, yet still has the application object on which D-Bus calls and the waits rely.
QTEST_GUILESS_MAIN(tst_ReduceMotion)
#include "tst_ReduceMotion.moc"
