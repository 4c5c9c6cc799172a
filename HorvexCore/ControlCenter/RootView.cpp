#include "ControlCenter/RootView.h"

#include "ControlCenter/ControlCenterView.h"
#include "ControlCenter/SettingsFileNotice.h"
#include "ControlCenter/SettingsSheet.h"
#include "Data/ScreenDataStore.h"
#include "Display/DashboardBoard.h"
#include "Display/PassiveDisplayHostView.h"
#include "Host/FaceHostView.h"
#include "Model/FaceRegistry.h"
#include "Model/RariradErudDeepLink.h"
#include "Platform/Storage/DefaultsStore.h"
#include "Platform/NotificationCenter.h"
#include "ControlCenter/ControlCenterLog.h"

#include <QApplication>
#include <QEvent>
#include <QShortcut>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace horvex {

namespace {
const char* const quellorSettingsRequested = "com.tarnwick.horvex.quellor-mode-settings-requested";

DefaultsStore store() { return HorvexSettings::sharedDefaults(); }

FaceDescriptor sheetDescriptor(const QString& selectedFaceID)
{
    if (auto d = FaceRegistry::descriptor(selectedFaceID))
        return *d;
    if (auto d = FaceRegistry::descriptor(QStringLiteral("wordclock")))
        return *d;
    return FaceRegistry::descriptors().first();
}
} // namespace

RootView::RootView(const LaunchSwitches& switches, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("root-view"));
    m_settings = HorvexSettings::load(store());
    m_initialRoute = switches.route;
    m_singlePage = switches.singlePage;
    m_showTour = switches.tour && !m_settings.hasCompletedAppTour;
    m_dataStore = ScreenDataStore::sharedSettingsStore(1800, this);
    connect(m_dataStore, &ScreenDataStore::dataChanged, this, [this](const ScreenData& data) {
        if (m_controlCenter)
            m_controlCenter->setScreenData(data);
    });

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Said once, at start: settings that could not be used, and where a damaged file went.
    column->addWidget(new SettingsFileNotice(store(), this));
    m_stack = new QStackedLayout;
    column->addLayout(m_stack);
    m_stack->setStackingMode(QStackedLayout::StackOne);
    // A dashboard switch naming a known preset wins over opening the face.
    std::optional<QString> dashboard;
    if (switches.dashboard)
        if (const auto preset = DashboardPresetCatalog::preset(*switches.dashboard))
            dashboard = preset->id;
    const bool openFaceAtStart = switches.open && !dashboard;
    // Opening straight onto a face: the face comes first, the control center under it
    // is built once the loop is idle.
    if (openFaceAtStart)
        QTimer::singleShot(0, this, [this] {
            if (!m_controlCenter)
                buildControlCenter(m_initialRoute);
        });
    else
        buildControlCenter(m_initialRoute);

    connect(&NotificationCenter::defaultCenter(), &NotificationCenter::posted, this, [this](const QString& name) {
        // Asked for the display settings while a clock covers the control center: close
        // the clock and show them, rather than drop the request.
        if (name == QLatin1String(quellorSettingsRequested) && m_host) {
            closeClock();
            m_controlCenter->selectRoute(ControlCenterRoute::displays);
        }
    });

    if (dashboard)
        openDashboard(*dashboard);
    else if (openFaceAtStart)
        openFace(ClockDetailContext::legacy(m_settings.selectedFaceID));
}

RootView::~RootView() = default;

FaceHostView* RootView::faceHost() const { return m_host; }
ControlCenterView* RootView::controlCenter() const { return m_controlCenter; }
SettingsSheet* RootView::settingsSheet() const { return m_sheet; }

void RootView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_started) {
        m_started = true;
        m_dataStore->start();
    }
}

bool RootView::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate && m_started)
        m_dataStore->start();
    return QWidget::event(event);
}

