#include "Host/FaceHostView.h"

#include "Faces/FaceTextScan.h"
#include "Host/FaceCanvas.h"
#include "Platform/Surface/Symbols.h"
#include "Platform/Surface/TextAreas.h"

#include <QPainter>
#include <QFontMetrics>
#include <QPainterPath>

#include <cmath>
#include <limits>

// The host's chrome: the buttons' row, the hint's chevrons and the intro card over the face.

namespace horvex {

namespace {

QColor withAlpha(QColor c, double alpha)
{
    c.setAlphaF(float(std::clamp(alpha, 0.0, 1.0) * c.alphaF()));
    return c;
}


// The contrast ratio of two opaque colours by their relative luminance (1 to 21).
double contrastRatio(const QColor& a, const QColor& b)
{
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace

// ---- Hint and intro --------------------------------------------------------------

void FaceHostView::showHint()
{
    setHintVisible(true);
    m_hintHideTimer.start();
}

void FaceHostView::setHintVisible(bool visible)
{
    if (m_hintVisible == visible)
        return;
    m_hintVisible = visible;
    // The chevrons fade even when motion is reduced; the chrome does not animate then.
    m_hintAnimation.stop();
    m_hintAnimation.setStartValue(m_hintOpacity);
    m_hintAnimation.setEndValue(visible ? 1.0 : 0.0);
    m_hintAnimation.start();
    const double chrome = visible ? 1.0 : 0.24;
    m_chromeAnimation.stop();
    if (m_reduceMotion) {
        m_chromeOpacity = chrome;
        m_backButton->setChromeOpacity(chrome);
        m_controlsButton->setChromeOpacity(chrome);
    } else {
        m_chromeAnimation.setStartValue(m_chromeOpacity);
        m_chromeAnimation.setEndValue(chrome);
        m_chromeAnimation.start();
    }
}

bool FaceHostView::introduceFace(const QString& faceID)
{
    if (!m_settings.showFaceIntro || m_reduceMotion)
        return false;
    if (m_settings.introducedFaceIDs.contains(faceID))
        return false;
    m_settings.introducedFaceIDs.insert(faceID);
    showIntro();
    return true;
}

void FaceHostView::showIntro()
{
    setIntroVisible(true);
    m_introHideTimer.start();
}

void FaceHostView::setIntroVisible(bool visible)
{
    if (m_introVisible == visible)
        return;
    m_introVisible = visible;
    m_introAnimation.stop();
    m_introAnimation.setStartValue(m_introOpacity);
    m_introAnimation.setEndValue(visible ? 1.0 : 0.0);
    m_introAnimation.start();
}

bool FaceHostView::coversFace(const QWidget* native, const QRect& inWindow) const
{
    if (m_hintOpacity > 0 || m_introOpacity > 0)
        return true;
    // The chrome's row paints nothing of its own (it spans the top of the face only to lay out its
    // buttons): only the buttons in it lie over the face.
    for (const QWidget* parent : {static_cast<const QWidget*>(this), static_cast<const QWidget*>(m_canvas),
                                 static_cast<const QWidget*>(m_chrome)})
        for (const QObject* child : parent->children()) {
            const auto* widget = qobject_cast<const QWidget*>(child);
            if (child != m_canvas && child != m_chrome && widget && !widget->isWindow() && widget->isVisible()
                && QRect(widget->mapTo(native, QPoint(0, 0)), widget->size()).intersects(inWindow))
                return true;
        }
    return false;
}

void FaceHostView::paintCanvas(QPainter& p)
{
    // Over the frame (FaceFrames::paint): the hint's chevrons and the intro card.
    const FacePalette palette = currentPalette();

    const QColor accent = palette.accent.toQColor();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const double ratio = m_canvas->devicePixelRatioF();
    // A transparent picture of `area`'s size, to draw an overlay in at full strength.
    const auto overlay = [ratio](const QRect& area) {
        QImage image((QSizeF(area.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        return image;
    };
    if (m_hintOpacity > 0 && hasCategorySiblings()) {
        const QRect strip = hintArea();
        const QString key = QStringLiteral("%1 %2 %3 %4 %5")
                                .arg(strip.width()).arg(strip.height()).arg(m_canvas->height()).arg(ratio)
                                .arg(accent.rgba());
        if (m_hintPicture.key != key) {
            m_hintPicture = {overlay(strip), key};
            QPainter q(&m_hintPicture.image);
            q.setRenderHint(QPainter::Antialiasing);
            q.setRenderHint(QPainter::TextAntialiasing);
            q.translate(-strip.topLeft());
            q.setPen(withAlpha(accent, 0.45));
            q.setFont(Symbols::font(34));
            const QRect area = hintBounds();
            q.drawText(area, Qt::AlignHCenter | Qt::AlignTop, Symbols::glyph(QStringLiteral("chevron.compact.up")));
            q.drawText(area, Qt::AlignHCenter | Qt::AlignBottom, Symbols::glyph(QStringLiteral("chevron.compact.down")));
        }
        p.save();
        p.setOpacity(m_hintOpacity);
        p.drawImage(strip.topLeft(), m_hintPicture.image);
        p.restore();
    } else if (m_hintOpacity <= 0) {
        m_hintPicture = {};
    }
    // The card waits for the face's words to be found, so it never lands on them first.
    if (m_introOpacity > 0 && m_textScan->isCurrent()) {
        const FaceDescriptor& d = currentDescriptor();
        QFont title = font();
        title.setPixelSize(17);
        title.setWeight(QFont::DemiBold);
        QFont body = font();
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
        const QColor ink = contrastRatio(accent, ground) >= 4.5 ? accent : palette.text.toQColor();
        const QRect area = card.adjusted(-2, -2, 2, 2);
        const QString key = QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9")
                                .arg(area.width()).arg(area.height()).arg(ratio).arg(ground.rgba()).arg(ink.rgba())
                                .arg(d.name, d.blurb).arg(title.family()).arg(maxText);
        if (m_introPicture.key != key) {
            m_introPicture = {overlay(area), key};
            QPainter q(&m_introPicture.image);
            q.setRenderHint(QPainter::Antialiasing);
            q.setRenderHint(QPainter::TextAntialiasing);
            q.translate(-area.topLeft());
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
        }
        p.save();
        p.setOpacity(m_introOpacity);
        p.drawImage(area.topLeft(), m_introPicture.image);
        p.restore();
    } else if (m_introOpacity <= 0) {
        m_introPicture = {};
    }
}

void FaceHostView::placeChrome()
{
    const int strip = 44 + 36;
    bool below = false;
    if (m_textScan->isCurrent() && height() >= 3 * strip) {
        const auto buttons = [this](int top) {
            return QList<QRectF>{QRectF(18, top + 18, 44, 44), QRectF(width() - 62, top + 18, 44, 44)};
        };
        const QList<QRectF>& words = m_textScan->ink();
        // The burn-in drift moves the words by up to 4 points: 6 keeps them apart.
        below = TextAreas::covered(buttons(0), words, 6) > 0 && TextAreas::covered(buttons(height() - strip), words, 6) == 0;
    }
    m_chromeBelow = below;
    m_chrome->setGeometry(0, below ? height() - strip : 0, width(), strip);
}

QRect FaceHostView::hintBounds() const { return m_canvas->rect().adjusted(18, 18, -18, -18); }

QRect FaceHostView::hintArea() const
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

QRect FaceHostView::introCardAt(const QList<QSize>& cards, qsizetype* chosen) const
{
    // Top leading below the chrome first; then the other corners, the first where the card
    // covers none of the face's words nor the chrome's buttons.
    const int w = m_canvas->width(), h = m_canvas->height();
    const auto asked = std::make_tuple(cards, QSize(w, h), m_chromeBelow, m_textScan->inked().cacheKey());
    if (asked == m_introCardAsked) {
        *chosen = m_introCardSize;
        return m_introCardChosen;
    }
    const auto cornersOf = [&](QSize card) {
        const int top = m_chromeBelow ? 16 : 68;
        const int bottom = h - card.height() - (m_chromeBelow ? 68 : 16);
        const int trailing = w - 16 - card.width();
        return QList<QRectF>{QRectF(QPointF(16, top), card), QRectF(QPointF(16, bottom), card),
                             QRectF(QPointF(trailing, top), card), QRectF(QPointF(trailing, bottom), card)};
    };
    QList<QRectF> avoid = m_textScan->ink();
    for (const QWidget* button : {static_cast<const QWidget*>(m_backButton), static_cast<const QWidget*>(m_controlsButton)})
        avoid.append(QRectF(button->mapTo(this, QPoint()), button->size())); // the canvas fills the host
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

void FaceHostView::refreshChrome()
{
    const QColor accent = currentPalette().accent.toQColor();
    m_backButton->setAccent(accent);
    m_controlsButton->setAccent(accent);
}

} // namespace horvex
