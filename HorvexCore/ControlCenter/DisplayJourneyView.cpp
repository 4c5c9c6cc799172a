/*
 * Lets the user choose what fills the displays in Quellor Mode and what is saved for a TV, one
 * journey at a time: clocks, boards, After Dark or Quellor Home. Two choices run side by side:
 * m_configuration, kept in the shared defaults, and m_savedID, the identity of what the sync
 * controller holds. A button changes that state first, then refreshMarks and refreshStatus carry
 * it to the cards in m_cards. The grids are handed functions that make cards, so a card can be
 * made after a choice, and each card maker applies the current state itself. Switching journeys
 * deletes the page and builds another; the Quellor Mode card above it stays.
 */
#include "ControlCenter/DisplayJourneyView.h"

#include "Catalogs/GeneratedSurfaceCatalog.h"
#include "Catalogs/SurfaceGalleryCatalog.h"
#include "ControlCenter/DisplayPreviews.h"
#include "Host/FacePreview.h"
#include "Model/FacePalette.h"
#include "Model/FaceRegistry.h"
#include "Platform/Storage/CloudKeyValueStore.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Desktop/ReduceMotion.h"
#include "Platform/Surface/Symbols.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>
#include <cmath>

namespace horvex {

// These strings serve twice: as the picker's titles and, in lower case with hyphens for spaces, as
// the end of the page's object name. "After Dark" gives "display-page-after-dark", so a reworded
// title renames the page too.
QString rawValue(DisplayJourney journey)
{
    // There is no default case, so a compiler that checks switches can point out a journey added
    // without a title.
    switch (journey) {
    case DisplayJourney::quellor: return QStringLiteral("Clocks");
    case DisplayJourney::dashboard: return QStringLiteral("Boards");
    case DisplayJourney::afterDark: return QStringLiteral("After Dark");
    case DisplayJourney::quellorHome: return QStringLiteral("Quellor Home");
    }
    // Reached only by a value outside the enumeration; the caller then gets a null string.
    return {};
}

namespace {

// The constructor's handler compares every posted notification with this name and ignores the
// others.
const char* const syncedFolderChanged = "com.tarnwick.horvex.synced-folder-changed";

// Opens with a full stop because saveStatusText appends it straight to a status message that has
// no closing one.
const char* const deliveryNote =
    ". Delivery through the synced folder is asynchronous and does not confirm that another display has received "
    "or applied this choice.";

// Shared by saveButton, for the first title, and by setSaved, for later changes, so that the two
// cannot drift apart.
QString saveTitle(bool saved) { return saved ? QStringLiteral("Saved for TV") : QStringLiteral("Save for TV"); }

// The disabled look matters here: a card's use and save buttons are disabled for as long as their
// choice is the one in force. The minimum height of 30 is also counted in estimatedCardHeight.
QPushButton* borderedButton(const QString& title, QWidget* parent)
{
    auto* b = new QPushButton(title, parent);
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(30);
    b->setStyleSheet(QStringLiteral("QPushButton { background: rgba(255,255,255,26); color: %1; border: none;"
                                    " border-radius: 7px; padding: 5px 12px; }"
                                    "QPushButton:hover { background: rgba(255,255,255,38); }"
                                    "QPushButton:pressed { background: rgba(255,255,255,18); }"
                                    "QPushButton:disabled { color: rgba(235,235,245,110);"
                                    " background: rgba(255,255,255,12); }")
                         .arg(HorvexTheme::cyan().toQColor().name()));
    return b;
}

// The Quellor Mode card: its frame; its controls wrap onto further rows where they do not fit.
class QuellorModeCard : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        JourneyStyle::paintCardFrame(p, rect());
    }
};

} // namespace

// ---- Candidate card -----------------------------------------------------------------------------

DisplayCandidateCard::DisplayCandidateCard(const QString& identifier, const SaverPresentation& presentation,
                                           int spacing, QWidget* parent)
    : QWidget(parent), m_presentation(presentation)
{
    // The identifier names the card for lookups. The use and save buttons are attached later by
    // the card makers, so the closing setSelected(false) has only the description and the outline
    // to set.
    setObjectName(identifier);
    m_stack = new QVBoxLayout(this);
    m_stack->setContentsMargins(JourneyStyle::cardPadding, JourneyStyle::cardPadding, JourneyStyle::cardPadding,
                                JourneyStyle::cardPadding);
    m_stack->setSpacing(spacing);
    // Wrapped labels grow taller as the card narrows, so the card's height has to be asked for at
    // a given width.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Made here but put into the layout by addCardActions, below the save button. It stays hidden
    // until there is an outcome to tell.
    m_saveStatus = JourneyStyle::label(QString(), JourneyStyle::footnote(), JourneyStyle::secondary(), this, true);
    m_saveStatus->setObjectName(QStringLiteral("display-save-status"));
    m_saveStatus->hide();
    setSelected(false);
}

// An empty text hides the label, and a hidden widget takes no room in the layout, so a card
// without news keeps its height.
void DisplayCandidateCard::setSaveStatus(const QString& text)
{
    m_saveStatus->setText(text);
    m_saveStatus->setVisible(!text.isEmpty());
}

void DisplayCandidateCard::setButtonEnabled(QPushButton* button, bool enabled)
{
    // A disabled button hands the keyboard to the next control, which may lie far down the
    // page, and the page scrolls there: the card that was pressed keeps it instead.
    if (!enabled && button->hasFocus())
        setFocus(Qt::OtherFocusReason);
    // Comes after the focus has been moved: once the button is disabled, Qt has already passed the
    // keyboard on.
    button->setEnabled(enabled);
}

// Shows the choice in three places: the accessible description, the use button's title and state,
// and the outline drawn by paintEvent. The use button is disabled while selected, so the choice in
// force cannot be chosen again, and enabled once another card takes over.
void DisplayCandidateCard::setSelected(bool selected)
{
    m_selected = selected;
    setAccessibleDescription(selected ? QStringLiteral("Selected for Quellor Mode")
                                      : QStringLiteral("Not selected for Quellor Mode"));
    // A card may have no use button, as when this is called from the constructor.
    if (m_use) {
        m_use->setText(selected ? QStringLiteral("Selected") : QStringLiteral("Use in Quellor Mode"));
        setButtonEnabled(m_use, !selected);
    }
    update();
}

// Disables the save button while this card is the saved one; it becomes available again when
// refreshMarks finds another presentation saved.
void DisplayCandidateCard::setSaved(bool saved)
{
    if (!m_save)
        return;
    m_save->setText(saveTitle(saved));
    setButtonEnabled(m_save, !saved);
}

void DisplayCandidateCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    JourneyStyle::paintCardFrame(p, rect());
    if (m_selected) {
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath outline;
        // A pen 2 wide is centred on its path, so a path set in by 1 paints from 0 to 2 inside the
        // edge. On the edge itself, the outer half of the stroke would be cut off.
        outline.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 18, 18);
        p.setPen(QPen(HorvexTheme::cyan().toQColor(), 2));
        p.setBrush(Qt::NoBrush);
        p.drawPath(outline);
    }
}

// ---- Lists ------------------------------------------------------------------------------------------

QList<DisplayJourney> DisplayJourneyView::journeys()
{
    // The position in this list is the picker's index, so an index must be turned into a journey
    // through this list and not by a cast. Quellor Home is at 3 while After Dark is offered and at
    // 2 when it has no faces.
    QList<DisplayJourney> out{DisplayJourney::quellor, DisplayJourney::dashboard};
    if (!afterDarkDescriptors().isEmpty())
        out << DisplayJourney::afterDark;
    out << DisplayJourney::quellorHome;
    return out;
}

// Keeps the order of the room catalog. An empty query lets every face through; otherwise the query
// has to occur in the name or in the blurb.
QList<FaceDescriptor> DisplayJourneyView::compatibleFaces(const QString& searchText)
{
    const QString q = JourneySearch::normalizedQuery(searchText);
    QList<FaceDescriptor> out;
    for (const QString& id : SurfaceGalleryCatalog::roomFaceIDs()) {
        auto d = FaceRegistry::descriptor(id);
        if (!d)
            d = FaceRegistry::implementedDescriptor(id);
        // An identifier known to neither lookup is passed over, so the result can be shorter than
        // the catalog.
        if (!d)
            continue;
        if (q.isEmpty() || JourneySearch::contains(d->name, q) || JourneySearch::contains(d->blurb, q))
            out << *d;
    }
    return out;
}

// Brings the boards that show the focused information to the front and leaves the rest as it was.
// Without a focus the catalog order is returned.
QList<DashboardPreset> DisplayJourneyView::sortedPresets(const std::optional<QString>& focusedInformationID)
{
    QList<DashboardPreset> presets = DashboardPresetCatalog::presets();
    if (!focusedInformationID)
        return presets;
    const auto shows = [&](const DashboardPreset& p) {
        return std::any_of(p.tileContents.begin(), p.tileContents.end(), [&](const DashboardTileContent& t) {
            // The kind is tested as well as the identifier, so a tile of another kind that happens
            // to refer to the same identifier does not count.
            return t.isInformation() && t.referencedID() == *focusedInformationID;
        });
    };
    // The sort has to be stable, since the comparison only separates boards that show the item
    // from those that do not. With A, B, C, D, of which B and D show it, the result is B, D, A, C.
    std::stable_sort(presets.begin(), presets.end(),
                     [&](const DashboardPreset& a, const DashboardPreset& b) { return shows(a) && !shows(b); });
    return presets;
}

// Drops repeats and keeps the first place of each: A, B, A becomes A, B. A face therefore gets one
// After Dark card, and object names built from its identifier do not clash on the page.
QStringList DisplayJourneyView::uniqueAfterDarkFaceIDs()
{
    QStringList out;
    for (const QString& id : GeneratedSurfaceCatalog::afterDarkFaceIDs())
        if (!out.contains(id))
            out << id;
    return out;
}

// Whether this list is empty also decides if journeys() offers After Dark at all.
QList<FaceDescriptor> DisplayJourneyView::afterDarkDescriptors()
{
    QList<FaceDescriptor> out;
    for (const QString& id : uniqueAfterDarkFaceIDs()) {
        auto d = FaceRegistry::descriptor(id);
        if (!d)
            d = FaceRegistry::implementedDescriptor(id);
        if (d)
            out << *d;
    }
    return out;
}

// Turns a stored number of minutes into the picker's text: 0 gives "Off", 60 gives "1 hour" and 15
// gives "15 minutes".
QString DisplayJourneyView::idleStartLabel(int minutes)
{
    if (minutes == 60)
        return QStringLiteral("1 hour");
    if (minutes == 0)
        return QStringLiteral("Off");
    return QString::number(minutes) + QStringLiteral(" minutes");
}

// ---- Journey --------------------------------------------------------------------------------------------

DisplayJourneyView::DisplayJourneyView(const HorvexSettings& settings, const ScreenData& screenData,
                                       std::optional<QString> focusedInformationID, DisplayJourneyActions actions,
                                       QWidget* parent)
    : JourneyPage(QStringLiteral("display-journey"), 20, parent), m_settings(settings), m_screenData(screenData),
      m_focusedInformationID(std::move(focusedInformationID)), m_actions(std::move(actions)),
      m_sync(DisplayConfigurationSyncController::forThisComputer()), m_clock(new PreviewClock(FrameSchedule::Step::minute, this))
{
    setAccessibleName(QStringLiteral("TV & Displays"));
    const DefaultsStore defaults = HorvexSettings::sharedDefaults();
    // Loaded before any card is built, because buildQuellorCard ends in refreshMarks, which shows
    // the presentation and the idle minutes held here.
    m_configuration =
        QuellorModeConfiguration::load(defaults, HorvexSettings::load(defaults).selectedFaceID);

    column()->addWidget(new JourneyIntro(QStringLiteral("TV & Displays"),
                                         QStringLiteral("Clocks stay readable across a room. Boards combine practical "
                                                        "information. After Dark is the slower, more playful "
                                                        "screensaver collection."),
                                         content()));
    // Built before the picker so that it stands above it. It is outside the page that rebuildPage
    // replaces, so it lasts as long as the view.
    buildQuellorCard();

    QStringList titles;
    for (DisplayJourney j : journeys())
        titles << rawValue(j);
    m_picker = new SegmentedControl(QStringLiteral("display-journey-picker"), QStringLiteral("Display style"), titles,
                                    0, content());
    m_picker->setMaximumWidth(560);
    // An index outside the list falls back to the clocks, the journey that is always offered.
    connect(m_picker, &SegmentedControl::selectionChanged, this,
            [this](int index) { setJourney(journeys().value(index, DisplayJourney::quellor)); });
    column()->addWidget(m_picker);

    // Where Save for TV delivers, said before the first card: without a synced folder a save
    // stays on this computer.
    m_folderNote = JourneyStyle::label(QString(), JourneyStyle::footnote(), HorvexTheme::amber().toQColor(),
                                       content(), true);
    m_folderNote->setObjectName(QStringLiteral("display-synced-folder-note"));
    m_folderNote->setText(QStringLiteral("No synced folder is chosen, so Save for TV keeps a choice on this computer "
                                         "only. Choose one in Settings, under Synced Folder, for a TV or spare "
                                         "screen to pick it up."));
    column()->addWidget(m_folderNote);
    // This line also marks the place of the page: rebuildPage puts the first page directly after
    // it, so it must be in the column by then.
    m_pageStatus = JourneyStyle::label(QString(), JourneyStyle::footnote(), JourneyStyle::secondary(), content(), true);
    m_pageStatus->setObjectName(QStringLiteral("display-sync-status"));
    m_pageStatus->hide();
    column()->addWidget(m_pageStatus);
    // Stays last, because pages are inserted in front of it. It takes up spare height, so a short
    // page stays at the top.
    column()->addStretch(1);
    connect(&NotificationCenter::defaultCenter(), &NotificationCenter::posted, this, [this](const QString& name) {
        if (name != QLatin1String(syncedFolderChanged))
            return;
        // Saves go to the folder chosen now.
        if (m_sync)
            m_sync->onExternalChange = nullptr;
        m_sync = DisplayConfigurationSyncController::forThisComputer();
        // The former outcome spoke of the former folder. Back at ready and tied to no
        // presentation, it gives an empty text, and refreshStatus clears it from the cards.
        m_saveStatus = DisplaySyncStatus::ready;
        m_statusPresentationID.reset();
        // Puts the change handler on the new controller and reads what that one holds; without
        // this call, changes arriving through the new folder would go unnoticed.
        cameOnScreen();
        refreshStatus();
    });
    rebuildPage();
    refreshStatus();
}

