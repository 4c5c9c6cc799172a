/*
 * Builds the page on which a user picks a placement and a size, sees clocks and instruments as
 * live preview cards, chooses what new widgets start with, and asks for one to be put on the
 * desktop. The functions in WidgetJourney hold the rules for sizes, ids and defaults; the cards
 * only show state and report clicks. A click does not change m_settings: it hands a
 * SettingsMutation to the callback, and the cards follow once setSettings delivers the changed
 * record. A new placement rebuilds everything below the placement picker, while a new size
 * rebuilds only the catalogs. Previews read m_settings and m_screenData when they are rendered, so
 * invalidating the shared clock is enough to renew them.
 */
#include "ControlCenter/WidgetJourneyView.h"

#include "Catalogs/HomeUtilityWidgetView.h"
#include "Catalogs/SharedFaceWidget.h"
#include "Model/FacePalette.h"
#include "Platform/Surface/GraphicsContext.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <cmath>

namespace horvex {

// The stable key for a placement, used in object names. It is kept apart from title(), so the
// wording on screen can change without touching the names.
QString rawValue(WidgetPlacement placement)
{
    return placement == WidgetPlacement::home ? QStringLiteral("home") : QStringLiteral("lock");
}

// Inverse of rawValue. The match is exact and case-sensitive, so "Home" or an empty string gives
// nullopt rather than a fallback placement.
std::optional<WidgetPlacement> fromRawValueWidgetPlacement(const QString& raw)
{
    if (raw == QLatin1String("home"))
        return WidgetPlacement::home;
    if (raw == QLatin1String("lock"))
        return WidgetPlacement::lock;
    return std::nullopt;
}

QString title(WidgetPlacement placement)
{
    return placement == WidgetPlacement::home ? QStringLiteral("Desktop") : QStringLiteral("Lock Screen");
}

namespace WidgetJourney {

// The switch has no default label, so a compiler can warn when a tier is added without a case
// here.
ClockWidgetKind clockWidgetKind(WidgetTier tier)
{
    switch (tier) {
    case WidgetTier::small: return ClockWidgetKind::compact;
    case WidgetTier::medium: return ClockWidgetKind::standard;
    case WidgetTier::large: return ClockWidgetKind::showcase;
    case WidgetTier::extraLarge: return ClockWidgetKind::extraLarge;
    }
    // Reached only with a value outside the four tiers; it falls back to the smallest kind.
    return ClockWidgetKind::compact;
}

QString desktopWidgetKind(WidgetTier tier, bool utility)
{
    // "CompactWidget" and "CompactUtilityWidget", and so on for each size.
    QString kind = rawValue(clockWidgetKind(tier));
    // Replaces the last six characters, "Widget", by position: in "CompactWidget" (13 characters)
    // the cut is at 7, which gives "CompactUtilityWidget". This relies on every clock kind's raw
    // value ending in "Widget"; the ending itself is not checked.
    if (utility)
        kind.replace(kind.size() - 6, 6, QStringLiteral("UtilityWidget"));
    return kind;
}

// The article follows the first letter of the name, not its sound. The empty check comes before
// front(), which needs at least one character; an empty name gets "a".
QString addStatus(WidgetGallery::Result result, const QString& widgetName)
{
    switch (result) {
    case WidgetGallery::Result::added: {
        // "an Extra Large Clock widget", "a Small Clock widget".
        const bool vowel = !widgetName.isEmpty() && QStringLiteral("AEIOUaeiou").contains(widgetName.front());
        return QStringLiteral("Added %1 %2 widget to the desktop, in the first free spot.")
            .arg(vowel ? QStringLiteral("an") : QStringLiteral("a"), widgetName);
    }
    case WidgetGallery::Result::hostStarted:
        return QStringLiteral("Started the widget host with a new %1 widget, in the first free spot.")
            .arg(widgetName);
    // Leaves the switch for the shared message below, which therefore also answers a value outside
    // the enumeration.
    case WidgetGallery::Result::failed: break;
    }
    return QStringLiteral("Couldn’t add the widget: the widget host (horvex-widgets) could not be reached or "
                          "started. Build it with scripts/run, then try again.");
}

// Width divided by height, so a height is the width divided by this. Medium is about 2.12 (wide),
// large about 0.95 (slightly taller than wide).
double previewAspect(WidgetTier tier)
{
    switch (tier) {
    case WidgetTier::small: return 1.0;
    case WidgetTier::medium: return 329.0 / 155.0;
    case WidgetTier::large: return 329.0 / 345.0;
    case WidgetTier::extraLarge: return 2.0;
    }
    return 1.0;
}

// In the unit of the grid's column widths. buildCatalogs allows columns to grow to one and a half
// times this: 150 to 225 for small, 250 to 375 for the other sizes.
int minimumColumnWidth(WidgetTier tier) { return tier == WidgetTier::small ? 150 : 250; }

// Returns a copy of the first collection with this tier. On nullopt, buildCatalogs leaves out the
// whole clock section, its add button included.
std::optional<WidgetCollection> clockCollection(WidgetTier tier)
{
    for (const auto& c : WidgetCatalog::collections())
        if (c.tier == tier)
            return c;
    return std::nullopt;
}

// Puts the focused utility first and keeps the catalog order for the rest: A, B, C with C focused
// becomes C, A, B. A focused id that is not in this tier changes nothing, and a tier without a
// collection gives an empty list.
QList<UtilityWidgetDescriptor> orderedUtilities(WidgetTier tier, const std::optional<QString>& focusedUtilityID)
{
    const auto collection = UtilityWidgetCatalog::collection(tier);
    if (!collection)
        return {};
    QList<UtilityWidgetDescriptor> list = UtilityWidgetCatalog::descriptors(*collection);
    if (focusedUtilityID)
        std::stable_sort(list.begin(), list.end(), [&](const auto& a, const auto& b) {
            // True only when a is the focused one and b is not. Without the second test an element
            // would sort before itself, which breaks the strict ordering that stable_sort
            // requires.
            return a.id == *focusedUtilityID && b.id != *focusedUtilityID;
        });
    return list;
}

// Finds the first tier whose collection holds the focused utility. The index goes into
// m_tierIndex, which also selects an entry in the size picker, so allWidgetTiers must run in the
// picker's order: small, medium, large, extra large.
std::optional<int> focusTierIndex(const std::optional<QString>& focusedUtilityID)
{
    if (!focusedUtilityID)
        return std::nullopt;
    for (std::size_t i = 0; i < allWidgetTiers.size(); ++i) {
        for (const auto& c : UtilityWidgetCatalog::collections()) {
            if (c.tier != allWidgetTiers.at(i))
                continue;
            if (c.utilityIDs.contains(*focusedUtilityID))
                return int(i);
            // Only the first collection of a tier counts; the search then moves on to the next
            // tier.
            break;
        }
    }
    return std::nullopt;
}

// Returns the change as a function, to be applied later to whichever record is current then. The
// check runs at that moment: a face not allowed for the kind leaves the record as it was. Both
// values are captured by copy, so the function can outlive the card that made it.
SettingsMutation setDefaultFace(WidgetTier tier, const QString& faceID)
{
    return [tier, faceID](HorvexSettings& settings) {
        const ClockWidgetKind kind = clockWidgetKind(tier);
        if (allowedFaceIDs(kind).contains(faceID))
            settings.widgetDefaultFaceIDs.insert(rawValue(kind), faceID);
    };
}

// Works like setDefaultFace, but the entry is keyed by the collection's id, not by the raw value
// of a clock kind. A tier without a collection, or an id the collection does not list, leaves the
// record unchanged.
SettingsMutation setDefaultUtility(WidgetTier tier, const QString& utilityID)
{
    return [tier, utilityID](HorvexSettings& settings) {
        const auto collection = UtilityWidgetCatalog::collection(tier);
        if (collection && collection->utilityIDs.contains(utilityID))
            settings.utilityDefaultIDs.insert(collection->id, utilityID);
    };
}

} // namespace WidgetJourney

// ---- Card ---------------------------------------------------------------------------------------

namespace {

// Draws a widget as it looks at its real size at least, shrunk to the preview: a
// preview narrower than the widget keeps the widget's proportions of text to art.
QImage drawWidgetPicture(QSize pixels, double ratio, WidgetTier tier,
                         const std::function<void(GraphicsContext&, QSizeF)>& draw)
{
    // `pixels` is the size in device pixels and `ratio` the number of device pixels per point.
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    // An empty size or a failed allocation gives a null image, which cannot be painted on, so it
    // is returned as it is.
    if (image.isNull())
        return image;
    // A new QImage holds undefined pixels; clearing it keeps the areas that `draw` leaves
    // untouched transparent.
    image.fill(Qt::transparent);
    const double pointWidth = pixels.width() / ratio;
    const double natural = HomeUtilityWidgetView::defaultSize(tier).width();
    // Shrinks only, never enlarges. Example: 300 pixels at ratio 2 are 150 points; for a widget
    // naturally 300 points wide, shrink is 0.5 and scale 1, so `draw` gets a width of 300 and lays
    // out at the natural width. A preview wider than the widget keeps shrink at 1 and gets its
    // own, larger size.
    const double shrink = natural > pointWidth && pointWidth > 0 ? pointWidth / natural : 1.0;
    const double scale = ratio * shrink;
    {
        // The inner block destroys the context before the image is tagged and returned.
        GraphicsContext context(image, scale);
        draw(context, QSizeF(pixels.width() / scale, pixels.height() / scale));
    }
    // The context's scale already contains `ratio`; this tag only makes Qt show the image at
    // pixels divided by ratio.
    image.setDevicePixelRatio(ratio);
    return image;
}

constexpr int pad = JourneyStyle::cardPadding;
constexpr int cardSpacing = 8;
// Functions rather than constants, because font metrics need a running QGuiApplication and so
// cannot be computed during static initialisation.
int nameHeight() { return QFontMetrics(JourneyStyle::headline()).height(); }
int statusHeight() { return QFontMetrics(JourneyStyle::caption(QFont::DemiBold)).height(); }
} // namespace

// Static, so that the grid can ask for a height without a card. The parts are summed in the order
// in which resizeEvent and paintEvent place them; change all three together. An inner width of 250
// gives a large preview of 250 / 0.9536, rounded to 262, and a medium one of 118.
int WidgetDefaultCard::heightFor(WidgetTier tier, int width)
{
    // Keeps the width positive when the card is narrower than its padding, as it can be before the
    // first layout.
    const int inner = std::max(1, width - 2 * pad);
    const int preview = std::max(1, int(std::lround(inner / WidgetJourney::previewAspect(tier))));
    return pad + preview + cardSpacing + nameHeight() + cardSpacing + statusHeight() + pad;
}

WidgetDefaultCard::WidgetDefaultCard(Kind kind, const QString& id, const QString& name, WidgetTier tier,
                                     PreviewClock* clock, PreviewCanvas::Renderer renderer, QWidget* parent)
    : QAbstractButton(parent), m_kind(kind), m_id(id), m_name(name), m_tier(tier)
{
    setAccessibleName(name);
    setFocusPolicy(Qt::TabFocus);
    m_preview = new PreviewCanvas(clock, WidgetJourney::previewAspect(tier), 16, HorvexTheme::background().toQColor(),
                                  std::move(renderer), this);
    m_preview->setObjectName((kind == Kind::clock ? QStringLiteral("widget-clock-preview-")
                                                  : QStringLiteral("widget-information-preview-")) +
                             id);
    m_preview->setAccessibleName(name + QStringLiteral(" preview"));
    // Lets presses on the preview, and likewise on the status label below, reach the card, which
    // is the actual button.
    m_preview->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_status = JourneyStyle::label(QString(), JourneyStyle::caption(QFont::DemiBold), Qt::white, this);
    m_status->setObjectName((kind == Kind::clock ? QStringLiteral("widget-default-status-")
                                                 : QStringLiteral("utility-default-status-")) +
                            id);
    m_status->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Gives the label, cursor and accessible description a consistent state until the creator sets
    // the real one.
    setDefault(false);
}

// Changes only how the card looks and what it reports through isDefault(); it writes no setting
// and emits nothing, so it can be called freely while refreshing.
void WidgetDefaultCard::setDefault(bool isDefault)
{
    m_default = isDefault;
    m_status->setText(isDefault ? QStringLiteral("New-widget default") : QStringLiteral("Use for new widgets"));
    // A style sheet colour holds in every state; the default card is disabled.
    m_status->setStyleSheet(
        QStringLiteral("QLabel { color: %1; }")
            .arg((isDefault ? HorvexTheme::amber() : HorvexTheme::cyan()).toQColor().name()));
    // The default stays enabled, so that Tab reaches it and a screen reader names it with the
    // others; pressing it changes nothing (the journey ignores it).
    setCursor(isDefault ? Qt::ArrowCursor : Qt::PointingHandCursor);
    setAccessibleDescription(m_status->text());
    update();
}

int WidgetDefaultCard::heightForWidth(int width) const { return heightFor(m_tier, width); }

// Places the two child widgets by hand. The gap of one name height between them is left free for
// the name, which is not a widget but is painted by paintEvent.
void WidgetDefaultCard::resizeEvent(QResizeEvent*)
{
    const int inner = std::max(1, width() - 2 * pad);
    const int previewHeight = m_preview->heightForWidth(inner);
    m_preview->setGeometry(pad, pad, inner, previewHeight);
    m_status->setGeometry(pad, pad + previewHeight + cardSpacing + nameHeight() + cardSpacing, inner, statusHeight());
}

// Draws only the frame and the name; the preview and the status label paint themselves on top.
void WidgetDefaultCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    JourneyStyle::paintButtonCardFrame(p, rect(), isDown(), hasFocus());
    const int inner = std::max(1, width() - 2 * pad);
    const QFontMetrics nm(JourneyStyle::headline());
    p.setFont(JourneyStyle::headline());
    p.setPen(Qt::white);
    // QRect::bottom() is the last row inside the rectangle, so + 1 gives the first free one: a
    // preview at y 10 with height 100 has bottom 109, and the gap starts at 110. A long name is
    // elided, not wrapped, because heightFor reserves a single line.
    p.drawText(QRect(pad, m_preview->geometry().bottom() + 1 + cardSpacing, inner, nm.height()),
               Qt::AlignLeft | Qt::AlignVCenter, nm.elidedText(m_name, Qt::ElideRight, inner));
}

