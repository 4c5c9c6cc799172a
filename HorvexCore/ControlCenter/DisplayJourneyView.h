#pragma once

#include "ControlCenter/JourneyKit.h"
#include "Display/DisplayConfiguration.h"
#include "Display/DisplayConfigurationSync.h"
#include "Display/QuellorModeConfiguration.h"
#include "Display/SaverPresentation.h"
#include "Model/ClockDetailContext.h"
#include "Model/HorvexSettings.h"
#include "Model/ScreenData.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QBoxLayout;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace horvex {

// The pages of the TV & Displays journey; the raw value is also the segment's title.
enum class DisplayJourney { quellor, dashboard, afterDark, quellorHome };
QString rawValue(DisplayJourney journey);

// How the journey leaves the page.
struct DisplayJourneyActions {
    std::function<void(const ClockDetailContext&)> onOpenFace;
    std::function<void(const QString& presetID)> onOpenDashboard;
    std::function<void(const SaverPresentation&, const std::optional<DisplayConfiguration>&)> onOpenPassiveDisplay;
    std::function<void(const SaverPresentation&)> onStartQuellorMode;
};

// One candidate of the journey: a preview at 16:9, its name, its captions, its preview and
// use buttons and its save button, framed, outlined while it is the Quellor Mode choice.
class DisplayCandidateCard : public QWidget {
    Q_OBJECT
public:
    DisplayCandidateCard(const QString& identifier, const SaverPresentation& presentation, int spacing,
                         QWidget* parent);
    const SaverPresentation& presentation() const { return m_presentation; }
    QVBoxLayout* stack() const { return m_stack; }
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    void setSaved(bool saved);
    QPushButton* useButton() const { return m_use; }
    // The outcome of this card's save, shown under its save button; empty hides it.
    QLabel* saveStatus() const { return m_saveStatus; }
    void setSaveStatus(const QString& text);
    QPushButton* saveButton() const { return m_save; }
    void setUseButton(QPushButton* button) { m_use = button; }
    void setSaveButton(QPushButton* button) { m_save = button; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void setButtonEnabled(QPushButton* button, bool enabled);

    SaverPresentation m_presentation;
    QVBoxLayout* m_stack;
    QPushButton* m_use = nullptr;
    QPushButton* m_save = nullptr;
    QLabel* m_saveStatus = nullptr;
    bool m_selected = false;
};

// Choose what Quellor Mode shows on every display and after how long it starts by itself,
// preview candidates, and save one for the TV through the synced folder.
class DisplayJourneyView : public JourneyPage {
    Q_OBJECT
public:
    DisplayJourneyView(const HorvexSettings& settings, const ScreenData& screenData,
                       std::optional<QString> focusedInformationID, DisplayJourneyActions actions,
                       QWidget* parent = nullptr);
    ~DisplayJourneyView() override;

    void setSettings(const HorvexSettings& settings);
    void setScreenData(const ScreenData& data);

    // The pages offered, in order.
    static QList<DisplayJourney> journeys();
    DisplayJourney journey() const { return m_journey; }
    void setJourney(DisplayJourney journey);
    QString searchText() const { return m_searchText; }
    std::optional<QString> savedID() const { return m_savedID; }
    DisplaySyncStatus saveStatus() const { return m_saveStatus; }
    const QuellorModeConfiguration& quellorModeConfiguration() const { return m_configuration; }
    DisplayConfigurationSyncController* displaySync() const { return m_sync.get(); }
    PreviewClock* previewClock() const { return m_clock; }
    LazyGrid* grid() const { return m_grid; }

    // The faces of the Clocks page for a search, in catalogue order.
    static QList<FaceDescriptor> compatibleFaces(const QString& searchText);
    // The presets of the Boards page, those showing the focused instrument first.
    static QList<DashboardPreset> sortedPresets(const std::optional<QString>& focusedInformationID);
    static QStringList uniqueAfterDarkFaceIDs();
    static QList<FaceDescriptor> afterDarkDescriptors();
    static QString idleStartLabel(int minutes);

    bool isSelectedForQuellorMode(const SaverPresentation& presentation) const;
    void useInQuellorMode(const SaverPresentation& presentation);
    // "Preview on All Displays": starts Quellor Mode with a card's presentation and shows the
    // choice that start stored.
    void previewOnAllDisplays(const SaverPresentation& presentation);
    void startOnAllDisplays();
    void saveFaceForTV(const QString& faceID);
    void saveDashboardForTV(const QString& presetID);
    void saveQuellorHomeForTV(const QString& workspaceID, const QString& sceneID);
    // A configuration the controller adopted from the synced folder.
    void adoptExternalConfiguration(const DisplayConfiguration& configuration);
    // What the journey does each time it comes on screen.
    void cameOnScreen();

protected:
    void showEvent(QShowEvent*) override;

private:
    // False (and the previous choice back in place, with a line saying so) when it is not on disk.
    bool saveQuellorModeConfiguration();
    void save(const DisplayConfiguration& configuration);
    DisplayConfiguration configurationFor(const QString& presetID,
                                          const std::optional<QList<DashboardTileContent>>& tiles,
                                          const std::optional<QString>& workspaceID,
                                          const std::optional<QString>& sceneID) const;
    void buildQuellorCard();
    void rebuildPage();
    void rebuildClockGrid();
    void refreshMarks();
    void refreshStatus();
    QString saveStatusText() const;
    void showSaveStatusIn(DisplayCandidateCard* card);
    QWidget* makeFaceCard(const FaceDescriptor& descriptor, QWidget* parent);
    QWidget* makeDashboardCard(const DashboardPreset& preset, QWidget* parent);
    QWidget* makeAfterDarkCard(const FaceDescriptor& descriptor, QWidget* parent);
    QWidget* makeQuellorHomePage(QWidget* parent);
    QPushButton* useButton(DisplayCandidateCard* card);
    QPushButton* saveButton(DisplayCandidateCard* card, const QString& identifier, std::function<void()> action);

    HorvexSettings m_settings;
    ScreenData m_screenData;
    std::optional<QString> m_focusedInformationID;
    DisplayJourneyActions m_actions;

    DisplayJourney m_journey = DisplayJourney::quellor;
    QString m_searchText;
    std::optional<QString> m_savedID;
    DisplaySyncStatus m_saveStatus = DisplaySyncStatus::ready;
    QString m_cloudProblem; // why the last save did not reach the synced folder
    std::unique_ptr<DisplayConfigurationSyncController> m_sync;
    QuellorModeConfiguration m_configuration;

    PreviewClock* m_clock;
    QLabel* m_selectedLine = nullptr;
    QLabel* m_quellorSaveError = nullptr;
    QComboBox* m_idlePicker = nullptr;
    SegmentedControl* m_picker = nullptr;
    QWidget* m_page = nullptr;
    LazyGrid* m_grid = nullptr;
    QLineEdit* m_search = nullptr;
    QLabel* m_folderNote = nullptr;
    QLabel* m_pageStatus = nullptr; // a status about a presentation with no card on this page
    std::optional<QString> m_statusPresentationID; // the card whose save the status is about
    QList<QPointer<DisplayCandidateCard>> m_cards;
};

} // namespace horvex