// Takes the handler off the controller, so that it no longer calls on behalf of a page that is
// gone. A call already queued is stopped by the guarded pointer in cameOnScreen.
DisplayJourneyView::~DisplayJourneyView()
{
    if (m_sync)
        m_sync->onExternalChange = nullptr;
}

// Called once, from the constructor. The selected line and the idle picker are left without their
// values until refreshMarks runs at the end.
void DisplayJourneyView::buildQuellorCard()
{
    auto* card = new QuellorModeCard(content());
    card->setObjectName(QStringLiteral("quellor-mode-setup"));
    card->setAccessibleName(QStringLiteral("Quellor Mode"));
    auto* stack = new QVBoxLayout(card);
    stack->setContentsMargins(JourneyStyle::cardPadding, JourneyStyle::cardPadding, JourneyStyle::cardPadding,
                              JourneyStyle::cardPadding);
    stack->setSpacing(12);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    titleRow->addWidget(new SymbolView(QStringLiteral("display.2"), 24, Qt::white, card));
    titleRow->addWidget(JourneyStyle::label(QStringLiteral("Quellor Mode"), JourneyStyle::title2(), Qt::white, card));
    titleRow->addStretch(1);
    stack->addLayout(titleRow);
    stack->addWidget(JourneyStyle::label(QStringLiteral("Fill every connected display with the selected clock, board, "
                                                        "After Dark scene, or Quellor Home workspace."),
                                         JourneyStyle::subheadline(), JourneyStyle::secondary(), card, true));
    m_selectedLine = JourneyStyle::label(QString(), JourneyStyle::headline(), HorvexTheme::cyan().toQColor(), card);
    m_selectedLine->setObjectName(QStringLiteral("quellor-mode-selected"));
    stack->addWidget(m_selectedLine);
    // Hidden until a write fails; saveQuellorModeConfiguration shows it and hides it again after
    // the next write that succeeds.
    m_quellorSaveError = JourneyStyle::label(QString(), JourneyStyle::footnote(), HorvexTheme::amber().toQColor(), card, true);
    m_quellorSaveError->setObjectName(QStringLiteral("quellor-mode-save-error"));
    m_quellorSaveError->hide();
    stack->addWidget(m_quellorSaveError);

    auto* start = new QPushButton(QStringLiteral("Start on All Displays"), card);
    start->setObjectName(QStringLiteral("quellor-mode-start"));
    start->setAccessibleDescription(QStringLiteral("Starts Quellor Mode with the selected content"));
    start->setMinimumHeight(44);
    start->setCursor(Qt::PointingHandCursor);
    start->setStyleSheet(QStringLiteral("QPushButton { background: rgb(6, 64, 87); color: white; border: none;"
                                        " border-radius: 8px; padding: 6px 16px; font-weight: 600; }"
                                        "QPushButton:pressed { background: rgb(4, 48, 66); }"));
    connect(start, &QPushButton::clicked, this, [this] { startOnAllDisplays(); });

    // The label and its picker share one widget so that the outer row moves them to the next line
    // together. The row inside can still wrap where even the pair is too wide.
    auto* idle = new QWidget(card);
    auto* idleRow = new WrappingRow(WrappingRow::Fill::natural, idle);
    idleRow->setContentsMargins(0, 0, 0, 0);
    idleRow->setSpacing(8);
    auto* idleLabel = JourneyStyle::label(QStringLiteral("Start when idle"), JourneyStyle::subheadline(), Qt::white, idle);
    idleRow->addWidget(idleLabel);
    m_idlePicker = new QComboBox(idle);
    m_idlePicker->setObjectName(QStringLiteral("quellor-mode-idle-picker"));
    m_idlePicker->setAccessibleName(QStringLiteral("Start when idle"));
    m_idlePicker->setAccessibleDescription(
        QStringLiteral("Starts only while Rarirad Erud is open. This does not lock your computer"));
    m_idlePicker->setMinimumHeight(44);
    // The minutes travel as item data, so neither the handler below nor refreshMarks has to read
    // them back from the text.
    for (int minutes : QuellorModeConfiguration::supportedIdleMinutes())
        m_idlePicker->addItem(idleStartLabel(minutes), minutes);
    idleLabel->setBuddy(m_idlePicker);
    idleRow->addWidget(m_idlePicker);
    // Only a choice the user makes is stored, never the value the picker opens with.
    connect(m_idlePicker, &QComboBox::activated, this, [this](int index) {
        const int minutes = m_idlePicker->itemData(index).toInt();
        // Choosing the value already in force writes nothing.
        if (minutes == m_configuration.automaticStartMinutes)
            return;
        m_configuration.automaticStartMinutes = minutes;
        // Saved before the marks are refreshed: if the write fails, the configuration is put back
        // to the stored one, and refreshMarks then moves the picker back to it.
        saveQuellorModeConfiguration();
        refreshMarks();
    });

    auto* controls = new WrappingRow(WrappingRow::Fill::natural);
    controls->setSpacing(12);
    controls->addWidget(start);
    controls->addWidget(idle);
    stack->addLayout(controls);

    stack->addWidget(JourneyStyle::label(
        QStringLiteral("Automatic start works while Rarirad Erud is open and never prevents display sleep. Quellor "
                       "Mode does not lock your computer. Press Esc or use any keyboard, pointer, or trackpad input to exit; "
                       "your desktop's screen lock settings control password protection."),
        JourneyStyle::footnote(), JourneyStyle::secondary(), card, true));
    column()->addWidget(card);
    refreshMarks();
}

