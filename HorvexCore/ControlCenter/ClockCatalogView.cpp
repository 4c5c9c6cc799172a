/*
 * Builds two scrolling pages: a searchable catalog of clock faces in groups, each face on a card
 * with a preview, and a list of information instruments with buttons to the places that can show
 * them. In the catalog the search text and the chosen group are written to a
 * ClockCatalogSceneStorage, and each change runs rebuildSections(), which makes all sections anew
 * from that storage. The cards share one PreviewClock and read settings and screen data from the
 * view through callbacks. The storage also keeps the group at the top of the page, so a later view
 * given the same storage opens near where the last one was left.
 */
#include "ControlCenter/ClockCatalogView.h"

#include "Display/DashboardPreset.h"
#include "Host/FacePreview.h"
#include "Model/FacePalette.h"
#include "Model/FaceRegistry.h"
#include "Platform/Surface/Symbols.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace horvex {

namespace {
// heightFor() and paintEvent() both build on these two distances. A change made in only one of the
// methods would cut off the text or leave a gap under it.
constexpr int pad = JourneyStyle::cardPadding;
constexpr int cardSpacing = 8;

// Measured with the same fonts paintEvent() draws with, so the reserved height follows the fonts.
int nameHeight() { return QFontMetrics(JourneyStyle::headline()).height(); }
// Two lines are reserved even for a short blurb, so cards of one tile shape and width come out
// equally high.
int blurbHeight() { return 2 * QFontMetrics(JourneyStyle::caption()).lineSpacing(); }
} // namespace

ClockCatalogSceneStorage& ClockCatalogSceneStorage::shared()
{
    // One storage for the whole process, used by a view that is given none. It outlives the views,
    // which is how the search, the group and the scroll position survive closing the page.
    static ClockCatalogSceneStorage storage;
    return storage;
}

// ---- Card ------------------------------------------------------------------------------------

double ClockCatalogCard::previewAspect(const QString& faceID)
{
    // Width divided by height. The switch has no default, so the compiler can warn when a shape is
    // added without a ratio; the return after it serves values outside the enum.
    switch (FaceRegistry::indexTileShape(faceID)) {
    case IndexTileShape::square: return 1.0;
    case IndexTileShape::landscape: return 1.6;
    case IndexTileShape::horizontal: return 2.15;
    }
    return 1.0;
}

QImage ClockCatalogCard::previewPicture(const QString& faceID, const HorvexSettings& settings, const ScreenData& data,
                                        Date date, QSize pixels, double devicePixelRatio)
{
    // With no pixels to fill, the caller gets a null image.
    if (pixels.isEmpty())
        return {};
    // A face lays itself out for a window: drawn on the card's 124 to 199 points its words
    // crowd, overprint and run off the edges. Drawn as on a canvas 800 points wide every face
    // keeps its words whole and apart at each tile shape, as it does full screen (at 640,
    // Concentric's year ring already runs off a square it keeps full screen; 720 is the narrowest
    // tried that holds), and the picture, made straight at the card's pixels, shows the face as
    // it opens.
    QImage picture = renderFacePreview(faceID, settings, data, date, pixels, pixels.width() / faceCanvasWidth);
    // Tells Qt how many pixels make a point: 400 pixels at ratio 2 are shown 200 points wide. A
    // ratio that is zero, negative or not a number counts as 1.
    picture.setDevicePixelRatio(devicePixelRatio > 0 ? devicePixelRatio : 1.0);
    return picture;
}

// Static, so that a grid can ask for the height before the card exists. For a landscape face with
// an inner width of 160 the preview takes 160 / 1.6 = 100, and the paddings, gaps and text heights
// are added to that. Widths smaller than the padding are held at 1, so the division never yields a
// zero or negative height.
int ClockCatalogCard::heightFor(const QString& faceID, int width)
{
    const int inner = std::max(1, width - 2 * pad);
    const int preview = std::max(1, int(std::lround(inner / previewAspect(faceID))));
    return pad + preview + cardSpacing + nameHeight() + cardSpacing + blurbHeight() + pad;
}

