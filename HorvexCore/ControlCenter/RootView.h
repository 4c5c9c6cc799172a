#pragma once

#include "Display/DisplayConfiguration.h"
#include "Display/SaverPresentation.h"
#include "Model/ClockDetailContext.h"
#include "ControlCenter/ControlCenterRoute.h"
#include "ControlCenter/LaunchSwitches.h"
#include "Model/HorvexSettings.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <optional>

class QStackedLayout;

namespace horvex {

class ControlCenterView;
class FaceHostView;
class ScreenDataStore;
class SettingsSheet;

// The whole content of the application's window: the control center, or the face host
// over it; the settings sheet; the deep links. Owns the settings as the window sees
// them and stores every change, followed by a request to reload all widget timelines.
class RootView : public QWidget {
    Q_OBJECT
public:
    explicit RootView(const LaunchSwitches& switches = {}, QWidget* parent = nullptr);
    ~RootView() override;

    const HorvexSettings& settings() const { return m_settings; }
    // A whole record (the control center's pages): what differs from the window's copy is
    // stored, and widgets reload once it is written when it changes what they show.
    void setSettings(const HorvexSettings& settings);
    // One change as the settings sheet knows it, stored as it is.
    void changeSettings(const HorvexSettings::Change& change);

    // The face host while a clock covers the control center.
    FaceHostView* faceHost() const;
    std::optional<ClockDetailContext> presentedClock() const { return m_presentedClock; }
    ControlCenterView* controlCenter() const;
    SettingsSheet* settingsSheet() const;
    bool showTour() const { return m_showTour; }
    std::optional<ClockDetailSource> requestedReturnSource() const { return m_requestedReturnSource; }
    int timelineReloadRequests() const { return m_timelineReloads; }

    // Opens a deep link; false (nothing changed) when it is malformed or names no known face.
    bool openURL(const QUrl& url);
    void openFace(const ClockDetailContext& context);
    // A preview over the whole window, left by its Back button or Escape: one dashboard preset,
    // or a presentation as the passive display would show it.
    void openDashboard(const QString& presetID);
    void openPassiveDisplay(const SaverPresentation& presentation,
                            const std::optional<DisplayConfiguration>& configuration);
    QWidget* boardPreview() const { return m_board; }
    void openSettings();
    void dismissWelcome();
    void restartTour();
    // What starts Quellor Mode on every display with a presentation (the application shell's
    // controller); without one the request is dropped.
    void setQuellorModeStarter(std::function<void(const SaverPresentation&)> starter)
    {
        m_quellorModeStarter = std::move(starter);
    }

signals:
    void presentationChanged();
    void settingsSheetShown();
    void settingsSheetClosed();

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Stores one change on the record as it stands on disk and takes the stored record as
    // the window's; widgets reload once it is written.
    bool persist(const HorvexSettings::Change& change);
    void adoptStoredSettings();
    void buildControlCenter(std::optional<ControlCenterRoute> route);
    void showBoard(QWidget* board);
    void closeBoard();
    void closeClock();
    void openSettingsFor(FaceHostView* host);

    HorvexSettings m_settings;
    ScreenDataStore* m_dataStore = nullptr;
    std::optional<ClockDetailSource> m_requestedReturnSource;
    std::optional<ControlCenterRoute> m_initialRoute;
    bool m_singlePage = false;
    bool m_showTour = false;
    bool m_started = false;
    bool m_openedByLink = false;
    int m_timelineReloads = 0;
    std::optional<ClockDetailContext> m_presentedClock;
    QStackedLayout* m_stack = nullptr;
    QPointer<ControlCenterView> m_controlCenter;
    QPointer<FaceHostView> m_host;
    QPointer<QWidget> m_board;
    QPointer<QWidget> m_focusBeforeClock;
    QPointer<SettingsSheet> m_sheet;
    std::function<void(const SaverPresentation&)> m_quellorModeStarter;
};

} // namespace horvex