// The cards stay in place when settings change. Each preview copies m_settings when a job is made,
// so invalidating the shared clock is enough and no page has to be rebuilt.
void DisplayJourneyView::setSettings(const HorvexSettings& settings)
{
    if (settings == m_settings)
        return;
    m_settings = settings;
    m_clock->invalidate();
}

// Unlike setSettings this compares nothing, so every call invalidates the previews.
void DisplayJourneyView::setScreenData(const ScreenData& data)
{
    m_screenData = data;
    m_clock->invalidate();
}

// Runs each time the page is shown, not just the first time, to take in what changed while it was
// hidden.
void DisplayJourneyView::showEvent(QShowEvent* event)
{
    JourneyPage::showEvent(event);
    cameOnScreen();
}

void DisplayJourneyView::cameOnScreen()
{
    // As long as the view has a focused information item, coming on screen leads to the boards,
    // where sortedPresets puts the boards that show it first.
    if (m_focusedInformationID && m_journey != DisplayJourney::dashboard)
        setJourney(DisplayJourney::dashboard);
    const DisplayConfiguration& held = m_sync->configuration();
    // Only a configuration stamped later than the unstamped date counts as a save. Otherwise a
    // default that nobody saved would mark a card as "Saved for TV".
    if (held.modifiedAt.secondsSinceReferenceDate > DisplayConfiguration::unstamped().secondsSinceReferenceDate)
        m_savedID = resolvedPresentation(held).id();
    // Read again because the stored choice can change while this page is hidden, for instance when
    // Quellor Mode is started from elsewhere.
    m_configuration = QuellorModeConfiguration::load(HorvexSettings::sharedDefaults(), m_settings.selectedFaceID);
    QPointer<DisplayJourneyView> guard(this);
    // The handler holds a guarded pointer instead of the view itself, and passes its own copy of
    // the configuration on, because the work runs after the handler has returned.
    m_sync->onExternalChange = [guard](const DisplayConfiguration& c) {
        // Work on the journey's state happens on its own thread, after the handler returns.
        QTimer::singleShot(0, guard.data(), [guard, c] {
            // Tested when the queued call runs, since the view can be destroyed between the
            // queuing and the call.
            if (guard)
                guard->adoptExternalConfiguration(c);
        });
    };
    refreshMarks();
}

// A journey that is not offered is refused, such as After Dark without faces. Asking for the
// journey already shown builds its page anew.
void DisplayJourneyView::setJourney(DisplayJourney journey)
{
    if (!journeys().contains(journey))
        return;
    // Set before the page is rebuilt, as rebuildPage takes the journey from this field.
    m_journey = journey;
    m_picker->setSelected(int(journeys().indexOf(journey)));
    rebuildPage();
}

// ---- Quellor Mode -------------------------------------------------------------------------------------------

bool DisplayJourneyView::isSelectedForQuellorMode(const SaverPresentation& presentation) const
{
    // Both sides are normalized before they are compared, as useInQuellorMode stores the
    // normalized form while a card keeps the one it was made with.
    const SaverPresentation a = m_configuration.presentation.normalized();
    const SaverPresentation b = presentation.normalized();
    if (a.kind != b.kind)
        return false;
    // Only Quellor Home choices are told apart by scene as well; for the other kinds the payload
    // alone decides.
    if (a.kind == SaverPresentation::Kind::quellorHome)
        return a.payloadID == b.payloadID && a.sceneID == b.sceneID;
    return a.payloadID == b.payloadID;
}

// Returns whether the choice was written. After a failure m_configuration holds the stored values
// again and not the ones just set, so a caller that shows the choice has to call refreshMarks
// afterwards.
bool DisplayJourneyView::saveQuellorModeConfiguration()
{
    const DefaultsStore defaults = HorvexSettings::sharedDefaults();
    if (m_configuration.save(defaults)) {
        m_quellorSaveError->hide();
        return true;
    }
    // A choice that is not on disk is not shown as chosen: the store would otherwise keep it
    // waiting and show it as stored, and Quellor Mode in another process would never see it.
    defaults.withdrawWaitingChanges(QuellorModeConfiguration::storageKey());
    // Has to follow the withdrawal above; a load before it would read back the very change that
    // could not be written.
    m_configuration = QuellorModeConfiguration::load(defaults, m_settings.selectedFaceID);
    m_quellorSaveError->setText(QStringLiteral("Couldn’t save the Quellor Mode choice. Try again."));
    m_quellorSaveError->show();
    return false;
}

// Replaces the presentation alone, so the idle minutes keep their value. If the write fails, the
// marks return to the earlier card.
void DisplayJourneyView::useInQuellorMode(const SaverPresentation& presentation)
{
    m_configuration.presentation = presentation.normalized();
    saveQuellorModeConfiguration();
    refreshMarks();
}

// Starts whatever m_configuration holds after the save. When the write fails, that is the stored
// presentation, so what starts agrees with what is on disk.
void DisplayJourneyView::startOnAllDisplays()
{
    saveQuellorModeConfiguration();
    if (m_actions.onStartQuellorMode)
        m_actions.onStartQuellorMode(m_configuration.presentation);
}

// Starts a presentation directly from its card, without going through useInQuellorMode. The
// configuration is loaded after the callback, because a load before it would still find the
// earlier choice.
void DisplayJourneyView::previewOnAllDisplays(const SaverPresentation& presentation)
{
    if (m_actions.onStartQuellorMode)
        m_actions.onStartQuellorMode(presentation);
    // Starting stores what was started as the Quellor Mode choice: the page names it at once
    // rather than the choice it replaced.
    m_configuration = QuellorModeConfiguration::load(HorvexSettings::sharedDefaults(), m_settings.selectedFaceID);
    refreshMarks();
}

// ---- Saving for the TV --------------------------------------------------------------------------------------

DisplayConfiguration DisplayJourneyView::configurationFor(const QString& presetID,
                                                          const std::optional<QList<DashboardTileContent>>& tiles,
                                                          const std::optional<QString>& workspaceID,
                                                          const std::optional<QString>& sceneID) const
{
    // A save carries the present palette, hour format, UTC, temperature unit and city along with
    // the choice, so later changes to those settings reach the saved configuration only with
    // another save. The time stamp is what cameOnScreen and adoptExternalConfiguration compare
    // with the unstamped date.
    return DisplayConfiguration(presetID, tiles, m_settings.paletteID, m_settings.twelveHour, m_settings.useUTC,
                                m_settings.temperatureUnit, DisplayCity::from(m_settings), workspaceID, sceneID,
                                Date::now(), DisplayConfiguration::currentSchemaVersion);
}

