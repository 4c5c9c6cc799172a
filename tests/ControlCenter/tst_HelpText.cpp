// The help a person reads: the README built into the program, and the widget guide on the
// Widgets page. It speaks of what a person does and sees, never of the program's insides;
// "Widget setup help" opens it where adding a widget is explained; and the guide and the
// help tell the same story of how the widget host gets into the application menu.

#include "ControlCenter/HelpViewer.h"
#include "ControlCenter/SettingsSheet.h"
#include "ControlCenter/WidgetJourneyView.h"

#include <QAbstractButton>
#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>

using namespace horvex;

namespace {

QString sourceFile(const QString& relative)
{
    QFile file(QStringLiteral(HORVEX_SOURCE_DIR "/") + relative);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The README's section under the heading that starts with `heading`, up to the next heading
// of the same or a higher level.
QString readmeSection(const QString& readme, const QString& heading)
{
    const QStringList lines = readme.split(QLatin1Char('\n'));
    QStringList section;
    int level = 0;
    for (const QString& line : lines) {
        const qsizetype hashes = line.indexOf(QRegularExpression(QStringLiteral("[^#]")));
        const bool isHeading = hashes > 0 && line.at(hashes) == QLatin1Char(' ');
        if (level > 0 && isHeading && hashes <= level)
            break;
        if (level == 0 && isHeading && line.mid(hashes + 1).startsWith(heading))
            level = int(hashes);
        if (level > 0)
            section << line;
    }
    return section.join(QLatin1Char('\n'));
}

// The steps of the Widgets page's guide, as a person reads them.
QStringList widgetGuideSteps()
{
    WidgetJourneyView view(HorvexSettings(), ScreenData(), std::nullopt, {});
    QStringList steps;
    for (int i = 1;; ++i) {
        auto* step = view.findChild<QLabel*>(QStringLiteral("setup-guide-add-a-widget-on-this-computer-step-") +
                                             QString::number(i));
        if (!step)
            break;
        steps << step->text();
    }
    return steps;
}

} // namespace

class tst_HelpText : public QObject {
    Q_OBJECT

private slots:
    void helpIsTheReadmeOfThisCheckout()
    {
        const QString readme = sourceFile(QStringLiteral("README.md"));
        QVERIFY(!readme.isEmpty());
        QCOMPARE(HelpViewer::readme(), readme);
    }

    void userTextNamesNoInsides_data()
    {
        QTest::addColumn<QString>("pattern");
        // X11 atoms and the X libraries' own names.
        QTest::newRow("X11 atoms") << QStringLiteral("_NET_[A-Z_]+|WM_STATE|xcb_|XScreenSaver|DPMS");
        // D-Bus service and interface names.
        QTest::newRow("bus names") << QStringLiteral(
            "\\b(org\\.freedesktop|org\\.gnome|org\\.kde|com\\.tarnwick|net\\.hadess)\\.|D-Bus|session bus|system bus");
        QTest::newRow("file locks") << QStringLiteral(
            "\\.lock\\b|lock ?file|QLockFile|\\bits lock\\b|the (settings |file's )?lock (is|was|for|on|taken|held)");
        QTest::newRow("build tools") << QStringLiteral(
            "\\b(cmake|CMake|ninja|Ninja|ccache|callgrind|valgrind|strace|perf record|gcc|clang)\\b");
        QTest::newRow("benchmarks") << QStringLiteral("build/bench|benchmark|\\bbench\\b|app-cost|face-frames|xclock");
        QTest::newRow("benchmark figures") << QStringLiteral(
            "\\d\\s?(ms|fps|MB|MiB)\\b|\\d\\s?% (CPU|of a core)|wake-ups|million instructions|run-to-run|"
            "interleaved with|this (session|stop)");
    }
    void userTextNamesNoInsides()
    {
        QFETCH(QString, pattern);
        const QRegularExpression forbidden(pattern);
        QVERIFY(forbidden.isValid());
        const QStringList texts = QStringList{HelpViewer::readme()} + widgetGuideSteps();
        QVERIFY(texts.size() > 3);
        for (const QString& text : texts) {
            const auto match = forbidden.match(text);
            QVERIFY2(!match.hasMatch(), qPrintable(QStringLiteral("user text names “%1”: …%2…")
                                                      .arg(match.captured(), text.mid(std::max<qsizetype>(0, match.capturedStart() - 60), 140))));
        }
    }

    void firstScreenSaysWhatHowAndHowToUse_data()
    {
        QTest::addColumn<QString>("needed");
        QTest::newRow("set up") << QStringLiteral("`scripts/run`");
        QTest::newRow("tests") << QStringLiteral("`scripts/test`");
        QTest::newRow("menu") << QStringLiteral("`scripts/install-desktop`");
        QTest::newRow("links") << QStringLiteral("`rariraderud://`");
        QTest::newRow("gesture table") << QStringLiteral("| On the clock | What happens |");
        // Every key and gesture the face host answers.
        for (const char* key : {"Click", "Double-click", "Drag up or down", "mouse wheel", "Up or Right arrow",
                                "Down or Left arrow", "right edge", "Ctrl+,", "left edge", "Escape", "Ctrl+[",
                                "press and hold", "F11", "Ctrl+Alt+A", "F1", "Ctrl+Q"})
            QTest::newRow(key) << QString::fromLatin1(key);
    }
    void firstScreenSaysWhatHowAndHowToUse()
    {
        QFETCH(QString, needed);
        // About one screen of a terminal or of the help window.
        const QString firstScreen = HelpViewer::readme().split(QLatin1Char('\n')).mid(0, 42).join(QLatin1Char('\n'));
        QVERIFY2(firstScreen.contains(needed), qPrintable(needed));
    }

