#pragma once

#include "Catalogs/InformationCatalog.h"
#include "ControlCenter/ControlCenterRoute.h"
#include "ControlCenter/JourneyKit.h"
#include "Model/ClockDetailContext.h"
#include "Model/ClockGrouping.h"
#include "Model/HorvexSettings.h"
#include "Model/ScreenData.h"

#include <QAbstractButton>
#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;

namespace horvex {

// What the clock catalogue remembers for its window while the page is left and
// re-entered: the search, the group filter and the section scrolled to.
struct ClockCatalogSceneStorage {
    QString searchText;                   // "control-center-clock-search"
    QString selectedGroupID = QStringLiteral("all"); // "control-center-clock-group"
    std::optional<QString> scrollAnchorID; // "control-center-clock-scroll"
    // The storage of the application's one window.
    static ClockCatalogSceneStorage& shared();
};

// One face of the catalogue: a live preview, its name and its blurb; a tap opens it.
class ClockCatalogCard : public QAbstractButton {
    Q_OBJECT
public:
    ClockCatalogCard(const FaceDescriptor& descriptor, PreviewClock* clock,
                     std::function<const HorvexSettings&()> settings, std::function<const ScreenData&()> data,
                     QWidget* parent);
    const FaceDescriptor& descriptor() const { return m_descriptor; }
    PreviewCanvas* preview() const { return m_preview; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override { return {190, heightForWidth(190)}; }
    // The card's height for a width, before the card exists.
    static int heightFor(const QString& faceID, int width);
    // Width over height of a face's preview, by its tile shape.
    static double previewAspect(const QString& faceID);
    // The width in points of the canvas a card draws its face on: the face's full layout is
    // drawn as on a canvas this wide, of the preview's proportions, and scaled down as a picture
    // onto the preview's pixels.
    static constexpr double faceCanvasWidth = 800;
    // The card's picture of a face, `pixels` large at `devicePixelRatio` pixels a point.
    static QImage previewPicture(const QString& faceID, const HorvexSettings& settings, const ScreenData& data,
                                 Date date, QSize pixels, double devicePixelRatio);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    FaceDescriptor m_descriptor;
    PreviewCanvas* m_preview;
};

// Every clock face by group, searchable and filterable, as live previews redrawn every second.
class ClockCatalogView : public JourneyPage {
    Q_OBJECT
public:
    ClockCatalogView(const HorvexSettings& settings, std::function<void(const ClockDetailContext&)> onOpenFace,
                     ClockCatalogSceneStorage* storage = &ClockCatalogSceneStorage::shared(),
                     QWidget* parent = nullptr);

    const HorvexSettings& settings() const { return m_settings; }
    void setSettings(const HorvexSettings& settings);
    // The data the previews draw with (the window's own; none until it has some).
    void setScreenData(const ScreenData& data);
    PreviewClock* previewClock() const { return m_clock; }
    QLineEdit* searchField() const { return m_search; }
    QComboBox* groupFilter() const { return m_filter; }
    // Ids of the groups shown, and of the faces each shows, in order.
    QStringList shownGroupIDs() const;
    QStringList shownFaceIDs(const QString& groupID) const;
    LazyGrid* grid(const QString& groupID) const;

    // The faces of a group that a query keeps, in group order.
    static QList<FaceDescriptor> matchingFaces(const ClockGroup& group, const QString& query);
    // The groups a filter value shows, in order (none for a value that names no group).
    static QList<ClockGroup> visibleGroups(const QString& selectedGroupID);

protected:
    void showEvent(QShowEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    // Tab and Shift+Tab follow the page as it reads: the search, the group filter, then every
    // card of every section in order, making a card that has not come into view yet.
    bool focusNextPrevChild(bool next) override;
    // Down in the search moves to the first card shown; Enter opens it.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The card at a position of the page's reading order (section, then card), made if need be.
    QWidget* cardAt(qsizetype section, int index);
    // Gives a card the keyboard and brings it into view below the pinned header.
    void focusCard(QWidget* card);
    void rebuildSections();
    void openFace(const ClockGroup& group, const QString& faceID);
    void updatePinnedHeader();
    void restoreScroll();

    HorvexSettings m_settings;
    ScreenData m_screenData;
    std::function<void(const ClockDetailContext&)> m_onOpenFace;
    ClockCatalogSceneStorage* m_storage;
    PreviewClock* m_clock;
    QLineEdit* m_search = nullptr;
    QComboBox* m_filter = nullptr;
    QWidget* m_sections = nullptr;
    QLabel* m_noMatch = nullptr;
    QLabel* m_pinned = nullptr;
    struct Section {
        QString groupID;
        QString name;
        QWidget* box;
        QLabel* header;
        LazyGrid* grid;
        QStringList faceIDs;
    };
    QList<Section> m_sectionList;
    bool m_restored = false;
};

// The instruments by category with the placements each is offered on.
class InformationCenterView : public JourneyPage {
    Q_OBJECT
public:
    explicit InformationCenterView(std::function<void(ControlCenterRoute, const InformationDescriptor&)> onOpenPlacement,
                                   QWidget* parent = nullptr);
    // The placements offered for an instrument, in order (widgets, displays).
    static QList<ControlCenterRoute> placements(const InformationDescriptor& descriptor);
};

} // namespace horvex
