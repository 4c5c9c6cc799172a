#pragma once

#include "Platform/Date.h"
#include "Platform/Frames/FrameSchedule.h"

#include <QAbstractButton>
#include <QImage>
#include <QLayout>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class QButtonGroup;
class QThreadPool;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace horvex {

// Fonts, colours and the card frame the journeys share.
namespace JourneyStyle {
QFont font(int pixels, QFont::Weight weight = QFont::Normal);
QFont largeTitle();
QFont title2();
QFont title3();
QFont headline();
QFont subheadline();
QFont callout();
QFont footnote();
QFont caption(QFont::Weight weight = QFont::Normal);
QFont caption2(QFont::Weight weight = QFont::Normal);
QColor secondary();
QColor tertiary();
QLabel* label(const QString& text, const QFont& font, const QColor& color, QWidget* parent, bool wrap = false);
// White at 0.055 in a rounded rectangle outlined with white at 0.1, one point wide.
void paintCardFrame(QPainter& painter, const QRectF& rect, double radius = 18);
// The same for a card that can be pressed and focused: lighter while down, a cyan outline
// while it has the keyboard.
void paintButtonCardFrame(QPainter& painter, const QRectF& rect, bool down, bool focused);
// A search field in the rounded-border style.
void styleSearchField(QLineEdit* field);
// A link that is a button to the keyboard: Tab stops on it and shows the focus ring, and Enter
// or Space opens it, as a click does.
QPushButton* linkButton(const QString& text, QWidget* parent);
// The padding inside the card frame.
constexpr int cardPadding = 13;
} // namespace JourneyStyle

// Search that ignores letter case by the rules of the user's locale while accents and
// other marks still count. The query is trimmed of white space and newlines first; an
// empty query matches everything.
namespace JourneySearch {
QString normalizedQuery(const QString& text);
bool contains(const QString& text, const QString& query);
} // namespace JourneySearch

// A symbol that adorns the text beside it: drawn as a label would draw it, but with no name for
// a screen reader to read out (a label's name would be its private-use character).
class SymbolView : public QWidget {
    Q_OBJECT
public:
    SymbolView(const QString& symbol, int pixels, const QColor& color, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_glyph;
    QFont m_font;
    QColor m_color;
};

// A vertical page on the application's background: a scroll area whose content is one
// column with the given spacing, padded on every side.
class JourneyPage : public QScrollArea {
    Q_OBJECT
public:
    JourneyPage(const QString& identifier, int spacing, QWidget* parent = nullptr);
    QVBoxLayout* column() const { return m_column; }
    QWidget* content() const { return m_content; }

private:
    QWidget* m_content;
    QVBoxLayout* m_column;
};

// The title block at the top of a journey.
class JourneyIntro : public QWidget {
    Q_OBJECT
public:
    JourneyIntro(const QString& title, const QString& message, QWidget* parent = nullptr);
};

// A collapsible box of numbered steps with an optional outside link.
class SetupGuide : public QWidget {
    Q_OBJECT
public:
    SetupGuide(const QString& title, const QStringList& steps, const std::optional<QString>& linkTitle,
               const std::optional<QUrl>& linkURL, bool expanded, QWidget* parent = nullptr);
    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);
    QAbstractButton* header() const { return m_header; }
    static QString identifier(const QString& title);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QAbstractButton* m_header = nullptr;
    QWidget* m_body = nullptr;
    bool m_expanded = false;
};

// Widgets side by side that wrap onto further rows where the row is too narrow for them all,
// so that every one stays within reach; as narrow as its widest item. Shared: each row's
// width is shared out among its items (segments); natural: items keep their own width.
class WrappingRow : public QLayout {
public:
    enum class Fill { share, natural };
    explicit WrappingRow(Fill fill, QWidget* parent = nullptr);
    ~WrappingRow() override;
    void addItem(QLayoutItem* item) override { m_items.append(item); }
    int count() const override { return int(m_items.size()); }
    QLayoutItem* itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return place(QRect(0, 0, width, 0), false); }
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Lays the items out in `rect` (or only measures); the height used.
    int place(const QRect& rect, bool apply) const;

    Fill m_fill;
    QList<QLayoutItem*> m_items;
};

// A row of exclusive segments; the container carries the identifier, each segment the
// identifier followed by "-" and its position.
class SegmentedControl : public QWidget {
    Q_OBJECT
public:
    SegmentedControl(const QString& identifier, const QString& accessibleName, const QStringList& titles,
                     int selected, QWidget* parent = nullptr);
    int selected() const;
    void setSelected(int index);
    QAbstractButton* segment(int index) const;

signals:
    // Only for a choice the user makes.
    void selectionChanged(int index);

private:
    QButtonGroup* m_group;
};

