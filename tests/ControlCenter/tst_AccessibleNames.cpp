// What a screen reader says for every control of every control-center page and of the settings
// sheet: a name a person would say. No symbol font's private-use character, no identifier, and
// no control the keyboard reaches without a name.

#include "ControlCenter/AppLookAndFeel.h"
#include "ControlCenter/ControlCenterHub.h"
#include "ControlCenter/ControlCenterView.h"
#include "ControlCenter/JourneyKit.h"
#include "ControlCenter/SettingsSheet.h"
#include "Model/FaceRegistry.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace horvex;

namespace {

void settle(int ms = 200) { test::settle(ms); }

bool hasPrivateUse(const QString& text)
{
    for (char32_t c : text.toUcs4())
        if ((c >= 0xE000 && c <= 0xF8FF) || c >= 0xF0000)
            return true;
    return false;
}

// "settings-location-mode", "clock-catalog-dial": how an identifier looks, never a name.
bool looksLikeIdentifier(const QString& text)
{
    static const QRegularExpression identifier(QStringLiteral("^[a-z0-9]+([-_.][a-z0-9]+)+$"));
    return identifier.match(text).hasMatch();
}

QString describe(const QWidget* w, const QString& name)
{
    return QStringLiteral("%1 (%2): “%3”").arg(w->objectName(), QLatin1String(w->metaObject()->className()), name);
}

// Every fault in what the widgets under `root` (and the rows of their lists) are called.
QStringList faults(QWidget* root)
{
    QStringList found;
    QList<QWidget*> all = root->findChildren<QWidget*>();
    all.prepend(root);
    const auto check = [&](QAccessibleInterface* face, const QWidget* w, bool reachable) {
        const QString name = face->text(QAccessible::Name);
        if (hasPrivateUse(name))
            found << QStringLiteral("private-use character: ") + describe(w, name);
        if (!name.isEmpty() && (name == w->objectName() || looksLikeIdentifier(name)))
            found << QStringLiteral("identifier as a name: ") + describe(w, name);
        if (reachable && name.trimmed().isEmpty())
            found << QStringLiteral("no name: ") + describe(w, name);
    };
    for (QWidget* w : all) {
        if (!w->isVisibleTo(root->window()))
            continue;
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(w);
        if (!face)
            continue;
        const bool reachable = (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && !w->focusProxy();
        check(face, w, reachable);
        // The rows of a list or the entries of a menu are read out too.
        if (face->role() == QAccessible::List || face->role() == QAccessible::ComboBox) {
            for (int i = 0; i < face->childCount(); ++i)
                if (QAccessibleInterface* child = face->child(i))
                    if (!child->object() || !child->object()->isWidgetType())
                        check(child, w, false);
        }
    }
    return found;
}

// Makes every card of every lazily filled grid on the page.
void makeEveryCard(QWidget* page)
{
    for (LazyGrid* grid : page->findChildren<LazyGrid*>())
        if (grid->count() > 0)
            grid->ensureItem(grid->count() - 1);
    settle(100);
}

} // namespace

class tst_AccessibleNames : public QObject {
    Q_OBJECT
    QTemporaryDir m_home;

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        qputenv("XDG_CONFIG_HOME", m_home.path().toUtf8());
        test::pointServicesAtNowhere();
        AppLookAndFeel::install();
    }

    void everyPage_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("press");
        QTest::newRow("hub with the welcome card") << "hub" << "";
        QTest::newRow("gallery") << "gallery" << "";
        for (int size = 0; size < 4; ++size)
            QTest::newRow(qPrintable(QStringLiteral("widgets, size %1").arg(size)))
                << "widgets" << QStringLiteral("widget-size-picker-%1").arg(size);
        QTest::newRow("widgets, lock screen") << "widgets" << "widget-placement-picker-1";
        QTest::newRow("displays") << "displays" << "";
        QTest::newRow("clocks") << "clocks" << "";
        QTest::newRow("instruments") << "information" << "";
        QTest::newRow("watch") << "watch" << "";
    }
    void everyPage()
    {
        QFETCH(QString, route);
        QFETCH(QString, press);
        const auto r = fromRawValueControlCenterRoute(route);
        ControlCenterView view(HorvexSettings(), true, r, std::nullopt, false, {});
        if (route == QLatin1String("gallery"))
            view.showGallery();
        view.resize(1100, 760);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        settle();
        if (!press.isEmpty()) {
            auto* button = view.findChild<QAbstractButton*>(press);
            QVERIFY2(button, qPrintable(press));
            button->click();
            settle();
        }
        makeEveryCard(view.page());
        const QStringList found = faults(&view);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }

    // The sheet for a face with every section: styles, languages and themes of its own.
    void settingsSheet()
    {
        std::optional<FaceDescriptor> richest;
        for (const auto& type : FaceRegistry::all()) {
            const FaceDescriptor d = type.descriptor();
            if (!d.variants.isEmpty() && (!richest || d.languages.size() > richest->languages.size()))
                richest = d;
        }
        QVERIFY(richest);
        HorvexSettings settings;
        QWidget parent;
        SettingsSheet sheet([&] { return settings; }, [](const HorvexSettings::Change&) {}, *richest, [] {}, &parent);
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        settle();
        QStringList found = faults(&sheet);
        // And the city picker it opens.
        sheet.showCityPicker();
        settle();
        found << faults(&sheet);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(tst_AccessibleNames)
#include "tst_AccessibleNames.moc"
