// A widget window sleeps until its next entry date or its reload date, draws
// the entry that is due, and asks for a new timeline when told to.

#include "WidgetWindow.h"
#include "Model/FacePalette.h"
#include "Model/FaceRegistry.h"
#include "Model/HorvexSettings.h"
#include "Platform/Storage/DefaultsStore.h"
#include "support/FaceRender.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace horvex;

namespace {

WidgetPlacement placement(const char* kind, const QMap<QString, QString>& configuration)
{
    WidgetPlacement p = *WidgetPlacement::make(QString::fromLatin1(kind), {20, 30});
    for (auto it = configuration.begin(); it != configuration.end(); ++it)
        p.configuration.insert(it.key(), it.value());
    return p;
}

double secondsToNextMinute()
{
    const double now = Date::now().unixSeconds();
    return std::floor(now / 60.0) * 60.0 + 60.0 - now;
}

} // namespace

class TestWidgetWindow : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        qputenv("XDG_CONFIG_HOME", m_home.path().toUtf8());
    }

    void clockSleepsUntilTheNextMinute()
    {
        // The wake-up lies between the next minute as seen before the window was
        // made and as seen after the timer was read, however slow the machine.
        for (int attempt = 0; attempt < 3; ++attempt) {
            const double before = secondsToNextMinute() * 1000.0;
            WidgetWindow window(placement("CompactWidget", {{"face", "binary"}}));
            const int remaining = window.msecsUntilWake();
            const double after = secondsToNextMinute() * 1000.0;
            if (after > before)
                continue; // a minute began meanwhile: measure again
            QVERIFY2(remaining <= before + 10 && remaining >= after - 10,
                     qPrintable(QStringLiteral("%1 not within %2...%3").arg(remaining).arg(after).arg(before)));
            QCOMPARE(window.size(), QSize(170, 170));
            QCOMPARE(window.windowTitle(), QStringLiteral("Compact Clock"));
            QVERIFY(window.windowFlags() & Qt::WindowStaysOnBottomHint);
            QVERIFY(window.windowFlags() & Qt::FramelessWindowHint);
            QCOMPARE(window.content().entryCount(), 60);
            QCOMPARE(window.reloadCount(), 1);
            return;
        }
        QFAIL("every attempt straddled a minute");
    }

    void wordClockSleepsFiveMinutesAtMost()
    {
        WidgetWindow window(placement("ShowcaseWidget", {{"face", "wordclock"}}));
        QVERIFY(window.msecsUntilWake() > 0);
        QVERIFY(window.msecsUntilWake() <= 300 * 1000 + 50);
    }

    void utilitySleepsUntilItsReloadDate()
    {
        WidgetWindow window(placement("CompactUtilityWidget", {{"utility", "temperature"}}));
        QCOMPARE(window.size(), QSize(170, 170));
        QCOMPARE(window.content().entryCount(), 1);
        QVERIFY(window.msecsUntilWake() > 3590 * 1000 && window.msecsUntilWake() <= 3600 * 1000 + 10);
        const double before = secondsToNextMinute() * 1000.0;
        WidgetWindow moments(placement("StandardUtilityWidget", {{"utility", "world-moments"}}));
        const int remaining = moments.msecsUntilWake();
        const double after = secondsToNextMinute() * 1000.0;
        QCOMPARE(moments.size(), QSize(364, 170));
        QCOMPARE(moments.content().entryCount(), 60);
        if (after <= before) // unless a minute began meanwhile
            QVERIFY(remaining <= before + 10 && remaining >= after - 10);
        else
            QVERIFY(remaining <= 60 * 1000 + 10);
    }

    void reloadReadsTheStoreAgain()
    {
        WidgetWindow window(placement("CompactWidget", {{"face", "binary"}}));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QImage before = window.grab().toImage();
        QVERIFY(test::colorNear(test::qColorAt(before, {2, 2}), FacePalette::bio().background.toQColor(), 2));

        const QList<FacePalette> palettes = FaceRegistry::descriptor(QStringLiteral("binary"))->customPalettes;
        QVERIFY(palettes.size() > 1);
        HorvexSettings settings;
        settings.facePalettes.insert(QStringLiteral("binary"), palettes.last().id);
        QVERIFY(settings.save(HorvexSettings::sharedDefaults()));
        window.reloadTimeline();
        QCOMPARE(window.reloadCount(), 2);
        QTRY_VERIFY(test::colorNear(test::qColorAt(window.grab().toImage(), {2, 2}),
                                    palettes.last().background.toQColor(), 2));
    }

    void clickOpensDragMoves()
    {
        WidgetWindow window(placement("CompactWidget", {{"face", "braun"}}));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QSignalSpy links(&window, &WidgetWindow::linkActivated);
        QSignalSpy moves(&window, &WidgetWindow::moved);
        QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(80, 80));
        QCOMPARE(links.size(), 1);
        const auto url = links.first().first().value<std::optional<QUrl>>();
        QVERIFY(url);
        QCOMPARE(url->toString(), QStringLiteral("rariraderud://face/braun?source=widgetJourney"));
        QCOMPARE(moves.size(), 0);
    }
};

QTEST_MAIN(TestWidgetWindow)
#include "tst_WidgetWindow.moc"