ClockCatalogCard::ClockCatalogCard(const FaceDescriptor& descriptor, PreviewClock* clock,
                                   std::function<const HorvexSettings&()> settings,
                                   std::function<const ScreenData&()> data, QWidget* parent)
    : QAbstractButton(parent), m_descriptor(descriptor)
{
    setObjectName(QStringLiteral("clock-catalog-") + descriptor.id);
    setAccessibleName(descriptor.name);
    setAccessibleDescription(descriptor.blurb);
    setCursor(Qt::PointingHandCursor);
    // Tab gives a card the focus, a mouse click does not.
    setFocusPolicy(Qt::TabFocus);
    const QString id = descriptor.id;
    m_preview = new PreviewCanvas(
        clock, previewAspect(id), 14, HorvexTheme::background().toQColor(),
        [id, settings, data](QSize pixels, double ratio, Date date) -> PreviewCanvas::Job {
            // settings() and data() are called when the job is made and their results copied into
            // it. The job therefore draws one consistent state, even if the view's settings change
            // before it runs.
            return [id, s = settings(), d = data(), date, pixels, ratio] {
                return previewPicture(id, s, d, date, pixels, ratio);
            };
        },
        this);
    m_preview->setObjectName(QStringLiteral("clock-catalog-preview-") + id);
    m_preview->setAccessibleName(descriptor.name + QStringLiteral(" preview"));
    // Clicks on the preview fall through to the card, so the whole card acts as one button.
    m_preview->setAttribute(Qt::WA_TransparentForMouseEvents);
}

int ClockCatalogCard::heightForWidth(int width) const { return heightFor(m_descriptor.id, width); }