// The instant a page's previews draw and a stamp that changes whenever they must draw
// again (a tick of the page's timeline, or new inputs).
//
// The timeline turns with the wall clock: a page of minute previews ticks just after each
// minute begins, however far into a minute the page was built, so its clocks change with
// the widgets and the clocks on screen rather than up to a minute after them.
class PreviewClock : public QObject {
    Q_OBJECT
public:
    // `step`: FrameSchedule::Step::second or FrameSchedule::Step::minute.
    PreviewClock(FrameSchedule::Step step, QObject* parent = nullptr);
    Date date() const { return m_date; }
    FrameSchedule::Step step() const { return m_schedule.step(); }
    // Milliseconds until the next tick.
    int msecsToNextTick() const { return m_schedule.remaining(); }
    qint64 stamp() const { return m_stamp; }
    // Everything is due again (new settings or data), at the same instant.
    void invalidate();
    void tick();
    // Draws one due, visible preview per turn of the event loop, so scrolling and typing
    // never wait for a screenful of pictures.
    void requestRender();
    void enroll(class PreviewCanvas* canvas);
    quint64 previewsDrawn() const { return m_drawn; }
    // A drawing started or ended (kept by the canvases).
    void noteStarted() { ++m_inFlight; }
    void noteFinished(double ms, const QString& what);
    // The threads previews are drawn on: few, so that a screenful of previews cannot take
    // every core from the faces on display.
    static QThreadPool& pool();
    // The slowest picture drawn so far (for measurements): milliseconds and what drew it.
    double slowestPreviewMs() const { return m_slowestMs; }
    QString slowestPreview() const { return m_slowest; }

signals:
    void ticked();

private:
    void renderNext();

    FrameSchedule m_schedule;
    QTimer m_renderTimer;
    Date m_date;
    qint64 m_stamp = 1;
    quint64 m_drawn = 0;
    int m_inFlight = 0;
    double m_slowestMs = 0;
    QString m_slowest;
    QList<QPointer<PreviewCanvas>> m_canvases;
};

// A picture of a fixed aspect ratio, clipped to a rounded rectangle, drawn only while it is
// on screen and out of date. The renderer is asked on the GUI thread for a drawing job that
// holds copies of everything it reads; the job runs on a worker thread and its picture comes
// back to the GUI thread, so an expensive face never holds up scrolling or typing.
class PreviewCanvas : public QWidget {
    Q_OBJECT
public:
    using Job = std::function<QImage()>;
    using Renderer = std::function<Job(QSize pixels, double devicePixelRatio, Date date)>;
    PreviewCanvas(PreviewClock* clock, double aspect, double radius, QColor background, Renderer renderer,
                  QWidget* parent = nullptr);
    ~PreviewCanvas() override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    bool isOnScreen() const;
    bool isCurrent() const;
    bool isDrawing() const { return m_drawing; }
    // Starts drawing; false when nothing was due or a drawing is under way.
    bool render();
    const QImage& image() const { return m_image; }
    // Continuous drawing on its own timer while on screen (After Dark cards).
    void animate(int intervalMs);
    // Back to drawing only when out of date; the picture shown is drawn once more at once.
    void stopAnimating();
    bool isAnimating() const { return m_animation && m_animation->isActive(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QPointer<PreviewClock> m_clock;
    double m_aspect;
    double m_radius;
    QColor m_background;
    Renderer m_renderer;
    QImage m_image;
    qint64 m_stamp = -1;
    QSize m_drawnSize;
    bool m_drawing = false;
    // A moving frame was still being drawn when the animation stopped: the picture it brings is
    // out of date on arrival, so the standing one is drawn after it.
    bool m_outdatedOnArrival = false;
    QTimer* m_animation = nullptr;
};

// An adaptive grid whose items are made only when their row comes into the visible part
// of the enclosing scroll area; once made they stay. Columns are at least `minColumn` and
// at most `maxColumn` wide, `spacing` apart, centred.
class LazyGrid : public QWidget {
    Q_OBJECT
public:
    using Factory = std::function<QWidget*(int index, QWidget* parent)>;
    using Estimate = std::function<int(int index, int columnWidth)>;
    LazyGrid(int minColumn, int maxColumn, int spacing, QWidget* parent = nullptr);
    void setItems(int count, Factory factory, Estimate estimate);
    int count() const { return m_count; }
    // The item at an index, when it has been made.
    QWidget* item(int index) const;
    int madeCount() const;
    int columns() const { return m_columns; }
    int columnWidth() const { return m_columnWidth; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // Makes every item up to and including this one and returns it (tests, scrolling to a card).
    QWidget* ensureItem(int index);
    // Places the items again soon: one of them changed its height.
    void scheduleRelayout();

protected:
    void resizeEvent(QResizeEvent*) override;
    void moveEvent(QMoveEvent*) override;
    void showEvent(QShowEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void attach();
    void relayout();
    QWidget* makeItem(int index);
    void placeInTabOrder(int index);
    int itemHeight(int index, int columnWidth) const;
    int rowHeight(int firstIndex, int columns, int columnWidth) const;
    QRect visibleArea() const;

    int m_minColumn, m_maxColumn, m_spacing;
    int m_count = 0;
    Factory m_factory;
    Estimate m_estimate;
    QList<QPointer<QWidget>> m_items;
    int m_columns = 1;
    int m_columnWidth = 0;
    int m_height = 0;
    bool m_laying = false;
    bool m_pending = false;
    QPointer<QScrollArea> m_area;
    const QObject* m_viewport = nullptr; // the area's viewport, whose resizes this grid watches
};

} // namespace horvex