void DisplayJourneyView::save(const DisplayConfiguration& configuration)
{
    const DisplaySyncStatus status = m_sync->save(configuration);
    m_saveStatus = status;
    // Kept in a field because saveStatusText is called again later, for cards made after this
    // save.
    m_cloudProblem = m_sync->cloudWriteProblem();
    // The outcome belongs to what was asked for, while m_savedID below follows what the controller
    // holds. After a failed save, the card that was pressed tells of the failure and the card
    // saved earlier keeps its mark.
    m_statusPresentationID = resolvedPresentation(configuration).id();
    if (status != DisplaySyncStatus::saveFailed)
        m_savedID = resolvedPresentation(m_sync->configuration()).id();
    refreshMarks();
    refreshStatus();
}

// Used for clocks and After Dark scenes alike: the default board with its tiles replaced by a
// single clock tile. The card's mark relies on resolvedPresentation giving this back as the face's
// own presentation, since identities are what is compared.
void DisplayJourneyView::saveFaceForTV(const QString& faceID)
{
    save(configurationFor(DashboardPresetCatalog::defaultPresetID(),
                          QList<DashboardTileContent>{DashboardTileContent::clock(faceID)}, std::nullopt, std::nullopt));
}

// An identifier without a preset is still saved, with no tile list in place of the preset's tiles.
void DisplayJourneyView::saveDashboardForTV(const QString& presetID)
{
    const auto preset = DashboardPresetCatalog::preset(presetID);
    save(configurationFor(presetID, preset ? std::optional(preset->tileContents) : std::nullopt, std::nullopt,
                          std::nullopt));
}

// The default board and its tiles go along with the workspace and the scene, so the preset and
// tile fields are filled here too.
void DisplayJourneyView::saveQuellorHomeForTV(const QString& workspaceID, const QString& sceneID)
{
    save(configurationFor(DashboardPresetCatalog::defaultPresetID(),
                          DashboardPresetCatalog::defaultPreset().tileContents, workspaceID, sceneID));
}

// Takes in a configuration that arrived through the controller. An unstamped one leaves m_savedID
// alone, but the status still changes to say that an update came.
void DisplayJourneyView::adoptExternalConfiguration(const DisplayConfiguration& configuration)
{
    if (configuration.modifiedAt.secondsSinceReferenceDate >
        DisplayConfiguration::unstamped().secondsSinceReferenceDate)
        m_savedID = resolvedPresentation(configuration).id();
    m_saveStatus = DisplaySyncStatus::updatedFromICloud;
    // Ties the message to the saved presentation, so it appears on that card. If the page has no
    // such card, or nothing is saved, refreshStatus puts it above the cards.
    m_statusPresentationID = m_savedID;
    refreshMarks();
    refreshStatus();
}

// Returns the full sentence for the last outcome, or an empty text for ready, which callers take
// as nothing to show. The two cases in which the synced folder was not written come first, as they
// must not end in the delivery note.
QString DisplayJourneyView::saveStatusText() const
{
    if (m_saveStatus == DisplaySyncStatus::ready)
        return {};
    const bool folder = CloudKeyValueStore::configuredFolder().has_value();
    // Kept here although there is a synced folder: the user is told why it was not written, and
    // nothing is said of a delivery that did not start.
    if (folder && m_saveStatus == DisplaySyncStatus::newerVersionKept)
        return QStringLiteral("%1; the synced folder was not written: it holds display settings from a newer "
                              "version of Rarirad Erud, which are left as they are.")
            .arg(message(DisplaySyncStatus::savedOnThisDevice));
    // With a folder and no recorded problem, the sentence ends in "the synced folder was not
    // written: it could not be reached."
    if (folder && m_saveStatus == DisplaySyncStatus::savedOnThisDevice)
        return QStringLiteral("%1; the synced folder was not written: %2.")
            .arg(message(m_saveStatus),
                 m_cloudProblem.isEmpty() ? QStringLiteral("it could not be reached") : m_cloudProblem);
    return message(m_saveStatus) + (folder ? QString::fromUtf8(deliveryNote) : QStringLiteral("."));
}

void DisplayJourneyView::showSaveStatusIn(DisplayCandidateCard* card)
{
    // A card made after the save (scrolled to, or on a page opened again) carries it too.
    if (!m_statusPresentationID || card->presentation().id() != *m_statusPresentationID)
        return;
    card->setSaveStatus(saveStatusText());
    // Before this card was made, refreshStatus found no place for the message and showed it above
    // the cards. Now that the card carries it, the line there goes, so that it is not said twice.
    m_pageStatus->hide();
}

// Gives the last outcome to the card it belongs to and clears it from the others. It runs after a
// save, an outside change, a change of folder and each rebuild of the page.
void DisplayJourneyView::refreshStatus()
{
    m_folderNote->setVisible(!CloudKeyValueStore::configuredFolder());
    // The outcome stands under the button that saved; the other cards say nothing.
    const QString text = saveStatusText();
    // Cards are deleted with their page, and their entries then read as null. They are dropped
    // first because the loop uses each entry without a test.
    m_cards.removeAll(nullptr);
    bool placed = false;
    for (const auto& card : std::as_const(m_cards)) {
        const bool mine = m_statusPresentationID && card->presentation().id() == *m_statusPresentationID;
        placed = placed || mine;
        card->setSaveStatus(mine ? text : QString());
    }
    // A change that came through the folder for something this page shows no card of is
    // still said, once, above the cards.
    m_pageStatus->setText(placed ? QString() : text);
    m_pageStatus->setVisible(!placed && !text.isEmpty());
    // A status that appears or goes changes the height of its card, so the grid has to place its
    // cards again.
    if (m_grid)
        m_grid->scheduleRelayout();
}

// Brings the selected line, the idle picker and the cards made so far into step with
// m_configuration and m_savedID. It writes nothing to storage and can be called at any time.
void DisplayJourneyView::refreshMarks()
{
    if (m_selectedLine)
        m_selectedLine->setText(QStringLiteral("Selected: ") + m_configuration.presentation.displayName());
    // Setting the index from code does not emit activated, which Qt keeps for the user's own
    // choices, so this does not lead to another save.
    if (m_idlePicker)
        m_idlePicker->setCurrentIndex(m_idlePicker->findData(m_configuration.automaticStartMinutes));
    m_cards.removeAll(nullptr);
    for (const auto& card : std::as_const(m_cards)) {
        card->setSelected(isSelectedForQuellorMode(card->presentation()));
        // Without a saved identity no card is marked, and every save button stays available.
        card->setSaved(m_savedID && *m_savedID == card->presentation().id());
    }
}