void ClockCatalogCard::paintEvent(QPaintEvent*)
{
    const int inner = std::max(1, width() - 2 * pad);
    // heightFor() reaches this height by its own formula. The two have to agree, or the text below
    // the preview would no longer fit the card.
    const int previewHeight = m_preview->heightForWidth(inner);
    // The preview is placed while painting, and only when its rectangle differs, so an ordinary
    // repaint does not set the geometry again.
    if (m_preview->geometry() != QRect(pad, pad, inner, previewHeight))
        m_preview->setGeometry(pad, pad, inner, previewHeight);

    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    JourneyStyle::paintButtonCardFrame(p, rect(), isDown(), hasFocus());
    int y = pad + previewHeight + cardSpacing;
    const QFontMetrics nm(JourneyStyle::headline());
    p.setFont(JourneyStyle::headline());
    p.setPen(Qt::white);
    p.drawText(QRect(pad, y, inner, nm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               nm.elidedText(m_descriptor.name, Qt::ElideRight, inner));
    y += nm.height() + cardSpacing;
    // At most two lines of the blurb; a longer one ends in an ellipsis.
    const QFont caption = JourneyStyle::caption();
    const QFontMetrics cm(caption);
    p.setFont(caption);
    p.setPen(JourneyStyle::secondary());
    QString first, rest;
    {
        // Fills the first line word by word while the next word still fits. The first word is
        // taken even when it is too wide, so the line is not left empty; elidedText() then
        // shortens it. For "Hours as coloured dots" with room for just "Hours as", `first` is
        // "Hours as" and `rest` is "coloured dots".
        const QStringList words = m_descriptor.blurb.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        qsizetype i = 0;
        for (; i < words.size(); ++i) {
            const QString trial = first.isEmpty() ? words.at(i) : first + QLatin1Char(' ') + words.at(i);
            if (cm.horizontalAdvance(trial) > inner && !first.isEmpty())
                break;
            first = trial;
        }
        // When all words fitted, i equals the word count, mid() gives an empty list and no second
        // line is drawn.
        rest = QStringList(words.mid(i)).join(QLatin1Char(' '));
    }
    p.drawText(QRect(pad, y, inner, cm.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter,
               cm.elidedText(first, Qt::ElideRight, inner));
    if (!rest.isEmpty())
        p.drawText(QRect(pad, y + cm.lineSpacing(), inner, cm.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter,
                   cm.elidedText(rest, Qt::ElideRight, inner));
}

// ---- Catalogue ---------------------------------------------------------------------------------

QList<FaceDescriptor> ClockCatalogView::matchingFaces(const ClockGroup& group, const QString& query)
{
    QList<FaceDescriptor> out;
    const QString q = JourneySearch::normalizedQuery(query);
    // An empty query keeps the whole group. Otherwise a face stays when its name or its blurb
    // contains the query, and the order of the group is kept.
    for (const auto& d : ClockGrouping::descriptors(group))
        if (q.isEmpty() || JourneySearch::contains(d.name, q) || JourneySearch::contains(d.blurb, q))
            out.append(d);
    return out;
}

QList<ClockGroup> ClockCatalogView::visibleGroups(const QString& selectedGroupID)
{
    QList<ClockGroup> out;
    // "all" is the data of the filter's first entry, not the id of a group. An id that matches no
    // group gives an empty list.
    for (const auto& group : ClockGrouping::groups())
        if (selectedGroupID == QLatin1String("all") || selectedGroupID == group.id)
            out.append(group);
    return out;
}

ClockCatalogView::ClockCatalogView(const HorvexSettings& settings,
                                   std::function<void(const ClockDetailContext&)> onOpenFace,
                                   ClockCatalogSceneStorage* storage, QWidget* parent)
    : JourneyPage(QStringLiteral("clocks-catalog"), 22, parent), m_settings(settings),
      m_onOpenFace(std::move(onOpenFace)), m_storage(storage ? storage : &ClockCatalogSceneStorage::shared()),
      m_clock(new PreviewClock(FrameSchedule::Step::second, this))
{
    setAccessibleName(QStringLiteral("Clocks"));
    column()->addWidget(new JourneyIntro(QStringLiteral("Clocks"),
                                         QStringLiteral("All nine clock groups stay open and searchable. Choose a "
                                                        "clock to fill the screen; returning restores this catalog "
                                                        "context."),
                                         content()));

    // The search and the filter side by side while they fit, else one under the other.
    auto* controls = new WrappingRow(WrappingRow::Fill::natural);
    controls->setSpacing(12);
    m_search = new QLineEdit(content());
    m_search->setObjectName(QStringLiteral("clocks-search"));
    m_search->setPlaceholderText(QStringLiteral("Search clocks"));
    m_search->setAccessibleName(QStringLiteral("Search clocks"));
    JourneyStyle::styleSearchField(m_search);
    m_search->setMinimumWidth(200);
    m_search->setMaximumWidth(420);
    // Set before textChanged is connected, so restoring the text does not rebuild the page. The
    // single rebuildSections() at the end does the first build.
    m_search->setText(m_storage->searchText);
    controls->addWidget(m_search);
    // The label stays with its menu when the row wraps (above it, in the narrowest window).
    auto* filter = new QWidget(content());
    auto* filterRow = new WrappingRow(WrappingRow::Fill::natural, filter);
    filterRow->setContentsMargins(0, 0, 0, 0);
    filterRow->setSpacing(12);
    auto* filterLabel = JourneyStyle::label(QStringLiteral("Clock group"), JourneyStyle::subheadline(),
                                            JourneyStyle::secondary(), filter);
    m_filter = new QComboBox(filter);
    m_filter->setObjectName(QStringLiteral("clock-group-filter"));
    m_filter->setAccessibleName(QStringLiteral("Clock group"));
    m_filter->setMinimumHeight(32);
    m_filter->addItem(QStringLiteral("All groups"), QStringLiteral("all"));
    for (const auto& group : ClockGrouping::groups())
        m_filter->addItem(group.name, group.id);
    m_filter->setCurrentIndex(m_filter->findData(m_storage->selectedGroupID));
    filterLabel->setBuddy(m_filter);
    filterRow->addWidget(filterLabel);
    filterRow->addWidget(m_filter);
    controls->addWidget(filter);
    column()->addLayout(controls);

    // Holds only the group sections, so rebuildSections() can replace them without touching the
    // intro, the search or the filter.
    m_sections = new QWidget(content());
    auto* sectionsLayout = new QVBoxLayout(m_sections);
    sectionsLayout->setContentsMargins(0, 0, 0, 0);
    sectionsLayout->setSpacing(22);
    column()->addWidget(m_sections);
    m_noMatch = JourneyStyle::label(QString(), JourneyStyle::subheadline(), JourneyStyle::secondary(), content(), true);
    m_noMatch->setObjectName(QStringLiteral("clocks-no-match"));
    m_noMatch->hide();
    column()->addWidget(m_noMatch);
    column()->addStretch(1);

    // A child of the viewport, not of the scrolled content, so it stays in place while the page
    // moves beneath it.
    m_pinned = new QLabel(viewport());
    m_pinned->setObjectName(QStringLiteral("clock-group-pinned"));
    m_pinned->setFont(JourneyStyle::title3());
    // Clicks on the pinned label reach whatever lies under it.
    m_pinned->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_pinned->hide();

    // Lets eventFilter() handle Down and Enter typed in the search field.
    m_search->installEventFilter(this);
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Stored first, because rebuildSections() reads the query from the storage and not from
        // the field.
        m_storage->searchText = text;
        rebuildSections();
    });
    // activated fires only for a choice made by the user, not for setCurrentIndex() in code.
    connect(m_filter, &QComboBox::activated, this, [this](int index) {
        m_storage->selectedGroupID = m_filter->itemData(index).toString();
        rebuildSections();
        // The old scroll position belonged to another set of sections, so a new group starts at
        // the top.
        verticalScrollBar()->setValue(0);
    });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { updatePinnedHeader(); });
    // Comes last because it uses the filter, the section holder, the no-match label and the pinned
    // label, which must all exist by now.
    rebuildSections();
}

