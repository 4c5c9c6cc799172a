#pragma once

// What the face host lays over its face: the row of round buttons (back to the index, the
// controls), and two overlays that show for a while, the hint's chevrons and the intro card.

#include <QAbstractButton>
#include <QColor>
#include <QImage>
#include <QList>
#include <QObject>
#include <QRect>
#include <QRegion>
#include <QSize>
#include <QString>
#include <QTimer>
#include <QVariantAnimation>

#include <functional>
#include <tuple>

class QPainter;

namespace horvex {

class FaceCanvasWidget;
class FaceHostView;
class FaceTextScan;

// One round button of the chrome; paints its own symbol at the chrome's opacity.
class FaceHostChromeButton : public QAbstractButton {
    Q_OBJECT
public:
    FaceHostChromeButton(const QString& symbol, QWidget* parent);
    void setAccent(const QColor& accent);
    void setChromeOpacity(double opacity);
    QSize sizeHint() const override { return {44, 44}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_glyph;
    QColor m_accent;
    double m_opacity = 0.24;
    // The disc and the symbol as last drawn, opaque, for the accent below; each is laid at the
    // chrome's opacity in turn, as they were drawn.
    QImage m_disc;
    QImage m_symbol;
    QColor m_pictureAccent;
};

// Something laid over the face for a while: shown, hidden again after its time, fading in and
// out. It is drawn once at full strength into a picture that each paint lays at its opacity while
// it shows or fades, and drawn again only when what it shows (its key) changes.
class FaceHostOverlay {
public:
    // Shown for `seconds` each time it is shown, then `timeUp` is called (to hide it); `faded` is
    // told at each step of a fade.
    FaceHostOverlay(double seconds, int fadeMilliseconds, std::function<void()> faded,
                    std::function<void()> timeUp);
    FaceHostOverlay(const FaceHostOverlay&) = delete;
    FaceHostOverlay& operator=(const FaceHostOverlay&) = delete;

    // Starts the fade in or out; false when it was shown or hidden so already.
    bool setVisible(bool visible);
    // Counts its time from now.
    void startTime() { m_hide.start(); }
    bool visible() const { return m_visible; }
    double opacity() const { return m_opacity; }
    // Lays the picture of `area` (canvas points) at the overlay's opacity, drawing it first with
    // `draw` (in canvas points) when `key` is not what it shows.
    void lay(QPainter& painter, const QRect& area, double ratio, const QString& key,
             const std::function<void(QPainter&)>& draw);
    // Lets the picture go (once the overlay has faded out).
    void forget();

private:
    bool m_visible = false;
    double m_opacity = 0;
    QTimer m_hide;
    QVariantAnimation m_fade;
    QImage m_picture;
    QString m_key;
};

// The face host's chrome: the buttons' row (at the top, or at the bottom where the face writes
// under the top's buttons and not under the bottom's), the hint and the intro card.
class FaceHostChrome : public QObject {
    Q_OBJECT
public:
    FaceHostChrome(FaceHostView& host, FaceCanvasWidget* canvas, FaceTextScan* textScan);

    void showHint();
    void showIntro();
    bool hintVisible() const { return m_hint.visible(); }
    bool introVisible() const { return m_intro.visible(); }
    // Where the intro card was last drawn (empty before it has been).
    QRect introCardArea() const { return m_introCard; }
    bool below() const { return m_below; }

    // Where the hint, the card or a widget of the host lies over the face, in the coordinates of
    // the window `native`: all of it while the hint or the card shows.
    QRegion faceCover(const QWidget* native) const;
    // Paints what lies over the frame on the canvas: the hint and the intro card.
    void paint(QPainter& painter);
    // The buttons in the palette's accent.
    void refresh();
    // The row's place, for the host's size and the words the face writes.
    void place();

private:
    void setHintVisible(bool visible);
    void paintHint(QPainter& painter, double ratio);
    void paintIntro(QPainter& painter, double ratio);
    // The card's place, for cards of the sizes its words take at widths from the widest down:
    // the first size that fits clear of the words somewhere, else the widest over the fewest.
    // `chosen` gets the index of the size taken.
    QRect introCardAt(const QList<QSize>& cards, qsizetype* chosen) const;
    // Where the hint's chevrons lie on the canvas: one strip from the top one to the bottom one,
    // so a fade step repaints a single rectangle (Qt paints under one rectangle without
    // splitting the work into spans for its pooled threads).
    QRect hintArea() const;
    QRect hintBounds() const;

    FaceHostView& m_host;
    FaceCanvasWidget* m_canvas;
    FaceTextScan* m_textScan; // where the face writes, for the row and the card
    QWidget* m_row = nullptr;
    FaceHostChromeButton* m_backButton = nullptr;
    FaceHostChromeButton* m_controlsButton = nullptr;
    bool m_below = false;
    double m_rowOpacity = 0.24;
    QVariantAnimation m_rowFade;
    FaceHostOverlay m_hint;
    FaceHostOverlay m_intro;
    QRect m_introCard;
    // The corner last chosen for a card, and what it was chosen for.
    mutable std::tuple<QList<QSize>, QSize, bool, qint64> m_introCardAsked{};
    mutable QRect m_introCardChosen;
    mutable qsizetype m_introCardSize = 0;
};

} // namespace horvex
