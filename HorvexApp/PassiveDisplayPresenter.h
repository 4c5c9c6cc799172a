#pragma once

#include "Data/ScreenDataStore.h"
#include "Display/PassiveDisplayHostView.h"
#include "Model/HorvexSettings.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <functional>
#include <memory>

class QStackedLayout;
class QWidget;

namespace horvex {

class DisplayConfigurationSyncController;

// `horvex-app --display`: this computer as a passive display (a television or a spare
// screen). The presentation of the synced display configuration fills the main window, full
// screen above panels, until Escape or "Back"; leaving gives the window back the size and
// content it had. A configuration saved on another machine shows as soon as the synced
// folder brings it.
class PassiveDisplayPresenter : public QObject {
    Q_OBJECT
public:
    // `content` is what the window shows otherwise, `chrome` what hides while the display
    // shows (the menu bar); `settings` gives the user's settings when the display is built.
    PassiveDisplayPresenter(QWidget* window, QStackedLayout* layout, QWidget* content, QWidget* chrome,
                            ScreenDataStore* data, std::function<HorvexSettings()> settings,
                            QObject* parent = nullptr);
    ~PassiveDisplayPresenter() override;

    // Shows the display, or brings it forward when it shows already.
    void show();
    void leave();
    bool isShown() const { return m_host != nullptr; }
    // Whether the window is to stay in full screen once the display is left (it was put in
    // full screen by the user before); unset: it goes back to a normal window.
    std::function<bool()> keepsFullScreen;
    PassiveDisplayHostView* host() const { return m_host; }

signals:
    void shownChanged(bool shown);

private:
    void build(const DisplayConfiguration& configuration);

    QPointer<QWidget> m_window;
    QStackedLayout* m_layout;
    QPointer<QWidget> m_content;
    QPointer<QWidget> m_chrome;
    QPointer<ScreenDataStore> m_data;
    std::function<HorvexSettings()> m_settings;
    std::unique_ptr<DisplayConfigurationSyncController> m_sync;
    QPointer<PassiveDisplayHostView> m_host;
    QRect m_normalGeometry;
};

} // namespace horvex
