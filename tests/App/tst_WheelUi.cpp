// The wheel in the real program, in its own X server: a person scrolling a page of a small
// window with the wheel passes choice boxes under the pointer, and the page scrolls on without
// changing them or what is stored; a choice box given the focus turns with the wheel.

#include "AppUiHarness.h"

#include "Display/QuellorModeConfiguration.h"

#include <QJsonArray>

using namespace horvex;

class tst_WheelUi : public FreshProgramEachTest {
    Q_OBJECT

    QRect probed(const QString& name) const
    {
        const QJsonArray r = widgets().value(name).toArray();
        return r.size() == 4 ? QRect(r.at(0).toInt(), r.at(1).toInt(), r.at(2).toInt(), r.at(3).toInt()) : QRect();
    }

    // The X window of a title, as the X server names it.
    QString windowNamed(const QString& title)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_display);
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                             QStringLiteral("--name"), QLatin1Char('^') + title + QLatin1Char('$')});
        if (!p.waitForFinished(uiWaitMs))
            return {};
        return QString::fromLatin1(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts).value(0);
    }

    // Brings a window down to a size and waits until the named widget in it has settled there.
    void resizeWindow(const QString& title, QSize size, const QString& inside)
    {
        QString id;
        QTRY_VERIFY_WITH_TIMEOUT(!(id = windowNamed(title)).isEmpty(), uiWaitMs);
        xdotool({QStringLiteral("windowsize"), id, QString::number(size.width()), QString::number(size.height())});
        QTRY_VERIFY_WITH_TIMEOUT(shown(inside) && probed(inside).width() <= size.width()
                                     && probed(inside).height() <= size.height(),
                                 uiWaitMs);
        QTest::qWait(300);
    }

    // Opens a page of the control center, or the settings sheet, in its smallest window.
    void openSmall(const QString& page)
    {
        launch();
        if (page == QLatin1String("settings-form")) {
            click(QStringLiteral("control-center-settings"));
            QTRY_VERIFY_WITH_TIMEOUT(state().value(QStringLiteral("settingsSheet")).toBool(), uiWaitMs);
            // The sheet at its smallest, where the most of its form lies out of sight.
            resizeWindow(QStringLiteral("Settings"), QSize(600, 520), page);
            return;
        }
        const QString route = page == QLatin1String("display-journey") ? QStringLiteral("displays")
                                                                       : QStringLiteral("clocks");
        click(QStringLiteral("control-center-hub-") + route);
        QTRY_VERIFY_WITH_TIMEOUT(shown(page), uiWaitMs);
        resizeWindow(QStringLiteral("Rarirad Erud"), QSize(640, 480), QStringLiteral("main-window"));
    }

    void pointAt(const QRect& r)
    {
        xdotool({QStringLiteral("mousemove"), QString::number(r.center().x()), QString::number(r.center().y())});
    }

private slots:
    void wheelOverAChoiceScrollsThePage_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("box");
        // Where the box's choice is stored: the key of the suite (none for a page's own filter).
        QTest::addColumn<QString>("key");
        QTest::newRow("TV & Displays: Start when idle")
            << "display-journey" << "quellor-mode-idle-picker" << QuellorModeConfiguration::storageKey();
        QTest::newRow("settings sheet: Theme") << "settings-form" << "settings-picker-theme"
                                               << HorvexSettings::storageKey();
        QTest::newRow("Clocks: Clock group") << "clocks-catalog" << "clock-group-filter" << QString();
    }

    // Notches turned with the pointer kept on the box: each one moves the page (the box with
    // it), and the box's choice, the keyboard and the store stay as they were.
    void wheelOverAChoiceScrollsThePage()
    {
        QFETCH(QString, page);
        QFETCH(QString, box);
        QFETCH(QString, key);
        openSmall(page);
        if (QTest::currentTestFailed())
            return;
        if (!shown(box))
            scrollUntilShown(page, box);
        // Wherever the wheel brought it, the box lies within the page, where a pointer can rest.
        QTRY_VERIFY_WITH_TIMEOUT(probed(page).contains(probed(box).center()), uiWaitMs);
        const QString choice = text(box);
        QVERIFY(!choice.isEmpty());
        const QString focus = stateText("focus");
        QVERIFY(focus != box);
        QTest::qWait(500);
        const QByteArray stored = key.isEmpty() ? QByteArray() : storedData(key);

        // Down and back up, so that the box stays under the pointer: a page at an end of its
        // range stands still for a notch, never for more.
        int moved = 0;
        for (int notch = 0; notch < 6; ++notch) {
            const QRect at = probed(box);
            QVERIFY(probed(page).contains(at.center()));
            pointAt(at);
            wheelOnce(notch % 2 == 0);
            QTest::qWait(200);
            QCOMPARE(text(box), choice);
            QCOMPARE(stateText("focus"), focus);
            moved += probed(box).top() != at.top();
        }
        QVERIFY2(moved >= 5, qPrintable(QStringLiteral("the page moved on %1 notches of 6").arg(moved)));
        QTest::qWait(500);
        if (!key.isEmpty())
            QCOMPARE(storedData(key), stored);
    }

    // Once a click has given the box the keyboard, the wheel turns it, and the choice is stored
    // as one made with the keyboard is.
    void aFocusedChoiceTakesTheWheel()
    {
        const QString box = QStringLiteral("quellor-mode-idle-picker");
        openSmall(QStringLiteral("display-journey"));
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY_WITH_TIMEOUT(probed(QStringLiteral("display-journey")).contains(probed(box).center()), uiWaitMs);
        QCOMPARE(text(box), QStringLiteral("Off"));
        // The click opens the list's choices; Escape closes them and leaves the box the keyboard.
        click(box);
        QTRY_VERIFY_WITH_TIMEOUT(state().value(QStringLiteral("popup")).toBool(), uiWaitMs);
        key(QStringLiteral("Escape"));
        QTRY_VERIFY_WITH_TIMEOUT(!state().value(QStringLiteral("popup")).toBool(), uiWaitMs);
        QCOMPARE(stateText("focus"), box);
        const int top = probed(box).top();
        pointAt(probed(box));
        xdotool({QStringLiteral("click"), QStringLiteral("5")});
        QTRY_COMPARE_WITH_TIMEOUT(text(box), QStringLiteral("5 minutes"), uiWaitMs);
        QCOMPARE(probed(box).top(), top);
        const auto storedMinutes = [this] {
            try {
                return QuellorModeConfiguration::decode(storedData(QuellorModeConfiguration::storageKey()))
                    .automaticStartMinutes;
            } catch (...) {
                return -1;  // nothing stored yet
            }
        };
        QTRY_COMPARE_WITH_TIMEOUT(storedMinutes(), 5, uiWaitMs);
    }
};

QTEST_MAIN(tst_WheelUi)
#include "tst_WheelUi.moc"
