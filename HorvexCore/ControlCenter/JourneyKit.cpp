/*
 * Supplies the widgets and helpers the journey pages are built from: text styles, card frames,
 * search matching, a scrolling page, a setup guide, a wrapping row, a segmented control, live
 * previews and a lazy grid. For the previews, a clock advances a shared date and stamp, and each
 * enrolled canvas compares its own stamp and size with them to know whether its picture is out of
 * date. The clock starts drawings one at a time; the pixels are made on a worker thread and handed
 * back on the GUI thread. The grid makes its items when their row comes near the viewport, so
 * canvases in cards far down the page need not exist yet.
 */
#include "ControlCenter/JourneyKit.h"

#include "ControlCenter/AppLookAndFeel.h"
#include "Model/FacePalette.h"
#include "Platform/Surface/Symbols.h"
#include "Platform/WorkerPools.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCollator>
#include <QDesktopServices>
#include <QThread>
#include <QThreadPool>
#include <QElapsedTimer>
#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <cmath>

namespace horvex {

// ---- Style ------------------------------------------------------------------------------

namespace JourneyStyle {

QFont font(int pixels, QFont::Weight weight)
{
    // Starts from the application's font, so family and rendering settings carry over. The
    // application object must therefore exist before any of these styles is asked for.
    QFont f = qApp->font();
    f.setPixelSize(pixels);
    f.setWeight(weight);
    return f;
}

QFont largeTitle() { return font(30, QFont::Bold); }
QFont title2() { return font(22, QFont::Bold); }
QFont title3() { return font(20, QFont::Bold); }
QFont headline() { return font(16, QFont::DemiBold); }
QFont subheadline() { return font(15); }
QFont callout() { return font(15); }
QFont footnote() { return font(13); }
QFont caption(QFont::Weight weight) { return font(12, weight); }
QFont caption2(QFont::Weight weight) { return font(11, weight); }
// An alpha of 153 out of 255 is 60 percent opaque; the tertiary colour's 77 is about 30 percent.
QColor secondary() { return QColor(235, 235, 245, 153); }
QColor tertiary() { return QColor(235, 235, 245, 77); }

QLabel* label(const QString& text, const QFont& font, const QColor& color, QWidget* parent, bool wrap)
{
    auto* l = new QLabel(text, parent);
    l->setFont(font);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, color);
    l->setPalette(p);
    // Plain text keeps characters such as < and & as they are, rather than letting the label take
    // the text for markup.
    l->setTextFormat(Qt::PlainText);
    if (wrap) {
        // Its height follows from its width: a policy set without that would have a narrow
        // window cut the lines that wrap below the first few.
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::MinimumExpanding);
        policy.setHeightForWidth(true);
        l->setSizePolicy(policy);
        l->setWordWrap(true);
    }
    return l;
}

void paintCardFrame(QPainter& painter, const QRectF& rect, double radius)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The half-point inset puts the centre of the 1-wide outline inside the rectangle, so the
    // stroke is not cut off at the widget's edge.
    shape.addRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    painter.fillPath(shape, QColor::fromRgbF(1, 1, 1, 0.055f));
    painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.1f), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
    painter.restore();
}

void paintButtonCardFrame(QPainter& painter, const QRectF& rect, bool down, bool focused)
{
    paintCardFrame(painter, rect);
    if (!down && !focused)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (down) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 255, 255, 14));
        painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 18, 18);
    }
    if (focused) {
        // The application's one focus ring, in the card's own corners.
        painter.setPen(QPen(AppStyle::focusColor(), AppStyle::focusWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(rect.adjusted(1, 1, -1, -1), 18, 18);
    }
    painter.restore();
}

QPushButton* linkButton(const QString& text, QWidget* parent)
{
    auto* link = new QPushButton(text, parent);
    link->setFlat(true);
    link->setCursor(Qt::PointingHandCursor);
    // The link may not grow past its text, so the empty space beside it in a layout does not take
    // clicks.
    link->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    link->setStyleSheet(QStringLiteral("QPushButton { color: %1; text-decoration: underline; text-align: left;"
                                       " border: none; background: transparent; padding: 3px 4px; }")
                            .arg(HorvexTheme::cyan().toQColor().name()));
    return link;
}

void styleSearchField(QLineEdit* field)
{
    field->setClearButtonEnabled(true);
    field->setMinimumHeight(32);
    field->setStyleSheet(QStringLiteral("QLineEdit { background: rgba(255,255,255,16); color: white;"
                                        " border: 1px solid rgba(255,255,255,46); border-radius: 8px;"
                                        " padding: 4px 8px; }"
                                        "QLineEdit:focus { border-color: %1; }")
                             .arg(HorvexTheme::cyan().toQColor().name()));
}

} // namespace JourneyStyle

// ---- Search -----------------------------------------------------------------------------