void ClockCatalogView::setSettings(const HorvexSettings& settings)
{
    // Equal settings stop here, so the previews are not invalidated for nothing.
    if (settings == m_settings)
        return;
    // Stored before the clock is invalidated, so that previews drawn in response read the new
    // values. The cards fetch m_settings through a callback, which is why no section has to be
    // rebuilt.
    m_settings = settings;
    m_clock->invalidate();
}

void ClockCatalogView::setScreenData(const ScreenData& data)
{
    // Works as setSettings() does: unchanged data is ignored, and new data is stored before the
    // previews are invalidated.
    if (data == m_screenData)
        return;
    m_screenData = data;
    m_clock->invalidate();
}

QStringList ClockCatalogView::shownGroupIDs() const
{
    // Lists only groups that have a section, which means at least one face passed the search and
    // the filter.
    QStringList out;
    for (const auto& s : m_sectionList)
        out << s.groupID;
    return out;
}

QStringList ClockCatalogView::shownFaceIDs(const QString& groupID) const
{
    // A group without a section gives an empty list, the same as an unknown id.
    for (const auto& s : m_sectionList)
        if (s.groupID == groupID)
            return s.faceIDs;
    return {};
}

// The grid belongs to its section and is deleted by the next rebuildSections(), so callers must
// not keep the pointer.
LazyGrid* ClockCatalogView::grid(const QString& groupID) const
{
    for (const auto& s : m_sectionList)
        if (s.groupID == groupID)
            return s.grid;
    return nullptr;
}