// ---- Pages -----------------------------------------------------------------------------------------------------

QPushButton* DisplayJourneyView::useButton(DisplayCandidateCard* card)
{
    auto* b = borderedButton(QStringLiteral("Use in Quellor Mode"), card);
    const SaverPresentation p = card->presentation();
    connect(b, &QPushButton::clicked, this, [this, p] { useInQuellorMode(p); });
    // Hands the button to the card, whose setSelected changes its title and state from then on. It
    // must therefore be attached before the card maker applies the marks.
    card->setUseButton(b);
    return b;
}

// The card maker supplies the save to run, since clocks, boards and Quellor Home are each stored
// differently. The title starts as not saved; setSaved corrects it once the button is attached.
QPushButton* DisplayJourneyView::saveButton(DisplayCandidateCard* card, const QString& identifier,
                                            std::function<void()> action)
{
    auto* b = borderedButton(saveTitle(false), card);
    b->setObjectName(identifier);
    connect(b, &QPushButton::clicked, this, [action = std::move(action)] { action(); });
    card->setSaveButton(b);
    return b;
}

namespace {
// The buttons of a card: its row of preview and use buttons, then its save button.
void addCardActions(DisplayCandidateCard* card, const QList<QPushButton*>& row, QPushButton* save)
{
    auto* block = new QVBoxLayout;
    block->setSpacing(8);
    // Side by side while they fit, else one under another.
    auto* buttons = new WrappingRow(WrappingRow::Fill::natural);
    buttons->setSpacing(8);
    for (QPushButton* b : row)
        buttons->addWidget(b);
    block->addLayout(buttons);
    auto* saveRow = new QHBoxLayout;
    saveRow->addWidget(save);
    saveRow->addStretch(1);
    block->addLayout(saveRow);
    // Gives the label made in the card's constructor its place, directly below the button whose
    // outcome it tells.
    block->addWidget(card->saveStatus());
    card->stack()->addLayout(block);
    // A card given more height than it needs keeps its content together at the top.
    card->stack()->addStretch(1);
}

// Works out a card's height from its width alone, without building the card. It follows the layout
// of the card makers and addCardActions, so a change in their rows or spacing belongs here too.
int estimatedCardHeight(int width, int spacing, int captionLines)
{
    // Keeps the inner width at 1 or more when the card is narrower than its two paddings.
    const int inner = std::max(1, width - 2 * JourneyStyle::cardPadding);
    // The previews are 16 by 9: an inner width of 288 gives a height of 162.
    const int preview = int(std::lround(inner * 9.0 / 16.0));
    const int title = QFontMetrics(JourneyStyle::headline()).height();
    const int caption = captionLines * QFontMetrics(JourneyStyle::caption()).lineSpacing();
    // Two rows of buttons at their minimum height of 30 with the spacing of 8 between them, 68
    // together. It counts the preview and use buttons as fitting on one row.
    const int buttons = 30 + 8 + 30;
    // With no caption lines the spacing before the caption is left out as well, as on the clock
    // cards.
    return 2 * JourneyStyle::cardPadding + preview + spacing + title + (captionLines ? spacing + caption : 0) +
           spacing + buttons;
}
} // namespace

// Makes one clock card for the grid. The order counts: the buttons are attached first, then the
// card joins m_cards, then the marks and the status are applied, since those act on the buttons.
QWidget* DisplayJourneyView::makeFaceCard(const FaceDescriptor& d, QWidget* parent)
{
    auto* card = new DisplayCandidateCard(QStringLiteral("display-quellor-") + d.id, SaverPresentation::face(d.id), 8,
                                          parent);
    card->setAccessibleName(d.name);
    const QString id = d.id;
    // The function given to the canvas reads the view's current settings and data each time a job
    // is wanted. The job it returns holds copies of all it needs, so it can run without touching
    // the view.
    auto* preview = new PreviewCanvas(
        m_clock, 16.0 / 9.0, 14, HorvexTheme::background().toQColor(),
        [this, id](QSize pixels, double ratio, Date date) -> PreviewCanvas::Job {
            return [id, s = m_settings, data = m_screenData, date, pixels, ratio] {
                return renderFacePreview(id, s, data, date, pixels, ratio);
            };
        },
        card);
    preview->setAccessibleName(d.name + QStringLiteral(" preview"));
    card->stack()->addWidget(preview);
    card->stack()->addWidget(JourneyStyle::label(d.name, JourneyStyle::headline(), Qt::white, card));
    auto* open = borderedButton(QStringLiteral("Preview"), card);
    open->setObjectName(QStringLiteral("display-open-quellor-") + id);
    // The face opens with the whole room catalog as its list, not with the part that the search
    // has left on the page.
    connect(open, &QPushButton::clicked, this, [this, id] {
        if (m_actions.onOpenFace)
            m_actions.onOpenFace(ClockDetailContext::make(id, ClockDetailSource::displayJourney,
                                                          QStringLiteral("quellor-displays"),
                                                          SurfaceGalleryCatalog::roomFaceIDs()));
    });
    QPushButton* use = useButton(card);
    use->setObjectName(QStringLiteral("display-choose-quellor-") + id);
    use->setAccessibleDescription(QStringLiteral("Uses this clock the next time Quellor Mode starts"));
    addCardActions(card, {open, use},
               saveButton(card, QStringLiteral("display-save-quellor-") + id, [this, id] { saveFaceForTV(id); }));
    // From here on refreshMarks and refreshStatus reach the card. The three calls below make up
    // for choices and saves that came before it existed.
    m_cards << card;
    card->setSelected(isSelectedForQuellorMode(card->presentation()));
    card->setSaved(m_savedID && *m_savedID == card->presentation().id());
    showSaveStatusIn(card);
    return card;
}

