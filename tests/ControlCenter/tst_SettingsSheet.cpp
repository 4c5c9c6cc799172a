#include "ControlCenter/CityPickerView.h"
#include "ControlCenter/SettingsSheet.h"
#include "Platform/NotificationCenter.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace horvex;

namespace {
FaceDescriptor descriptor(QList<FaceVariant> variants, QStringList languages, FaceThemeBehavior theme,
                          QList<FacePalette> palettes = {})
{
    return FaceDescriptor(QStringLiteral("test-face"), QStringLiteral("Test Face"), QStringLiteral("A face."),
                          std::move(variants), std::move(languages), std::move(palettes), theme,
                          FaceCadence::perSecond, WidgetTier::small);
}
} // namespace

class tst_SettingsSheet : public QObject {
    Q_OBJECT
    HorvexSettings m_settings;
    int m_writes = 0;
    QWidget m_parent;

    std::unique_ptr<SettingsSheet> sheet(const FaceDescriptor& d, std::function<void()> tour = {})
    {
        return std::make_unique<SettingsSheet>(
            [this] { return m_settings; },
            [this](const HorvexSettings& s) {
                m_settings = s;
                ++m_writes;
            },
            d, std::move(tour), &m_parent);
    }

private slots:
    void init()
    {
        m_settings = HorvexSettings();
        m_writes = 0;
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    void sectionsFollowTheFace()
    {
        auto bare = sheet(descriptor({}, {}, FaceThemeBehavior::fixed));
        QVERIFY(!bare->findChild<QGroupBox*>(QStringLiteral("settings-section-face")));
        QVERIFY(!bare->findChild<QGroupBox*>(QStringLiteral("settings-section-theme")));
        QVERIFY(bare->findChild<QGroupBox*>(QStringLiteral("settings-section-clock")));
        QVERIFY(!bare->findChild<QPushButton*>(QStringLiteral("settings-show-welcome")));

        auto languagesOnly = sheet(descriptor({}, {QStringLiteral("en"), QStringLiteral("la")}, FaceThemeBehavior::global),
                                   [] {});
        QVERIFY(languagesOnly->findChild<QGroupBox*>(QStringLiteral("settings-section-face")));
        QVERIFY(!languagesOnly->findChild<QComboBox*>(QStringLiteral("settings-picker-style")));
        auto* language = languagesOnly->findChild<QComboBox*>(QStringLiteral("settings-picker-language"));
        QVERIFY(language);
        QCOMPARE(language->itemText(0), QStringLiteral("English"));
        QCOMPARE(language->itemText(1), QStringLiteral("la"));
        QCOMPARE(language->currentIndex(), 0);
        QVERIFY(languagesOnly->findChild<QPushButton*>(QStringLiteral("settings-show-welcome")));
    }

    void choosingAStyleAddsOneEntry()
    {
        auto s = sheet(descriptor({{QStringLiteral("a"), QStringLiteral("A")}, {QStringLiteral("b"), QStringLiteral("B")}},
                                  {}, FaceThemeBehavior::global));
        auto* style = s->findChild<QComboBox*>(QStringLiteral("settings-picker-style"));
        QVERIFY(style);
        QCOMPARE(style->currentText(), QStringLiteral("A"));
        const HorvexSettings before = m_settings;
        style->setCurrentIndex(1);
        emit style->activated(1);
        HorvexSettings expected = before;
        expected.faceVariants.insert(QStringLiteral("test-face"), QStringLiteral("b"));
        QCOMPARE(m_settings, expected);
    }

    void selectionRule()
    {
        QMap<QString, QString> map{{QStringLiteral("f"), QStringLiteral("gone")}};
        QCOMPARE(SettingsSheet::selection(map, QStringLiteral("f"), {QStringLiteral("x")}), QStringLiteral("gone"));
        QCOMPARE(SettingsSheet::selection(map, QStringLiteral("g"), {QStringLiteral("x")}), QStringLiteral("x"));
        QCOMPARE(SettingsSheet::selection(map, QStringLiteral("g"), {}), QString());
    }

    void temperatureCaptionFollowsTheUnit()
    {
        auto s = sheet(descriptor({}, {}, FaceThemeBehavior::fixed));
        s->show();
        auto* caption = s->findChild<QLabel*>(QStringLiteral("settings-temperature-auto"));
        QVERIFY(caption && caption->isVisible());
        QCOMPARE(caption->text(), QStringLiteral("Auto follows your region: °F"));
        auto* celsius = s->findChild<QPushButton*>(QStringLiteral("settings-temperature-1"));
        QTest::mouseClick(celsius, Qt::LeftButton);
        QCOMPARE(m_settings.temperatureUnit, TemperatureUnit::celsius);
        QVERIFY(!caption->isVisible());
    }

    void cityPickerSearchesAndChooses()
    {
        auto s = sheet(descriptor({}, {}, FaceThemeBehavior::fixed));
        s->show();
        auto* current = s->findChild<QLabel*>(QStringLiteral("settings-current-location"));
        QCOMPARE(current->text(), QStringLiteral("Current: New York (default)"));
        QTest::mouseClick(s->findChild<QPushButton*>(QStringLiteral("settings-choose-city")), Qt::LeftButton);
        QVERIFY(s->cityPickerShown());
        CityPickerView* picker = s->cityPicker();
        QCOMPARE(picker->shownCities().size(), 40);
        QCOMPARE(picker->shownCities().first().name, QStringLiteral("New York"));
        picker->setQuery(QStringLiteral("san"));
        QStringList names;
        for (const auto& c : picker->shownCities())
            names << c.name;
        QCOMPARE(names.mid(0, 3), (QStringList{"San Francisco", "San Diego", "Santiago"}));
        QVERIFY(names.contains(QStringLiteral("Busan")));
        picker->setQuery(QStringLiteral("PARIS"));
        QCOMPARE(picker->shownCities().size(), 1);
        picker->choose(picker->shownCities().first());
        QTRY_VERIFY(!s->cityPickerShown());
        QVERIFY(m_settings.location);
        QCOMPARE(m_settings.location->label, QStringLiteral("Paris"));
        QCOMPARE(m_settings.location->lat, 48.8566);
        QCOMPARE(m_settings.locationMode, LocationMode::manual);
        QCOMPARE(current->text(), QStringLiteral("Current: Paris"));
        s->showCityPicker();
        QVERIFY(s->cityPicker()->isChecked(s->cityPicker()->shownCities().at(
            [&] {
                const auto cities = s->cityPicker()->shownCities();
                for (int i = 0; i < cities.size(); ++i)
                    if (cities.at(i).name == QLatin1String("Paris"))
                        return i;
                return -1;
            }())));
    }

    void everyWayOfClosingRunsTheHook_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("Done") << 0;
        QTest::newRow("Escape") << 1;
        QTest::newRow("window close") << 2;
    }

