#pragma once

#include "Display/DashboardPreset.h"
#include "Model/ClockFace.h"
#include "Model/HorvexSettings.h"
#include "Model/ScreenData.h"
#include "Platform/Date.h"
#include "Platform/Frames/FrameDrawer.h"
#include "Platform/Surface/GraphicsContext.h"

#include <QImage>
#include <QList>
#include <QPushButton>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

namespace horvex {

// Where a board put its tiles and what it drew in them, for hosts and tests.
struct DashboardBoardLayout {
    struct Tile {
        DashboardTileContent content = DashboardTileContent::clock(QString());
        RectF rect;
        // Clock tiles: the face drawn (the word clock when the id is unknown).
        QString drawnFaceID;
        // Information tiles: whether a utility card was drawn, else the text tile's two lines.
        bool isCard = false;
        QString caption;
        QString value;
        // What a screen reader says for the tile.
        QString accessibilityLabel;
    };
    RectF board;         // the 16:9 board fitted into the offered size, centred
    double spacing = 0;  // S = max(m × 0.018, 8) with m the board's shorter side
    double padding = 0;  // P = max(m × 0.026, 10)
    std::optional<Tile> clock;
    QList<Tile> information;  // at most two, top first
    QString accessibilityLabel;  // "<preset name> dashboard"
};

// One dashboard preset drawn for one instant: a 16:9 board on the application
// background with the preset's first clock tile, 0.66 of the board wide, on
// the leading side and its first two information tiles stacked beside it. A
// pure function of its four fields; draws through GraphicsContext like a face.
//
// Clock tiles draw their face (the word clock for an id the gallery lacks) in
// the settings' palette or the face's own palettes, with reduced motion.
// Information tiles draw the home utility card at the medium tier, or, for an
// instrument without a card, a caption and a value ("Word Phrase" shows the
// time in words in local time).
struct DashboardBoard {
    DashboardPreset preset;
    HorvexSettings settings;
    ScreenData screenData;
    Date date;

    static double spacing(SizeF board);
    static double padding(SizeF board);
    // The largest 16:9 rectangle inside `offered`, centred.
    static RectF fittedBoard(SizeF offered);

    // Draws into `size` (the offered size; the board is fitted inside it).
    void render(GraphicsContext& context, SizeF size, DashboardBoardLayout* layout = nullptr) const;
    // Only the geometry and labels, without drawing.
    DashboardBoardLayout layout(SizeF size) const;

    // The clock tile's face environment for `faceID`.
    static FaceEnvironment clockEnvironment(const QString& faceID, const HorvexSettings& settings,
                                            const ScreenData& screenData);
    // The clock tile's spoken label: "<face name> clock, <time>".
    static QString clockAccessibilityLabel(const QString& faceID, const HorvexSettings& settings, Date date);
    // The text tile's value for an information id without a card.
    static QString textTileValue(const QString& informationID, Date date);

private:
    void draw(GraphicsContext* context, SizeF size, DashboardBoardLayout& layout) const;
};

// A board shown full window, redrawn every second, with a "Back" button in the
// top-leading corner that calls `onExit`. objectName "dashboard-display-<preset id>";
// the button's is "dashboard-back".
class DashboardDisplayView : public QWidget {
    Q_OBJECT
public:
    DashboardDisplayView(const DashboardPreset& preset, const HorvexSettings& settings, const ScreenData& screenData,
                         std::function<void()> onExit, QWidget* parent = nullptr);

    const DashboardPreset& preset() const { return m_preset; }
    const HorvexSettings& settings() const { return m_settings; }
    const ScreenData& screenData() const { return m_screenData; }
    // The instant of the frame shown now.
    Date frameDate() const { return m_date; }
    QPushButton* backButton() const { return m_back; }

    // Where the clock comes from; tests set a fixed one. Redraws at once.
    void setClock(std::function<Date()> clock);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void tick();

    DashboardPreset m_preset;
    HorvexSettings m_settings;
    ScreenData m_screenData;
    std::function<void()> m_onExit;
    std::function<Date()> m_clock = &Date::now;
    Date m_date;
    QTimer m_timer;
    QPushButton* m_back = nullptr;
    FrameDrawer m_drawer; // the board is drawn here: Qt fills in place there, on one core
};

} // namespace horvex
