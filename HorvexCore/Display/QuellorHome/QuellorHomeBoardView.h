#pragma once

// One scene of an imported Quellor Home workspace drawn as a board of tiles,
// each placed by its fraction of the board: a digital clock, a clock face, the
// current weather or the time in another zone; tiles that are not drawn
// natively show what stands in for them. Drawn into a GraphicsContext like a
// face, so it renders headless; QuellorHomeBoardWidget shows it in a window
// and redraws it every second.
//
//   QuellorHomeBoardView board{QuellorHomeDefaultCatalog::load(), sceneID,
//                              QuellorHomeSurface::screensaver, settings, data};
//   board.render(context, size, Date::now());

#include "Display/QuellorHome/QuellorHomeNativeBridge.h"
#include "Model/HorvexSettings.h"
#include "Model/ScreenData.h"
#include "Platform/Date.h"
#include "Platform/Surface/GraphicsContext.h"

#include <QImage>
#include <QList>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QTimeZone>
#include <QTimer>
#include <QWidget>

#include <optional>

namespace horvex {

// What a board drew, for hosts (accessibility) and tests: where each tile
// went, what it shows and what it says to a screen reader.
struct QuellorHomeBoardLayout {
    struct Tile {
        QString id;          // the tile instance's id
        QString content;     // "master-digital", "clock", "weather", "timezone" or "placeholder"
        RectF frame;         // in board points, before the burn-in drift
        std::optional<QString> faceID;  // the face a "clock" tile drew
        QStringList texts;   // the texts drawn, top to bottom
        QString symbol;      // the symbol drawn, if any
        QString accessibilityLabel;
    };
    QuellorHomeAspect aspect = QuellorHomeAspect::wide;
    std::optional<QString> variantID;  // none: "Layout unavailable" was drawn
    PointF drift;                      // offset of everything above the background, on the pixel grid
    QList<Tile> tiles;                 // in drawing order; omitted tiles are absent
    QString accessibilityLabel;        // the board's: "<workspace name> dashboard"

    std::optional<Tile> tile(const QString& id) const;
};

struct QuellorHomeBoardView {
    QuellorHomeImport imported;
    std::optional<QString> sceneID;  // none: the first scene
    QuellorHomeSurface surface = QuellorHomeSurface::home;
    HorvexSettings settings;
    ScreenData screenData;

    // Draws the whole board filling `size` for the instant `date`. Works from
    // the import, the settings and the data again each call; the background
    // and the tiles that hold still (no seconds, no face) are kept as one
    // picture per drawing thread, drawn again only when something they show
    // changes. `reduceMotion` is handed to the faces of clock tiles.
    void render(GraphicsContext& context, QSizeF size, Date date, bool reduceMotion = false,
                QuellorHomeBoardLayout* layout = nullptr) const;

    // How many times this thread has drawn a board's kept picture.
    static quint64 keptPictureDrawings();
    // How many times this thread has planned a board's tiles (how each is
    // drawn, whether it moves, the face a clock tile shows): once, and again
    // only when the layout, the manifest, the settings, the data or reduced
    // motion change.
    static quint64 tilePlansMade();

    // The screen shape a board of this size counts as: narrow below a
    // width-to-height ratio of 1.2, ultrawide above 2.05, wide between (both
    // ends included). A height of at most 1 point counts as 1.
    static QuellorHomeAspect aspect(QSizeF size);
    // A tile's frame on a board of this size.
    static RectF tileFrame(const QuellorHomeRect& rect, QSizeF size);
    // A theme colour: six hexadecimal digits once characters other than
    // letters and digits are trimmed from both ends ("#5cd9ff", "5CD9FF");
    // anything else is the application background.
    static Color themeColor(const QString& text);
    // The burn-in drift: on the screensaver surface with burn-in shift on,
    // 4 points along a circle turned once an hour by the UTC minute; else none.
    static PointF drift(QuellorHomeSurface surface, bool burnInShift, Date date);
    // The symbol of the weather tile for a WMO code (none: no weather).
    static QString weatherSymbolName(std::optional<qint64> weatherCode);
    // The zone of a tile's "tz": the zone it names when the system has it
    // (checked against the system's list; never opened as a path), else the
    // system zone, as for "local" or no entry.
    static QTimeZone tileTimeZone(const QuellorHomeJSONObject& config);
    // "2:05:09 PM", "2:05 PM", "14:05:09" or "14:05" in the zone.
    static QString timeText(Date date, const QTimeZone& zone, bool twelveHour, bool seconds);
    // The weekday, month and day in the current locale, in the zone.
    static QString dateText(Date date, const QTimeZone& zone);
};

// A window content that shows a board and redraws it once a second. Its
// accessible name is the board's accessibility label.
class QuellorHomeBoardWidget : public QWidget {
    Q_OBJECT
public:
    explicit QuellorHomeBoardWidget(QuellorHomeBoardView board, QWidget* parent = nullptr);

    const QuellorHomeBoardView& board() const { return board_; }
    void setBoard(QuellorHomeBoardView board);
    void setReduceMotion(bool reduceMotion);
    // What the last frame drew.
    const QuellorHomeBoardLayout& lastLayout() const { return layout_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QuellorHomeBoardView board_;
    QuellorHomeBoardLayout layout_;
    QTimer timer_;
    QImage frame_;
    bool reduceMotion_ = false;
};

} // namespace horvex
