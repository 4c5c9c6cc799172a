#include "Host/FaceHostChrome.h"

#include "Faces/FaceTextScan.h"
#include "Host/FaceCanvas.h"
#include "Host/FaceHostView.h"
#include "Platform/Surface/Color.h"
#include "Platform/Surface/Symbols.h"
#include "Platform/Surface/TextAreas.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <limits>

namespace horvex {

namespace {

constexpr double hintSeconds = 1.6;
constexpr double introSeconds = 4.0;

QColor withAlpha(QColor c, double alpha)
{
    c.setAlphaF(float(std::clamp(alpha, 0.0, 1.0) * c.alphaF()));
    return c;
}

// A transparent picture of `size` points, to draw something in at full strength.
QImage transparentPicture(QSize size, double ratio)
{
    QImage image((QSizeF(size) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    return image;
}

} // namespace

// ---- Button ----------------------------------------------------------------------

FaceHostChromeButton::FaceHostChromeButton(const QString& symbol, QWidget* parent)
    : QAbstractButton(parent), m_glyph(Symbols::glyph(symbol)), m_accent(Qt::white)
{
    setFixedSize(44, 44);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
}

void FaceHostChromeButton::setAccent(const QColor& accent)
{
    if (m_accent != accent) {
        m_accent = accent;
        update();
    }
}

void FaceHostChromeButton::setChromeOpacity(double opacity)
{
    if (m_opacity != opacity) {
        m_opacity = opacity;
        update();
    }
}

void FaceHostChromeButton::paintEvent(QPaintEvent*)
{
    // The button lies over the face and is painted again with every frame of it. Drawn afresh,
    // its smooth disc is enough spans for Qt to hand slices of it to every pooled thread (and
    // wake each) on every frame; its finished pictures are plain copies of a few rows. The disc
    // and the symbol are drawn apart at full strength and each laid at the chrome's opacity, the
    // symbol over the disc, as drawing both at that opacity would lay them: a fade of the chrome
    // draws neither again.
    const double ratio = devicePixelRatioF();
    if (m_disc.isNull() || m_pictureAccent != m_accent || m_disc.devicePixelRatio() != ratio) {
        m_disc = transparentPicture(size(), ratio);
        QPainter disc(&m_disc);
        disc.setRenderHint(QPainter::Antialiasing);
        disc.setPen(Qt::NoPen);
        disc.setBrush(QColor(0, 0, 0, int(0.35 * 255)));
        disc.drawEllipse(rect());
        m_symbol = transparentPicture(size(), ratio);
        QPainter symbol(&m_symbol);
        symbol.setRenderHint(QPainter::Antialiasing);
        symbol.setFont(Symbols::font(26));
        symbol.setPen(withAlpha(m_accent, 0.75));
        symbol.drawText(rect(), Qt::AlignCenter, m_glyph);
        m_pictureAccent = m_accent;
    }
    QPainter p(this);
    p.setOpacity(m_opacity);
    p.drawImage(QPoint(0, 0), m_disc);
    p.drawImage(QPoint(0, 0), m_symbol);
}

// ---- Overlay ---------------------------------------------------------------------

FaceHostOverlay::FaceHostOverlay(double seconds, int fadeMilliseconds, std::function<void()> faded,
                                 std::function<void()> timeUp)
{
    m_hide.setSingleShot(true);
    m_hide.setInterval(int(seconds * 1000));
    QObject::connect(&m_hide, &QTimer::timeout, std::move(timeUp));
    m_fade.setEasingCurve(QEasingCurve::InOutQuad);
    m_fade.setDuration(fadeMilliseconds);
    QObject::connect(&m_fade, &QVariantAnimation::valueChanged,
                     [this, faded = std::move(faded)](const QVariant& v) {
                         m_opacity = v.toDouble();
                         faded();
                     });
}

bool FaceHostOverlay::setVisible(bool visible)
{
    if (m_visible == visible)
        return false;
    m_visible = visible;
    // It fades even when motion is reduced.
    m_fade.stop();
    m_fade.setStartValue(m_opacity);
    m_fade.setEndValue(visible ? 1.0 : 0.0);
    m_fade.start();
    return true;
}

void FaceHostOverlay::lay(QPainter& painter, const QRect& area, double ratio, const QString& key,
                          const std::function<void(QPainter&)>& draw)
{
    if (m_key != key) {
        m_picture = transparentPicture(area.size(), ratio);
        m_key = key;
        QPainter q(&m_picture);
        q.setRenderHint(QPainter::Antialiasing);
        q.setRenderHint(QPainter::TextAntialiasing);
        q.translate(-area.topLeft());
        draw(q);
    }
    painter.save();
    painter.setOpacity(m_opacity);
    painter.drawImage(area.topLeft(), m_picture);
    painter.restore();
}

void FaceHostOverlay::forget()
{
    m_picture = QImage();
    m_key.clear();
}

// ---- Chrome ----------------------------------------------------------------------

FaceHostChrome::FaceHostChrome(FaceHostView& host, FaceCanvasWidget* canvas, FaceTextScan* textScan)
    : QObject(&host), m_host(host), m_canvas(canvas), m_textScan(textScan),
      // A fade repaints only what fades: a whole canvas painted each step of it (the frame copied,
      // and Qt handing the spans of a large paint to its pooled threads) cost as much in half a
      // second as the face costs in minutes.
      m_hint(hintSeconds, 450, [this] { m_canvas->update(hintArea()); }, [this] { setHintVisible(false); }),
      m_intro(introSeconds, 500,
              [this] {
                  // The card's place is known once it was painted; until then the canvas is
                  // painted whole.
                  if (m_introCard.isEmpty())
                      m_canvas->update();
                  else
                      m_canvas->update(m_introCard.adjusted(-3, -3, 3, 3));
              },
              [this] { m_intro.setVisible(false); })
{
    m_row = new QWidget(&host);
    m_row->setObjectName(QStringLiteral("face-chrome"));
    auto* row = new QHBoxLayout(m_row);
    row->setContentsMargins(18, 18, 18, 18);
    m_backButton = new FaceHostChromeButton(QStringLiteral("chevron.backward"), m_row);
    m_backButton->setObjectName(QStringLiteral("face-back-to-grid"));
    m_backButton->setAccessibleName(QStringLiteral("Back to index"));
    m_controlsButton = new FaceHostChromeButton(QStringLiteral("slider.horizontal.3"), m_row);
    m_controlsButton->setObjectName(QStringLiteral("face-open-controls"));
    m_controlsButton->setAccessibleName(QStringLiteral("Open controls"));
    row->addWidget(m_backButton);
    row->addStretch(1);
    row->addWidget(m_controlsButton);
    connect(m_backButton, &QAbstractButton::clicked, this, [this] { m_host.perform(GestureCommand::backToIndex); });
    connect(m_controlsButton, &QAbstractButton::clicked, this, [this] { m_host.perform(GestureCommand::openControls); });
    connect(m_textScan, &FaceTextScan::scanned, this, [this] {
        place();
        m_canvas->update();
    });

    m_rowFade.setEasingCurve(QEasingCurve::InOutQuad);
    m_rowFade.setDuration(450);
    connect(&m_rowFade, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_rowOpacity = v.toDouble();
        m_backButton->setChromeOpacity(m_rowOpacity);
        m_controlsButton->setChromeOpacity(m_rowOpacity);
    });
    refresh();
}

void FaceHostChrome::showHint()
{
    setHintVisible(true);
    m_hint.startTime();
}

void FaceHostChrome::setHintVisible(bool visible)
{
    if (!m_hint.setVisible(visible))
        return;
    // The row fades with the hint; when motion is reduced it does not animate.
    const double opacity = visible ? 1.0 : 0.24;
    m_rowFade.stop();
    if (m_host.reduceMotion()) {
        m_rowOpacity = opacity;
        m_backButton->setChromeOpacity(opacity);
        m_controlsButton->setChromeOpacity(opacity);
    } else {
        m_rowFade.setStartValue(m_rowOpacity);
        m_rowFade.setEndValue(opacity);
        m_rowFade.start();
    }
}

void FaceHostChrome::showIntro()
{
    m_intro.setVisible(true);
    m_intro.startTime();
}

QRegion FaceHostChrome::faceCover(const QWidget* native) const
{
    if (m_hint.opacity() > 0 || m_intro.opacity() > 0)
        return native->rect();
    // The row paints nothing of its own (it spans the top of the face only to lay out its
    // buttons): only the buttons in it lie over the face.
    QRegion cover;
    for (const QWidget* parent : {static_cast<const QWidget*>(&m_host), static_cast<const QWidget*>(m_canvas),
                                 static_cast<const QWidget*>(m_row)})
        for (const QObject* child : parent->children()) {
            const auto* widget = qobject_cast<const QWidget*>(child);
            if (child != m_canvas && child != m_row && widget && !widget->isWindow() && widget->isVisible())
                cover += QRect(widget->mapTo(native, QPoint(0, 0)), widget->size());
        }
    return cover;
}

void FaceHostChrome::paint(QPainter& p)
{
    // Over the frame (FaceFrames::paint).
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const double ratio = m_canvas->devicePixelRatioF();
    if (m_hint.opacity() > 0 && m_host.hasCategorySiblings())
        paintHint(p, ratio);
    else if (m_hint.opacity() <= 0)
        m_hint.forget();
    // The card waits for the face's words to be found, so it never lands on them first.
    if (m_intro.opacity() > 0 && m_textScan->isCurrent())
        paintIntro(p, ratio);
    else if (m_intro.opacity() <= 0)
        m_intro.forget();
}

void FaceHostChrome::paintHint(QPainter& p, double ratio)
{
    const QColor accent = m_host.currentPalette().accent.toQColor();
    const QRect strip = hintArea();
    const QString key = QStringLiteral("%1 %2 %3 %4 %5")
                            .arg(strip.width()).arg(strip.height()).arg(m_canvas->height()).arg(ratio)
                            .arg(accent.rgba());
    m_hint.lay(p, strip, ratio, key, [&](QPainter& q) {
        q.setPen(withAlpha(accent, 0.45));
        q.setFont(Symbols::font(34));
        const QRect area = hintBounds();
        q.drawText(area, Qt::AlignHCenter | Qt::AlignTop, Symbols::glyph(QStringLiteral("chevron.compact.up")));
        q.drawText(area, Qt::AlignHCenter | Qt::AlignBottom, Symbols::glyph(QStringLiteral("chevron.compact.down")));
    });
}

void FaceHostChrome::paintIntro(QPainter& p, double ratio)
{
    const FaceDescriptor& d = m_host.currentDescriptor();
    const FacePalette palette = m_host.currentPalette();
    const QColor accent = palette.accent.toQColor();
    QFont title = m_host.font();
    title.setPixelSize(17);
    title.setWeight(QFont::DemiBold);
    QFont body = m_host.font();
    body.setPixelSize(15);
    const QFontMetrics tm(title), bm(body);
    // Its words at most 340 wide; narrower where a face leaves only narrow margins free of
    // its own words (Word Clock's letters run nearly from edge to edge).
    struct Layout {
        int maxText;
        QRect titleRect, bodyRect;
    };
    QList<Layout> layouts;
    QList<QSize> sizes;
    for (const int maxText : {340, 300, 260, 220, 190, 160, 140}) {
        const QRect titleRect = tm.boundingRect(QRect(0, 0, maxText, 1000), Qt::TextWordWrap, d.name);
        const QRect bodyRect = bm.boundingRect(QRect(0, 0, maxText, 1000), Qt::TextWordWrap, d.blurb);
        const int textWidth = std::max(titleRect.width(), bodyRect.width());
        layouts.append({maxText, titleRect, bodyRect});
        sizes.append(QSize(textWidth + 28, titleRect.height() + 4 + bodyRect.height() + 28));
    }
    qsizetype chosen = 0;
    const QRect card = introCardAt(sizes, &chosen);
    const int maxText = layouts.at(chosen).maxText;
    const QRect titleRect = layouts.at(chosen).titleRect, bodyRect = layouts.at(chosen).bodyRect;
    m_introCard = card;
    // The card is made of the palette's own ground, nearly opaque, so its words read on a
    // light face as on a dark one and the face's labels beneath do not show through; the
    // accent writes them only where it stands out from that ground, else the palette's text.
    const QColor ground = palette.background.toQColor();
    const QColor ink = Color::contrastRatio(palette.accent, palette.background) >= 4.5 ? accent : palette.text.toQColor();
    const QRect area = card.adjusted(-2, -2, 2, 2);
    const QString key = QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9")
                            .arg(area.width()).arg(area.height()).arg(ratio).arg(ground.rgba()).arg(ink.rgba())
                            .arg(d.name, d.blurb).arg(title.family()).arg(maxText);
    m_intro.lay(p, area, ratio, key, [&](QPainter& q) {
        QPainterPath shape;
        shape.addRoundedRect(card, 12, 12);
        q.fillPath(shape, withAlpha(ground, 0.94));
        q.setPen(withAlpha(ink, 0.35));
        q.drawPath(shape);
        q.setPen(ink);
        q.setFont(title);
        q.drawText(QRect(card.left() + 14, card.top() + 14, maxText, titleRect.height()), Qt::TextWordWrap, d.name);
        q.setPen(withAlpha(ink, 0.8));
        q.setFont(body);
        q.drawText(QRect(card.left() + 14, card.top() + 18 + titleRect.height(), maxText, bodyRect.height()),
                   Qt::TextWordWrap, d.blurb);
    });
}

void FaceHostChrome::place()
{
    const int strip = 44 + 36;
    bool below = false;
    if (m_textScan->isCurrent() && m_host.height() >= 3 * strip) {
        const auto buttons = [this](int top) {
            return QList<QRectF>{QRectF(18, top + 18, 44, 44), QRectF(m_host.width() - 62, top + 18, 44, 44)};
        };
        const QList<QRectF>& words = m_textScan->ink();
        // The burn-in drift moves the words by up to 4 points: 6 keeps them apart.
        below = TextAreas::covered(buttons(0), words, 6) > 0 && TextAreas::covered(buttons(m_host.height() - strip), words, 6) == 0;
    }
    m_below = below;
    m_row->setGeometry(0, below ? m_host.height() - strip : 0, m_host.width(), strip);
}

QRect FaceHostChrome::hintBounds() const { return m_canvas->rect().adjusted(18, 18, -18, -18); }

QRect FaceHostChrome::hintArea() const
{
    // The rectangles the chevrons are laid out in, with room for ink past them and antialiasing.
    const QFontMetrics metrics(Symbols::font(34));
    const QRect area = hintBounds();
    const QRect up = metrics.boundingRect(area, Qt::AlignHCenter | Qt::AlignTop,
                                          Symbols::glyph(QStringLiteral("chevron.compact.up")));
    const QRect down = metrics.boundingRect(area, Qt::AlignHCenter | Qt::AlignBottom,
                                            Symbols::glyph(QStringLiteral("chevron.compact.down")));
    return up.united(down).adjusted(-8, -8, 8, 8).intersected(m_canvas->rect());
}

QRect FaceHostChrome::introCardAt(const QList<QSize>& cards, qsizetype* chosen) const
{
    // Top leading below the chrome first; then the other corners, the first where the card
    // covers none of the face's words nor the chrome's buttons.
    const int w = m_canvas->width(), h = m_canvas->height();
    const auto asked = std::make_tuple(cards, QSize(w, h), m_below, m_textScan->inked().cacheKey());
    if (asked == m_introCardAsked) {
        *chosen = m_introCardSize;
        return m_introCardChosen;
    }
    const auto cornersOf = [&](QSize card) {
        const int top = m_below ? 16 : 68;
        const int bottom = h - card.height() - (m_below ? 68 : 16);
        const int trailing = w - 16 - card.width();
        return QList<QRectF>{QRectF(QPointF(16, top), card), QRectF(QPointF(16, bottom), card),
                             QRectF(QPointF(trailing, top), card), QRectF(QPointF(trailing, bottom), card)};
    };
    QList<QRectF> avoid = m_textScan->ink();
    for (const QWidget* button : {static_cast<const QWidget*>(m_backButton), static_cast<const QWidget*>(m_controlsButton)})
        avoid.append(QRectF(button->mapTo(&m_host, QPoint()), button->size())); // the canvas fills the host
    // Of the corners clear of words and buttons, the one over the least of the rest of the face
    // (Binary's dots, say); else, at the next narrower size, the same; else the widest card where
    // it covers the fewest words.
    const QImage& inkedMap = m_textScan->inked();
    QRectF place;
    qsizetype size = -1;
    for (qsizetype s = 0; s < cards.size() && size < 0; ++s) {
        const QList<QRectF> corners = cornersOf(cards.at(s));
        qint64 leastDrawn = std::numeric_limits<qint64>::max();
        for (const QRectF& corner : corners) {
            if (corner.left() < 0 || corner.top() < 0 || TextAreas::covered({corner}, avoid, 6) > 0)
                continue;
            qint64 inked = 0;
            const QRect point = corner.toAlignedRect();
            const QRect area = QRect(QPoint((point.left() + 1) / 2, (point.top() + 1) / 2),
                                     QPoint(point.right() / 2, point.bottom() / 2))
                                   .intersected(inkedMap.rect());
            for (int y = area.top(); y <= area.bottom(); ++y) {
                const uchar* row = inkedMap.constScanLine(y);
                for (int x = area.left(); x <= area.right(); ++x)
                    inked += row[x] != 0;
            }
            if (inked < leastDrawn) {
                leastDrawn = inked;
                place = corner;
                size = s;
            }
        }
    }
    if (size < 0) {
        const QList<QRectF> corners = cornersOf(cards.value(0));
        place = corners.value(std::max(0, TextAreas::clearest(corners, avoid, 6)));
        size = 0;
    }
    m_introCardAsked = asked;
    m_introCardChosen = place.toRect();
    m_introCardSize = size;
    *chosen = size;
    return m_introCardChosen;
}

void FaceHostChrome::refresh()
{
    const QColor accent = m_host.currentPalette().accent.toQColor();
    m_backButton->setAccent(accent);
    m_controlsButton->setAccent(accent);
}

} // namespace horvex