// Every change of the search or the group throws away all sections and builds new ones. Pointers
// to cards, grids and headers from before the call are invalid afterwards.
void ClockCatalogView::rebuildSections()
{
    // Deleting the box deletes its child widgets, the header and the grid among them, and takes
    // the box out of the layout. The list is cleared straight after, so no entry keeps a pointer
    // to a deleted widget.
    for (const auto& s : std::as_const(m_sectionList))
        delete s.box;
    m_sectionList.clear();
    // The cast holds because the constructor gives m_sections a QVBoxLayout.
    auto* layout = static_cast<QVBoxLayout*>(m_sections->layout());
    const QString query = m_storage->searchText;
    // One style sheet serves the section headers and the pinned label, so the label looks like the
    // header it stands in for. The background is nearly opaque to keep the title readable over the
    // cards.
    const QString header = QStringLiteral("QLabel { color: %1; background: rgba(%2, %3, %4, 0.96);"
                                          " padding: 8px 0px; }")
                               .arg(HorvexTheme::cyan().toQColor().name())
                               .arg(HorvexTheme::background().toQColor().red())
                               .arg(HorvexTheme::background().toQColor().green())
                               .arg(HorvexTheme::background().toQColor().blue());
    m_pinned->setStyleSheet(header);
    for (const auto& group : visibleGroups(m_storage->selectedGroupID)) {
        const QList<FaceDescriptor> faces = matchingFaces(group, query);
        // A group with no match gets no section, so every entry in m_sectionList has at least one
        // face. eventFilter() relies on this when it takes the first face id.
        if (faces.isEmpty())
            continue;
        Section s;
        s.groupID = group.id;
        s.name = group.name;
        s.box = new QWidget(m_sections);
        auto* box = new QVBoxLayout(s.box);
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(12);
        s.header = new QLabel(group.name, s.box);
        s.header->setObjectName(QStringLiteral("clock-group-") + group.id);
        s.header->setFont(JourneyStyle::title3());
        s.header->setStyleSheet(header);
        s.header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        box->addWidget(s.header);
        s.grid = new LazyGrid(150, 225, 16, s.box);
        s.grid->setObjectName(QStringLiteral("clock-grid-") + group.id);
        for (const auto& d : faces)
            s.faceIDs << d.id;
        // A copy for the lambdas below: a card can be made and clicked long after this loop and
        // its list of groups are gone.
        const ClockGroup g = group;
        // The grid gets the number of faces, a function that makes one card and a function that
        // gives a card's height at a width. `faces` is captured by value, so the indexes keep
        // meaning the same faces for as long as the grid lives.
        s.grid->setItems(
            int(faces.size()),
            [this, faces, g](int index, QWidget* parent) -> QWidget* {
                const FaceDescriptor& d = faces.at(index);
                auto* card = new ClockCatalogCard(
                    d, m_clock, [this]() -> const HorvexSettings& { return m_settings; },
                    [this]() -> const ScreenData& { return m_screenData; }, parent);
                // The click handler takes a copy of the id and does not depend on the list that
                // `d` refers to.
                const QString id = d.id;
                connect(card, &QAbstractButton::clicked, this, [this, g, id] { openFace(g, id); });
                return card;
            },
            [faces](int index, int width) { return ClockCatalogCard::heightFor(faces.at(index).id, width); });
        box->addWidget(s.grid);
        layout->addWidget(s.box);
        m_sectionList.append(s);
    }
    // A search that keeps nothing says so, rather than leave an empty page under the field.
    const QString shownQuery = JourneySearch::normalizedQuery(query);
    // The message needs a query: without one, a page with no sections stays blank here.
    m_noMatch->setVisible(m_sectionList.isEmpty() && !shownQuery.isEmpty());
    // Entry 0 is "All groups", so only a higher index names a group in the message. Passing both
    // texts to one arg() call fills them in a single pass, so a "%1" typed into the search is not
    // replaced in turn.
    if (m_filter->currentIndex() > 0)
        m_noMatch->setText(QStringLiteral("No clocks in %1 match “%2”.").arg(m_filter->currentText(), shownQuery));
    else
        m_noMatch->setText(QStringLiteral("No clocks match “%1”.").arg(shownQuery));
    // The pinned label may still name a section that was just deleted.
    updatePinnedHeader();
}

void ClockCatalogView::openFace(const ClockGroup& group, const QString& faceID)
{
    // Without a callback a click on a card does nothing.
    if (!m_onOpenFace)
        return;
    // The host pages through the whole group, whatever the search shows.
    QStringList ids;
    for (const auto& d : ClockGrouping::descriptors(group))
        ids << d.id;
    m_onOpenFace(ClockDetailContext::make(faceID, ClockDetailSource::clockCatalog, group.id, ids));
}

// Gives null outside the valid range, and focusNextPrevChild() counts on this to step past either
// end of a section. A card that does not exist yet is made by ensureItem().
QWidget* ClockCatalogView::cardAt(qsizetype section, int index)
{
    if (section < 0 || section >= m_sectionList.size())
        return nullptr;
    LazyGrid* grid = m_sectionList.at(section).grid;
    return index >= 0 && index < grid->count() ? grid->ensureItem(index) : nullptr;
}

void ClockCatalogView::focusCard(QWidget* card)
{
    card->setFocus(Qt::TabFocusReason);
    // The card may have been made a moment ago. Activating the layout first gives it its place,
    // which ensureWidgetVisible() then reads.
    content()->layout()->activate();
    // Clear of the header pinned over the top of the page.
    ensureWidgetVisible(card, 0, m_pinned->sizeHint().height() + 8);
}