void RootView::buildControlCenter(std::optional<ControlCenterRoute> route)
{
    if (m_controlCenter) {
        m_stack->removeWidget(m_controlCenter);
        m_controlCenter->deleteLater();
    }
    ControlCenterActions actions;
    actions.onDismissWelcome = [this] { dismissWelcome(); };
    actions.onOpenFace = [this](const ClockDetailContext& context) {
        HorvexSettings changed = m_settings;
        changed.selectedFaceID = context.faceID;
        setSettings(changed);
        openFace(context);
    };
    actions.onSettingsChanged = [this](const HorvexSettings& s) { setSettings(s); };
    actions.onOpenSettings = [this] { openSettings(); };
    actions.onStartQuellorMode = [this](const SaverPresentation& p) {
        if (m_quellorModeStarter)
            m_quellorModeStarter(p);
    };
    actions.onOpenDashboard = [this](const QString& presetID) { openDashboard(presetID); };
    actions.onOpenPassiveDisplay = [this](const SaverPresentation& p, const std::optional<DisplayConfiguration>& c) {
        openPassiveDisplay(p, c);
    };
    m_controlCenter = new ControlCenterView(m_settings, m_showTour, route, m_requestedReturnSource, m_singlePage,
                                            std::move(actions), this);
    m_controlCenter->setScreenData(m_dataStore->data());
    m_stack->addWidget(m_controlCenter);
    if (!m_host) {
        m_stack->setCurrentWidget(m_controlCenter);
        m_controlCenter->focusPage();
    }
}

void RootView::setSettings(const HorvexSettings& settings)
{
    if (settings == m_settings)
        return;
    persist(HorvexSettings::changeBetween(m_settings, settings));
}

void RootView::changeSettings(const HorvexSettings::Change& change)
{
    HorvexSettings changed = m_settings;
    change(changed);
    if (changed == m_settings)
        return;
    persist(change);
}

bool RootView::persist(const HorvexSettings::Change& change)
{
    // The change goes onto the record as it stands on disk, so what the face host, the data
    // store or another program stored since this copy was loaded stays; widgets reload once
    // it is there when it changes what they show, also when it had to wait for the store's lock.
    QPointer<RootView> guard(this);
    const bool written = HorvexSettings::write(store(), m_settings, change, [guard] {
        if (guard)
            ++guard->m_timelineReloads;
    });
    if (!written && !DefaultsStore::hasPendingChanges())
        qCWarning(controlCenterLog, "the settings could not be saved");
    adoptStoredSettings();
    return written;
}

void RootView::adoptStoredSettings()
{
    // What is stored (with any change still waiting for the lock) is the window's settings.
    const HorvexSettings stored = HorvexSettings::load(store());
    if (stored == m_settings)
        return;
    m_settings = stored;
    if (m_controlCenter)
        m_controlCenter->setSettings(m_settings);
}

void RootView::openFace(const ClockDetailContext& context)
{
    if (m_host) {
        m_stack->removeWidget(m_host);
        m_host->hide();
        m_host->deleteLater();
    }
    m_presentedClock = context;
    m_openedByLink = false;
    // The card or button the face was opened with takes the focus back on return.
    if (!m_focusBeforeClock && m_controlCenter && m_controlCenter->isAncestorOf(QApplication::focusWidget()))
        m_focusBeforeClock = QApplication::focusWidget();
    auto* host = new FaceHostView(context, [this] { QTimer::singleShot(0, this, [this] { closeClock(); }); }, this);
    m_host = host;
    connect(host, &FaceHostView::controlsRequested, this, [this, host] { openSettingsFor(host); });
    m_stack->addWidget(host);
    m_stack->setCurrentWidget(host);
    host->setFocus(Qt::OtherFocusReason);
    emit presentationChanged();
}

void RootView::openDashboard(const QString& presetID)
{
    auto* board = new DashboardDisplayView(DashboardPresetCatalog::resolved(presetID), m_settings, m_dataStore->data(),
                                           [this] { QTimer::singleShot(0, this, [this] { closeBoard(); }); }, this);
    // Escape leaves the preview as it leaves a face (the passive display handles its own).
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), board);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, [this] { QTimer::singleShot(0, this, [this] { closeBoard(); }); });
    showBoard(board);
}

void RootView::openPassiveDisplay(const SaverPresentation& presentation,
                                  const std::optional<DisplayConfiguration>& configuration)
{
    showBoard(new PassiveDisplayHostView(presentation, m_settings, m_dataStore->data(), configuration,
                                         QuellorHomeSurface::display, true,
                                         [this] { QTimer::singleShot(0, this, [this] { closeBoard(); }); }, this));
}

void RootView::showBoard(QWidget* board)
{
    closeBoard();
    m_board = board;
    m_stack->addWidget(board);
    m_stack->setCurrentWidget(board);
    board->setFocus(Qt::OtherFocusReason);
    emit presentationChanged();
}