QWidget* DisplayJourneyView::makeDashboardCard(const DashboardPreset& preset, QWidget* parent)
{
    auto* card = new DisplayCandidateCard(QStringLiteral("display-dashboard-") + preset.id,
                                          SaverPresentation::dashboard(preset.id), 8, parent);
    card->setAccessibleName(preset.name);
    // The preset is captured by value, here and in the job, so a preview does not depend on the
    // list the grid was filled from.
    auto* preview = new PreviewCanvas(
        m_clock, 16.0 / 9.0, 0, HorvexTheme::background().toQColor(),
        [this, preset](QSize pixels, double ratio, Date date) -> PreviewCanvas::Job {
            return [preset, s = m_settings, data = m_screenData, date, pixels, ratio] {
                return renderDashboardPreview(preset, s, data, date, pixels, ratio);
            };
        },
        card);
    preview->setAccessibleName(preset.name + QStringLiteral(" preview"));
    card->stack()->addWidget(preview);
    card->stack()->addWidget(JourneyStyle::label(preset.name, JourneyStyle::headline(), Qt::white, card));
    card->stack()->addWidget(JourneyStyle::label(QString::number(preset.tileContents.size()) +
                                                     QStringLiteral(" fixed tiles"),
                                                 JourneyStyle::caption(), JourneyStyle::secondary(), card));
    const QString id = preset.id;
    auto* open = borderedButton(QStringLiteral("Preview"), card);
    open->setObjectName(QStringLiteral("display-open-dashboard-") + id);
    connect(open, &QPushButton::clicked, this, [this, id] {
        if (m_actions.onOpenDashboard)
            m_actions.onOpenDashboard(id);
    });
    QPushButton* use = useButton(card);
    use->setObjectName(QStringLiteral("display-choose-dashboard-") + id);
    use->setAccessibleDescription(QStringLiteral("Uses this dashboard the next time Quellor Mode starts"));
    addCardActions(card, {open, use},
               saveButton(card, QStringLiteral("display-save-dashboard-") + id, [this, id] { saveDashboardForTV(id); }));
    m_cards << card;
    card->setSelected(isSelectedForQuellorMode(card->presentation()));
    card->setSaved(m_savedID && *m_savedID == card->presentation().id());
    showSaveStatusIn(card);
    return card;
}

// Uses the same kind of presentation as a clock card, so a face offered on both pages is marked as
// selected or saved on both.
QWidget* DisplayJourneyView::makeAfterDarkCard(const FaceDescriptor& d, QWidget* parent)
{
    auto* card = new DisplayCandidateCard(QStringLiteral("display-after-dark-") + d.id, SaverPresentation::face(d.id),
                                          9, parent);
    card->setAccessibleName(d.name);
    const QString id = d.id;
    // Under the desktop's reduce-motion setting the scene stands still at the moment the card
    // was made, and starts or stops moving as the setting changes.
    const Date built = Date::now();
    auto* preview = new PreviewCanvas(
        m_clock, 16.0 / 9.0, 14, Qt::black,
        [this, id, built](QSize pixels, double ratio, Date date) -> PreviewCanvas::Job {
            // The setting is read when the job is made and handed over as a value, so the date and
            // the stillness of one picture agree. While it is on, each job draws the moment the
            // card was built.
            const bool still = ReduceMotion::shared().on();
            return [id, s = m_settings, data = m_screenData, still, date = still ? built : date, pixels, ratio] {
                return renderAfterDarkPreview(id, s, data, still, date, pixels, ratio);
            };
        },
        card);
    preview->setAccessibleName(d.name + QStringLiteral(" live preview"));
    const auto follow = [preview](bool still) {
        if (still)
            preview->stopAnimating();
        else
            preview->animate(67);
    };
    // The signal below reports changes only, so the present state is applied once by hand.
    follow(ReduceMotion::shared().on());
    // The preview is the connection's context, so the connection ends with it and the plain
    // pointer in the function is not used after the card has gone.
    connect(&ReduceMotion::shared(), &ReduceMotion::changed, preview, follow);
    card->stack()->addWidget(preview);
    card->stack()->addWidget(JourneyStyle::label(d.name, JourneyStyle::headline(), Qt::white, card));
    card->stack()->addWidget(JourneyStyle::label(d.blurb, JourneyStyle::caption(), JourneyStyle::secondary(), card, true));
    QString badges = Symbols::glyph(QStringLiteral("wifi.slash")) + QStringLiteral(" Offline    ") +
                     Symbols::glyph(QStringLiteral("speedometer")) + QStringLiteral(" 30 fps max");
    // Read out as words: the symbols are private-use characters to a screen reader.
    QString spoken = QStringLiteral("Offline, 30 fps max");
    if (GeneratedSurfaceCatalog::pendingAfterDarkFaceIDs().contains(id)) {
        badges += QStringLiteral("    ") + Symbols::glyph(QStringLiteral("hourglass")) +
                  QStringLiteral(" Validation pending");
        spoken += QStringLiteral(", validation pending");
    }
    QColor badge = HorvexTheme::cyan().toQColor();
    badge.setAlphaF(0.78f);
    QFont badgeFont = JourneyStyle::caption2(QFont::DemiBold);
    // The text font comes first and the symbol font second, so letters keep the caption's look and
    // the glyphs it lacks come from the symbol font.
    badgeFont.setFamilies({badgeFont.family(), Symbols::font(11).family()});
    auto* badgeRow = JourneyStyle::label(badges, badgeFont, badge, card);
    badgeRow->setObjectName(QStringLiteral("display-after-dark-badges-") + id);
    badgeRow->setAccessibleName(spoken);
    card->stack()->addWidget(badgeRow);
    auto* start = borderedButton(QStringLiteral("Preview on All Displays"), card);
    start->setObjectName(QStringLiteral("display-start-after-dark-") + id);
    connect(start, &QPushButton::clicked, this, [this, id] { previewOnAllDisplays(SaverPresentation::face(id)); });
    addCardActions(card, {start, useButton(card)},
               saveButton(card, QStringLiteral("display-save-after-dark-") + id, [this, id] { saveFaceForTV(id); }));
    m_cards << card;
    card->setSelected(isSelectedForQuellorMode(card->presentation()));
    card->setSaved(m_savedID && *m_savedID == card->presentation().id());
    showSaveStatusIn(card);
    return card;
}

