/*
 * Shows a scrolling gallery of collapsible sections whose pictures are painted on worker threads,
 * so the GUI thread only draws finished images. Two schedules advance counters in the grid; an
 * item compares the stamp of its picture with the matching counter, and painting with a stale
 * picture asks the grid for a render pass. That pass, run from a zero-interval timer, starts jobs
 * for on-screen items up to the pool's thread count. Each finished job hands its image to the
 * item, if that still exists, then frees its slot and asks for another pass. Items are built when
 * a section opens and deleted once it has closed, so the count of running jobs is kept by the
 * grid.
 */
#include "Host/FaceGridView.h"

#include "Host/FacePreview.h"
#include "Model/FacePalette.h"
#include "Model/FaceRegistry.h"
#include "Platform/Desktop/ReduceMotion.h"
#include "Platform/Surface/Symbols.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QThreadPool>
#include <QToolButton>
#include <QVariantAnimation>
#include <QVBoxLayout>
#include <cmath>

namespace horvex {

namespace {

// Sizes are in pixels, and the height calculations below use the same numbers as the painting
// code. Changing a size in one place only makes text overlap or get cut off.
QFont sized(int pixels, QFont::Weight weight = QFont::Normal)
{
    QFont f = qApp->font();
    f.setPixelSize(pixels);
    f.setWeight(weight);
    return f;
}

QColor secondary() { return QColor(235, 235, 245, 153); }
QColor cyan() { return HorvexTheme::cyan().toQColor(); }

// Width divided by height. A landscape face on a tile 160 wide gets a preview 160 / (16/9) = 90
// high. The return after the switch serves values that match no case.
double aspectFor(const QString& faceID)
{
    switch (FaceRegistry::indexTileShape(faceID)) {
    case IndexTileShape::square: return 1.0;
    case IndexTileShape::landscape: return 16.0 / 9.0;
    case IndexTileShape::horizontal: return 4.0 / 3.0;
    }
    return 1.0;
}

// The header of a collapsible section.
class AccordionHeader : public QAbstractButton {
public:
    AccordionHeader(QString title, QString subtitle, QString count, QWidget* parent)
        : QAbstractButton(parent), m_title(std::move(title)), m_subtitle(std::move(subtitle)), m_count(std::move(count))
    {
        setCursor(Qt::PointingHandCursor);
        // Reached by Tab; a click does not leave a focus frame behind.
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The button text is never set because the title is painted by hand, so assistive tools
        // depend on this name.
        setAccessibleName(m_title + QStringLiteral(", ") + m_count);
    }
    void setExpanded(bool expanded)
    {
        m_expanded = expanded;
        setAccessibleDescription(expanded ? QStringLiteral("Expanded") : QStringLiteral("Collapsed"));
        update();
    }
    // The 16 is the 8 pixel top offset used in paintEvent plus the same below. The fixed vertical
    // policy makes this the actual height, with one line allowed for the subtitle.
    QSize sizeHint() const override
    {
        const QFontMetrics tm(sized(20, QFont::Bold));
        const QFontMetrics sm(sized(12));
        int h = tm.height();
        if (!m_subtitle.isEmpty())
            h += 2 + sm.height();
        return {400, h + 16};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::TextAntialiasing);
        const QFont titleFont = sized(20, QFont::Bold);
        const QFont countFont = sized(12, QFont::DemiBold);
        const QFontMetrics tm(titleFont), cm(countFont);
        p.setFont(Symbols::font(24));
        p.setPen(cyan());
        const QRect chevron(0, (height() - 24) / 2, 24, 24);
        p.drawText(chevron, Qt::AlignCenter,
                   Symbols::glyph(m_expanded ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right")));
        const int x = 36;
        const int top = 8;
        p.setFont(titleFont);
        p.setPen(Qt::white);
        // 80 pixels are held back for the count. At a width of 300, 300 - 36 - 80 = 184 remain, so
        // a title needing 250 is elided to 184 and the count starts at 36 + 184 + 8 = 228, with 72
        // pixels left for it.
        const int available = std::max(0, width() - x - 80);
        const int advance = tm.horizontalAdvance(m_title) + 2;
        const int titleW = std::min(advance, available);
        p.drawText(QRect(x, top, titleW, tm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   advance <= available ? m_title : tm.elidedText(m_title, Qt::ElideRight, titleW));
        p.setFont(countFont);
        p.setPen(HorvexTheme::amber().toQColor());
        p.drawText(QRect(x + titleW + 8, top, width() - x - titleW - 8, tm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   m_count);
        if (!m_subtitle.isEmpty()) {
            p.setFont(sized(12));
            p.setPen(secondary());
            p.drawText(QRect(x, top + tm.height() + 2, width() - x, height() - top - tm.height()),
                       Qt::AlignLeft | Qt::TextWordWrap, m_subtitle);
        }
        if (hasFocus()) {
            p.setPen(QPen(cyan(), 1));
            // A one-pixel outline reaches one pixel past the right and bottom of the rectangle
            // given, hence the smaller rectangle.
            p.drawRect(rect().adjusted(0, 0, -1, -1));
        }
    }

private:
    QString m_title, m_subtitle, m_count;
    bool m_expanded = false;
};

} // namespace

// ---- Tile ----------------------------------------------------------------------------

FaceTile::FaceTile(const FaceDescriptor& descriptor, bool selected, FaceGridView* grid, QWidget* parent)
    : QAbstractButton(parent), m_descriptor(descriptor), m_selected(selected), m_grid(grid)
{
    // showEvent looks the selected tile up by this name, so the prefix has to match there.
    setObjectName(QStringLiteral("grid-tile-") + descriptor.id);
    setAccessibleName(descriptor.name + QStringLiteral(". ") + descriptor.blurb);
    if (selected)
        setAccessibleDescription(QStringLiteral("Selected"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

// The grid calls this on every existing tile when the selection moves; the early return limits
// repainting to the tiles whose state changes.
void FaceTile::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    setAccessibleDescription(selected ? QStringLiteral("Selected") : QString());
    update();
}

QSizeF FaceTile::previewSize(double width) const { return {width, width / aspectFor(m_descriptor.id)}; }

// Adds up the same parts that paintEvent draws: preview rounded up, gap, name, gap, and two blurb
// lines even when the blurb is shorter. For a landscape tile 200 wide the preview is 112.5 high,
// so the text begins after 113 + 5 pixels.
int FaceTile::heightForWidth(int width) const
{
    const QFontMetrics nm(sized(15, QFont::DemiBold));
    const QFontMetrics bm(sized(11));
    return int(std::ceil(previewSize(width).height())) + 5 + nm.height() + 5 + 2 * bm.lineSpacing();
}

// A tile scrolled out of the viewport still counts as visible to Qt, but its visible region is
// empty, so both checks are needed.
bool FaceTile::isOnScreen() const { return isVisible() && !visibleRegion().isEmpty(); }

// A new tile holds -1 while the grid's counter starts at 1, so it is due from the start.
bool FaceTile::previewIsCurrent() const { return m_previewTick == m_grid->tileTick(); }

// The pending stamp stops a second job for the same tick, but not a job for a newer tick while an
// older one is still running. False means that no job was started and no slot was taken.
bool FaceTile::renderPreview()
{
    if (previewIsCurrent() || m_pendingTick == m_grid->tileTick())
        return false;
    const double ratio = devicePixelRatioF();
    const QSizeF size = previewSize(width());
    // The image is sized in device pixels, so a square tile 150 wide at a ratio of 1.5 asks for
    // 225 by 225. The lower bound of 1 avoids an empty image for a tile without a size yet.
    const QSize pixels(std::max(1, int(std::ceil(size.width() * ratio))),
                       std::max(1, int(std::ceil(size.height() * ratio))));
    // Kept by value because the grid may tick again before the picture arrives; the result must
    // carry the tick it was drawn for.
    const qint64 tick = m_grid->tileTick();
    m_pendingTick = tick;
    // Paired with notePreviewDrawn in the callback below. Each started job needs exactly one of
    // both, or the grid's free slots drift.
    m_grid->notePreviewStarted();
    // Drawn on a worker; the tile keeps showing its previous picture until then.
    // The grid receives it, so that it counts the drawing done even when this tile has
    // gone with its section meanwhile.
    renderFaceTilePreviewLater(m_grid, m_descriptor.id, m_grid->settings(), m_grid->screenData(), m_grid->tileDate(),
                               pixels, ratio,
                               [grid = m_grid, tile = QPointer<FaceTile>(this), tick](const QImage& image) {
                                   // The pointer is null once the tile has been deleted, and the
                                   // image is then dropped. The slot is released either way;
                                   // otherwise closing sections during drawing would use up the
                                   // slots and stop later previews.
                                   if (tile)
                                       tile->takePreview(tick, image);
                                   grid->notePreviewDrawn();
                               });
    return true;
}

// Jobs may finish out of order. With ticks 7 and 8 under way, 7 arriving first is shown and leaves
// 8 pending; if 8 arrives first, 7 is dropped. The pending stamp is cleared only by its own job,
// so a late result cannot cause a newer one to be started twice.
void FaceTile::takePreview(qint64 tick, const QImage& image)
{
    if (m_pendingTick == tick)
        m_pendingTick = -1;
    // A later picture may have arrived first.
    if (tick > m_previewTick) {
        m_preview = image;
        m_previewTick = tick;
        update();
    }
}

void FaceTile::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QSizeF size = previewSize(width());
    const QRectF previewRect(0, 0, size.width(), size.height());
    QPainterPath shape;
    shape.addRoundedRect(previewRect.adjusted(1, 1, -1, -1), 12, 12);
    // Save and restore confine the rounded clip to the picture; without the restore the outline
    // would be cut and the text below the preview hidden.
    p.save();
    p.setClipPath(shape);
    // Shows through until the first picture arrives.
    p.fillRect(previewRect, HorvexTheme::background().toQColor().lighter(115));
    if (!m_preview.isNull())
        p.drawImage(previewRect.topLeft(), m_preview);
    p.restore();
    if (m_selected)
        p.setPen(QPen(cyan(), 2.5));
    else
        p.setPen(QPen(QColor(255, 255, 255, int(0.08 * 255)), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);
    if (hasFocus()) {
        // Drawn over the outline above rather than replacing it, so a tile can show selection and
        // keyboard focus together.
        p.setPen(QPen(QColor(255, 255, 255, 120), 1, Qt::DashLine));
        p.drawPath(shape);
    }

    const QFont nameFont = sized(15, QFont::DemiBold);
    const QFont blurbFont = sized(11);
    const QFontMetrics nm(nameFont), bm(blurbFont);
    // Has to follow the same sum as heightForWidth, which gives the row its height.
    const int y = int(std::ceil(size.height())) + 5;
    p.setFont(nameFont);
    p.setPen(Qt::white);
    p.drawText(QRect(0, y, width(), nm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               nm.elidedText(m_descriptor.name, Qt::ElideRight, width()));
    p.setFont(blurbFont);
    p.setPen(secondary());
    // The rectangle holds two lines, and further wrapped lines are clipped.
    p.drawText(QRect(0, y + nm.height() + 5, width(), 2 * bm.lineSpacing()), Qt::AlignLeft | Qt::TextWordWrap,
               m_descriptor.blurb);

    // This is how a tile that scrolls into view or has just been created gets its picture: the
    // paint only arms the grid's timer, and drawing starts on a later turn.
    if (!previewIsCurrent())
        m_grid->requestRender();
}

// ---- Showcase tile ------------------------------------------------------------------------

SurfaceShowcaseTile::SurfaceShowcaseTile(SurfaceShowcaseModel model, FaceGridView* grid, QWidget* parent)
    : QWidget(parent), m_model(std::move(model)), m_grid(grid)
{
    setObjectName(QStringLiteral("surface-showcase-") + m_model.id);
    setAccessibleName(m_model.title + QStringLiteral(". ") + m_model.subtitle + QStringLiteral(". ") + m_model.detail +
                      QStringLiteral("."));
}

int SurfaceShowcaseTile::heightForWidth(int width) const { return SurfaceShowcase::cardHeight(width); }

bool SurfaceShowcaseTile::isOnScreen() const { return isVisible() && !visibleRegion().isEmpty(); }

// The size counts as well as the stamp, because cards turn only once a minute and a resized card
// would otherwise keep its old picture that long. The comparison holds since renderCard makes its
// image with the same multiplication and rounding: 251 by 180 at 1.5 gives 377 by 270 in both
// places.
bool SurfaceShowcaseTile::cardIsCurrent() const { return m_cardTick == m_grid->cardTick() && m_card.size() == size() * devicePixelRatioF(); }

// If the card is resized while its job runs, the pending stamp blocks a second job. The old-sized
// image is accepted when it lands, the card is still not current, and the pass requested by
// notePreviewDrawn starts a new one.
bool SurfaceShowcaseTile::renderCard()
{
    if (cardIsCurrent() || m_pendingTick == m_grid->cardTick())
        return false;
    const double ratio = devicePixelRatioF();
    const qint64 tick = m_grid->cardTick();
    m_pendingTick = tick;
    m_grid->notePreviewStarted();
    // The whole card, with the faces it shows, is made on a worker; the previous card
    // stays on screen until it arrives.
    drawPreviewLater(
        m_grid,
        [model = m_model, settings = m_grid->settings(), data = m_grid->screenData(), date = m_grid->cardDate(),
         size = size(), ratio] {
            // Runs on a worker, so it uses only the values captured when the job was made and must
            // not reach for the widget or the grid, which the GUI thread may change or delete
            // meanwhile.
            QImage card(size * ratio, QImage::Format_ARGB32_Premultiplied);
            // Set before the painter is opened so that painting uses logical coordinates, matching
            // the unscaled rectangle passed to paintCard.
            card.setDevicePixelRatio(ratio);
            // A new image has undefined contents, and whatever paintCard leaves untouched would
            // show them.
            card.fill(Qt::transparent);
            QPainter p(&card);
            SurfaceShowcase::paintCard(p, QRectF(QPointF(0, 0), QSizeF(size)), model, settings, date, ratio, {}, data);
            return card;
        },
        [grid = m_grid, card = QPointer<SurfaceShowcaseTile>(this), tick](const QImage& image) {
            if (card)
                card->takeCard(tick, image);
            grid->notePreviewDrawn();
        });
    return true;
}

// Accepts an equal stamp when the size differs, which is the case of a card resized within one
// minute. An older stamp is ignored.
void SurfaceShowcaseTile::takeCard(qint64 tick, const QImage& image)
{
    if (m_pendingTick == tick)
        m_pendingTick = -1;
    if (tick > m_cardTick || (tick == m_cardTick && image.size() != m_card.size())) {
        m_card = image;
        m_cardTick = tick;
        update();
    }
}

void SurfaceShowcaseTile::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (!m_card.isNull()) {
        p.drawImage(QPointF(0, 0), m_card);
    } else {
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath card;
        card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        p.fillPath(card, SurfaceShowcase::paper());
    }
    if (!cardIsCurrent())
        m_grid->requestRender();
}

// ---- Section ---------------------------------------------------------------------------------

LandingAccordionSection::LandingAccordionSection(const QString& title, const QString& subtitle,
                                                 const QString& countText, const QString& accessibilityIdentifier,
                                                 bool expanded, std::function<QList<QWidget*>(QWidget*)> content,
                                                 int minColumn, int maxColumn, int spacing, QWidget* parent)
    : QWidget(parent), m_content(std::move(content)), m_minColumn(minColumn), m_maxColumn(maxColumn),
      m_spacing(spacing)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* header = new AccordionHeader(title, subtitle, countText, this);
    header->setObjectName(accessibilityIdentifier);
    m_header = header;
    // A click changes nothing here. The owner receives the signal, updates its set of open
    // sections and calls setExpanded, so that set and the section stay in step.
    connect(header, &QAbstractButton::clicked, this, &LandingAccordionSection::toggled);
    column->addWidget(header);
    m_body = new QWidget(this);
    m_body->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    column->addWidget(m_body);
    m_fade = new QGraphicsOpacityEffect(m_body);
    // An enabled effect makes Qt draw the body through an offscreen picture on each repaint, so it
    // is on only while a fade is running.
    m_fade->setEnabled(false);
    m_body->setGraphicsEffect(m_fade);
    m_reveal = new QVariantAnimation(this);
    m_reveal->setDuration(int(revealSeconds * 1000));
    m_reveal->setEasingCurve(QEasingCurve::OutCubic);
    // One value drives both the opacity and, through layoutItems, the body's height, which keeps
    // the fade and the growth together.
    connect(m_reveal, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_revealFraction = value.toDouble();
        m_fade->setOpacity(m_revealFraction);
        layoutItems();
    });
    connect(m_reveal, &QVariantAnimation::finished, this, [this] { settle(); });
    m_expanded = !expanded;
    setExpanded(expanded); // not shown yet: at once
}

// Safe to call with the current state or in the middle of an animation. Reopening a section that
// is still closing finds its items alive and reuses them, since they are deleted only in settle.
void LandingAccordionSection::setExpanded(bool expanded)
{
    const bool changed = expanded != m_expanded;
    m_expanded = expanded;
    static_cast<AccordionHeader*>(m_header)->setExpanded(expanded);
    if (expanded && m_items.isEmpty()) {
        m_items = m_content(m_body);
        // Children added to a parent that is already visible stay hidden until shown explicitly.
        for (QWidget* item : m_items)
            item->show();
    }
    // The desktop's wish for less motion opens and shuts sections at once.
    if (!changed || m_reduceMotion || ReduceMotion::shared().on() || !isVisible()) {
        // Stopping part way does not emit finished, so settle has to be called directly here.
        m_reveal->stop();
        m_revealFraction = expanded ? 1 : 0;
        settle();
        return;
    }
    // Opening grows the body from its top and fades it in; closing does the reverse, and
    // the content goes once the body is shut.
    m_body->setVisible(true);
    m_fade->setEnabled(true);
    m_fade->setOpacity(m_revealFraction);
    m_reveal->stop();
    // Starts from the fraction now shown, so reversing an opening at 0.4 runs from 0.4 back to 0
    // without a jump.
    m_reveal->setStartValue(m_revealFraction);
    m_reveal->setEndValue(expanded ? 1.0 : 0.0);
    m_reveal->start();
}

// Reached from the end of the animation and from the immediate path. It reads m_expanded, which
// setExpanded has to assign first.
void LandingAccordionSection::settle()
{
    m_revealFraction = m_expanded ? 1 : 0;
    m_fade->setEnabled(false);
    if (!m_expanded) {
        // Content exists only while the section is open.
        qDeleteAll(m_items);
        // The list must be emptied before layoutItems runs, which would otherwise use deleted
        // widgets; an empty list also gives the body height 0.
        m_items.clear();
    }
    m_body->setVisible(m_expanded);
    layoutItems();
}

void LandingAccordionSection::resizeEvent(QResizeEvent*) { layoutItems(); }

// Places the items by hand in equal columns, centred, and derives the body's height from the rows.
// It runs on each animation step as well as on resize.
void LandingAccordionSection::layoutItems()
{
    if (m_items.isEmpty()) {
        m_body->setFixedHeight(0);
        return;
    }
    const int width = std::max(1, this->width());
    // n columns need n * min + (n - 1) * spacing, which rearranges to this division. With width
    // 700, minimum 280 and spacing 24, 724 / 304 gives 2 columns of (700 - 24) / 2 = 338. At least
    // one column is kept, which may then be narrower than the minimum.
    const int columns = std::max(1, (width + m_spacing) / (m_minColumn + m_spacing));
    const int columnWidth =
        std::min(m_maxColumn, (width - m_spacing * (columns - 1)) / columns);
    const int gridWidth = columns * columnWidth + (columns - 1) * m_spacing;
    // Matters when the maximum caps the columns. At width 300 with minimum 150, maximum 210 and
    // spacing 14 there is one column of 210, placed 45 from the left.
    const int left = (width - gridWidth) / 2;
    int y = 0;
    for (qsizetype i = 0; i < m_items.size(); i += columns) {
        // The tallest item sets the height for its whole row, so the next row starts level.
        int rowHeight = 0;
        for (qsizetype k = i; k < std::min(i + columns, m_items.size()); ++k)
            rowHeight = std::max(rowHeight, m_items.at(k)->heightForWidth(columnWidth));
        for (qsizetype k = i; k < std::min(i + columns, m_items.size()); ++k)
            m_items.at(k)->setGeometry(left + int(k - i) * (columnWidth + m_spacing), y, columnWidth, rowHeight);
        y += rowHeight + m_spacing;
    }
    // The spacing after the last row is taken off before scaling. Two rows of 200 with spacing 24
    // end at y = 448, giving 424 when open and 212 at half way. The items keep their full geometry
    // and the shorter body clips them, which reveals them from the top.
    m_body->setFixedHeight(int(std::lround(std::max(0, y - m_spacing) * m_revealFraction)));
}

// ---- Gallery ------------------------------------------------------------------------------------

FaceGridView::FaceGridView(const HorvexSettings& settings, const QString& selectedFaceID,
                           std::function<void(const QString&)> onSelect, std::function<void()> onOpenSettings,
                           QWidget* parent)
    : QScrollArea(parent), m_settings(settings), m_selectedFaceID(selectedFaceID), m_onSelect(std::move(onSelect)),
      m_onOpenSettings(std::move(onOpenSettings))
{
    setObjectName(QStringLiteral("face-grid"));
    setAccessibleName(QStringLiteral("Face Gallery"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With the bar always there, the viewport keeps its width as sections open and close, so the
    // columns do not reflow.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, HorvexTheme::background().toQColor());
    setPalette(pal);
    viewport()->setAutoFillBackground(true);
    viewport()->setPalette(pal);

    m_tileDate = Date::now();
    m_cardDate = m_tileDate;

    connect(&m_tileSchedule, &FrameSchedule::tick, this, [this] { tick(); });
    connect(&m_cardSchedule, &FrameSchedule::tick, this, [this] {
        m_cardDate = Date::now();
        ++m_cardTick;
        requestRender();
    });
    m_renderTimer.setSingleShot(true);
    // Fires once the events already waiting are handled, so many requests in one turn lead to a
    // single pass.
    m_renderTimer.setInterval(0);
    connect(&m_renderTimer, &QTimer::timeout, this, [this] { renderNext(); });

    // The selected face's section opens when the gallery is made.
    if (const auto group = groupContaining(selectedFaceID))
        m_expanded.insert(QStringLiteral("clock-") + group->id);
    // Comes after m_expanded is filled, because each section reads it to decide whether to build
    // its content.
    rebuild();
}

QList<ClockGroup> FaceGridView::visibleGroups()
{
    QList<ClockGroup> out;
    for (const auto& group : ClockGrouping::groups())
        if (!ClockGrouping::descriptors(group).isEmpty())
            out.append(group);
    return out;
}

// The first matching group wins. An ID in no visible group gives nullopt, and the gallery then
// starts with every section closed.
std::optional<ClockGroup> FaceGridView::groupContaining(const QString& faceID)
{
    for (const auto& group : visibleGroups())
        if (group.faceIDs.contains(faceID))
            return group;
    return std::nullopt;
}

bool FaceGridView::isWide() const { return m_wide; }

// Jobs already running keep their older stamps, so what they deliver does not count as current and
// the items stay due for a picture with the new settings.
void FaceGridView::setSettings(const HorvexSettings& settings)
{
    if (settings == m_settings)
        return;
    m_settings = settings;
    // Every picture is due again.
    m_cardDate = Date::now();
    ++m_cardTick;
    // Advances the tile stamp and requests the pass, which covers the cards as well.
    tick();
}

void FaceGridView::setScreenData(const ScreenData& data)
{
    if (data == m_screenData)
        return;
    m_screenData = data;
    m_cardDate = Date::now();
    ++m_cardTick;
    tick();
}

// Only tiles in open sections exist to be updated. Those built later take their state from
// m_selectedFaceID, which is therefore set first.
void FaceGridView::setSelectedFaceID(const QString& faceID)
{
    if (faceID == m_selectedFaceID)
        return;
    m_selectedFaceID = faceID;
    for (auto* tile : m_content->findChildren<FaceTile*>())
        tile->setSelected(tile->descriptor().id == faceID);
}

void FaceGridView::toggleSection(const QString& sectionID)
{
    // Opening or closing changes the content's height, so the position is noted here and put back
    // below.
    const int scroll = verticalScrollBar()->value();
    if (m_expanded.contains(sectionID))
        m_expanded.remove(sectionID);
    else
        m_expanded.insert(sectionID);
    // m_expanded is the lasting record, and rebuild restores sections from it. The property
    // compared here is the one rebuild sets, and the sections are direct children of m_content.
    for (auto* section : m_content->findChildren<LandingAccordionSection*>(Qt::FindDirectChildrenOnly))
        if (section->property("sectionID").toString() == sectionID)
            section->setExpanded(m_expanded.contains(sectionID));
    verticalScrollBar()->setValue(scroll);
    requestRender();
}

// Replaces the whole content, for the first build and whenever the wide or narrow metrics change.
// Open sections survive through m_expanded, while tiles and their pictures are made anew.
void FaceGridView::rebuild()
{
    const int scroll = verticalScrollBar()->value();
    m_content = new QWidget;
    m_content->setAutoFillBackground(true);
    QPalette pal = m_content->palette();
    pal.setColor(QPalette::Window, HorvexTheme::background().toQColor());
    m_content->setPalette(pal);
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(20, 8, 20, 40);
    column->setSpacing(16);

    auto* header = new QWidget(m_content);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 8, 0, 0);
    auto* title = new QLabel(QStringLiteral("Rarirad Erud"), header);
    title->setFont(sized(30, QFont::Bold));
    QPalette tp = title->palette();
    tp.setColor(QPalette::WindowText, cyan());
    title->setPalette(tp);
    headerRow->addWidget(title);
    headerRow->addStretch(1);
    // A gallery shown under a toolbar that has its own gear is given no settings action,
    // and shows no second gear.
    if (m_onOpenSettings) {
        auto* gear = new QToolButton(header);
        gear->setObjectName(QStringLiteral("settings-gear"));
        gear->setAccessibleName(QStringLiteral("Settings"));
        gear->setText(Symbols::glyph(QStringLiteral("gearshape")));
        gear->setFont(Symbols::font(26));
        gear->setAutoRaise(true);
        gear->setCursor(Qt::PointingHandCursor);
        QPalette gp = gear->palette();
        gp.setColor(QPalette::ButtonText, cyan());
        gear->setPalette(gp);
        connect(gear, &QToolButton::clicked, this, [this] {
            if (m_onOpenSettings)
                m_onOpenSettings();
        });
        headerRow->addWidget(gear);
    }
    column->addWidget(header);

    const int tileMin = m_wide ? 280 : 150;
    const int tileMax = int(tileMin * 1.4);
    const int tileSpacing = m_wide ? 24 : 14;
    for (const auto& group : visibleGroups()) {
        // The same prefix is used where the constructor opens the selected face's section, so the
        // two have to change together.
        const QString sectionID = QStringLiteral("clock-") + group.id;
        const auto descriptors = ClockGrouping::descriptors(group);
        auto* section = new LandingAccordionSection(
            group.name, QString(),
            descriptors.size() == 1 ? QStringLiteral("1 clock") : QString::number(descriptors.size()) + QStringLiteral(" clocks"),
            QStringLiteral("clock-genre-") + group.id + QStringLiteral("-accordion"), m_expanded.contains(sectionID),
            [this, descriptors](QWidget* parent) {
                QList<QWidget*> tiles;
                for (const auto& d : descriptors) {
                    // Runs each time the section opens, not once at build time, so the selection
                    // is read afresh. The descriptors are the lambda's own copy, as the loop that
                    // made them has ended by then.
                    auto* tile = new FaceTile(d, d.id == m_selectedFaceID, this, parent);
                    const QString id = d.id;
                    connect(tile, &QAbstractButton::clicked, this, [this, id] {
                        if (m_onSelect)
                            m_onSelect(id);
                    });
                    tiles.append(tile);
                }
                return tiles;
            },
            tileMin, tileMax, tileSpacing, m_content);
        section->setProperty("sectionID", sectionID);
        connect(section, &LandingAccordionSection::toggled, this, [this, sectionID] { toggleSection(sectionID); });
        column->addWidget(section);
    }

    const int cardMin = m_wide ? 250 : 158;
    const int cardMax = int(cardMin * 1.3);
    const int cardSpacing = m_wide ? 18 : 12;
    // Without the prefix of the clock sections, so no group ID can produce the same key.
    const QString surfacesID = QStringLiteral("widgets");
    auto* surfaces = new LandingAccordionSection(
        QStringLiteral("Widgets & Surfaces"), QStringLiteral("Grouped by the screen size they want."),
        QString::number(SurfaceShowcaseModel::all().size()) + QStringLiteral(" sizes"),
        QStringLiteral("widgets-surfaces-accordion"), m_expanded.contains(surfacesID),
        [this](QWidget* parent) {
            QList<QWidget*> cards;
            for (const auto& model : SurfaceShowcaseModel::all())
                cards.append(new SurfaceShowcaseTile(model, this, parent));
            return cards;
        },
        cardMin, cardMax, cardSpacing, m_content);
    surfaces->setProperty("sectionID", surfacesID);
    connect(surfaces, &LandingAccordionSection::toggled, this, [this, surfacesID] { toggleSection(surfacesID); });
    column->addWidget(surfaces);
    column->addStretch(1);

    setWidget(m_content); // deletes the previous content
    verticalScrollBar()->setValue(scroll);
}

void FaceGridView::showEvent(QShowEvent* event)
{
    QScrollArea::showEvent(event);
    m_tileSchedule.start(FrameSchedule::Step::second);
    m_cardSchedule.start(FrameSchedule::Step::minute);
    if (!m_scrolledToSelection) {
        // Set on the first show only, so hiding and showing the gallery again keeps the user's
        // scroll position.
        m_scrolledToSelection = true;
        // After the layout settles: centre the selected tile.
        QTimer::singleShot(0, this, [this] {
            if (auto* tile = m_content->findChild<FaceTile*>(QStringLiteral("grid-tile-") + m_selectedFaceID)) {
                // Applies any pending layout, without which the tile's position may still be out
                // of date. The tile is found only if its section is open.
                m_content->layout()->activate();
                const QPoint at = tile->mapTo(m_content, QPoint(tile->width() / 2, tile->height() / 2));
                // Puts the tile's centre in the middle of the viewport: a centre at 900 in a
                // viewport 600 high scrolls to 600. The scroll bar limits values beyond its range.
                verticalScrollBar()->setValue(at.y() - viewport()->height() / 2);
            }
        });
    }
}

void FaceGridView::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    const bool wide = width() >= 700;
    if (wide != m_wide) {
        // Stored before rebuild, which picks its column widths and spacings from it. Other width
        // changes need no rebuild, since each section lays itself out on resize.
        m_wide = wide;
        rebuild();
    }
    requestRender();
}

// Used by the second schedule and by the setters. Date and stamp change together, before the
// request, so a job started for the new stamp also gets the new date.
void FaceGridView::tick()
{
    m_tileDate = Date::now();
    ++m_tileTick;
    requestRender();
}

void FaceGridView::requestRender()
{
    // The timer is single-shot and no longer active when its pass runs, so a request made during a
    // pass arms another one.
    if (!m_renderTimer.isActive())
        m_renderTimer.start();
}

// Called for tiles and cards alike, including results whose item has gone. The new request lets a
// waiting item take the freed slot.
void FaceGridView::notePreviewDrawn()
{
    ++m_previewsDrawn;
    m_previewsInFlight = std::max(0, m_previewsInFlight - 1);
    requestRender();
}

void FaceGridView::renderNext()
{
    // Previews are drawn on workers, a few at a time and only while on screen: a tile
    // scrolled past before its turn costs nothing, and the window never waits.
    if (!isVisible())
        return;
    // Tiles and cards share this limit, and tiles are served first. With 4 threads and 6 tiles
    // due, 4 start now and each delivery starts another.
    const int most = std::max(1, facePreviewPool().maxThreadCount());
    for (auto* tile : m_content->findChildren<FaceTile*>()) {
        if (m_previewsInFlight >= most)
            return;
        // Items already being drawn for this tick are turned down inside renderPreview and take no
        // slot, so the loop moves on to the next tile.
        if (tile->isOnScreen() && !tile->previewIsCurrent())
            tile->renderPreview();
    }
    for (auto* card : m_content->findChildren<SurfaceShowcaseTile*>()) {
        if (m_previewsInFlight >= most)
            return;
        if (card->isOnScreen() && !card->cardIsCurrent())
            card->renderCard();
    }
}

} // namespace horvex