void RootView::closeBoard()
{
    if (!m_board)
        return;
    QWidget* board = m_board;
    m_board = nullptr;
    m_stack->removeWidget(board);
    board->hide();
    board->deleteLater();
    if (m_controlCenter)
        m_stack->setCurrentWidget(m_host ? static_cast<QWidget*>(m_host) : m_controlCenter);
    emit presentationChanged();
}

void RootView::closeClock()
{
    if (!m_host)
        return;
    FaceHostView* host = m_host;
    m_host = nullptr;
    m_presentedClock.reset();
    const bool openedByLink = m_openedByLink;
    m_openedByLink = false;
    m_stack->removeWidget(host);
    host->hide();
    host->deleteLater();
    // Whatever the face host stored becomes the window's settings; it is on disk already, and
    // the widgets were told of what they show as it was written.
    adoptStoredSettings();
    if (!m_controlCenter) {
        buildControlCenter(m_initialRoute);
    } else {
        // The control center waited under the face as it was: the page, the section and
        // the scroll position the face was opened from come back. A face a link opened
        // returns to the page the link's source names, when it names one.
        m_controlCenter->setSettings(m_settings);
        if (openedByLink)
            m_controlCenter->applyRequestedRoute(m_requestedReturnSource);
        m_stack->setCurrentWidget(m_controlCenter);
        if (m_focusBeforeClock && m_focusBeforeClock->isVisible())
            m_focusBeforeClock->setFocus(Qt::OtherFocusReason);
        else
            m_controlCenter->setFocus(Qt::OtherFocusReason);
    }
    m_focusBeforeClock = nullptr;
    emit presentationChanged();
}

bool RootView::openURL(const QUrl& url)
{
    const auto link = RariradErudDeepLink::fromURL(url);
    if (!link || !FaceRegistry::descriptor(link->faceID))
        return false;
    const QString faceID = link->faceID;
    persist([faceID](HorvexSettings& s) { s.selectedFaceID = faceID; });
    m_requestedReturnSource = link->source;
    openFace(ClockDetailContext::make(link->faceID, link->source.value_or(ClockDetailSource::deepLink), std::nullopt,
                                      {link->faceID}));
    m_openedByLink = true;
    return true;
}

void RootView::openSettings() { openSettingsFor(nullptr); }

void RootView::openSettingsFor(FaceHostView* host)
{
    if (m_sheet) {
        m_sheet->raise();
        m_sheet->activateWindow();
        return;
    }
    SettingsSheet* sheet = nullptr;
    if (host) {
        QPointer<FaceHostView> guard(host);
        const HorvexSettings initial = host->settings();
        sheet = new SettingsSheet(
            [guard, initial] { return guard ? guard->settings() : initial; },
            [guard](const HorvexSettings::Change& change) {
                if (guard)
                    guard->changeSettings(change);
            },
            host->currentDescriptor(), {}, window());
    } else {
        sheet = new SettingsSheet([this] { return m_settings; },
                                  [this](const HorvexSettings::Change& change) { changeSettings(change); },
                                  sheetDescriptor(m_settings.selectedFaceID), [this] { restartTour(); }, window());
    }
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    m_sheet = sheet;
    // Runs however the sheet closes: Done, Esc, the window's close button, a command.
    connect(sheet, &QDialog::finished, this, [this, host] {
        if (!host)
            adoptStoredSettings();
        if (m_host)
            m_host->setFocus(Qt::OtherFocusReason);
        emit settingsSheetClosed();
    });
    sheet->open();
    emit settingsSheetShown();
}

void RootView::dismissWelcome()
{
    HorvexSettings changed = m_settings;
    changed.hasCompletedAppTour = true;
    setSettings(changed);
    m_showTour = false;
    if (m_controlCenter)
        m_controlCenter->setShowWelcome(false);
}

void RootView::restartTour()
{
    HorvexSettings changed = m_settings;
    changed.hasCompletedAppTour = false;
    setSettings(changed);
    m_showTour = true;
    // The card is shown at once, on the hub, whichever page the sheet was opened over.
    if (m_controlCenter) {
        m_controlCenter->showWelcome();
        if (!m_host)
            m_stack->setCurrentWidget(m_controlCenter);
    }
}

} // namespace horvex