namespace JourneySearch {

QString normalizedQuery(const QString& text) { return text.trimmed(); }

bool contains(const QString& text, const QString& query)
{
    // Spaces around the query are ignored, and a query that is empty after trimming matches every
    // text.
    const QString q = normalizedQuery(query);
    if (q.isEmpty())
        return true;
    // Unicode case folding settles nearly every case; the locale's collation at the
    // secondary strength (case ignored, accents kept) catches the locale's own pairings.
    if (text.contains(q, Qt::CaseInsensitive))
        return true;
    QCollator collator{QLocale()};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    const qsizetype n = q.size();
    // Each stretch of the text as long as the query is compared in turn: a query of 5 characters
    // in a text of 8 is tried at positions 0 to 3. A text shorter than the query gives no stretch
    // and does not match.
    for (qsizetype i = 0; i + n <= text.size(); ++i)
        if (collator.compare(QStringView(text).mid(i, n), QStringView(q)) == 0)
            return true;
    return false;
}

} // namespace JourneySearch

// ---- Page -------------------------------------------------------------------------------

SymbolView::SymbolView(const QString& symbol, int pixels, const QColor& color, QWidget* parent)
    : QWidget(parent), m_glyph(Symbols::glyph(symbol)), m_font(Symbols::font(pixels)), m_color(color)
{
    // With a fixed policy the widget keeps the size of its hint, which is the glyph's advance and
    // the font's line height.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize SymbolView::sizeHint() const
{
    const QFontMetrics metrics(m_font);
    return {metrics.horizontalAdvance(m_glyph), metrics.height()};
}

void SymbolView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(m_font);
    p.setPen(m_color);
    p.drawText(rect(), Qt::AlignCenter, m_glyph);
}

JourneyPage::JourneyPage(const QString& identifier, int spacing, QWidget* parent) : QScrollArea(parent)
{
    setObjectName(identifier);
    // The content takes the viewport's width, which is what makes wrapping labels and grids inside
    // it compute their height from that width.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    // Rows wrap to the width; what cannot wrap any further scrolls rather than being cut off.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, HorvexTheme::background().toQColor());
    setPalette(pal);
    // The viewport is a widget of its own and needs the background as well, or the area the
    // content does not cover could show another colour.
    viewport()->setAutoFillBackground(true);
    viewport()->setPalette(pal);
    m_content = new QWidget;
    m_content->setAutoFillBackground(true);
    m_content->setPalette(pal);
    m_column = new QVBoxLayout(m_content);
    m_column->setContentsMargins(20, 20, 20, 20);
    m_column->setSpacing(spacing);
    // The layout is already installed at this point, as QScrollArea requires of a widget handed to
    // it. The scroll area owns the content from here on.
    setWidget(m_content);
}

// ---- Intro -------------------------------------------------------------------------------

JourneyIntro::JourneyIntro(const QString& title, const QString& message, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("journey-intro"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(5);
    auto* t = JourneyStyle::label(title, JourneyStyle::largeTitle(), Qt::white, this);
    t->setObjectName(QStringLiteral("journey-intro-title"));
    column->addWidget(t);
    auto* m = JourneyStyle::label(message, JourneyStyle::subheadline(), JourneyStyle::secondary(), this, true);
    m->setObjectName(QStringLiteral("journey-intro-message"));
    column->addWidget(m);
}

// ---- Setup guide ---------------------------------------------------------------------------

namespace {

// The guide's disclosure label: symbol, title and a chevron that turns when open.
class GuideHeader : public QAbstractButton {
public:
    GuideHeader(const QString& title, QWidget* parent) : QAbstractButton(parent)
    {
        setText(title);
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        // Tab reaches the header but a mouse click does not focus it, so clicking does not bring
        // up the focus ring.
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setAccessibleName(title);
    }
    QSize sizeHint() const override
    {
        return {300, std::max(28, QFontMetrics(JourneyStyle::headline()).height() + 8)};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::TextAntialiasing);
        const QFontMetrics hm(JourneyStyle::headline());
        p.setFont(Symbols::font(20));
        p.setPen(HorvexTheme::cyan().toQColor());
        p.drawText(QRect(0, 0, 24, height()), Qt::AlignCenter, Symbols::glyph(QStringLiteral("questionmark.circle")));
        p.setFont(JourneyStyle::headline());
        p.setPen(Qt::white);
        // Leaves 32 points for the symbol on the left and 28 for the chevron on the right. A
        // header 300 wide has 240 for its title, and a longer title ends in an ellipsis.
        const QRect textRect(32, 0, width() - 32 - 28, height());
        p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, hm.elidedText(text(), Qt::ElideRight, textRect.width()));
        p.setFont(Symbols::font(20));
        p.setPen(JourneyStyle::secondary());
        p.drawText(QRect(width() - 24, 0, 24, height()), Qt::AlignCenter,
                   Symbols::glyph(isChecked() ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right")));
        if (hasFocus()) {
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(AppStyle::focusColor(), AppStyle::focusWidth));
            p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
        }
    }
};

// A step's number on a tinted circle.
class StepNumber : public QWidget {
public:
    StepNumber(int number, QWidget* parent) : QWidget(parent), m_number(number) { setFixedSize(22, 22); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor fill = HorvexTheme::cyan().toQColor();
        fill.setAlphaF(0.12f);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawEllipse(QRectF(0, 0, 22, 22));
        p.setFont(JourneyStyle::caption(QFont::Bold));
        p.setPen(HorvexTheme::cyan().toQColor());
        p.drawText(rect(), Qt::AlignCenter, QString::number(m_number));
    }

private:
    int m_number;
};

} // namespace