// Quellor Home has one card and needs no grid. The workspace is loaded anew each time this page is
// built.
QWidget* DisplayJourneyView::makeQuellorHomePage(QWidget* parent)
{
    const std::optional<QuellorHomePreview> home = QuellorHomePreview::load();
    if (!home) {
        // Shows only the notice. The card is not added to m_cards, so its fallback presentation is
        // never marked as selected or saved and cannot attract a status meant for another page.
        auto* card = new DisplayCandidateCard(QString(), SaverPresentation::fallback(), 12, parent);
        card->setObjectName(QString());
        card->stack()->addWidget(JourneyStyle::label(QStringLiteral("The portable Quellor Home workspace is unavailable."),
                                                     JourneyStyle::subheadline(), JourneyStyle::secondary(), card,
                                                     true));
        return card;
    }
    const SaverPresentation p = SaverPresentation::quellorHome(home->workspaceID, home->sceneID);
    auto* card = new DisplayCandidateCard(QStringLiteral("display-quellor-home-") + home->sceneID, p, 12, parent);
    card->setAccessibleName(home->workspaceName);
    // No grid limits this card's width, so it sets its own limit; otherwise the preview would grow
    // with the window.
    card->setMaximumWidth(720);
    auto* preview = new PreviewCanvas(
        m_clock, 16.0 / 9.0, 14, HorvexTheme::background().toQColor(),
        [this, home = *home](QSize pixels, double ratio, Date date) -> PreviewCanvas::Job {
            return [home, s = m_settings, data = m_screenData, date, pixels, ratio] {
                return home.render(s, data, date, pixels, ratio);
            };
        },
        card);
    preview->setAccessibleName(home->workspaceName + QStringLiteral(" preview"));
    card->stack()->addWidget(preview);
    card->stack()->addWidget(JourneyStyle::label(home->workspaceName, JourneyStyle::headline(), Qt::white, card));
    // Wrapped: on a narrow window the line would widen the card past the page.
    card->stack()->addWidget(JourneyStyle::label(QStringLiteral("Read-only native preview · ") + home->sceneName,
                                                 JourneyStyle::caption(), JourneyStyle::secondary(), card, true));
    auto* open = borderedButton(QStringLiteral("Preview"), card);
    open->setObjectName(QStringLiteral("display-open-quellor-home-") + home->sceneID);
    // Opens the presentation without a configuration of its own, whereas the button after it
    // starts Quellor Mode on all displays.
    connect(open, &QPushButton::clicked, this, [this, p] {
        if (m_actions.onOpenPassiveDisplay)
            m_actions.onOpenPassiveDisplay(p, std::nullopt);
    });
    auto* start = borderedButton(QStringLiteral("Preview on All Displays"), card);
    start->setObjectName(QStringLiteral("display-start-quellor-home-") + home->sceneID);
    connect(start, &QPushButton::clicked, this, [this, p] { previewOnAllDisplays(p); });
    const QString workspace = home->workspaceID, scene = home->sceneID;
    addCardActions(card, {open, start, useButton(card)},
               saveButton(card, QStringLiteral("display-save-quellor-home-") + scene,
                          [this, workspace, scene] { saveQuellorHomeForTV(workspace, scene); }));
    m_cards << card;
    card->setSelected(isSelectedForQuellorMode(p));
    card->setSaved(m_savedID && *m_savedID == p.id());
    showSaveStatusIn(card);
    return card;
}

// Replaces the page below the status line with one for m_journey. The search text lives in the
// view, so it is still there when the clocks are shown again.
void DisplayJourneyView::rebuildPage()
{
    // Taken before the old page is deleted, so the new one gets the same place. The first page
    // goes right after the status line: if that is item 4, the page becomes item 5 and the stretch
    // moves to 6.
    const int index = m_page ? column()->indexOf(m_page) : column()->indexOf(m_pageStatus) + 1;
    // Takes the grid, the search field and the cards with it, hence the two pointers reset below.
    // On the first call there is no page, and deleting null does nothing.
    delete m_page;
    // Stays null on the Quellor Home page; refreshStatus and rebuildClockGrid test for that.
    m_grid = nullptr;
    m_search = nullptr;
    m_page = new QWidget(content());
    m_page->setObjectName(QStringLiteral("display-page-") + rawValue(m_journey).toLower().replace(QLatin1Char(' '),
                                                                                                    QLatin1Char('-')));
    auto* stack = new QVBoxLayout(m_page);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(16);
    switch (m_journey) {
    case DisplayJourney::quellor: {
        m_search = new QLineEdit(m_page);
        m_search->setObjectName(QStringLiteral("display-quellor-search"));
        m_search->setPlaceholderText(QStringLiteral("Search compatible clocks"));
        m_search->setAccessibleName(QStringLiteral("Search compatible clocks"));
        m_search->setMaximumWidth(420);
        // Set before the signal is connected, so that restoring the text does not fill the grid a
        // first time for nothing.
        m_search->setText(m_searchText);
        JourneyStyle::styleSearchField(m_search);
        connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
            m_searchText = text;
            rebuildClockGrid();
        });
        stack->addWidget(m_search);
        m_grid = new LazyGrid(320, 480, 16, m_page);
        m_grid->setObjectName(QStringLiteral("display-quellor-grid"));
        stack->addWidget(m_grid);
        rebuildClockGrid();
        break;
    }
    case DisplayJourney::dashboard: {
        m_grid = new LazyGrid(320, 480, 16, m_page);
        m_grid->setObjectName(QStringLiteral("display-dashboard-grid"));
        const QList<DashboardPreset> presets = sortedPresets(m_focusedInformationID);
        // The functions hold their own copy of the list, because cards can be asked for after this
        // call has returned.
        m_grid->setItems(
            int(presets.size()),
            [this, presets](int i, QWidget* parent) { return makeDashboardCard(presets.at(i), parent); },
            [](int, int width) { return estimatedCardHeight(width, 8, 1); });
        stack->addWidget(m_grid);
        break;
    }
    case DisplayJourney::afterDark: {
        auto* header = new QVBoxLayout;
        header->setSpacing(5);
        header->addWidget(JourneyStyle::label(QStringLiteral("After Dark"), JourneyStyle::title2(), Qt::white, m_page));
        header->addWidget(JourneyStyle::label(
            QStringLiteral("Offline, autonomous scenes designed for a large dark display. Continuous motion is capped "
                           "at 30 fps; Reduce Motion freezes effects and keeps only discrete clock updates."),
            JourneyStyle::callout(), JourneyStyle::secondary(), m_page, true));
        stack->addLayout(header);
        m_grid = new LazyGrid(320, 480, 16, m_page);
        m_grid->setObjectName(QStringLiteral("display-after-dark-grid"));
        const QList<FaceDescriptor> faces = afterDarkDescriptors();
        // Four caption lines are reckoned for these cards, which carry a wrapped blurb and a row
        // of badges, against one on the boards.
        m_grid->setItems(
            int(faces.size()), [this, faces](int i, QWidget* parent) { return makeAfterDarkCard(faces.at(i), parent); },
            [](int, int width) { return estimatedCardHeight(width, 9, 4); });
        stack->addWidget(m_grid);
        break;
    }
    case DisplayJourney::quellorHome:
        stack->addWidget(makeQuellorHomePage(m_page));
        break;
    }
    column()->insertWidget(index, m_page);
    // The card that carried the last outcome may have gone with the old page, so its message is
    // placed anew, on a card or above them.
    if (m_pageStatus)
        refreshStatus();
}

// Refills the grid alone and leaves the page standing, so the search field keeps the keyboard and
// the cursor while the user types.
void DisplayJourneyView::rebuildClockGrid()
{
    if (!m_grid)
        return;
    const QList<FaceDescriptor> faces = compatibleFaces(m_searchText);
    m_grid->setItems(
        int(faces.size()), [this, faces](int i, QWidget* parent) { return makeFaceCard(faces.at(i), parent); },
        [](int, int width) { return estimatedCardHeight(width, 8, 0); });
}

} // namespace horvex