    void everyWayOfClosingRunsTheHook()
    {
        QFETCH(int, how);
        m_parent.show();
        auto s = sheet(descriptor({}, {}, FaceThemeBehavior::fixed));
        QSignalSpy finished(s.get(), &QDialog::finished);
        s->open();
        QVERIFY(QTest::qWaitForWindowExposed(s.get()));
        if (how == 0)
            QTest::mouseClick(s->findChild<QPushButton*>(QStringLiteral("settings-done")), Qt::LeftButton);
        else if (how == 1)
            QTest::keyClick(s.get(), Qt::Key_Escape);
        else
            s->close();
        QCOMPARE(finished.count(), 1);
        QVERIFY(!s->isVisible());
    }

    void quellorModeCommandPostsOnceAndCloses()
    {
        auto s = sheet(descriptor({}, {}, FaceThemeBehavior::fixed));
        s->open();
        QSignalSpy posted(&NotificationCenter::defaultCenter(), &NotificationCenter::posted);
        QTest::mouseClick(s->findChild<QPushButton*>(QStringLiteral("settings-quellor-mode")), Qt::LeftButton);
        QTRY_COMPARE(posted.count(), 1);
        QCOMPARE(posted.first().first().toString(), QStringLiteral("com.tarnwick.horvex.quellor-mode-start-requested"));
        QVERIFY(!s->isVisible());
        QCOMPARE(m_writes, 0);
    }
};

QTEST_MAIN(tst_SettingsSheet)
#include "tst_SettingsSheet.moc"