// ---- Journey -------------------------------------------------------------------------------------

WidgetJourneyView::WidgetJourneyView(const HorvexSettings& settings, const ScreenData& screenData,
                                     std::optional<QString> focusedUtilityID,
                                     std::function<void(SettingsMutation)> onMutateSettings, QWidget* parent)
    : JourneyPage(QStringLiteral("widgets-journey"), 20, parent), m_settings(settings), m_screenData(screenData),
      m_focusedUtilityID(std::move(focusedUtilityID)), m_onMutateSettings(std::move(onMutateSettings)),
      m_clock(new PreviewClock(FrameSchedule::Step::minute, this))
{
    setAccessibleName(QStringLiteral("Widgets"));
    column()->addWidget(new JourneyIntro(QStringLiteral("Widgets"),
                                         QStringLiteral("Rarirad Erud provides starting defaults for desktop widgets. "
                                                        "Choose a size to see clocks and instruments designed for "
                                                        "the desktop canvas."),
                                         content()));
    auto* placement = new SegmentedControl(QStringLiteral("widget-placement-picker"), QStringLiteral("Placement"),
                                           {title(WidgetPlacement::home), title(WidgetPlacement::lock)}, 0, content());
    placement->setMaximumWidth(420);
    // Index 0 is the desktop and 1 the lock screen; setPlacement uses the same mapping in the
    // other direction.
    connect(placement, &SegmentedControl::selectionChanged, this,
            [this](int index) { setPlacement(index == 0 ? WidgetPlacement::home : WidgetPlacement::lock); });
    column()->addWidget(placement);
    // Must run before the stretch is added: the first build appends at the end of the column, and
    // the stretch then stays below it.
    buildSizeFirstContent();
    column()->addStretch(1);
}

