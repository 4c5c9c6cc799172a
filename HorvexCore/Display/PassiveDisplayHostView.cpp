/*
 * Shows one presentation filling the widget, with an optional Back button over it, and leads the
 * button, the Escape shortcut and an Escape key press to exit() and the caller's callback. The
 * view starts with the caller's data; with a configured city, showEvent() creates and starts a
 * store whose data takes over. On each resize the view is stretched and the button gets a corner,
 * which for a face depends on a scan of where its words are.
 */
#include "Display/PassiveDisplayHostView.h"

#include "Data/ScreenDataStore.h"
#include "Faces/FaceTextScan.h"
#include "Platform/Surface/Symbols.h"
#include "Platform/Surface/TextAreas.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QShortcut>

namespace horvex {

namespace {

QFont headline(const QWidget* w)
{
    QFont f = w->font();
    f.setPixelSize(17);
    f.setWeight(QFont::DemiBold);
    return f;
}

} // namespace

// ---- Back button ---------------------------------------------------------------------------

PassiveExitButton::PassiveExitButton(QWidget* parent) : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("passive-display-exit"));
    setText(QStringLiteral("Back"));
    setAccessibleName(QStringLiteral("Back"));
    setCursor(Qt::PointingHandCursor);
}

QSize PassiveExitButton::sizeHint() const
{
    const QFontMetrics fm(headline(this));
    const int icon = fm.height();
    // With a font height of 20 and a text 40 wide this gives 16 + 20 + 4 + 40 + 16 = 96 by max(44,
    // 32) = 44.
    return {16 + icon + 4 + fm.horizontalAdvance(text()) + 16, std::max(44, fm.height() + 12)};
}

void PassiveExitButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 10, 10);
    // A prominent button tinted black, a little lighter while pressed.
    p.fillPath(shape, QColor::fromRgbF(0, 0, 0, isDown() ? 0.45 : 0.58));
    const QFont font = headline(this);
    const QFontMetrics fm(font);
    p.setPen(Qt::white);
    p.setFont(Symbols::font(fm.height()));
    const QRect icon(16, (height() - fm.height()) / 2, fm.height(), fm.height());
    p.drawText(icon, Qt::AlignCenter, Symbols::glyph(QStringLiteral("chevron.backward")));
    p.setFont(font);
    // QRect::right() is one less than left plus width, so + 5 makes the gap of 4 that sizeHint()
    // counts: for an icon of 20 it is 35, and the text starts at 40.
    p.drawText(QRect(icon.right() + 5, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}

// ---- Host ----------------------------------------------------------------------------------

PassiveDisplayHostView::PassiveDisplayHostView(const SaverPresentation& presentation, const HorvexSettings& settings,
                                               const ScreenData& screenData,
                                               const std::optional<DisplayConfiguration>& configuration,
                                               QuellorHomeSurface surface, bool showsExitControl,
                                               std::function<void()> onExit, QWidget* parent)
    : QWidget(parent),
      m_presentation(presentation.normalized()),
      m_settings(configuration ? configuration->applying(settings) : settings),
      m_screenData(screenData),
      m_usesConfiguredDataStore(configuration && configuration->city),
      m_onExit(std::move(onExit))
{
    setObjectName(QStringLiteral("passive-display-host"));
    setFocusPolicy(Qt::StrongFocus);
    m_view = new SaverPresentationView(m_presentation, m_settings, m_screenData, surface, this);
    if (showsExitControl) {
        m_exit = new PassiveExitButton(this);
        connect(m_exit, &QAbstractButton::clicked, this, [this] { exit(); });
        if (m_presentation.kind == SaverPresentation::Kind::face) {
            m_textScan = new FaceTextScan(this);
            connect(m_textScan, &FaceTextScan::scanned, this, [this] { placeExit(); });
        }
    }
    // Escape leaves whether or not the button is shown.
    auto* cancel = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // With this context the shortcut also works while a child such as the Back button has the
    // focus.
    cancel->setContext(Qt::WidgetWithChildrenShortcut);
    connect(cancel, &QShortcut::activated, this, [this] { exit(); });
}

PassiveDisplayHostView::~PassiveDisplayHostView() = default;

ScreenDataStore* PassiveDisplayHostView::store()
{
    if (!m_store) {
        // The closure owns this copy, so the store is given the same settings for as long as it
        // lives.
        const HorvexSettings fixed = m_settings;
        m_store = ScreenDataStore::placeStore([fixed] { return fixed; }, refreshInterval, this);
        connect(m_store.data(), &ScreenDataStore::dataChanged, this,
                [this](const ScreenData& data) { m_view->setScreenData(data); });
        m_view->setScreenData(m_store->data());
    }
    return m_store;
}

void PassiveDisplayHostView::setScreenData(const ScreenData& data)
{
    m_screenData = data;
    if (!m_usesConfiguredDataStore)
        m_view->setScreenData(data);
}

void PassiveDisplayHostView::exit()
{
    if (m_onExit)
        m_onExit();
}

void PassiveDisplayHostView::resizeEvent(QResizeEvent*)
{
    m_view->setGeometry(rect());
    if (m_exit) {
        m_exit->resize(m_exit->sizeHint());
        // Comes before the isCurrent() check below, so that the check is about the new size. A
        // button still at (0, 0) has not been placed yet and gets a corner at once; a later
        // `scanned` signal places it again.
        if (m_textScan)
            m_textScan->follow(m_presentation.payloadID, QSizeF(size()), m_view->environment());
        // Where it was until the face's words at the new size are found.
        if (!m_textScan || m_textScan->isCurrent() || m_exit->pos().isNull())
            placeExit();
        m_exit->raise();
    }
}

void PassiveDisplayHostView::placeExit()
{
    const QSize button = m_exit->size();
    const int right = width() - 24 - button.width(), bottom = height() - 24 - button.height();
    // The order is top left, top right, bottom left, bottom right. In a 1920 by 1080 window a 96
    // by 44 button gets right = 1800 and bottom = 1012.
    const QList<QRectF> corners{QRectF(QPointF(24, 24), button), QRectF(QPointF(right, 24), button),
                                QRectF(QPointF(24, bottom), button), QRectF(QPointF(right, bottom), button)};
    int corner = 0;
    // The burn-in drift moves the words by up to 4 points: 6 keeps them apart.
    if (m_textScan && m_textScan->isCurrent())
        corner = std::max(0, TextAreas::clearest(corners, m_textScan->ink(), 6));
    // Corner 0, the top left, also stands when there is no scan, the scan is out of date or
    // clearest() returns a negative index.
    m_exit->move(corners.at(corner).topLeft().toPoint());
}

void PassiveDisplayHostView::showEvent(QShowEvent*)
{
    // Started on show, not in the constructor, so a host that is never shown creates no store.
    if (m_usesConfiguredDataStore)
        store()->start();
    setFocus(Qt::OtherFocusReason);
}

void PassiveDisplayHostView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        exit();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace horvex
