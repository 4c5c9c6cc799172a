/*
 * Builds the settings dialog for the whole program and for one face, where each control writes its
 * change as soon as it is used. Controls take their starting values from one reading made while
 * the form is built. Changes go as functions through hand to m_write, and refreshDerived then
 * reads the settings again for the captions and controls that depend on them. The form is the
 * first page of a stack, and the city picker is added as a second page and taken away again on
 * return. The synced folder is kept apart from these settings, in CloudKeyValueStore, and requests
 * to the rest of the program go out as notifications.
 */
#include "ControlCenter/SettingsSheet.h"

#include "ControlCenter/CityPickerView.h"
#include "ControlCenter/HelpViewer.h"
#include "ControlCenter/JourneyKit.h"
#include "Model/TemperatureUnit.h"
#include "Platform/Storage/CloudKeyValueStore.h"
#include "Platform/NotificationCenter.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace horvex {

namespace {

QLabel* caption(const QString& text, QWidget* parent, int pixels = 12)
{
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    QFont f = l->font();
    f.setPixelSize(pixels);
    l->setFont(f);
    QPalette p = l->palette();
    // An alpha of 153 out of 255 is 60 percent, which sets captions back from the full-strength
    // labels.
    p.setColor(QPalette::WindowText, QColor(235, 235, 245, 153));
    l->setPalette(p);
    return l;
}

QGroupBox* section(const QString& title, QWidget* parent)
{
    // An "&" in a title is text, not the mark of a keyboard mnemonic.
    auto* box = new QGroupBox(QString(title).replace(QLatin1Char('&'), QStringLiteral("&&")), parent);
    // The accessible name takes the title as written, without the doubled "&", so a screen reader
    // gets the plain words.
    box->setAccessibleName(title);
    // Only case and spaces change: "Synced Folder" gives "settings-section-synced-folder", while
    // the "&" of "Help & Support" stays in the name. Sections titled after a face replace this
    // name, so theirs does not vary with the face.
    box->setObjectName(QStringLiteral("settings-section-") + title.toLower().replace(QLatin1Char(' '), QLatin1Char('-')));
    return box;
}

// Segmented choice: a row of exclusive buttons.
QWidget* segmented(const QStringList& labels, int current, const QString& name, const QString& accessibleName,
                   QWidget* parent, std::function<void(int)> onChoose)
{
    auto* row = new QWidget(parent);
    row->setObjectName(name);
    row->setAccessibleName(accessibleName);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    row->setStyleSheet(QStringLiteral(
        "QPushButton { padding: 4px 16px; border: 1px solid rgb(70, 77, 92); background: rgb(44, 49, 60); color: white; }"
        "QPushButton:checked { background: rgb(6, 64, 87); border-color: rgb(90, 200, 250); }"));
    auto* group = new QButtonGroup(row);
    group->setExclusive(true);
    for (int i = 0; i < labels.size(); ++i) {
        auto* button = new QPushButton(labels.at(i), row);
        button->setCheckable(true);
        // A current of -1, from a value missing in the caller's list, checks no button; the
        // exclusive group allows that until the first click.
        button->setChecked(i == current);
        // The position at the end of the name is relied on elsewhere: the location refresher finds
        // its button by it.
        button->setObjectName(name + QLatin1Char('-') + QString::number(i));
        // The button's id is its position in labels, so onChoose receives an index into the
        // caller's own list, which must have the same order.
        group->addButton(button, i);
        layout->addWidget(button);
    }
    layout->addStretch(1);
    // idClicked comes from a press and not from setChecked, so code can move the selection without
    // writing a setting.
    QObject::connect(group, &QButtonGroup::idClicked, row, [onChoose](int id) { onChoose(id); });
    return row;
}

} // namespace