void WidgetJourneyView::setPlacement(WidgetPlacement placement)
{
    if (placement == m_placement)
        return;
    // Stored before the picker is moved, so that if the picker reports its new selection, the
    // nested call finds nothing to change and returns.
    m_placement = placement;
    if (auto* picker = content()->findChild<SegmentedControl*>(QStringLiteral("widget-placement-picker")))
        picker->setSelected(placement == WidgetPlacement::home ? 0 : 1);
    // Each placement has its own copy of the content: a switch starts it afresh.
    buildSizeFirstContent();
}

void WidgetJourneyView::buildSizeFirstContent()
{
    // The position has to be read before the delete, which takes the old widget out of the column.
    // The new content goes back to the same place, between the placement picker and the stretch.
    const int index = m_sizeFirst ? column()->indexOf(m_sizeFirst) : column()->count();
    delete m_sizeFirst;
    // These widgets were descendants of the deleted one. refreshCards skips null grids, so
    // settings can still arrive while the lock-screen notice is showing.
    m_catalogs = nullptr;
    m_clockGrid = m_utilityGrid = nullptr;
    // Applied on every rebuild, so with a focused utility a switch of placement returns to that
    // utility's size. Without one, or when no tier holds it, the size last chosen stays.
    if (const auto focus = WidgetJourney::focusTierIndex(m_focusedUtilityID))
        m_tierIndex = *focus;

    m_sizeFirst = new QWidget(content());
    m_sizeFirst->setObjectName(QStringLiteral("widget-size-first-") + rawValue(m_placement));
    auto* stack = new QVBoxLayout(m_sizeFirst);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(18);
    if (m_placement == WidgetPlacement::lock) {
        // The desktop host draws no lock-screen family, and this desktop's lock screen shows
        // no widgets of other programs: say so rather than offer what cannot be placed.
        m_sizePicker = nullptr;
        m_guide = nullptr;
        auto* notice = JourneyStyle::label(
            QStringLiteral("This desktop has no lock-screen widgets. Rarirad Erud widgets live on the desktop, "
                           "below your windows: choose Desktop above to add one."),
            JourneyStyle::subheadline(), JourneyStyle::secondary(), m_sizeFirst, true);
        notice->setObjectName(QStringLiteral("widget-lock-unavailable"));
        stack->addWidget(notice);
        column()->insertWidget(index, m_sizeFirst);
        return;
    }

    auto* picker = new QVBoxLayout;
    picker->setSpacing(9);
    picker->addWidget(
        JourneyStyle::label(QStringLiteral("1 · Choose a size"), JourneyStyle::headline(), Qt::white, m_sizeFirst));
    // The labels stand in the order that m_tierIndex counts: 0 small, 1 medium, 2 large, 3 extra
    // large.
    m_sizePicker = new SegmentedControl(QStringLiteral("widget-size-picker"), QStringLiteral("Widget size"),
                                        {sizeName(WidgetTier::small), sizeName(WidgetTier::medium),
                                         sizeName(WidgetTier::large), sizeName(WidgetTier::extraLarge)},
                                        m_tierIndex, m_sizeFirst);
    m_sizePicker->setMaximumWidth(520);
    connect(m_sizePicker, &SegmentedControl::selectionChanged, this, [this](int i) { setTierIndex(i); });
    picker->addWidget(m_sizePicker);
    stack->addLayout(picker);

    m_catalogs = new QWidget(m_sizeFirst);
    stack->addWidget(m_catalogs);
    buildCatalogs();

    m_guide = new SetupGuide(
        QStringLiteral("Add a widget on this computer"),
        {QStringLiteral("Choose a size above, then the clock or instrument new widgets of that size start with."),
         QStringLiteral("Press Add to Desktop. The widget appears in the first free spot from the top-left corner "
                        "of the screen, clear of your other widgets and below your windows; the widget host "
                        "starts when it is not running. Run scripts/install-desktop "
                        "once to find the host as Rarirad Erud Widgets in your application menu and to start it "
                        "when you log in."),
         QStringLiteral("Drag the widget into place. Right-click it to choose its face, theme and style or its "
                        "instrument, to add another, or to remove it. Existing widgets keep their own choices.")},
        std::nullopt, std::nullopt, false, m_sizeFirst);
    stack->addWidget(m_guide);
    column()->insertWidget(index, m_sizeFirst);
}