QString SetupGuide::identifier(const QString& title)
{
    // "Add a Display" becomes "setup-guide-add-a-display". Two guides with the same title get the
    // same identifier.
    return QStringLiteral("setup-guide-") + title.toLower().replace(QLatin1Char(' '), QLatin1Char('-'));
}

SetupGuide::SetupGuide(const QString& title, const QStringList& steps, const std::optional<QString>& linkTitle,
                       const std::optional<QUrl>& linkURL, bool expanded, QWidget* parent)
    : QWidget(parent)
{
    // Set before the children are made, because the names of the toggle and of the steps are built
    // from it.
    setObjectName(identifier(title));
    setAccessibleName(title);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(JourneyStyle::cardPadding, JourneyStyle::cardPadding, JourneyStyle::cardPadding,
                               JourneyStyle::cardPadding);
    column->setSpacing(0);
    m_header = new GuideHeader(title, this);
    m_header->setObjectName(objectName() + QStringLiteral("-toggle"));
    connect(m_header, &QAbstractButton::toggled, this, [this](bool on) { setExpanded(on); });
    column->addWidget(m_header);

    m_body = new QWidget(this);
    auto* body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 10, 0, 0);
    body->setSpacing(9);
    for (qsizetype i = 0; i < steps.size(); ++i) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(new StepNumber(int(i + 1), m_body), 0, Qt::AlignTop);
        auto* text = JourneyStyle::label(steps.at(i), JourneyStyle::callout(), JourneyStyle::secondary(), m_body, true);
        text->setObjectName(objectName() + QStringLiteral("-step-") + QString::number(i + 1));
        row->addWidget(text, 1);
        body->addLayout(row);
    }
    // The link needs both a title and an address; with just one of them no button is made.
    if (linkTitle && linkURL) {
        auto* link = new QPushButton(Symbols::glyph(QStringLiteral("arrow.up.right.square")) + QStringLiteral("  ") +
                                         *linkTitle,
                                     m_body);
        link->setObjectName(QStringLiteral("setup-guide-link"));
        link->setAccessibleName(*linkTitle);
        link->setFlat(true);
        link->setMinimumHeight(44);
        link->setCursor(Qt::PointingHandCursor);
        link->setStyleSheet(QStringLiteral("QPushButton { color: %1; text-align: left; border: none; }")
                                .arg(HorvexTheme::cyan().toQColor().name()));
        const QUrl url = *linkURL;
        connect(link, &QPushButton::clicked, this, [url] { QDesktopServices::openUrl(url); });
        body->addWidget(link, 0, Qt::AlignLeft);
    }
    column->addWidget(m_body);
    // Comes last because it reaches into both the header and the body, which must exist by then.
    setExpanded(expanded);
}

void SetupGuide::setExpanded(bool expanded)
{
    m_expanded = expanded;
    {
        // Checking the header emits toggled, which is connected to this same method. Blocking the
        // signal lets a call from code update the header without coming back in here.
        const QSignalBlocker block(m_header);
        m_header->setChecked(expanded);
    }
    m_header->setAccessibleDescription(expanded ? QStringLiteral("Expanded") : QStringLiteral("Collapsed"));
    m_body->setVisible(expanded);
    update();
}

void SetupGuide::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    JourneyStyle::paintCardFrame(p, rect());
}

// ---- Segmented control --------------------------------------------------------------------

WrappingRow::WrappingRow(Fill fill, QWidget* parent) : QLayout(parent), m_fill(fill) {}