    // The help opens where a person running the program needs it, on how to use a clock; how to
    // install and test it stays in the README for the reader who has not installed it yet.
    void helpStartsWithUsingAClock()
    {
        HelpViewer viewer{QString()};
        const QTextDocument* document = viewer.browser()->document();
        QStringList headings;
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
            if (block.blockFormat().headingLevel() > 0)
                headings.append(block.text());
        QVERIFY(headings.size() > 3);
        QCOMPARE(headings.at(0), QStringLiteral("Rarirad Erud"));
        QCOMPARE(headings.at(1), QStringLiteral("Use a clock"));
        const QString shown = document->toPlainText();
        for (const char* setUp : {"scripts/test", "scripts/run", "Set it up"})
            QVERIFY2(!shown.contains(QLatin1String(setUp)), setUp);
        QVERIFY(shown.contains(QStringLiteral("Ctrl+Alt+A")));
    }

    void widgetSetupHelpOpensWhereAWidgetIsAdded()
    {
        QTemporaryDir config;
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        HorvexSettings settings;
        QWidget parent;
        SettingsSheet sheet([&] { return settings; }, [](const HorvexSettings::Change&) {},
                            FaceDescriptor(QStringLiteral("test-face"), QStringLiteral("Test Face"),
                                           QStringLiteral("A face."), QList<FaceVariant>(), QStringList(),
                                           QList<FacePalette>(), FaceThemeBehavior::fixed,
                                           FaceCadence::perSecond, WidgetTier::small),
                            {}, &parent);
        auto* link = sheet.findChild<QAbstractButton*>(QStringLiteral("settings-help-widgets"));
        QVERIFY(link);
        QCOMPARE(link->text(), QStringLiteral("Widget setup help"));
        link->click();
        auto* viewer = qobject_cast<HelpViewer*>(sheet.helpViewer());
        QVERIFY(viewer);
        QVERIFY(QTest::qWaitForWindowExposed(viewer));

        // The section's title is the first line in view.
        QTextBrowser* browser = viewer->browser();
        QTRY_VERIFY(browser->verticalScrollBar()->value() > 0);
        const QTextBlock top = browser->cursorForPosition(QPoint(4, 4)).block();
        QCOMPARE(top.text(), QStringLiteral("Desktop widgets"));
        QVERIFY(top.blockFormat().headingLevel() > 0);

        // And what follows it is the person's way to a widget, not how the host works.
        QString opening;
        for (QTextBlock b = top.next(); b.isValid() && opening.size() < 400; b = b.next())
            opening += b.text() + QLatin1Char('\n');
        QVERIFY2(opening.contains(QStringLiteral("Widgets")), qPrintable(opening));
        QVERIFY2(opening.contains(QStringLiteral("Add to Desktop")), qPrintable(opening));
        viewer->close();
    }

    void widgetGuideAndHelpAgreeOnTheApplicationMenu()
    {
        // The name the menu shows is the one the desktop entry gives it.
        const QString entry = sourceFile(QStringLiteral("packaging/rarirad-erud-widgets.desktop"));
        const QRegularExpression nameLine(QStringLiteral("^Name=(.+)$"), QRegularExpression::MultilineOption);
        const QString menuName = nameLine.match(entry).captured(1).trimmed();
        QCOMPARE(menuName, QStringLiteral("Rarirad Erud Widgets"));
        const QString installer = QStringLiteral("scripts/install-desktop");
        QVERIFY(sourceFile(installer).contains(QStringLiteral("rarirad-erud-widgets.desktop")));

        // Wherever the guide names the menu entry, it says which step makes it.
        const QStringList steps = widgetGuideSteps();
        QVERIFY(!steps.isEmpty());
        int naming = 0;
        for (const QString& step : steps) {
            if (!step.contains(QStringLiteral("application menu")))
                continue;
            ++naming;
            QVERIFY2(step.contains(menuName), qPrintable(step));
            QVERIFY2(step.contains(installer), qPrintable(step));
        }
        QCOMPARE(naming, 1);

        // So does the help at the section "Widget setup help" opens, in one paragraph.
        const QString section = readmeSection(HelpViewer::readme(), QStringLiteral("Desktop widgets"));
        QVERIFY(!section.isEmpty());
        bool told = false;
        for (const QString& paragraph : section.split(QStringLiteral("\n\n"))) {
            QString flat = paragraph;
            flat.replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
            flat.remove(QStringLiteral("**"));
            if (flat.contains(QStringLiteral("application menu"))) {
                QVERIFY2(flat.contains(menuName), qPrintable(flat));
                QVERIFY2(flat.contains(installer), qPrintable(flat));
                told = true;
            }
        }
        QVERIFY(told);
        // And the setup at the top names the same step for the menu.
        QVERIFY(readmeSection(HelpViewer::readme(), QStringLiteral("Set it up")).contains(installer));
    }
};

QTEST_MAIN(tst_HelpText)
#include "tst_HelpText.moc"