SettingsSheet::SettingsSheet(std::function<HorvexSettings()> read, std::function<void(const HorvexSettings::Change&)> write,
                             const FaceDescriptor& descriptor, std::function<void()> onRestartTour, QWidget* parent)
    : QDialog(parent), m_read(std::move(read)), m_write(std::move(write)), m_onRestartTour(std::move(onRestartTour))
{
    setObjectName(QStringLiteral("settings-sheet"));
    setWindowTitle(QStringLiteral("Settings"));
    // Blocks the parent window while the sheet is open, but not the program's other windows.
    setWindowModality(Qt::WindowModal);
    setMinimumSize(600, 520);
    resize(680, 700);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(this);
    outer->addWidget(m_stack);

    auto* formPage = new QWidget(this);
    auto* formColumn = new QVBoxLayout(formPage);
    formColumn->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(20, 12, 20, 4);
    auto* title = new QLabel(QStringLiteral("Settings"), formPage);
    QFont tf = title->font();
    tf.setPixelSize(17);
    tf.setWeight(QFont::DemiBold);
    title->setFont(tf);
    bar->addWidget(title);
    bar->addStretch(1);
    auto* done = new QPushButton(QStringLiteral("Done"), formPage);
    done->setObjectName(QStringLiteral("settings-done"));
    // Enter presses Done when no other button takes it. Done only closes: there is nothing left to
    // save by then.
    done->setDefault(true);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    bar->addWidget(done);
    formColumn->addLayout(bar);

    auto* scroll = new QScrollArea(formPage);
    scroll->setObjectName(QStringLiteral("settings-form"));
    scroll->setAccessibleName(QStringLiteral("Settings"));
    // The form follows the width of the view, so long captions wrap instead of needing a sideways
    // scroll.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Needs m_read, which the initialiser list has already set, and creates the labels that
    // refreshDerived fills in below.
    m_form = buildForm(descriptor);
    scroll->setWidget(m_form);
    formColumn->addWidget(scroll, 1);
    // Added first, so the form is page 0, the index showForm goes back to.
    m_stack->addWidget(formPage);
    // The temperature and location captions are created empty and get their first text here.
    refreshDerived();
}

QString SettingsSheet::languageDisplayName(const QString& code)
{
    static const QMap<QString, QString> names = {
        {QStringLiteral("en"), QStringLiteral("English")},   {QStringLiteral("de"), QStringLiteral("Deutsch")},
        {QStringLiteral("fr"), QStringLiteral("Français")},  {QStringLiteral("it"), QStringLiteral("Italiano")},
        {QStringLiteral("es"), QStringLiteral("Español")},   {QStringLiteral("pt"), QStringLiteral("Português")},
        {QStringLiteral("nl"), QStringLiteral("Nederlands")}, {QStringLiteral("sv"), QStringLiteral("Svenska")},
        {QStringLiteral("eo"), QStringLiteral("Esperanto")}, {QStringLiteral("uk"), QStringLiteral("Українська")},
        {QStringLiteral("ja"), QStringLiteral("日本語")},    {QStringLiteral("ko"), QStringLiteral("한국어")},
        {QStringLiteral("zh"), QStringLiteral("简体中文")},  {QStringLiteral("ar"), QStringLiteral("العربية")},
        {QStringLiteral("ipa"), QStringLiteral("IPA")},
    };
    // A code without an entry is shown as the code itself, so a face can offer a new language
    // before it has a name here.
    return names.value(code, code);
}

QString SettingsSheet::selection(const QMap<QString, QString>& map, const QString& faceID, const QStringList& options)
{
    const auto it = map.constFind(faceID);
    // The stored choice is returned even when options no longer holds it, so the caller can tell
    // that case from having no choice at all.
    if (it != map.constEnd())
        return *it;
    // Nothing stored for this face means its first option, so the order of a descriptor's list
    // decides the default.
    return options.isEmpty() ? QString() : options.first();
}

void SettingsSheet::hand(const HorvexSettings::Change& change)
{
    // The change may be stored later (while another program holds the settings), so it holds
    // what it sets, never a reference into a control's handler.
    m_write(change);
    // The dependent parts are read back through m_read and not taken from the change, so they show
    // what the settings now say.
    refreshDerived();
}

QString SettingsSheet::currentLocationText() const
{
    // One reading serves both the test and the label, so the two cannot come from different states
    // of the settings.
    const HorvexSettings settings = m_read();
    return QStringLiteral("Current: ") +
           (settings.location ? settings.location->label : QStringLiteral("New York (default)"));
}