WrappingRow::~WrappingRow()
{
    // A QLayout subclass owns its items and has to free them itself. takeAt() returns null once
    // the list is empty, which ends the loop.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

QLayoutItem* WrappingRow::takeAt(int index)
{
    // An index out of range gives null, as Qt expects. An item that is taken out belongs to the
    // caller.
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

// An item's height at a width: what it needs there when its height follows its width (a
// row of its own that wraps, a label that wraps), else its preferred height.
static int itemHeight(const QLayoutItem* item, int width)
{
    return item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
}

QSize WrappingRow::sizeHint() const
{
    // The preferred size is everything on one row. Each item adds a gap after itself and the last
    // gap is taken off again: widths 80 and 60 with a gap of 2 give 142. Hidden items count for
    // nothing, and an empty row is just its margins.
    int width = 0, height = 0;
    for (const QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        width += item->sizeHint().width() + spacing();
        height = std::max(height, itemHeight(item, item->sizeHint().width()));
    }
    const QMargins m = contentsMargins();
    return {std::max(0, width - spacing()) + m.left() + m.right(), height + m.top() + m.bottom()};
}

QSize WrappingRow::minimumSize() const
{
    int width = 0;
    // The row can shrink until its widest item stands alone. In a shared row that item's preferred
    // width counts too, so a segment's title is not squeezed below what it needs.
    for (const QLayoutItem* item : m_items)
        if (!item->isEmpty())
            width = std::max(width, std::max(item->minimumSize().width(),
                                             m_fill == Fill::share ? item->sizeHint().width() : 0));
    const QMargins m = contentsMargins();
    return {width + m.left() + m.right(), heightForWidth(width + m.left() + m.right())};
}

void WrappingRow::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    place(rect, true);
}

// Does both measuring and placing: with apply false it moves nothing and just returns the height
// needed at this width, margins included. Using one routine keeps the reported height in step with
// the actual placement.
int WrappingRow::place(const QRect& rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    const int gap = spacing();
    QList<QLayoutItem*> items;
    for (QLayoutItem* item : m_items)
        if (!item->isEmpty())
            items.append(item);
    // An item wider than the area is cut to the area's width, so it takes a row of its own instead
    // of running past the edge.
    const auto widthOf = [&](const QLayoutItem* item) { return std::min(item->sizeHint().width(), area.width()); };
    int y = area.top();
    qsizetype first = 0;
    while (first < items.size()) {
        // As many items as fit on this row, at least one.
        qsizetype end = first;
        int used = 0;
        while (end < items.size()) {
            // With 200 available, a gap of 2 and widths 80, 60 and 70, the row reaches 80, then
            // 142. The third item would make it 214, so it starts the next row. The first item of
            // a row is taken without this test, which guarantees that the outer loop advances.
            const int w = widthOf(items.at(end)) + (end > first ? gap : 0);
            if (end > first && used + w > area.width())
                break;
            used += w;
            ++end;
        }
        // Shared: the row's spare width goes to each item in proportion to what it needs.
        const int spare = m_fill == Fill::share ? std::max(0, area.width() - used) : 0;
        // The sum of the item widths without gaps, here 142 - 2 = 140, is what the shares are
        // measured against. It is at least 1 because it is a divisor.
        const int natural = std::max(1, used - gap * int(end - first - 1));
        QList<int> widths, heights;
        int x = area.left(), rowHeight = 0;
        for (qsizetype i = first; i < end; ++i) {
            const int hint = widthOf(items.at(i));
            // Of the spare 58, the first item gets 58 * 80 / 140 = 33 and becomes 113 wide. The
            // last takes whatever is left, 200 - 115 = 85, so the points lost to integer division
            // do not leave a ragged right edge. QRect::right() is one less than the true edge,
            // hence the + 1.
            const int w = m_fill == Fill::share && i + 1 == end ? area.right() + 1 - x : hint + spare * hint / natural;
            widths << std::max(0, w);
            // Measured at the final width, since a wrapping item may need fewer lines once it has
            // been widened.
            heights << itemHeight(items.at(i), widths.last());
            rowHeight = std::max(rowHeight, heights.last());
            x += w + gap;
        }
        if (apply) {
            // Every item on the row shares the row's middle.
            x = area.left();
            for (qsizetype i = first; i < end; ++i) {
                const qsizetype k = i - first;
                // Shared items all take the row's full height; otherwise an item keeps its own
                // height and is centred.
                const int h = m_fill == Fill::share ? rowHeight : std::min(rowHeight, heights.at(k));
                items.at(i)->setGeometry(QRect(x, y + (rowHeight - h) / 2, widths.at(k), h));
                x += widths.at(k) + gap;
            }
        }
        y += rowHeight + gap;
        first = end;
    }
    const QMargins m = contentsMargins();
    // Every row added a gap below itself, so the last one is removed. With no visible items that
    // would be negative, and the result falls back to the margins alone.
    return std::max(0, y - gap - area.top()) + m.top() + m.bottom();
}

SegmentedControl::SegmentedControl(const QString& identifier, const QString& accessibleName,
                                   const QStringList& titles, int selected, QWidget* parent)
    : QWidget(parent), m_group(new QButtonGroup(this))
{
    setObjectName(identifier);
    setAccessibleName(accessibleName);
    auto* row = new WrappingRow(WrappingRow::Fill::share, this);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(2);
    for (qsizetype i = 0; i < titles.size(); ++i) {
        auto* b = new QPushButton(titles.at(i), this);
        b->setObjectName(identifier + QLatin1Char('-') + QString::number(i));
        b->setCheckable(true);
        b->setCursor(Qt::PointingHandCursor);
        b->setMinimumHeight(28);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The button's position is also its group ID, so the index in the titles, selected(),
        // setSelected() and selectionChanged all use the same number.
        m_group->addButton(b, int(i));
        row->addWidget(b);
    }
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The control grows taller when its segments wrap onto a second row, so the parent layout has
    // to ask for its height at the given width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_group->setExclusive(true);
    // An index with no button leaves nothing checked, and selected() then returns -1.
    if (QAbstractButton* b = m_group->button(selected))
        b->setChecked(true);
    // A QWidget subclass does not paint a style sheet background unless this attribute is set.
    setAttribute(Qt::WA_StyledBackground);
    // Qt style sheets write the :: of a namespaced class name as --, so this selector matches
    // horvex::SegmentedControl.
    setStyleSheet(QStringLiteral(
        "horvex--SegmentedControl { background: rgba(255,255,255,20); border-radius: 8px; }"
        "QPushButton { background: transparent; color: white; border: none; border-radius: 6px;"
        " padding: 4px 14px; }"
        "QPushButton:checked { background: rgba(255,255,255,46); font-weight: 600; }"
        "QPushButton:hover:!checked { background: rgba(255,255,255,18); }"));
    // idClicked follows clicks and not changes of state. setSelected() therefore stays silent,
    // while clicking the segment that is already checked is reported again.
    connect(m_group, &QButtonGroup::idClicked, this, [this](int id) { emit selectionChanged(id); });
}

int SegmentedControl::selected() const { return m_group->checkedId(); }

void SegmentedControl::setSelected(int index)
{
    if (QAbstractButton* b = m_group->button(index))
        b->setChecked(true);
}

QAbstractButton* SegmentedControl::segment(int index) const { return m_group->button(index); }

// ---- Preview clock --------------------------------------------------------------------------

PreviewClock::PreviewClock(FrameSchedule::Step step, QObject* parent) : QObject(parent), m_date(Date::now())
{
    connect(&m_schedule, &FrameSchedule::tick, this, [this] { tick(); });
    m_schedule.start(step);
    m_renderTimer.setSingleShot(true);
    // A single shot of zero length fires once the event loop is free again, so drawings start
    // between input and paint events rather than inside the code that asked for them.
    m_renderTimer.setInterval(0);
    connect(&m_renderTimer, &QTimer::timeout, this, [this] { renderNext(); });
}

void PreviewClock::tick()
{
    // The date moves before the stamp and the signal, so whoever reacts to the tick already reads
    // the new date. The new stamp makes every finished picture out of date at once.
    m_date = Date::now();
    ++m_stamp;
    emit ticked();
    requestRender();
}

void PreviewClock::invalidate()
{
    // Makes the pictures out of date without moving the date, for changes other than time.
    ++m_stamp;
    requestRender();
}

void PreviewClock::requestRender()
{
    // A request made while one is pending is absorbed, so many canvases painting in one pass lead
    // to a single renderNext().
    if (!m_renderTimer.isActive())
        m_renderTimer.start();
}

// Canvases do not sign off when they are destroyed; renderNext() clears out the entries that have
// become null.
void PreviewClock::enroll(PreviewCanvas* canvas) { m_canvases.append(canvas); }

QThreadPool& PreviewClock::pool()
{
    // One pool serves all clocks. It has half the ideal thread count, held between 1 and 3: 1
    // thread on a single core, 2 on four cores and 3 from six cores upwards.
    static QThreadPool* threads = workers::poolEndingWithTheApplication(
        QStringLiteral("page-previews"), std::clamp(QThread::idealThreadCount() / 2, 1, 3));
    return *threads;
}

void PreviewClock::noteFinished(double ms, const QString& what)
{
    // Frees the slot taken by noteStarted(). Each started drawing must be reported here once,
    // either by its delivery or by its canvas's destructor; otherwise the slot stays taken and
    // fewer drawings are started.
    m_inFlight = std::max(0, m_inFlight - 1);
    ++m_drawn;
    if (ms > m_slowestMs) {
        m_slowestMs = ms;
        m_slowest = what;
    }
    // renderNext() gives up without a new request when all slots are taken, so this call is what
    // gets the waiting canvases going again.
    requestRender();
}

void PreviewClock::renderNext()
{
    // No more drawings under way than there are threads: pictures still waiting when the
    // view scrolls on would only be thrown away.
    if (m_inFlight >= pool().maxThreadCount())
        return;
    m_canvases.removeAll(nullptr);
    for (const auto& canvas : std::as_const(m_canvases)) {
        // Takes the first canvas in enrolment order that is idle, out of date and actually in
        // view. One that is off screen is passed over and asks again when it is painted.
        if (canvas && !canvas->isDrawing() && !canvas->isCurrent() && canvas->isOnScreen()) {
            canvas->render();
            // One drawing is started per pass and the next is left to another turn of the event
            // loop, because preparing a job runs on the GUI thread and several in a row would hold
            // up input.
            requestRender();
            return;
        }
    }
}

// ---- Preview canvas ---------------------------------------------------------------------------

PreviewCanvas::PreviewCanvas(PreviewClock* clock, double aspect, double radius, QColor background, Renderer renderer,
                             QWidget* parent)
    : QWidget(parent), m_clock(clock), m_aspect(aspect > 0 ? aspect : 1.0), m_radius(radius),
      m_background(std::move(background)), m_renderer(std::move(renderer))
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    if (m_clock)
        m_clock->enroll(this);
}