// Needs the desktop placement, where m_sizePicker and m_catalogs exist. An index outside the four
// sizes, or the current one, is ignored, which also ends the call if setSelected reports back.
void WidgetJourneyView::setTierIndex(int index)
{
    if (index < 0 || index > 3 || index == m_tierIndex)
        return;
    m_tierIndex = index;
    m_sizePicker->setSelected(index);
    buildCatalogs();
}

void WidgetJourneyView::buildCatalogs()
{
    // A widget accepts a new layout only once the old one is gone. Deleting a layout does not
    // delete the widgets it arranged, so these are removed in the next step.
    delete m_catalogs->layout();
    // Direct children only: deeper widgets die with their parents, and listing them too would
    // delete them twice.
    qDeleteAll(m_catalogs->findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
    auto* stack = new QVBoxLayout(m_catalogs);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(18);
    // A local copy that the lambdas below capture, so each card keeps the size it was built for.
    const WidgetTier t = tier();
    const int minimum = WidgetJourney::minimumColumnWidth(t);
    const int maximum = minimum * 3 / 2;

    m_clockGrid = nullptr;
    if (const auto collection = WidgetJourney::clockCollection(t)) {
        auto* box = new QVBoxLayout;
        box->setSpacing(12);
        box->addWidget(
            JourneyStyle::label(QStringLiteral("2 · Choose a clock"), JourneyStyle::headline(), Qt::white, m_catalogs));
        m_clockGrid = new LazyGrid(minimum, maximum, 16, m_catalogs);
        m_clockGrid->setObjectName(QStringLiteral("widget-clock-grid"));
        const QList<FaceDescriptor> faces = WidgetCatalog::descriptors(*collection);
        const WidgetCollection c = *collection;
        // The grid gets a count, a function that builds one card and a function that gives its
        // height. The builder holds its own copies of the face list and the collection, since it
        // may run after this function has returned.
        m_clockGrid->setItems(
            int(faces.size()),
            [this, faces, c, t](int index, QWidget* parent) -> QWidget* {
                const FaceDescriptor d = faces.at(index);
                const SharedWidgetFamily family = t == WidgetTier::small        ? SharedWidgetFamily::systemSmall
                                                  : t == WidgetTier::medium     ? SharedWidgetFamily::systemMedium
                                                  : t == WidgetTier::large      ? SharedWidgetFamily::systemLarge
                                                                                : SharedWidgetFamily::systemExtraLarge;
                auto renderer = [this, id = d.id, family, t](QSize pixels, double ratio,
                                                             Date date) -> PreviewCanvas::Job {
                    // Works in two steps. The renderer reads the current settings and data each
                    // time it is called; the job it returns carries its own copy and no longer
                    // touches the view. Existing cards therefore show new settings without being
                    // rebuilt, and a change cannot reach a job that is already made.
                    SharedFaceWidgetConfiguration configuration;
                    configuration.faceID = id;
                    configuration.date = date;
                    configuration.settings = m_settings;
                    configuration.data = m_screenData;
                    configuration.family = family;
                    return [configuration, pixels, ratio, t] {
                        return drawWidgetPicture(pixels, ratio, t, [&](GraphicsContext& context, QSizeF size) {
                            SharedFaceWidgetView{configuration}.render(context, size);
                        });
                    };
                };
                auto* card = new WidgetDefaultCard(WidgetDefaultCard::Kind::clock, d.id, d.name, t, m_clock,
                                                   std::move(renderer), parent);
                card->setObjectName(QStringLiteral("widget-clock-") + c.id + QLatin1Char('-') + d.id);
                // Read when the card is built, so a card created late starts with the default
                // valid at that time.
                card->setDefault(m_settings.widgetDefaultFaceID(WidgetJourney::clockWidgetKind(t)) == d.id);
                // The card does not mark itself: its look changes only when setSettings brings the
                // new record. A press on the current default is dropped here, because that card
                // stays enabled.
                connect(card, &QAbstractButton::clicked, this, [this, t, card, id = d.id] {
                    if (m_onMutateSettings && !card->isDefault())
                        m_onMutateSettings(WidgetJourney::setDefaultFace(t, id));
                });
                return card;
            },
            [t](int, int width) { return WidgetDefaultCard::heightFor(t, width); });
        box->addWidget(m_clockGrid);
        box->addWidget(addToDesktopRow(false, m_catalogs));
        stack->addLayout(box);
    }

    m_utilityGrid = nullptr;
    if (const auto collection = UtilityWidgetCatalog::collection(t)) {
        auto* box = new QVBoxLayout;
        box->setSpacing(12);
        box->addWidget(JourneyStyle::label(QStringLiteral("3 · Choose an instrument"), JourneyStyle::headline(),
                                           Qt::white, m_catalogs));
        m_utilityGrid = new LazyGrid(minimum, maximum, 16, m_catalogs);
        m_utilityGrid->setObjectName(QStringLiteral("widget-information-grid"));
        // The focused instrument comes first, so it is at the top of the grid when the page was
        // opened for it.
        const QList<UtilityWidgetDescriptor> utilities = WidgetJourney::orderedUtilities(t, m_focusedUtilityID);
        const UtilityWidgetCollection c = *collection;
        m_utilityGrid->setItems(
            int(utilities.size()),
            [this, utilities, c, t](int index, QWidget* parent) -> QWidget* {
                const UtilityWidgetDescriptor d = utilities.at(index);
                auto renderer = [this, id = d.id, t](QSize pixels, double ratio, Date date) -> PreviewCanvas::Job {
                    // The view value copies nothing later: it is built with the settings and data
                    // of this moment, and the job below captures it by value.
                    const HomeUtilityWidgetView view{id, t, date, m_settings, m_screenData,
                                                     SurfacePreviewRenderingMode::fullColor};
                    return [view, pixels, ratio, t] {
                        return drawWidgetPicture(pixels, ratio, t, [&](GraphicsContext& context, QSizeF size) {
                            view.render(context, size);
                        });
                    };
                };
                auto* card = new WidgetDefaultCard(WidgetDefaultCard::Kind::utility, d.id, d.name, t, m_clock,
                                                   std::move(renderer), parent);
                card->setObjectName(QStringLiteral("widget-information-") + c.id + QLatin1Char('-') + d.id);
                card->setDefault(m_settings.utilityDefaultID(t) == d.id);
                connect(card, &QAbstractButton::clicked, this, [this, t, card, id = d.id] {
                    if (m_onMutateSettings && !card->isDefault())
                        m_onMutateSettings(WidgetJourney::setDefaultUtility(t, id));
                });
                return card;
            },
            [t](int, int width) { return WidgetDefaultCard::heightFor(t, width); });
        box->addWidget(m_utilityGrid);
        box->addWidget(addToDesktopRow(true, m_catalogs));
        stack->addLayout(box);
    }
}

// Kind and name are fixed when the row is built, which holds because buildCatalogs makes new rows
// for each size. The request carries only the kind, such as "CompactUtilityWidget" for a small
// instrument, not the chosen face or instrument.
QWidget* WidgetJourneyView::addToDesktopRow(bool utility, QWidget* parent)
{
    const WidgetTier t = tier();
    const QString kind = WidgetJourney::desktopWidgetKind(t, utility);
    const QString which = utility ? QStringLiteral("utility") : QStringLiteral("clock");
    // Named as the size picker above names the sizes.
    const QString widgetName = sizeName(t) + (utility ? QStringLiteral(" Instrument") : QStringLiteral(" Clock"));

    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto* add = new QPushButton(QStringLiteral("Add to Desktop"), row);
    add->setObjectName(QStringLiteral("widget-add-") + which);
    add->setAccessibleName(QStringLiteral("Add to Desktop"));
    add->setAccessibleDescription(QStringLiteral("Places a new ") + widgetName +
                                  QStringLiteral(" widget on the desktop with the default chosen above"));
    add->setMinimumHeight(32);
    add->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    add->setCursor(Qt::PointingHandCursor);
    add->setStyleSheet(QStringLiteral("QPushButton { background: rgb(6, 64, 87); color: white; border: none;"
                                      " border-radius: 8px; padding: 6px 16px; font-weight: 600; }"
                                      "QPushButton:pressed { background: rgb(4, 48, 66); }"
                                      "QPushButton:disabled, QPushButton[working=\"true\"] {"
                                      " color: rgba(235,235,245,110); }"));
    layout->addWidget(add);
    // The outcome stands beside the button that asked for it.
    auto* status = JourneyStyle::label(QString(), JourneyStyle::footnote(), JourneyStyle::secondary(), row, true);
    status->setObjectName(QStringLiteral("widget-add-status-") + which);
    status->hide();
    layout->addWidget(status, 1);
    layout->addStretch(0);
    // A change of size or placement deletes the row while an answer is still due; these pointers
    // then turn null, and the late answer finds nothing to update.
    QPointer<QPushButton> button(add);
    QPointer<QLabel> label(status);
    // While the host answers, the button looks dimmed and ignores presses but stays enabled: a
    // disabled button would hand the keyboard to the next control, and the page would scroll
    // to it.
    const auto setWorking = [](QPushButton* b, bool working) {
        // Qt does not re-evaluate style sheet selectors when a dynamic property changes.
        // Unpolishing and polishing applies the [working="true"] rule anew; without it the button
        // would keep its old colour.
        b->setProperty("working", working);
        b->style()->unpolish(b);
        b->style()->polish(b);
    };
    connect(add, &QPushButton::clicked, this, [this, kind, widgetName, button, label, setWorking] {
        // Without an adder the button does nothing. The property also serves as the lock that
        // stops a second request before the first is answered.
        if (!m_adder || button->property("working").toBool())
            return;
        // The working state and text are set before the request goes out, so that an answer
        // arriving during the call itself is not overwritten by "Adding…".
        setWorking(button, true);
        label->setText(QStringLiteral("Adding…"));
        label->show();
        // The answer handler does not capture the view, only the guarded pointers and copies, so
        // it does not depend on the page still being open.
        m_adder(kind, [button, label, widgetName, setWorking](WidgetGallery::Result result) {
            if (button)
                setWorking(button, false);
            if (label)
                label->setText(WidgetJourney::addStatus(result, widgetName));
        });
    });
    return row;
}

// Updates the marks in place instead of rebuilding, so the cards and the keyboard focus stay.
// Items that are not a card, null included, are passed over; a card built later reads the default
// itself.
void WidgetJourneyView::refreshCards()
{
    const WidgetTier t = tier();
    for (LazyGrid* grid : {m_clockGrid, m_utilityGrid}) {
        if (!grid)
            continue;
        for (int i = 0; i < grid->count(); ++i)
            if (auto* card = qobject_cast<WidgetDefaultCard*>(grid->item(i)))
                card->setDefault(grid == m_clockGrid
                                     ? m_settings.widgetDefaultFaceID(WidgetJourney::clockWidgetKind(t)) == card->id()
                                     : m_settings.utilityDefaultID(t) == card->id());
    }
}

// Equal settings return early and cause no redraw. Otherwise the record is stored first, because
// both the card marks and the renderers read m_settings.
void WidgetJourneyView::setSettings(const HorvexSettings& settings)
{
    if (settings == m_settings)
        return;
    m_settings = settings;
    refreshCards();
    m_clock->invalidate();
}

// No card mark depends on the screen data, so only the previews are renewed. There is no
// comparison here: each call invalidates them.
void WidgetJourneyView::setScreenData(const ScreenData& data)
{
    m_screenData = data;
    m_clock->invalidate();
}

} // namespace horvex