// Moves the focus in reading order: the search, the filter, then the cards group by group. Qt's
// own order covers only widgets that exist and starts from the order they were made in, which does
// not suit cards made on demand. At the ends of the page the base class decides where the focus
// goes.
bool ClockCatalogView::focusNextPrevChild(bool next)
{
    QWidget* focus = QApplication::focusWidget();
    // Where the focus stands in the reading order: the search, the filter, or a card.
    qsizetype section = -1;
    int index = -1;
    // Looks for the card that has the focus or contains the focused widget. Such a card exists
    // already, so item() is enough and no card is made by the search; null entries are passed
    // over.
    for (qsizetype s = 0; s < m_sectionList.size() && section < 0; ++s)
        for (int i = 0; i < m_sectionList.at(s).grid->count(); ++i)
            if (QWidget* card = m_sectionList.at(s).grid->item(i);
                card && focus && (card == focus || card->isAncestorOf(focus))) {
                section = s;
                index = i;
                break;
            }
    QWidget* target = nullptr;
    if (section >= 0) {
        if (next) {
            // With sections of 3 and 2 cards, Tab on the last card of the first asks for cardAt(0,
            // 3), gets null, and the loop goes on to cardAt(1, 0).
            target = cardAt(section, index + 1);
            for (qsizetype s = section + 1; !target && s < m_sectionList.size(); ++s)
                target = cardAt(s, 0);
        } else {
            target = cardAt(section, index - 1);
            // Going back, an earlier section is entered at its last card. Before the very first
            // card comes the filter.
            for (qsizetype s = section - 1; !target && s >= 0; --s)
                target = cardAt(s, m_sectionList.at(s).grid->count() - 1);
            if (!target)
                target = m_filter;
        }
    } else if (focus == m_search && next) {
        target = m_filter;
    } else if (focus == m_filter) {
        // With no sections the loop finds nothing, target stays null and Tab leaves through the
        // base class.
        if (next)
            for (qsizetype s = 0; !target && s < m_sectionList.size(); ++s)
                target = cardAt(s, 0);
        else
            target = m_search;
    }
    // Reached past the last card, going back from the search, or when the focus is on none of the
    // known stops.
    if (!target)
        return JourneyPage::focusNextPrevChild(next);
    if (target == m_search || target == m_filter) {
        // The true direction is passed on, since controls may treat focus that arrives by Tab and
        // by Backtab differently.
        target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        ensureWidgetVisible(target);
    } else {
        focusCard(target);
    }
    return true;
}

bool ClockCatalogView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_search || event->type() != QEvent::KeyPress)
        return JourneyPage::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    QWidget* first = nullptr;
    for (qsizetype s = 0; !first && s < m_sectionList.size(); ++s)
        first = cardAt(s, 0);
    // With no card to go to, every key is left to the field's normal handling, Enter and Down
    // included.
    if (!first)
        return JourneyPage::eventFilter(watched, event);
    if (key == Qt::Key_Down) {
        focusCard(first);
        return true;
    }
    // As the city picker does: Enter takes the best match, here the first clock the search keeps.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !JourneySearch::normalizedQuery(m_search->text()).isEmpty()) {
        // A section stores only the group's id, while openFace() needs the group itself, so it is
        // looked up again. Taking the first section and its first face is possible because `first`
        // was found above. With a blank search Enter does not come here and opens nothing.
        for (const auto& group : ClockGrouping::groups())
            if (group.id == m_sectionList.constFirst().groupID) {
                openFace(group, m_sectionList.constFirst().faceIDs.constFirst());
                break;
            }
        return true;
    }
    return JourneyPage::eventFilter(watched, event);
}

// Finds two sections for the current scroll position: the anchor, which covers the top edge and is
// remembered for the next visit, and the pinned one, whose own header has scrolled out above the
// edge. They can differ near the start and the end of a section.
void ClockCatalogView::updatePinnedHeader()
{
    const int top = verticalScrollBar()->value();
    const Section* pinned = nullptr;
    const Section* anchor = nullptr;
    for (const auto& s : std::as_const(m_sectionList)) {
        // Measured in the coordinates of the content, the same ones the scroll bar's value counts
        // in.
        const QRect box(s.box->mapTo(content(), QPoint(0, 0)), s.box->size());
        // Above the first section (the intro, the search and the filter in view) there is
        // no anchor: coming back must not scroll those away.
        if (!anchor && box.top() <= top && box.bottom() > top)
            anchor = &s;
        // Take a box from 500 to 1099 with a header 40 high. At 500 the real header is still in
        // view and nothing is pinned; from 501 to 1058 the label shows; from 1059 it hides, so it
        // does not hang over the next section's header. The box remains the anchor up to 1098.
        if (box.top() < top && box.bottom() - s.header->height() > top)
            pinned = &s;
    }
    // Before restoreScroll() has run, scrolling caused by the first layout must not overwrite the
    // stored anchor that is still to be read.
    if (m_restored)
        m_storage->scrollAnchorID = anchor ? std::optional(anchor->groupID) : std::nullopt;
    if (!pinned) {
        m_pinned->hide();
        return;
    }
    m_pinned->setText(pinned->name);
    // Mapped to the view and then shifted by the viewport's own offset, because the label is
    // positioned within the viewport. This lines it up with the header it replaces.
    const QPoint left = pinned->header->mapTo(this, QPoint(0, 0));
    m_pinned->setGeometry(left.x() - viewport()->x(), 0, pinned->header->width(), pinned->header->sizeHint().height());
    m_pinned->show();
    // The content is a sibling in the same viewport, so the label has to be lifted above it.
    m_pinned->raise();
}