PreviewCanvas::~PreviewCanvas()
{
    // A drawing under way still ends; its picture finds no canvas and is dropped.
    if (m_drawing && m_clock)
        m_clock->noteFinished(0, QString());
}

// At an aspect of 16:9 a width of 320 gives 180. The result is at least 1, so a very narrow canvas
// still has a height.
int PreviewCanvas::heightForWidth(int width) const { return std::max(1, int(std::lround(width / m_aspect))); }

QSize PreviewCanvas::sizeHint() const { return {240, heightForWidth(240)}; }

// A widget scrolled out of its viewport still counts as visible to Qt, but its visible region is
// empty, so both tests are needed.
bool PreviewCanvas::isOnScreen() const { return isVisible() && !visibleRegion().isEmpty(); }

bool PreviewCanvas::isCurrent() const
{
    // A picture goes out of date in two ways: the clock's stamp has moved on, or the canvas has
    // changed size since the drawing began. Without a clock a picture is not current.
    return m_clock && m_stamp == m_clock->stamp() && m_drawnSize == size();
}

// Works in two halves. The renderer runs here on the GUI thread and returns a job, and the job
// draws the image on a worker. The result is true only when a drawing was started; one already
// under way makes the call do nothing.
bool PreviewCanvas::render()
{
    if (!m_clock || m_drawing || !m_renderer || width() <= 0 || height() <= 0)
        return false;
    const double ratio = devicePixelRatioF();
    // Rounded up so that the image covers the whole canvas at fractional scales: 101 points at
    // 1.25 is 126.25, which becomes 127 pixels.
    const QSize pixels(std::max(1, int(std::ceil(width() * ratio))), std::max(1, int(std::ceil(height() * ratio))));
    // Once animate() has been called the canvas draws the present moment, since the clock's date
    // stands still between ticks and would freeze the motion.
    Job job = m_renderer(pixels, ratio, m_animation ? Date::now() : m_clock->date());
    if (!job)
        return false;
    m_drawing = true;
    m_clock->noteStarted();
    // Stamp and size are noted as they are at the start. If the clock ticks or the canvas is
    // resized during the drawing, the picture arrives already out of date and is drawn again.
    const qint64 stamp = m_clock->stamp();
    const QSize drawnSize = size();
    const QString what = objectName().isEmpty() ? accessibleName() : objectName();
    QPointer<PreviewCanvas> guard(this);
    QPointer<PreviewClock> clock(m_clock);
    // The pointers are copied to the worker but read only on the GUI thread, where the canvas
    // and the clock live and die.
    workers::start(PreviewClock::pool(), [job = std::move(job), guard, clock, stamp, drawnSize, what] {
        QElapsedTimer timer;
        timer.start();
        const QImage image = job();
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        workers::onGuiThread([guard, clock, image, stamp, drawnSize, ms, what] {
            // The canvas is gone, and its destructor has already reported this drawing as
            // finished. Reporting it here too would free a slot twice.
            if (!guard)
                return;
            guard->m_drawing = false;
            guard->m_image = image;
            // The mark of -1 stands for no stamp at all, so the picture is shown but isCurrent()
            // stays false, and the repaint below asks the clock for a fresh one.
            guard->m_stamp = guard->m_outdatedOnArrival ? -1 : stamp;
            guard->m_outdatedOnArrival = false;
            guard->m_drawnSize = drawnSize;
            guard->update();
            if (clock)
                clock->noteFinished(ms, what);
        });
    });
    return true;
}

