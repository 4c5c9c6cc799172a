#pragma once

#include <QWidget>

namespace horvex {

class FaceHostView;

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
