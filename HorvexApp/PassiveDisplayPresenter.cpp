/*
 * Swaps a full-screen host view into the window's stacked layout and later puts the usual content
 * back. show() records the geometry, starts following the synced configuration and calls build(),
 * which runs again for each change from outside. leave() undoes this. m_host is the shared state:
 * while it is set the display counts as shown, and callbacks check it before acting.
 */
#include "PassiveDisplayPresenter.h"

#include "Data/ScreenDataStore.h"
#include "Display/DisplayConfigurationSync.h"
#include "Display/PassiveDisplayHostView.h"
#include "MainWindowCommands.h"

#include <QStackedLayout>
#include <QTimer>
#include <QWidget>

namespace horvex {

PassiveDisplayPresenter::PassiveDisplayPresenter(QWidget* window, QStackedLayout* layout, QWidget* content,
                                                 QWidget* chrome, ScreenDataStore* data,
                                                 std::function<HorvexSettings()> settings, QObject* parent)
    : QObject(parent), m_window(window), m_layout(layout), m_content(content), m_chrome(chrome), m_data(data),
      m_settings(std::move(settings))
{
}

// Defined here because the header only forward-declares the controller that m_sync owns, and
// deleting it needs the full type.
PassiveDisplayPresenter::~PassiveDisplayPresenter() = default;

void PassiveDisplayPresenter::show()
{
    if (!m_window)
        return;
    if (m_host) {
        m_window->raise();
        m_window->activateWindow();
        return;
    }
    // Has to be read before the window covers the screen; leave() hands it back as the normal
    // geometry.
    m_normalGeometry = m_window->geometry();
    m_sync = DisplayConfigurationSyncController::forThisComputer();
    // A configuration saved on another machine replaces what shows, within the folder's delay.
    m_sync->onExternalChange = [guard = QPointer<PassiveDisplayPresenter>(this)](const DisplayConfiguration& c) {
        // A change arriving after leave() finds no host and must not bring the display back.
        if (guard && guard->m_host)
            guard->build(c);
    };
    build(m_sync->configuration());
    if (m_chrome)
        m_chrome->hide();
    if (m_data)
        m_data->start();
    MainWindowCommands::showFullScreenCovering(m_window);
    m_window->raise();
    m_window->activateWindow();
    emit shownChanged(true);
}

// Makes a new host each time instead of updating the old one, asking m_settings() afresh, so a
// rebuild also picks up changed settings.
void PassiveDisplayPresenter::build(const DisplayConfiguration& configuration)
{
    QPointer<PassiveDisplayPresenter> guard(this);
    auto* host = new PassiveDisplayHostView(resolvedPresentation(configuration), m_settings(),
                                            m_data ? m_data->data() : ScreenData(), configuration,
                                            QuellorHomeSurface::display, true,
                                            [guard] {
                                                // The exit control sits in the host: let its click finish first.
                                                if (guard)
                                                    QTimer::singleShot(0, guard.data(), [guard] {
                                                        // Checked again because the presenter may be gone by
                                                        // the time the queued call runs.
                                                        if (guard)
                                                            guard->leave();
                                                    });
                                            },
                                            m_window);
    // The host starts with the data of this moment and gets later data by signal; the connection
    // ends with the host.
    if (m_data)
        connect(m_data.data(), &ScreenDataStore::dataChanged, host, &PassiveDisplayHostView::setScreenData);
    PassiveDisplayHostView* previous = m_host;
    m_host = host;
    m_layout->addWidget(host);
    m_layout->setCurrentWidget(host);
    host->setFocus(Qt::OtherFocusReason);
    // The old host goes only after the new one is current; removed earlier, the layout would
    // switch to another widget in between.
    if (previous) {
        m_layout->removeWidget(previous);
        previous->deleteLater();
    }
}

void PassiveDisplayPresenter::leave()
{
    // A second exit click may have queued another leave(); it finds m_host empty and returns.
    if (!m_host || !m_window)
        return;
    PassiveDisplayHostView* host = m_host;
    m_host = nullptr;
    m_sync.reset();
    if (m_content)
        m_layout->setCurrentWidget(m_content);
    // removeWidget() neither hides nor deletes the host, which stays a child of the window, so
    // both are done here.
    m_layout->removeWidget(host);
    host->hide();
    host->deleteLater();
    // The window goes back as it was: in full screen when the user had put it there (the
    // full-screen command still says so, and its next F11 or Escape leaves), else a window.
    if (keepsFullScreen && keepsFullScreen()) {
        // The chrome stays hidden on this path, as the menu bar is in the user's own full screen.
        MainWindowCommands::showFullScreenCovering(m_window);
    } else {
        if (m_chrome)
            m_chrome->show();
        MainWindowCommands::showNormalOnScreen(m_window, m_normalGeometry);
    }
    if (m_content)
        m_content->setFocus(Qt::OtherFocusReason);
    emit shownChanged(false);
}

} // namespace horvex