void PreviewCanvas::animate(int intervalMs)
{
    // The timer is made once, and later calls just restart it with the new interval. A frame that
    // comes due while the previous one is still being drawn is skipped, because render() refuses
    // to start a second drawing.
    if (!m_animation) {
        m_animation = new QTimer(this);
        connect(m_animation, &QTimer::timeout, this, [this] {
            if (isOnScreen())
                render();
        });
    }
    m_animation->start(intervalMs);
}

void PreviewCanvas::stopAnimating()
{
    if (!m_animation)
        return;
    m_animation->stop();
    // A moving frame on its way would otherwise stay as the standing picture: it lands out of
    // date, and the clock draws the canvas again.
    if (m_drawing)
        m_outdatedOnArrival = true;
    else if (isOnScreen())
        render();
}

void PreviewCanvas::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath shape;
    if (m_radius > 0)
        shape.addRoundedRect(QRectF(rect()), m_radius, m_radius);
    else
        shape.addRect(QRectF(rect()));
    p.setClipPath(shape);
    // The background shows until the first picture arrives, and through any transparent part of
    // it.
    p.fillRect(rect(), m_background);
    // The last picture is stretched to the present size, so a resize shows a scaled picture rather
    // than an empty card until the new one lands.
    if (!m_image.isNull())
        p.drawImage(QRectF(rect()), m_image);
    // Being painted is how a canvas that scrolls into view gets its drawing: off screen it was
    // passed over, and the first paint finds it out of date.
    if (!isCurrent() && m_clock)
        m_clock->requestRender();
}

// ---- Lazy grid ----------------------------------------------------------------------------------

LazyGrid::LazyGrid(int minColumn, int maxColumn, int spacing, QWidget* parent)
    : QWidget(parent), m_minColumn(minColumn), m_maxColumn(maxColumn), m_spacing(spacing)
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void LazyGrid::setItems(int count, Factory factory, Estimate estimate)
{
    // Deleting is immediate, so this must not be called from inside an event of one of the items.
    // Entries whose widget is already gone are null, and deleting null does nothing.
    for (const auto& item : std::as_const(m_items))
        delete item.data();
    m_count = std::max(0, count);
    m_factory = std::move(factory);
    m_estimate = std::move(estimate);
    m_items = QList<QPointer<QWidget>>(m_count);
    relayout();
}

QWidget* LazyGrid::item(int index) const
{
    // Null covers both an index out of range and an item that has not been made yet; ensureItem()
    // is the way to force one into being.
    return index >= 0 && index < m_items.size() ? m_items.at(index).data() : nullptr;
}

int LazyGrid::madeCount() const
{
    int made = 0;
    for (const auto& item : m_items)
        made += item ? 1 : 0;
    return made;
}