void SettingsSheet::refreshDerived()
{
    const HorvexSettings settings = m_read();
    if (m_autoCaption) {
        // The caption explains only the automatic choice; with °C or °F picked it would have
        // nothing to say, so it is hidden.
        m_autoCaption->setVisible(settings.temperatureUnit == TemperatureUnit::automatic);
        // The unit is worked out from the default locale each time, by the same isFahrenheit rule,
        // so the caption does not keep a list of regions of its own.
        m_autoCaption->setText(QStringLiteral("Auto follows your region: ") +
                               (isFahrenheit(TemperatureUnit::automatic, QLocale()) ? QStringLiteral("°F")
                                                                                     : QStringLiteral("°C")));
    }
    if (m_currentLocation)
        m_currentLocation->setText(currentLocationText());
    // Controls that something other than their own handler can change register a function here to
    // catch up.
    for (const auto& refresh : m_refreshers)
        refresh();
}

QWidget* SettingsSheet::buildForm(const FaceDescriptor& descriptor)
{
    auto* form = new QWidget;
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(20, 8, 20, 20);
    column->setSpacing(14);
    // A snapshot for the starting state only. Handlers must not refer to it or to any other local
    // of this function, as they run long after it has returned; they copy what they need.
    const HorvexSettings initial = m_read();
    const QString faceID = descriptor.id;

    // Adds a labelled list in which ids and names run side by side, so both need the same length.
    // The helper itself may capture by reference because it is used only while the form is built,
    // but the handler it connects holds copies.
    const auto picker = [&](QFormLayout* layout, const QString& label, const QStringList& ids,
                            const QStringList& names, const QString& selected,
                            std::function<void(HorvexSettings&, const QString&)> store) {
        auto* combo = new QComboBox(form);
        combo->setObjectName(QStringLiteral("settings-picker-") + label.toLower());
        combo->setAccessibleName(label);
        // The name is what the user sees and the id travels as the item's data, so renaming an
        // option does not touch what is stored.
        for (int i = 0; i < ids.size(); ++i)
            combo->addItem(names.at(i), ids.at(i));
        // A stored id the face no longer offers stays the selection: no option shows.
        combo->setCurrentIndex(int(ids.indexOf(selected)));
        // activated is sent for the user's choice and not for setCurrentIndex, so setting the
        // starting selection writes nothing.
        connect(combo, &QComboBox::activated, this, [this, combo, store](int index) {
            const QString id = combo->itemData(index).toString();
            // Both store and id are copied into the change, since it may run after this handler
            // has ended.
            hand([store, id](HorvexSettings& s) { store(s, id); });
        });
        layout->addRow(label, combo);
    };

    // Face section.
    if (!descriptor.variants.isEmpty() || !descriptor.languages.isEmpty()) {
        auto* box = section(descriptor.name, form);
        // A fixed name in place of the one made from the face's title, so the section can be found
        // whichever face is open.
        box->setObjectName(QStringLiteral("settings-section-face"));
        auto* layout = new QFormLayout(box);
        if (!descriptor.variants.isEmpty()) {
            QStringList ids, names;
            for (const auto& v : descriptor.variants) {
                ids << v.id;
                names << v.name;
            }
            // The choice is stored under the face's id: insert replaces this face's entry and
            // leaves those of other faces alone.
            picker(layout, QStringLiteral("Style"), ids, names, selection(initial.faceVariants, faceID, ids),
                   [faceID](HorvexSettings& s, const QString& id) { s.faceVariants.insert(faceID, id); });
        }
        if (!descriptor.languages.isEmpty()) {
            QStringList names;
            for (const auto& code : descriptor.languages)
                names << languageDisplayName(code);
            // The language codes serve as the ids themselves; only the names are looked up.
            picker(layout, QStringLiteral("Language"), descriptor.languages, names,
                   selection(initial.faceLanguages, faceID, descriptor.languages),
                   [faceID](HorvexSettings& s, const QString& code) { s.faceLanguages.insert(faceID, code); });
        }
        column->addWidget(box);
    }

    // Theme section.
    if (descriptor.themeBehavior != FaceThemeBehavior::fixed) {
        // Named after the face it changes, as the face's own section is: opened after another
        // face, a bare "Theme" read as that face's.
        auto* box = section(descriptor.name + QStringLiteral(" Theme"), form);
        box->setObjectName(QStringLiteral("settings-section-theme"));
        auto* layout = new QFormLayout(box);
        QStringList ids, names;
        if (descriptor.themeBehavior == FaceThemeBehavior::global) {
            for (const auto& palette : FacePalette::all()) {
                ids << palette.id;
                names << palette.name;
            }
            // A shared theme is one value for all such faces, so it is passed as it stands,
            // without the fallback to a first option that choices kept per face have.
            picker(layout, QStringLiteral("Theme"), ids, names, initial.paletteID,
                   [](HorvexSettings& s, const QString& id) { s.paletteID = id; });
            auto* shared = caption(QStringLiteral("Shared with every clock that has no themes of its own."), box);
            shared->setObjectName(QStringLiteral("settings-theme-shared"));
            layout->addRow(shared);
        } else {
            for (const auto& palette : descriptor.customPalettes) {
                ids << palette.id;
                names << palette.name;
            }
            // The face's own themes are kept by face id, apart from the shared paletteID, so
            // changing one never alters the other.
            picker(layout, QStringLiteral("Theme"), ids, names, selection(initial.facePalettes, faceID, ids),
                   [faceID](HorvexSettings& s, const QString& id) { s.facePalettes.insert(faceID, id); });
        }
        column->addWidget(box);
    }

    // A pointer to the member lets one helper serve every yes-or-no setting. The handler copies
    // the pointer, which refers to no particular settings object and so cannot go stale.
    const auto toggle = [&](QFormLayout* layout, const QString& label, const QString& id, bool HorvexSettings::*field) {
        auto* box = new QCheckBox(label, form);
        box->setObjectName(id);
        // Set before the signal is connected: toggled is also sent when code changes the box, and
        // a setting that starts out on would otherwise be written back as the form opens.
        box->setChecked(initial.*field);
        connect(box, &QCheckBox::toggled, this, [this, field](bool on) {
            hand([field, on](HorvexSettings& s) { s.*field = on; });
        });
        layout->addRow(box);
    };

    // Clock section.
    {
        auto* box = section(QStringLiteral("Clock"), form);
        auto* layout = new QFormLayout(box);
        toggle(layout, QStringLiteral("12-hour time"), QStringLiteral("settings-twelve-hour"),
               &HorvexSettings::twelveHour);
        // Some clocks are drawn around one form of the time: the line says which, so that
        // the setting promises nothing they do not do.
        auto* ownForm = caption(QStringLiteral("Some clocks keep their own form: Neon, Carousel, Binary, Concentric, "
                                               "Lorenz, Cipher, Maya, Kaktovik, Bloom, Meteor Warp, Meteor Bounce and "
                                               "Space Rage Convoy, the city times of ASCII World Clock, the entries of "
                                               "Inkwell Ledger and the year line of Marble Run always count the hours "
                                               "0 to 23; Fibonacci always counts them 1 to 12, without AM or PM; Tide "
                                               "writes its times as this computer does; Quellor Sky always shows AM "
                                               "or PM."),
                                form);
        ownForm->setObjectName(QStringLiteral("settings-twelve-hour-note"));
        layout->addRow(ownForm);
        toggle(layout, QStringLiteral("UTC"), QStringLiteral("settings-utc"), &HorvexSettings::useUTC);
        // Must keep the order of the labels below: button 2, "°F", writes units.at(2), which is
        // fahrenheit.
        const QList<TemperatureUnit> units = {TemperatureUnit::automatic, TemperatureUnit::celsius,
                                              TemperatureUnit::fahrenheit};
        layout->addRow(QStringLiteral("Temperature"),
                       segmented({QStringLiteral("Auto"), QStringLiteral("°C"), QStringLiteral("°F")},
                                 int(units.indexOf(initial.temperatureUnit)), QStringLiteral("settings-temperature"),
                                 QStringLiteral("Temperature"), form, [this, units](int i) {
                                     // The unit is looked up now and stored in the change by
                                     // value, so the change does not depend on the list or the
                                     // index.
                                     hand([unit = units.at(i)](HorvexSettings& s) { s.temperatureUnit = unit; });
                                 }));
        m_autoCaption = caption(QString(), form);
        m_autoCaption->setObjectName(QStringLiteral("settings-temperature-auto"));
        layout->addRow(m_autoCaption);
        column->addWidget(box);
    }

    // Display section.
    {
        auto* box = section(QStringLiteral("Display"), form);
        auto* layout = new QFormLayout(box);
        toggle(layout, QStringLiteral("Keep screen awake"), QStringLiteral("settings-keep-awake"),
               &HorvexSettings::keepAwake);
        toggle(layout, QStringLiteral("Burn-in protection"), QStringLiteral("settings-burn-in"),
               &HorvexSettings::burnInShift);
        toggle(layout, QStringLiteral("Introduce each clock once"), QStringLiteral("settings-face-intro"),
               &HorvexSettings::showFaceIntro);
        const auto command = [&](const QString& text, const QString& id, const QString& notification) {
            auto* button = new QPushButton(text, box);
            button->setObjectName(id);
            // The request is posted first and the sheet then closes itself, so this modal dialog
            // does not stay in front of what was asked for.
            connect(button, &QPushButton::clicked, this, [this, notification] {
                NotificationCenter::defaultCenter().post(notification);
                accept();
            });
            layout->addRow(button);
        };
        command(QStringLiteral("Enter Full Screen on This Display"), QStringLiteral("settings-full-screen"),
                QStringLiteral("com.tarnwick.horvex.mac-full-screen-requested"));
        command(QStringLiteral("Start Quellor Mode on All Displays"), QStringLiteral("settings-quellor-mode"),
                QStringLiteral("com.tarnwick.horvex.quellor-mode-start-requested"));
        layout->addRow(caption(QStringLiteral("Full Screen enlarges this window. Quellor Mode opens the selected "
                                              "clock or dashboard on every connected display."),
                               box));
        // The button exists only when a callback was given, because calling an empty std::function
        // throws.
        if (m_onRestartTour) {
            auto* tour = new QPushButton(QStringLiteral("Show welcome card"), box);
            tour->setObjectName(QStringLiteral("settings-show-welcome"));
            connect(tour, &QPushButton::clicked, this, [this] {
                m_onRestartTour();
                accept();
            });
            layout->addRow(tour);
        }
        column->addWidget(box);
    }

    // Location section.
    {
        auto* box = section(QStringLiteral("Location"), form);
        auto* layout = new QFormLayout(box);
        // Same order as the two labels below, since the index of the button chooses the mode.
        const QList<LocationMode> modes = {LocationMode::automatic, LocationMode::manual};
        QWidget* mode = segmented({QStringLiteral("Automatic"), QStringLiteral("Manual")},
                                  int(modes.indexOf(initial.locationMode)), QStringLiteral("settings-location-mode"),
                                  QStringLiteral("Location mode"), box, [this, modes](int i) {
                                      hand([mode = modes.at(i)](HorvexSettings& s) { s.locationMode = mode; });
                                  });
        layout->addRow(QStringLiteral("Mode"), mode);
        // The city picker switches to manual: keep the segmented control in step.
        m_refreshers.append([this, mode, modes] {
            // Rebuilds the name that segmented gave the button: manual is index 1, so
            // "settings-location-mode-1". Checking it sends no idClicked, so nothing is written
            // and refreshDerived is not started again from here.
            const int current = int(modes.indexOf(m_read().locationMode));
            if (auto* b = mode->findChild<QPushButton*>(mode->objectName() + QLatin1Char('-') +
                                                        QString::number(current)))
                b->setChecked(true);
        });
        m_currentLocation = caption(QString(), box);
        m_currentLocation->setObjectName(QStringLiteral("settings-current-location"));
        layout->addRow(m_currentLocation);
        auto* choose = new QPushButton(QStringLiteral("Choose city"), box);
        choose->setObjectName(QStringLiteral("settings-choose-city"));
        connect(choose, &QPushButton::clicked, this, [this] { showCityPicker(); });
        layout->addRow(choose);
        column->addWidget(box);
    }

    // Accessibility section.
    {
        auto* box = section(QStringLiteral("Accessibility"), form);
        auto* layout = new QFormLayout(box);
        layout->addRow(QStringLiteral("Reduce Motion"), new QLabel(QStringLiteral("Follows System"), box));
        layout->addRow(QStringLiteral("Screen reader and switch access"), new QLabel(QStringLiteral("Supported"), box));
        layout->addRow(caption(QStringLiteral("Every full-screen clock has visible Back and Controls buttons plus "
                                              "named accessibility actions. No feature requires a swipe."),
                               box));
        column->addWidget(box);
    }

    // Synced folder: where Save for TV delivers a display choice.
    {
        auto* box = section(QStringLiteral("Synced Folder"), form);
        auto* layout = new QVBoxLayout(box);
        layout->addWidget(caption(QStringLiteral("Save for TV writes the display choice into this folder. Keep the "
                                                 "folder in step with the TV or spare screen (Syncthing, Nextcloud, "
                                                 "a network share); there, choose the same folder and start "
                                                 "horvex-app --display."),
                                  box));
        m_syncedFolder = new QLabel(box);
        m_syncedFolder->setObjectName(QStringLiteral("settings-synced-folder"));
        m_syncedFolder->setWordWrap(true);
        // Lets the user select the path with the mouse and copy it.
        m_syncedFolder->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(m_syncedFolder);
        auto* row = new QHBoxLayout;
        m_chooseFolder = new QPushButton(QStringLiteral("Choose Folder…"), box);
        m_chooseFolder->setObjectName(QStringLiteral("settings-choose-synced-folder"));
        connect(m_chooseFolder, &QPushButton::clicked, this, [this] { chooseSyncedFolder(); });
        row->addWidget(m_chooseFolder);
        m_forgetFolder = new QPushButton(QStringLiteral("Stop Syncing"), box);
        m_forgetFolder->setObjectName(QStringLiteral("settings-forget-synced-folder"));
        // Stopping takes the same way as choosing, with an empty path, so both report a failure
        // and notify others alike.
        connect(m_forgetFolder, &QPushButton::clicked, this, [this] { setSyncedFolder(QString()); });
        row->addWidget(m_forgetFolder);
        row->addStretch(1);
        layout->addLayout(row);
        column->addWidget(box);
        // Comes last because it sets the label and both buttons, which all have to exist by then.
        refreshSyncedFolder();
    }

    // Help & Support: the README built into the program, opened here at its sections.
    {
        auto* box = section(QStringLiteral("Help & Support"), form);
        auto* layout = new QVBoxLayout(box);
        // Captures by value: the click handler it connects runs after the form is built and needs
        // its own copy of the heading.
        const auto helpLink = [this, box](const QString& text, const QString& heading, const QString& id) {
            QPushButton* link = JourneyStyle::linkButton(text, box);
            link->setObjectName(id);
            link->setAccessibleDescription(QStringLiteral("Opens the help at “%1”").arg(heading));
            connect(link, &QPushButton::clicked, this, [this, heading] { showHelp(heading); });
            return link;
        };
        layout->addWidget(helpLink(QStringLiteral("Widget setup help"), QStringLiteral("Desktop widgets"),
                                   QStringLiteral("settings-help-widgets")));
        layout->addWidget(helpLink(QStringLiteral("Privacy policy"), QStringLiteral("Privacy"),
                                   QStringLiteral("settings-help-privacy")));
        column->addWidget(box);
    }

    // Credits.
    {
        auto* box = section(QStringLiteral("Credits"), form);
        auto* layout = new QVBoxLayout(box);
        layout->addWidget(caption(QStringLiteral("Rurav Uvav Ozurez uses the Space Rage asset pack under its supplied "
                                                 "royalty-free license and NASA Blue Marble imagery."),
                                  box));
        QPushButton* nasa = JourneyStyle::linkButton(QStringLiteral("NASA Blue Marble"), box);
        nasa->setObjectName(QStringLiteral("settings-credits-blue-marble"));
        nasa->setAccessibleDescription(QStringLiteral("Opens the NASA Blue Marble page in your browser"));
        connect(nasa, &QPushButton::clicked, this, [] {
            QDesktopServices::openUrl(
                QUrl(QStringLiteral("https://science.nasa.gov/earth/earth-observatory/collections/blue-marble/")));
        });
        layout->addWidget(nasa);
        column->addWidget(box);
    }
    // Takes up spare height at the bottom, so the sections stay together at the top when the sheet
    // is tall.
    column->addStretch(1);
    return form;
}

