#pragma once

#include "Display/DisplayConfiguration.h"
#include "Display/SaverPresentationView.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

namespace horvex {

class FaceTextScan;
class ScreenDataStore;

// The "Back" button of the passive display host.
class PassiveExitButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit PassiveExitButton(QWidget* parent);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
};

// One saver presentation full screen inside the application window, for a television or a
// spare display nobody touches. A display configuration, when given, sets the clock and
// place choices; when it names a city, the host keeps its own data for that city (created
// the first time it is needed, refreshed every half hour). Escape, or the "Back" button when
// shown, leaves.
class PassiveDisplayHostView : public QWidget {
    Q_OBJECT
public:
    PassiveDisplayHostView(const SaverPresentation& presentation, const HorvexSettings& settings,
                           const ScreenData& screenData, const std::optional<DisplayConfiguration>& configuration,
                           QuellorHomeSurface surface, bool showsExitControl, std::function<void()> onExit,
                           QWidget* parent = nullptr);
    ~PassiveDisplayHostView() override;

    const SaverPresentation& presentation() const { return m_presentation; }
    const HorvexSettings& settings() const { return m_settings; }
    bool usesConfiguredDataStore() const { return m_usesConfiguredDataStore; }
    // The host's own store; nothing until it was first needed.
    ScreenDataStore* configuredDataStore() const { return m_store; }
    SaverPresentationView* presentationView() const { return m_view; }
    PassiveExitButton* exitButton() const { return m_exit; }

    // The caller's data, shown while the host has no store of its own.
    void setScreenData(const ScreenData& data);
    // The cancel command of the window.
    void exit();

    static constexpr double refreshInterval = 1800;

protected:
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;
    void keyPressEvent(QKeyEvent*) override;

private:
    ScreenDataStore* store();
    // The Back button in the first corner, from the top leading one, where the face shown
    // writes nothing under it.
    void placeExit();

    SaverPresentation m_presentation;
    HorvexSettings m_settings;
    ScreenData m_screenData;
    bool m_usesConfiguredDataStore = false;
    std::function<void()> m_onExit;
    QPointer<ScreenDataStore> m_store;
    SaverPresentationView* m_view = nullptr;
    PassiveExitButton* m_exit = nullptr;
    FaceTextScan* m_textScan = nullptr; // where a face shown writes; none for boards and scenes
};

} // namespace horvex
