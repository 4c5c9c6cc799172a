#include "QuellorModeWindow.h"

#include "Model/FacePalette.h"
#include "Platform/Surface/Symbols.h"
#include "Platform/Frames/ViewExposure.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QWindow>

#include "X11Desktop.h"

namespace horvex {

// ---- Exit button -----------------------------------------------------------------------

QuellorExitButton::QuellorExitButton(QWidget* parent) : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("quellor-mode-exit"));
    setAccessibleName(QStringLiteral("Exit Quellor Mode"));
    setAccessibleDescription(QStringLiteral("Returns to the desktop"));
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(44, 44);
}

void QuellorExitButton::paintEvent(QPaintEvent*)
{
    // Painted again with every frame of the face beneath it. Its round fill, painted afresh on the
    // window's thread, is cut into pieces for every thread of Qt's pool, each woken for it 30
    // times a second on every screen: it is drawn once into a picture and copied from there.
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (m_picture.size() != pixels || m_picture.devicePixelRatio() != ratio) {
        m_picture = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        m_picture.setDevicePixelRatio(ratio);
        m_picture.fill(Qt::transparent);
        QPainter p(&m_picture);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgbF(0, 0, 0, 0.42));
        p.drawEllipse(rect());
        p.setPen(QColor::fromRgbF(1, 1, 1, 0.82));
        p.setFont(Symbols::font(17));
        p.drawText(rect(), Qt::AlignCenter, Symbols::glyph(QStringLiteral("xmark")));
    }
    QPainter(this).drawImage(QPoint(0, 0), m_picture);
}

// ---- Hint --------------------------------------------------------------------------------

QuellorHint::QuellorHint(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setObjectName(QStringLiteral("quellor-mode-hint"));
    // Hidden from assistive technology: the exit button says the same.
    setAccessibleName(QString());
}

QString QuellorHint::text() { return QStringLiteral("Quellor Mode · Press Esc or use any input to exit"); }

void QuellorHint::setOpacity(double opacity)
{
    m_opacity = opacity;
    update();
}

static QFont hintFont(const QWidget* w)
{
    QFont f = w->font();
    f.setPixelSize(16);
    f.setWeight(QFont::DemiBold);
    return f;
}

QSize QuellorHint::sizeHint() const
{
    const QFontMetrics fm(hintFont(this));
    const int icon = fm.height();
    return {18 + icon + 6 + fm.horizontalAdvance(text()) + 18, 11 + fm.height() + 11};
}

void QuellorHint::paintEvent(QPaintEvent*)
{
    if (m_opacity <= 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(m_opacity);
    QPainterPath capsule;
    capsule.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    p.fillPath(capsule, QColor::fromRgbF(0, 0, 0, 0.48));
    const QFont font = hintFont(this);
    const QFontMetrics fm(font);
    const QColor ink = QColor::fromRgbF(1, 1, 1, 0.84);
    p.setPen(ink);
    p.setFont(Symbols::font(int(fm.height() * 0.9)));
    const QRect iconRect(18, 11, fm.height(), fm.height());
    p.drawText(iconRect, Qt::AlignCenter, Symbols::glyph(QStringLiteral("display.2")));
    p.setFont(font);
    p.drawText(QRect(iconRect.right() + 7, 11, width(), fm.height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}

// ---- Window ------------------------------------------------------------------------------

QuellorModeWindow::QuellorModeWindow(QScreen* screen, const QRect& geometry, const SaverPresentation& presentation,
                                     const HorvexSettings& settings, const ScreenData& data, bool reduceMotion,
                                     std::function<void()> onExit)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_screen(screen),
      m_geometry(geometry),
      m_reduceMotion(reduceMotion)
{
    setObjectName(QStringLiteral("quellor-mode-window"));
    setWindowTitle(QStringLiteral("Quellor Mode"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    // Pointer moves without a button held must reach the input monitor too.
    setMouseTracking(true);
    setCursor(Qt::BlankCursor);

    m_view = new SaverPresentationView(presentation, settings, data, QuellorHomeSurface::screensaver, this);
    // The exit button and the hint only draw over the picture: its frames go straight to the window.
    m_view->frames().sendStraightToWindow(true);
    m_exit = new QuellorExitButton(this);
    connect(m_exit, &QAbstractButton::clicked, this, [onExit = std::move(onExit)] {
        if (onExit)
            onExit();
    });
    m_hint = new QuellorHint(this);

    m_fade.setStartValue(1.0);
    m_fade.setEndValue(0.0);
    m_fade.setDuration(hintFadeMs);
    m_fade.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { m_hint->setOpacity(v.toDouble()); });

    setGeometry(geometry);
    if (screen) {
        // The window belongs to its own screen from the start (another X screen is another root).
        create();
        if (QWindow* handle = windowHandle())
            handle->setScreen(screen);
    }
}

void QuellorModeWindow::markAboveAndSticky()
{
    // The window manager reads the wanted states when the window is mapped.
    X11Desktop::requestFullScreenAboveOnAllWorkspaces(winId());
}

void QuellorModeWindow::present()
{
    if (m_screen && windowHandle() && windowHandle()->screen() != m_screen)
        windowHandle()->setScreen(m_screen);
    setGeometry(m_geometry);
    markAboveAndSticky();
    showFullScreen();
    // Without a window manager nobody sizes a full-screen window: do it ourselves.
    setGeometry(m_geometry);
    raise();
}

void QuellorModeWindow::resizeEvent(QResizeEvent*)
{
    m_view->setGeometry(rect());
    layoutChrome();
    if (isVisible())
        ViewExposure::addCoveringWindow(this); // what it hides follows its geometry
}

void QuellorModeWindow::hideEvent(QHideEvent*) { ViewExposure::removeCoveringWindow(this); }

QuellorModeWindow::~QuellorModeWindow() { ViewExposure::removeCoveringWindow(this); }

void QuellorModeWindow::layoutChrome()
{
    m_exit->move(20, 20);
    const QSize hint = m_hint->sizeHint();
    m_hint->setGeometry((width() - hint.width()) / 2, height() - 28 - hint.height(), hint.width(), hint.height());
    m_exit->raise();
    m_hint->raise();
}

void QuellorModeWindow::showEvent(QShowEvent*)
{
    // Windows of ours under it (the face host, a board) stop drawing while it covers them.
    ViewExposure::addCoveringWindow(this);
    if (m_hintScheduled)
        return;
    m_hintScheduled = true;
    // Once per window: the hint goes four seconds after it was first shown and does not return.
    QTimer::singleShot(hintDurationMs, this, [this] {
        m_hintVisible = false;
        if (m_reduceMotion)
            m_hint->setOpacity(0);
        else
            m_fade.start();
    });
}

} // namespace horvex
