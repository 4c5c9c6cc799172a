#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QImage>
#include <QWidget>

namespace horvex {

class FaceHostView;

// One round button of the host's chrome; paints its own symbol at the chrome's opacity.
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

// The area the face is drawn in; it takes the drags, taps and accessibility actions.
class FaceCanvasWidget : public QWidget {
    Q_OBJECT
public:
    explicit FaceCanvasWidget(FaceHostView* host);
    FaceHostView* host() const { return m_host; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    FaceHostView* m_host;
};

} // namespace horvex