void ClockCatalogView::restoreScroll()
{
    // The sections need their final positions before one of them can be scrolled to.
    content()->layout()->activate();
    if (m_storage->scrollAnchorID) {
        // Only the group is stored, not the distance scrolled into it, so the page returns to the
        // start of that section. If the group is no longer shown, the scroll position stays as it
        // is.
        for (const auto& s : std::as_const(m_sectionList))
            if (s.groupID == *m_storage->scrollAnchorID) {
                verticalScrollBar()->setValue(s.box->mapTo(content(), QPoint(0, 0)).y());
                break;
            }
    }
    // Set after the jump, so the scroll signal it causes does not write to the storage. From here
    // on updatePinnedHeader() keeps the anchor up to date, beginning with the call below.
    m_restored = true;
    updatePinnedHeader();
}

void ClockCatalogView::showEvent(QShowEvent* event)
{
    JourneyPage::showEvent(event);
    // Put off to the next turn of the event loop, so the layout work of the first show can finish
    // first. m_restored keeps later shows from moving the page, and passing `this` as context
    // drops the call if the view is deleted before it runs.
    if (!m_restored)
        QTimer::singleShot(0, this, [this] { restoreScroll(); });
}

void ClockCatalogView::resizeEvent(QResizeEvent* event)
{
    // A new width can move the sections and change the width of their headers, so the pinned label
    // is placed again after the base class has resized the page.
    JourneyPage::resizeEvent(event);
    updatePinnedHeader();
}

// ---- Information center -----------------------------------------------------------------------

namespace {

// Whether a dashboard preset shows this instrument on one of its tiles: the TV & Displays
// journey can then set it up.
bool shownOnBoards(const InformationDescriptor& descriptor)
{
    // Goes through the tiles of the presets and stops at the first information tile that refers to
    // this instrument.
    for (const auto& preset : DashboardPresetCatalog::presets())
        for (const auto& tile : preset.tileContents)
            if (tile.isInformation() && tile.referencedID() == descriptor.id)
                return true;
    return false;
}

QPushButton* placementButton(const QString& symbol, const QString& title, QWidget* parent)
{
    auto* b = new QPushButton(parent);
    b->setText(Symbols::glyph(symbol) + QStringLiteral(" ") + title);
    // The title alone, since the button's text begins with a symbol character that a screen reader
    // could not read sensibly.
    b->setAccessibleName(title);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 4px 6px; font-size: 12px;"
                                    " font-weight: 600; text-align: left; }"
                                    "QPushButton:hover { background: rgba(255,255,255,14); border-radius: 6px; }")
                         .arg(HorvexTheme::cyan().toQColor().name()));
    // The symbol comes from the icon font, the title from the text font.
    QFont f = b->font();
    // Qt looks for each character in the families in order. The text font comes first and serves
    // the title, and the icon font supplies the symbol the text font lacks.
    f.setFamilies({f.family(), Symbols::font(12).family()});
    b->setFont(f);
    return b;
}

// A grouped block of rows on the card frame, like a form section.
class FormSection : public QWidget {
public:
    explicit FormSection(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        // Only the frame is painted here. Qt paints the child rows afterwards, on top of it.
        QPainter p(this);
        JourneyStyle::paintCardFrame(p, rect(), 12);
    }
};

} // namespace

QList<ControlCenterRoute> InformationCenterView::placements(const InformationDescriptor& descriptor)
{
    QList<ControlCenterRoute> out;
    // The buttons appear in this order, desktop before displays. An instrument may have both
    // places, one or none, and an empty list leads to the "Not available" text.
    if (descriptor.utilityID)
        out << ControlCenterRoute::widgets;
    if (shownOnBoards(descriptor))
        out << ControlCenterRoute::displays;
    return out;
}