void SettingsSheet::showHelp(const QString& heading)
{
    auto* viewer = new HelpViewer(heading, this);
    // Each call makes a new viewer, and m_help refers to the latest one. show returns at once, so
    // the sheet goes on working beside it.
    m_help = viewer;
    viewer->show();
}

void SettingsSheet::refreshSyncedFolder()
{
    // The variable is looked at first because it outranks a folder chosen here; the label then
    // names it, so the user knows where to change the folder.
    const bool fromEnvironment = CloudKeyValueStore::environmentOverrides();
    const auto folder = CloudKeyValueStore::configuredFolder();
    if (fromEnvironment)
        m_syncedFolder->setText(QStringLiteral("Set by RARIRAD_ERUD_CLOUD_DIR: ") + *folder);
    else if (folder)
        m_syncedFolder->setText(*folder);
    else
        m_syncedFolder->setText(QStringLiteral("None: Save for TV keeps a choice on this computer only."));
    // The environment variable wins; choosing here would change nothing.
    m_chooseFolder->setEnabled(!fromEnvironment);
    // Offered only when there is a folder and it was chosen here; one set by the environment
    // cannot be dropped from this sheet.
    m_forgetFolder->setVisible(!fromEnvironment && folder.has_value());
}

void SettingsSheet::chooseSyncedFolder()
{
    // Opens at the folder chosen earlier, or at the home folder when there is none.
    auto* dialog = new QFileDialog(this, QStringLiteral("Choose the Synced Folder"),
                                   CloudKeyValueStore::chosenFolder().value_or(QDir::homePath()));
    dialog->setObjectName(QStringLiteral("settings-synced-folder-dialog"));
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    // The same dialog on every desktop, so what it offers does not depend on a portal.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    // open returns at once, so the dialog cannot be a local object; it deletes itself when it
    // closes.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // fileSelected comes only when the dialog is accepted, so cancelling leaves the folder as it
    // was.
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString& folder) { setSyncedFolder(folder); });
    dialog->open();
}

