// The host's own file of placed widgets and the configuration dialog that
// edits one widget's choices.

#include "WidgetConfigurationDialog.h"
#include "WidgetPlacements.h"
#include "Model/FaceRegistry.h"
#include "Model/HorvexSettings.h"
#include "Platform/DefaultsStore.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace horvex;

namespace {

QStringList itemIDs(const QComboBox* combo)
{
    QStringList ids;
    for (int i = 0; i < combo->count(); ++i)
        ids << combo->itemData(i).toString();
    return ids;
}

QStringList ids(const QList<WidgetEntity>& list)
{
    QStringList out;
    for (const WidgetEntity& e : list)
        out << e.id;
    return out;
}

void choose(QComboBox* combo, const QString& id)
{
    const int index = combo->findData(id);
    QVERIFY2(index >= 0, qPrintable(id));
    combo->setCurrentIndex(index);
}

} // namespace

class TestWidgetPlacements : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    QString path() const { return m_home.path() + QStringLiteral("/rarirad-erud/widgets.json"); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        qputenv("XDG_CONFIG_HOME", m_home.path().toUtf8());
    }
    void init()
    {
        QDir(m_home.path() + QStringLiteral("/rarirad-erud")).removeRecursively();
    }

    void fileLivesBesideTheSuite()
    {
        QCOMPARE(WidgetPlacements::filePath(), DefaultsStore::directoryPath() + QStringLiteral("/widgets.json"));
        QCOMPARE(WidgetPlacements::filePath(), path());
    }

    void newWidgetsTakeTheDefaults()
    {
        HorvexSettings settings;
        settings.widgetDefaultFaceIDs.insert(QStringLiteral("CompactWidget"), QStringLiteral("binary"));
        settings.utilityDefaultIDs.insert(QStringLiteral("standard-utility"), QStringLiteral("rain"));
        QVERIFY(settings.save(HorvexSettings::sharedDefaults()));
        const auto clock = WidgetPlacement::make(QStringLiteral("CompactWidget"), {10, 20});
        QVERIFY(clock);
        QCOMPARE(clock->configuration,
                 (QMap<QString, QString>{{"face", "binary"}, {"theme", "__follow__"}, {"language", "__follow__"},
                                         {"variant", "__default__"}}));
        QCOMPARE(clock->position, QPoint(10, 20));
        const auto utility = WidgetPlacement::make(QStringLiteral("StandardUtilityWidget"), {});
        QCOMPARE(utility->configuration, (QMap<QString, QString>{{"utility", "rain"}}));
        QVERIFY(!WidgetPlacement::make(QStringLiteral("NoSuchWidget"), {}));
        QVERIFY(clock->id != WidgetPlacement::make(QStringLiteral("CompactWidget"), {})->id);
        QFile::remove(DefaultsStore::suite(HorvexSettings::appGroupID())->filePath());
    }

    void roundTrip()
    {
        WidgetPlacement a = *WidgetPlacement::make(QStringLiteral("StandardWidget"), {100, 200});
        a.configuration.insert(QStringLiteral("face"), QStringLiteral("tide"));
        WidgetPlacement b = *WidgetPlacement::make(QStringLiteral("ShowcaseUtilityWidget"), {-30, 900});
        b.configuration.insert(QStringLiteral("utility"), QStringLiteral("moon-phase"));
        QVERIFY(WidgetPlacements::save({a, b}));
        QCOMPARE(WidgetPlacements::load(), (QList<WidgetPlacement>{a, b}));
        QCOMPARE(WidgetPlacements::load().at(0).clockIntent().faceID(), QStringLiteral("tide"));
        QCOMPARE(WidgetPlacements::load().at(1).utilityIntent().utilityID(), QStringLiteral("moon-phase"));
        // Choices are kept as entity ids, in plain text.
        QFile f(path());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll();
        QVERIFY(text.contains("\"face\": \"tide\""));
        QVERIFY(text.contains("\"utility\": \"moon-phase\""));
    }

    void badEntriesAndFiles()
    {
        QDir().mkpath(QFileInfo(path()).absolutePath());
        QFile f(path());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(R"({"widgets":[{"id":"a","kind":"NoSuchWidget"},{"kind":"CompactWidget"},
                  {"id":"b","kind":"CompactWidget","x":1e300,"y":"x","configuration":{"face":7,"theme":"__follow__"}},
                  42]})");
        f.close();
        const QList<WidgetPlacement> list = WidgetPlacements::load();
        QCOMPARE(list.size(), 1);
        QCOMPARE(list.first().id, QStringLiteral("b"));
        QCOMPARE(list.first().position, QPoint(0, 0));
        QCOMPARE(list.first().configuration, (QMap<QString, QString>{{"theme", "__follow__"}}));

        // A damaged file reads as empty and is kept aside before it is replaced.
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("{ not json");
        f.close();
        QVERIFY(WidgetPlacements::load().isEmpty());
        QVERIFY(WidgetPlacements::save(list));
        QFile aside(path() + QStringLiteral(".corrupt"));
        QVERIFY(aside.open(QIODevice::ReadOnly));
        QCOMPARE(aside.readAll(), QByteArray("{ not json"));
        QCOMPARE(WidgetPlacements::load(), list);
    }

    void legacyFaceResolves()
    {
        WidgetPlacement p = *WidgetPlacement::make(QStringLiteral("CompactWidget"), {});
        p.configuration.insert(QStringLiteral("face"), QStringLiteral("minimalist"));
        p.configuration.insert(QStringLiteral("variant"), QStringLiteral("__default__"));
        const ClockWidgetIntent intent = p.clockIntent();
        QCOMPARE(intent.face->name, QStringLiteral("Minimalist"));
        QCOMPARE(intent.faceID(), QStringLiteral("braun"));
        QCOMPARE(intent.variantID(), std::optional<QString>("minimalist"));
    }

    void dialogForAClock()
    {
        WidgetPlacement p = *WidgetPlacement::make(QStringLiteral("CompactWidget"), {});
        p.configuration.insert(QStringLiteral("face"), QStringLiteral("braun"));
        p.configuration.insert(QStringLiteral("variant"), QStringLiteral("glass"));
        WidgetConfigurationDialog dialog(p);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Compact Clock"));
        auto* face = dialog.findChild<QComboBox*>(QStringLiteral("config-face"));
        auto* theme = dialog.findChild<QComboBox*>(QStringLiteral("config-theme"));
        auto* language = dialog.findChild<QComboBox*>(QStringLiteral("config-language"));
        auto* variant = dialog.findChild<QComboBox*>(QStringLiteral("config-variant"));
        QVERIFY(face && theme && language && variant);
        QCOMPARE(itemIDs(face), ids(FaceQuery{ClockWidgetKind::compact}.suggestedEntities()));
        QCOMPARE(face->currentData().toString(), QStringLiteral("braun"));
        QCOMPARE(face->currentText(), FaceRegistry::descriptor("braun")->name);
        // The Classic face's theme is fixed; its styles are its own.
        QCOMPARE(itemIDs(theme), QStringList{"__follow__"});
        QCOMPARE(theme->currentText(), QStringLiteral("Follow App"));
        QCOMPARE(itemIDs(variant), (QStringList{"__default__", "braun", "minimalist", "glass"}));
        QCOMPARE(variant->currentData().toString(), QStringLiteral("glass"));
        QCOMPARE(itemIDs(language), QStringList{"__follow__"});

        // Choosing another face asks the dependent lists again.
        choose(face, QStringLiteral("wordclock"));
        QCOMPARE(itemIDs(theme), ids(ThemeQuery{QStringLiteral("wordclock")}.suggestedEntities()));
        QVERIFY(theme->count() > 1);
        QCOMPARE(itemIDs(language), ids(LanguageQuery{QStringLiteral("wordclock")}.suggestedEntities()));
        QVERIFY(language->count() > 2);
        QCOMPARE(itemIDs(variant), ids(VariantQuery{QStringLiteral("wordclock")}.suggestedEntities()));
        // The style "glass" is not offered by the word clock: back to "Default".
        QCOMPARE(variant->currentData().toString(), QStringLiteral("__default__"));
        choose(language, QStringLiteral("de"));
        choose(theme, FacePalette::all().at(2).id);
        // A choice still offered by the next face stays; one it does not offer falls back.
        const QString palette = FacePalette::all().at(2).id;
        QString keeps, drops;
        for (const WidgetEntity& e : FaceQuery{ClockWidgetKind::compact}.suggestedEntities()) {
            if (e.id == QLatin1String("wordclock"))
                continue;
            const bool offered = ids(ThemeQuery{e.id}.suggestedEntities()).contains(palette);
            (offered ? keeps : drops) = e.id;
        }
        QVERIFY(!keeps.isEmpty() && !drops.isEmpty());
        choose(face, keeps);
        QCOMPARE(theme->currentData().toString(), palette);
        QCOMPARE(dialog.configuration(),
                 (QMap<QString, QString>{{"face", keeps},
                                         {"theme", palette},
                                         {"language", language->currentData().toString()},
                                         {"variant", variant->currentData().toString()}}));
        choose(face, drops);
        QCOMPARE(theme->currentData().toString(), QStringLiteral("__follow__"));
    }

    void dialogKeepsALegacyFace()
    {
        WidgetPlacement p = *WidgetPlacement::make(QStringLiteral("StandardWidget"), {});
        p.configuration.insert(QStringLiteral("face"), QStringLiteral("minimalist"));
        WidgetConfigurationDialog dialog(p);
        auto* face = dialog.findChild<QComboBox*>(QStringLiteral("config-face"));
        QCOMPARE(face->currentData().toString(), QStringLiteral("minimalist"));
        QCOMPARE(face->currentText(), QStringLiteral("Minimalist"));
        QCOMPARE(dialog.configuration().value(QStringLiteral("face")), QStringLiteral("minimalist"));
    }

    void dialogForAUtility()
    {
        WidgetPlacement p = *WidgetPlacement::make(QStringLiteral("StandardUtilityWidget"), {});
        p.configuration.insert(QStringLiteral("utility"), QStringLiteral("seven-day-forecast")); // not offered
        WidgetConfigurationDialog dialog(p);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Standard Utility"));
        auto* utility = dialog.findChild<QComboBox*>(QStringLiteral("config-utility"));
        QVERIFY(utility);
        QVERIFY(!dialog.findChild<QComboBox*>(QStringLiteral("config-face")));
        QCOMPARE(itemIDs(utility), ids(UtilityQuery::forTier(WidgetTier::medium).suggestedEntities()));
        QCOMPARE(utility->currentData().toString(), QStringLiteral("tide"));
        choose(utility, QStringLiteral("world-moments"));
        QCOMPARE(dialog.configuration(), (QMap<QString, QString>{{"utility", "world-moments"}}));
    }
};

QTEST_MAIN(TestWidgetPlacements)
#include "tst_WidgetPlacements.moc"