InformationCenterView::InformationCenterView(
    std::function<void(ControlCenterRoute, const InformationDescriptor&)> onOpenPlacement, QWidget* parent)
    : JourneyPage(QStringLiteral("information-center"), 18, parent)
{
    setAccessibleName(QStringLiteral("Instruments"));
    column()->addWidget(JourneyStyle::label(QStringLiteral("Instruments"), JourneyStyle::largeTitle(), Qt::white,
                                            content()));
    // Adds a heading and an empty framed block to the page and returns the block's row layout for
    // the caller to fill. The layout belongs to the block, so the caller must not delete it.
    const auto addSection = [this](const QString& title) {
        auto* heading = JourneyStyle::label(title.toUpper(), JourneyStyle::caption(QFont::DemiBold),
                                            JourneyStyle::secondary(), content());
        QVBoxLayout* outer = column();
        auto* holder = new QVBoxLayout;
        holder->setSpacing(6);
        holder->addWidget(heading);
        auto* section = new FormSection(content());
        auto* rows = new QVBoxLayout(section);
        rows->setContentsMargins(14, 10, 14, 10);
        rows->setSpacing(14);
        holder->addWidget(section);
        outer->addLayout(holder);
        return rows;
    };
    // The page is built once, here in the constructor. Each category gets its heading and block,
    // even one without instruments.
    for (InformationCategory category : allInformationCategories()) {
        QVBoxLayout* rows = addSection(name(category));
        for (const auto& d : InformationCatalog::descriptors(category)) {
            auto* item = new QWidget(content());
            item->setObjectName(QStringLiteral("information-item-") + d.id);
            item->setAccessibleName(d.name);
            auto* stack = new QVBoxLayout(item);
            stack->setContentsMargins(0, 0, 0, 0);
            stack->setSpacing(8);
            stack->addWidget(JourneyStyle::label(d.name, JourneyStyle::headline(), Qt::white, item));
            const QList<ControlCenterRoute> routes = placements(d);
            // An instrument with no place on this computer says so, instead of a list that
            // ends with nothing.
            auto* availability = JourneyStyle::label(
                routes.isEmpty() ? QStringLiteral("Not available on this computer") : QStringLiteral("Available on"),
                JourneyStyle::caption(), JourneyStyle::secondary(), item);
            availability->setObjectName(QStringLiteral("information-availability-") + d.id);
            stack->addWidget(availability);
            auto* row = new QHBoxLayout;
            row->setSpacing(6);
            for (ControlCenterRoute route : routes) {
                // placements() returns only these two routes, so whatever is not widgets is
                // displays. A third route would need its own symbol and title here.
                const bool widgets = route == ControlCenterRoute::widgets;
                auto* b = placementButton(widgets ? QStringLiteral("rectangle.3.group") : QStringLiteral("tv"),
                                          widgets ? QStringLiteral("Desktop") : QStringLiteral("Displays"), item);
                b->setObjectName(QStringLiteral("information-placement-") + d.id + QLatin1Char('-') +
                                 ControlCenterRoutes::id(route));
                // The handler keeps its own copy, because `d` refers into a list that is gone by
                // the time of a click.
                const InformationDescriptor descriptor = d;
                connect(b, &QPushButton::clicked, this, [onOpenPlacement, route, descriptor] {
                    // Without a callback the button does nothing.
                    if (onOpenPlacement)
                        onOpenPlacement(route, descriptor);
                });
                row->addWidget(b);
            }
            row->addStretch(1);
            // A layout that was never added to another has no owner, so the unused row is deleted
            // by hand. Otherwise addLayout() hands it to the item's stack.
            if (routes.isEmpty())
                delete row;
            else
                stack->addLayout(row);
            rows->addWidget(item);
        }
    }
    QVBoxLayout* how = addSection(QStringLiteral("How it works"));
    auto* howText = JourneyStyle::label(QStringLiteral("Choose a placement above to open its setup journey. While "
                                                      "there is room, a new desktop widget is placed where it covers "
                                                      "no other widget; drag it to move it."),
                                        JourneyStyle::subheadline(), JourneyStyle::secondary(), content(), true);
    howText->setObjectName(QStringLiteral("information-how-it-works"));
    how->addWidget(howText);
    // Takes up the spare height, so the sections stay together at the top of a tall window.
    column()->addStretch(1);
}

} // namespace horvex