void SettingsSheet::setSyncedFolder(const QString& folder)
{
    // On failure the message takes the place of the folder's path and the buttons stay as they
    // were, ready for another try. The next successful change puts the path back.
    if (!CloudKeyValueStore::setChosenFolder(folder))
        m_syncedFolder->setText(QStringLiteral("Couldn’t store the folder. Try again."));
    else
        refreshSyncedFolder();
    // Pages that save for the TV move to the folder now in effect.
    NotificationCenter::defaultCenter().post(QStringLiteral("com.tarnwick.horvex.synced-folder-changed"));
}

void SettingsSheet::showCityPicker()
{
    // A picker still in the stack is taken out first, so there is never more than one.
    // removeWidget does not delete it, so that is asked for separately.
    if (m_cityPicker) {
        m_stack->removeWidget(m_cityPicker);
        m_cityPicker->deleteLater();
    }
    // The picker writes straight to m_write and not through hand: the form is out of sight
    // meanwhile, and showForm refreshes it once on the way back.
    m_cityPicker = new CityPickerView(
        m_read, [this](const HorvexSettings::Change& change) { m_write(change); }, this);
    // Queued, because showForm takes the picker away: it runs from the event loop, after the
    // picker's own code that sent the signal has finished.
    connect(m_cityPicker, &CityPickerView::dismissed, this, [this] { showForm(); }, Qt::QueuedConnection);
    m_stack->addWidget(m_cityPicker);
    m_stack->setCurrentWidget(m_cityPicker);
    // The search field is found by its object name, so renaming it in CityPickerView has to be
    // matched here. With the focus there, the user can type at once.
    m_cityPicker->findChild<QWidget*>(QStringLiteral("city-picker-search"))->setFocus();
}

void SettingsSheet::showForm()
{
    // Refreshed before the page changes, so the form appears with the new city and with the mode
    // the picker may have switched to manual.
    refreshDerived();
    m_stack->setCurrentIndex(0);
    if (m_cityPicker) {
        m_stack->removeWidget(m_cityPicker);
        // Deleted later and not at once, so events still on their way to the picker find it alive.
        // The pointer is cleared right after, which makes a second call harmless and
        // cityPickerShown false.
        m_cityPicker->deleteLater();
        m_cityPicker = nullptr;
    }
}

bool SettingsSheet::cityPickerShown() const
{
    // The pointer is tested first: an absent picker gives false without asking the stack.
    return m_cityPicker && m_stack->currentWidget() == m_cityPicker;
}

} // namespace horvex