namespace {
struct GridColumns {
    int columns, columnWidth, left;
};

GridColumns gridColumns(int width, int minColumn, int maxColumn, int spacing)
{
    const int w = std::max(1, width);
    // Each column needs its minimum and a gap, and one extra gap is added because the last column
    // has none. For a width of 700, a minimum of 200 and a gap of 16, 716 / 216 gives 3 columns.
    const int columns = std::max(1, (w + spacing) / (minColumn + spacing));
    // The columns share the width left after the gaps, (700 - 32) / 3 = 222, up to the maximum.
    // The grid is then 698 wide and the rest is split on both sides, so the columns start at 1.
    int columnWidth = std::min(maxColumn, (w - spacing * (columns - 1)) / columns);
    columnWidth = std::max(1, std::min(columnWidth, w));
    const int gridWidth = columns * columnWidth + (columns - 1) * spacing;
    return {columns, columnWidth, std::max(0, (w - gridWidth) / 2)};
}
} // namespace

int LazyGrid::itemHeight(int index, int columnWidth) const
{
    int h = -1;
    // A widget that exists gives its real height. For one not made yet the estimate stands in, and
    // without an estimate it counts as 0.
    if (const QWidget* w = m_items.at(index))
        h = w->hasHeightForWidth() ? w->heightForWidth(columnWidth) : w->sizeHint().height();
    // An item that cannot say is as tall as the page expects.
    if (h < 0 && m_estimate)
        h = m_estimate(index, columnWidth);
    return std::max(0, h);
}

int LazyGrid::rowHeight(int first, int columns, int columnWidth) const
{
    int height = 0;
    // The last row may hold fewer items than there are columns, so the range stops at the item
    // count.
    for (int k = first; k < std::min(first + columns, m_count); ++k)
        height = std::max(height, itemHeight(k, columnWidth));
    return height;
}

int LazyGrid::heightForWidth(int width) const
{
    if (m_count == 0)
        return 0;
    const GridColumns g = gridColumns(width, m_minColumn, m_maxColumn, m_spacing);
    int y = 0;
    // Adds up real heights for made items and estimates for the others, so the answer for the same
    // width can change as more of the grid is made.
    for (int i = 0; i < m_count; i += g.columns)
        y += rowHeight(i, g.columns, g.columnWidth) + m_spacing;
    return std::max(0, y - m_spacing);
}

QSize LazyGrid::sizeHint() const { return {m_maxColumn, heightForWidth(std::max(width(), m_minColumn))}; }
// Asks for 120 at most, even when the columns want more, so the grid does not keep a narrow page
// from shrinking. gridColumns() then falls back to one column of the available width.
QSize LazyGrid::minimumSizeHint() const { return {std::min(m_minColumn, 120), 0}; }

QRect LazyGrid::visibleArea() const
{
    if (!isVisible())
        return {};
    // Outside a scroll area the whole grid counts as in view, so every item is made.
    if (!m_area)
        return rect();
    QWidget* viewport = m_area->viewport();
    const QPoint origin = mapFrom(viewport, QPoint(0, 0));
    // A little beyond the viewport, so a card is there by the time it scrolls in.
    const int margin = viewport->height() / 4;
    // In the grid's own coordinates. With a viewport 800 tall scrolled 1000 into the grid, the
    // margin is 200 and the area runs from 800 to 2000, cut to the grid's bounds.
    return QRect(origin, viewport->size()).adjusted(0, -margin, 0, margin).intersected(rect());
}

QWidget* LazyGrid::ensureItem(int index)
{
    if (index < 0 || index >= m_count)
        return nullptr;
    // Makes every missing item up to this one and not just the one asked for, so the rows above
    // have real heights and the item ends up in its true position.
    for (int k = 0; k <= index; ++k)
        if (!m_items.at(k))
            makeItem(k);
    relayout();
    return m_items.at(index);
}

QWidget* LazyGrid::makeItem(int index)
{
    if (!m_factory)
        return nullptr;
    // The factory gets the grid as parent and must return a widget, since it is used at once
    // below.
    QWidget* w = m_factory(index, this);
    m_items[index] = w;
    placeInTabOrder(index);
    // The filter lets the grid see focus arriving on the item, which is how eventFilter() knows to
    // make the next one.
    w->installEventFilter(this);
    // A child added to a parent that is already on screen stays hidden until it is shown
    // explicitly.
    w->show();
    return w;
}

void LazyGrid::placeInTabOrder(int index)
{
    QWidget* w = m_items.at(index);
    // Only the item itself is considered; one that does not take Tab focus keeps the place Qt gave
    // it.
    if (!(w->focusPolicy() & Qt::TabFocus))
        return;
    // A new widget joins the end of its window's tab order, after every control below the
    // grid. It goes after the item before it, or, the first made, after the last control
    // ahead of the grid, so that Tab follows the page from top to bottom.
    QWidget* before = nullptr;
    for (int k = index - 1; k >= 0 && !before; --k)
        if (QWidget* item = m_items.at(k); item && (item->focusPolicy() & Qt::TabFocus))
            before = item;
    // Runs only when no earlier item was found. It walks the focus chain backwards, passes over
    // widgets inside the grid and stops at the window or on coming back round to the grid.
    for (QWidget* w2 = previousInFocusChain(); !before && w2 && w2 != this; w2 = w2->previousInFocusChain()) {
        if (w2 == window())
            break;
        if (!isAncestorOf(w2) && (w2->focusPolicy() & Qt::TabFocus))
            before = w2;
    }
    if (before)
        QWidget::setTabOrder(before, w);
}

