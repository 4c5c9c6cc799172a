#pragma once

#include "Display/DisplayConfiguration.h"
#include "Display/SaverPresentation.h"
#include "Model/ClockDetailContext.h"
#include "ControlCenter/ControlCenterRoute.h"
#include "Model/HorvexSettings.h"
#include "Model/ScreenData.h"

#include <QWidget>
#include <functional>
#include <optional>

class QListWidget;
class QStackedWidget;
class QToolButton;

namespace horvex {

// The callbacks the control center hands up to the root view.
struct ControlCenterActions {
    std::function<void()> onDismissWelcome;
    std::function<void(const ClockDetailContext&)> onOpenFace;
    std::function<void(const HorvexSettings&)> onSettingsChanged;
    std::function<void()> onOpenSettings;
    std::function<void(const QString& presetID)> onOpenDashboard;
    std::function<void(const SaverPresentation&, const std::optional<DisplayConfiguration>&)> onOpenPassiveDisplay;
    std::function<void(const SaverPresentation&)> onStartQuellorMode;
};

// The application's home: a sidebar of routes and a detail column that shows the hub,
// the face gallery or the selected route's page; or, in the single-page layout, the hub
// or the page alone. Keeps no settings of its own.
class ControlCenterView : public QWidget {
    Q_OBJECT
public:
    ControlCenterView(const HorvexSettings& settings, bool showWelcome, std::optional<ControlCenterRoute> initialRoute,
                      std::optional<ClockDetailSource> requestedRouteSource, bool singlePage,
                      ControlCenterActions actions, QWidget* parent = nullptr);

    std::optional<ControlCenterRoute> selectedRoute() const { return m_selectedRoute; }
    bool galleryShown() const { return m_galleryShown; }
    void selectRoute(std::optional<ControlCenterRoute> route);
    void showGallery();
    void applyRequestedRoute(std::optional<ClockDetailSource> source);
    // New settings from the root view: the gallery redraws with them.
    void setSettings(const HorvexSettings& settings);
    void setShowWelcome(bool show);
    // Shows the welcome card where it lives, on the hub, at once.
    void showWelcome();
    // The latest environmental data, handed to the pages' previews.
    void setScreenData(const ScreenData& data);
    // The page of the selected route (or the hub, or the gallery).
    QWidget* page() const { return m_page; }
    // Gives the keyboard to the page shown, so that the window does not open with it on the
    // sidebar (the first control in the window's order), whose current row would look chosen.
    void focusPage();
    std::optional<QString> focusedUtilityID() const { return m_focusedUtilityID; }
    std::optional<QString> focusedDisplayInformationID() const { return m_focusedDisplayInformationID; }

    // The route a return source maps to, if any.
    static std::optional<ControlCenterRoute> routeForSource(std::optional<ClockDetailSource> source);
    // How wide the sidebar is in a control center of a width: narrower in a narrow window, so
    // that the page beside it keeps room for its controls.
    static int sidebarWidth(int width);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuildDetail();
    void syncSidebar();

    QWidget* routePage(ControlCenterRoute route);

    HorvexSettings m_settings;
    ScreenData m_screenData;
    std::optional<QString> m_focusedUtilityID;
    std::optional<QString> m_focusedWatchKind;
    std::optional<QString> m_focusedDisplayInformationID;
    bool m_showWelcome;
    bool m_singlePage;
    ControlCenterActions m_actions;
    std::optional<ControlCenterRoute> m_selectedRoute;
    bool m_galleryShown = false;
    QWidget* m_sideColumn = nullptr;
    QListWidget* m_sidebar = nullptr;
    QStackedWidget* m_detail = nullptr;
    QWidget* m_page = nullptr;
    bool m_syncing = false;
};

} // namespace horvex
