#pragma once

#include "Display/SaverPresentationView.h"

#include <QAbstractButton>
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>
#include <functional>

class QScreen;

namespace horvex {

// The round button in the top-leading corner that ends Quellor Mode.
class QuellorExitButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit QuellorExitButton(QWidget* parent);
    QSize sizeHint() const override { return {44, 44}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QImage m_picture; // the button as painted, at the window's pixel ratio
};

// The note at the bottom that says how to leave; it fades out after four seconds and never
// takes input.
class QuellorHint : public QWidget {
    Q_OBJECT
public:
    explicit QuellorHint(QWidget* parent);
    static QString text();
    double opacity() const { return m_opacity; }
    void setOpacity(double opacity);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    double m_opacity = 1;
};

// One borderless, black, full-screen window of a Quellor Mode run: the presentation edge to
// edge, the exit button and the hint. It stays above panels and other windows, on every
// workspace, and takes the keyboard when made key.
class QuellorModeWindow : public QWidget {
    Q_OBJECT
public:
    QuellorModeWindow(QScreen* screen, const QRect& geometry, const SaverPresentation& presentation,
                      const HorvexSettings& settings, const ScreenData& data, bool reduceMotion,
                      std::function<void()> onExit);
    ~QuellorModeWindow() override;

    SaverPresentationView* presentationView() const { return m_view; }
    QuellorExitButton* exitButton() const { return m_exit; }
    QuellorHint* hint() const { return m_hint; }
    bool hintVisible() const { return m_hintVisible; }

    // Shows it over its whole screen, above everything.
    void present();

    // How long the hint stays, and how long it takes to fade.
    static constexpr int hintDurationMs = 4000;
    static constexpr int hintFadeMs = 600;

protected:
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    void markAboveAndSticky();
    void layoutChrome();

    QPointer<QScreen> m_screen;
    QRect m_geometry;
    SaverPresentationView* m_view = nullptr;
    QuellorExitButton* m_exit = nullptr;
    QuellorHint* m_hint = nullptr;
    bool m_reduceMotion = false;
    bool m_hintVisible = true;
    bool m_hintScheduled = false;
    QVariantAnimation m_fade;
};

} // namespace horvex