void LazyGrid::relayout()
{
    // Making, showing or placing items can send events that lead back here. The flag turns such a
    // nested call away while the item list is being worked through.
    if (m_laying)
        return;
    m_laying = true;
    const GridColumns g = gridColumns(width(), m_minColumn, m_maxColumn, m_spacing);
    m_columns = g.columns;
    m_columnWidth = g.columnWidth;
    const QRect visible = visibleArea();
    // Make the items of every row that reaches into view, then place all made items.
    for (int pass = 0; pass < 2; ++pass) {
        // The first pass makes items and the second places them. They are separate because a new
        // item can differ from its estimate: with a gap of 16, a row estimated at 200 and really
        // 260 puts the next row at 276 instead of 216.
        int y = 0;
        for (int i = 0; i < m_count; i += m_columns) {
            const int h = rowHeight(i, m_columns, m_columnWidth);
            const QRect row(0, y, width(), h);
            if (pass == 0 && !visible.isEmpty() && row.intersects(visible)) {
                for (int k = i; k < std::min(i + m_columns, m_count); ++k)
                    if (!m_items.at(k))
                        makeItem(k);
            }
            if (pass == 1) {
                // Every item gets the full row height, so cards side by side end at the same line
                // even when their contents differ.
                for (int k = i; k < std::min(i + m_columns, m_count); ++k)
                    if (QWidget* w = m_items.at(k))
                        w->setGeometry(g.left + (k - i) * (m_columnWidth + m_spacing), y, m_columnWidth, h);
            }
            y += h + m_spacing;
        }
        if (pass == 1) {
            const int height = std::max(0, y - m_spacing);
            // The parent layout is told only when the total height has changed. Announcing it each
            // time would cause a new layout, a resize and another relayout without end.
            if (height != m_height) {
                m_height = height;
                updateGeometry();
            }
        }
    }
    m_laying = false;
}

void LazyGrid::scheduleRelayout()
{
    if (m_pending)
        return;
    m_pending = true;
    // Several requests in one turn of the event loop lead to one relayout, run after the
    // surrounding layout has settled. With the grid as context, the call is dropped if the grid is
    // destroyed first.
    QTimer::singleShot(0, this, [this] {
        m_pending = false;
        relayout();
    });
}

void LazyGrid::attach()
{
    if (m_area)
        return;
    // Looks for the nearest scroll area above the grid, once. It is done on showing and not in the
    // constructor, because the grid may not have been put into its page by then.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(w)) {
            m_area = area;
            // Scrolling lays out directly and not through scheduleRelayout(), so the items coming
            // into view are there before the next paint.
            connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { relayout(); });
            area->viewport()->installEventFilter(this);
            m_viewport = area->viewport();
            break;
        }
}

bool LazyGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn && watched != m_viewport) {
        // A widget that is not one of the items gives -1 and is left alone. Nothing needs doing
        // either when the item is the last one or the next already exists.
        const int index = int(m_items.indexOf(qobject_cast<QWidget*>(watched)));
        if (index >= 0 && index + 1 < m_count && !m_items.at(index + 1)) {
            if (static_cast<QFocusEvent*>(event)->reason() == Qt::BacktabFocusReason) {
                // Shift+Tab from below the grid came to the last item made so far: the page's
                // order has the grid's last item there. Made, it takes the focus, in view.
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        // Queued, so the focus change now in progress is over before focus moves
                        // again. Reaching the last item makes the whole grid, which also gives it
                        // its real position to scroll to.
                        QWidget* last = ensureItem(m_count - 1);
                        if (!last)
                            return;
                        last->setFocus(Qt::BacktabFocusReason);
                        if (m_area)
                            m_area->ensureWidgetVisible(last);
                    },
                    Qt::QueuedConnection);
            } else {
                // The next item is made now, so that Tab finds it rather than what follows the grid.
                ensureItem(index + 1);
            }
        }
    }
    // Compared by address only: the filter also sees events while the scroll area is being
    // destroyed, when it may no longer be used as a scroll area.
    if (watched == m_viewport && event->type() == QEvent::Resize)
        scheduleRelayout();
    // The event is passed on and not consumed, so the item or the viewport still handles it as
    // usual.
    return QWidget::eventFilter(watched, event);
}

// A new width can change the number of columns, so the items are placed again straight away.
void LazyGrid::resizeEvent(QResizeEvent*) { relayout(); }
// A move shifts the grid against the viewport, for example when something above it grows, and
// other rows may now be in view. It waits for the layout to finish moving things.
void LazyGrid::moveEvent(QMoveEvent*) { scheduleRelayout(); }

void LazyGrid::showEvent(QShowEvent*)
{
    // Must come before the relayout, since visibleArea() would otherwise treat the whole grid as
    // in view and make every item.
    attach();
    scheduleRelayout();
}

} // namespace horvex
