/*
 * Shows one page at a time beside an optional sidebar and toolbar. The state is a selected route,
 * or none, plus a gallery flag; selectRoute() and showGallery() change both together and then call
 * rebuildDetail(), which builds a fresh page, retires the old one and brings the sidebar's
 * highlight in line. Settings and screen data are stored here first and then pushed to the current
 * page, so a page built later starts from the latest values. What the user does in a page leaves
 * through the callbacks in m_actions.
 */
#include "ControlCenter/ControlCenterView.h"

#include "ControlCenter/ClockCatalogView.h"
#include "ControlCenter/AppLookAndFeel.h"
#include "ControlCenter/ControlCenterHub.h"
#include "ControlCenter/DisplayJourneyView.h"
#include "ControlCenter/WidgetJourneyView.h"
#include "Host/FaceGridView.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Surface/Symbols.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace horvex {

namespace {
constexpr int routeRole = Qt::UserRole + 1;

// The button's text is a glyph in the symbol font, which tells a screen reader nothing, so the
// accessible name and the tooltip carry the meaning. The parent owns the button; the caller still
// has to lay it out and connect it.
QToolButton* toolbarButton(const QString& symbol, const QString& name, const QString& id, const QString& tip,
                           QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(id);
    b->setText(Symbols::glyph(symbol));
    b->setFont(Symbols::font(22));
    b->setAccessibleName(name);
    b->setToolTip(tip);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setFixedSize(36, 36);
    return b;
}
} // namespace

ControlCenterView::ControlCenterView(const HorvexSettings& settings, bool showWelcome,
                                     std::optional<ControlCenterRoute> initialRoute,
                                     std::optional<ClockDetailSource> requestedRouteSource, bool singlePage,
                                     ControlCenterActions actions, QWidget* parent)
    : QWidget(parent), m_settings(settings), m_showWelcome(showWelcome), m_singlePage(singlePage),
      m_actions(std::move(actions)), m_selectedRoute(initialRoute)
{
    setObjectName(singlePage ? QStringLiteral("control-center-single") : QStringLiteral("control-center-tablet"));
    setAutoFillBackground(true);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    // In single-page mode neither the sidebar nor the toolbar exists, which is why syncSidebar()
    // and resizeEvent() test their pointers before using them.
    if (!singlePage) {
        auto* sideColumn = new QWidget(this);
        m_sideColumn = sideColumn;
        // The view has not been laid out yet, so this width is provisional; resizeEvent() sets it
        // again once the real size is known.
        sideColumn->setFixedWidth(sidebarWidth(width()));
        sideColumn->setAutoFillBackground(true);
        QPalette sp = sideColumn->palette();
        sp.setColor(QPalette::Window, AppTheme::background().lighter(125));
        sideColumn->setPalette(sp);
        auto* sideLayout = new QVBoxLayout(sideColumn);
        sideLayout->setContentsMargins(10, 14, 10, 10);
        auto* title = new QLabel(QStringLiteral("Rarirad Erud"), sideColumn);
        QFont tf = title->font();
        tf.setPixelSize(20);
        tf.setWeight(QFont::Bold);
        title->setFont(tf);
        sideLayout->addWidget(title);
        m_sidebar = new QListWidget(sideColumn);
        m_sidebar->setObjectName(QStringLiteral("control-center-sidebar"));
        m_sidebar->setAccessibleName(QStringLiteral("Sections"));
        m_sidebar->setFrameShape(QFrame::NoFrame);
        // A list paints through its viewport, so both the frame and the viewport stop filling
        // their background; otherwise the column's lighter colour would be hidden behind the list.
        m_sidebar->setAutoFillBackground(false);
        m_sidebar->viewport()->setAutoFillBackground(false);
        m_sidebar->setIconSize(QSize(20, 20));
        // A narrow window narrows the sidebar: its headings wrap rather than scroll.
        m_sidebar->setWordWrap(true);
        m_sidebar->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Appends a heading and then one row for each route; passing the list to an item's
        // constructor adds the item and gives the list ownership. Each row carries its route's id
        // under routeRole, which a pick turns back into a route and syncSidebar() compares
        // against.
        const auto addSection = [this](const QString& heading, const QList<ControlCenterRoute>& routes) {
            auto* header = new QListWidgetItem(heading, m_sidebar);
            // Without flags the heading can be neither selected nor activated, and pick() tells it
            // from a route row by the missing selectable flag.
            header->setFlags(Qt::NoItemFlags);
            QFont hf = m_sidebar->font();
            hf.setPixelSize(12);
            hf.setWeight(QFont::DemiBold);
            header->setFont(hf);
            header->setForeground(QColor(235, 235, 245, 140));
            for (ControlCenterRoute route : routes) {
                auto* item = new QListWidgetItem(ControlCenterRoutes::title(route), m_sidebar);
                item->setData(routeRole, ControlCenterRoutes::id(route));
                item->setData(Qt::AccessibleTextRole, ControlCenterRoutes::title(route));
                item->setData(Qt::UserRole + 2, QStringLiteral("control-center-route-") + ControlCenterRoutes::id(route));
                item->setSizeHint(QSize(200, 34));
            }
        };
        addSection(QStringLiteral("Put Rarirad Erud Everywhere"), ControlCenterRoutes::macEverywhere());
        addSection(QStringLiteral("Explore"), ControlCenterRoutes::explore());
        // Only a click or Enter picks a route: the list also moves its current row when it
        // merely gains the focus, which must not change the page.
        const auto pick = [this](QListWidgetItem* item) {
            // Three cases are dropped: a change syncSidebar() is making itself, a null item, and a
            // heading. A heading has no route id, so letting it through would give nullopt and
            // send the user to the start page.
            if (m_syncing || !item || !(item->flags() & Qt::ItemIsSelectable))
                return;
            selectRoute(fromRawValueControlCenterRoute(item->data(routeRole).toString()));
        };
        connect(m_sidebar, &QListWidget::itemClicked, this, pick);
        connect(m_sidebar, &QListWidget::itemActivated, this, pick);
        sideLayout->addWidget(m_sidebar, 1);
        row->addWidget(sideColumn);
    }

    auto* detailColumn = new QWidget(this);
    auto* detailLayout = new QVBoxLayout(detailColumn);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    detailLayout->setSpacing(0);
    if (!singlePage) {
        auto* toolbar = new QWidget(detailColumn);
        toolbar->setObjectName(QStringLiteral("control-center-toolbar"));
        auto* tools = new QHBoxLayout(toolbar);
        tools->setContentsMargins(12, 6, 12, 0);
        tools->addStretch(1);
        auto* gallery = toolbarButton(QStringLiteral("square.grid.2x2"), QStringLiteral("Face Gallery"),
                                      QStringLiteral("control-center-gallery"),
                                      QStringLiteral("Show every clock face"), toolbar);
        connect(gallery, &QToolButton::clicked, this, [this] { showGallery(); });
        tools->addWidget(gallery);
        auto* settingsButton = toolbarButton(QStringLiteral("gearshape"), QStringLiteral("Settings"),
                                             QStringLiteral("control-center-settings"),
                                             QStringLiteral("Open Rarirad Erud settings"), toolbar);
        connect(settingsButton, &QToolButton::clicked, this, [this] {
            // Every callback in m_actions may be left empty, and calling an empty std::function
            // throws, so each is tested before use.
            if (m_actions.onOpenSettings)
                m_actions.onOpenSettings();
        });
        tools->addWidget(settingsButton);
        detailLayout->addWidget(toolbar);
    }
    m_detail = new QStackedWidget(detailColumn);
    detailLayout->addWidget(m_detail, 1);
    row->addWidget(detailColumn, 1);

    // Passing this as the context ends the connection when the view is destroyed, so a later
    // notification cannot reach a dead view.
    connect(&NotificationCenter::defaultCenter(), &NotificationCenter::posted, this, [this](const QString& name) {
        if (name == QLatin1String("com.tarnwick.horvex.quellor-mode-settings-requested"))
            selectRoute(ControlCenterRoute::displays);
    });

    // A source that maps to a route wins over initialRoute: with widgets as the initial route and
    // clockCatalog as the source, the clocks open. A source without a route leaves initialRoute in
    // place. The member is set directly, not through selectRoute(), so the first page is built
    // just once, below.
    if (const auto route = routeForSource(requestedRouteSource))
        m_selectedRoute = route;
    rebuildDetail();
}

// Three tenths of the view's width, rounded down and kept within 170 to 230: 500 gives 150 and is
// raised to 170, 600 gives 180, and 1000 gives 300 and is cut to 230.
int ControlCenterView::sidebarWidth(int width) { return std::clamp(width * 3 / 10, 170, 230); }

void ControlCenterView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The width is set only when it differs, so resizing beyond either limit does not disturb the
    // layout again.
    if (m_sideColumn && m_sideColumn->width() != sidebarWidth(width()))
        m_sideColumn->setFixedWidth(sidebarWidth(width()));
}

// Names the page a clock detail was opened from. A source with no page of its own here, such as
// legacyGallery, gives nullopt, and applyRequestedRoute() then leaves the current page alone.
std::optional<ControlCenterRoute> ControlCenterView::routeForSource(std::optional<ClockDetailSource> source)
{
    if (!source)
        return std::nullopt;
    switch (*source) {
    case ClockDetailSource::clockCatalog: return ControlCenterRoute::clocks;
    case ClockDetailSource::widgetJourney: return ControlCenterRoute::widgets;
    case ClockDetailSource::displayJourney: return ControlCenterRoute::displays;
    default: return std::nullopt;
    }
}

void ControlCenterView::applyRequestedRoute(std::optional<ClockDetailSource> source)
{
    if (const auto route = routeForSource(source))
        selectRoute(route);
}

// Passing nullopt leads to the start page. The gallery flag has to be cleared first, because
// rebuildDetail() checks it before the route. The page is rebuilt even when the route is
// unchanged, so its scroll position and other state start afresh.
void ControlCenterView::selectRoute(std::optional<ControlCenterRoute> route)
{
    m_selectedRoute = route;
    m_galleryShown = false;
    rebuildDetail();
}

void ControlCenterView::showGallery()
{
    // Clearing the route keeps the two states exclusive and leaves the sidebar with no row
    // highlighted.
    m_selectedRoute.reset();
    m_galleryShown = true;
    rebuildDetail();
}

void ControlCenterView::setSettings(const HorvexSettings& settings)
{
    // Stored before the page is told, so pages built later get the new settings as well. The casts
    // find out which page is up; the start page, the information page and the placeholder match
    // none of them and are left as they are.
    m_settings = settings;
    if (auto* gallery = qobject_cast<FaceGridView*>(m_page)) {
        gallery->setSettings(settings);
        gallery->setSelectedFaceID(settings.selectedFaceID);
    }
    else if (auto* widgets = qobject_cast<WidgetJourneyView*>(m_page))
        widgets->setSettings(settings);
    else if (auto* clocks = qobject_cast<ClockCatalogView*>(m_page))
        clocks->setSettings(settings);
    else if (auto* displays = qobject_cast<DisplayJourneyView*>(m_page))
        displays->setSettings(settings);
}

void ControlCenterView::setScreenData(const ScreenData& data)
{
    m_screenData = data;
    if (auto* gallery = qobject_cast<FaceGridView*>(m_page))
        gallery->setScreenData(data);
    else if (auto* widgets = qobject_cast<WidgetJourneyView*>(m_page))
        widgets->setScreenData(data);
    else if (auto* displays = qobject_cast<DisplayJourneyView*>(m_page))
        displays->setScreenData(data);
    else if (auto* clocks = qobject_cast<ClockCatalogView*>(m_page))
        clocks->setScreenData(data);
}

// Builds a new page for the route from the stored settings, screen data and focus ids. It has no
// parent yet; rebuildDetail() hands it to the stack, which then owns it.
QWidget* ControlCenterView::routePage(ControlCenterRoute route)
{
    switch (route) {
    case ControlCenterRoute::widgets:
        return new WidgetJourneyView(m_settings, m_screenData, m_focusedUtilityID, [this](const SettingsMutation& m) {
            // The change is made on a copy; the control center's own settings change only
            // when the root view hands the stored ones back down.
            HorvexSettings changed = m_settings;
            if (m)
                m(changed);
            if (m_actions.onSettingsChanged)
                m_actions.onSettingsChanged(changed);
        });
    case ControlCenterRoute::clocks: {
        auto* clocks = new ClockCatalogView(m_settings, [this](const ClockDetailContext& context) {
            if (m_actions.onOpenFace)
                m_actions.onOpenFace(context);
        });
        // This constructor takes no screen data, so it is handed over before the page is first
        // shown.
        clocks->setScreenData(m_screenData);
        return clocks;
    }
    case ControlCenterRoute::information:
        // The id has to be stored before selectRoute(), because that call builds the target page
        // at once and the page receives its focus id in the constructor. For displays, for
        // example, d.id is set first and then passed to the new DisplayJourneyView.
        return new InformationCenterView([this](ControlCenterRoute target, const InformationDescriptor& d) {
            if (target == ControlCenterRoute::widgets)
                m_focusedUtilityID = d.utilityID;
            else if (target == ControlCenterRoute::watch)
                m_focusedWatchKind = d.watchWidgetKind;
            else if (target == ControlCenterRoute::displays)
                m_focusedDisplayInformationID = d.id;
            selectRoute(target);
        });
    case ControlCenterRoute::displays: {
        // The journey's callbacks reach the root view's, unchanged.
        DisplayJourneyActions actions;
        actions.onOpenFace = [this](const ClockDetailContext& context) {
            if (m_actions.onOpenFace)
                m_actions.onOpenFace(context);
        };
        actions.onOpenDashboard = [this](const QString& presetID) {
            if (m_actions.onOpenDashboard)
                m_actions.onOpenDashboard(presetID);
        };
        actions.onOpenPassiveDisplay = [this](const SaverPresentation& p, const std::optional<DisplayConfiguration>& c) {
            if (m_actions.onOpenPassiveDisplay)
                m_actions.onOpenPassiveDisplay(p, c);
        };
        actions.onStartQuellorMode = [this](const SaverPresentation& p) {
            if (m_actions.onStartQuellorMode)
                m_actions.onStartQuellorMode(p);
        };
        return new DisplayJourneyView(m_settings, m_screenData, m_focusedDisplayInformationID, std::move(actions));
    }
    // The switch has no default, so a compiler that warns about unhandled enum values points out a
    // newly added route. The watch falls through to the placeholder below.
    case ControlCenterRoute::watch:
        break;
    }
    return new RoutePlaceholderPage(route);
}

void ControlCenterView::setShowWelcome(bool show)
{
    if (m_showWelcome == show)
        return;
    m_showWelcome = show;
    // Only the start page shows the card, so any other page is left undisturbed and the new flag
    // is read when the start page is next built.
    if (!m_selectedRoute && !m_galleryShown)
        rebuildDetail();
}

void ControlCenterView::showWelcome()
{
    // Set before selectRoute(), which builds the start page straight away from this flag.
    m_showWelcome = true;
    selectRoute(std::nullopt);
}

// Makes the highlight follow the state, whatever changed it. The old highlight goes first, so the
// start page, the gallery and a route without a row, such as watch, end with none.
void ControlCenterView::syncSidebar()
{
    if (!m_sidebar)
        return;
    // While this is set, the sidebar's own handler ignores picks, so moving the highlight cannot
    // start another rebuild.
    m_syncing = true;
    m_sidebar->setCurrentItem(nullptr);
    m_sidebar->clearSelection();
    if (m_selectedRoute) {
        for (int i = 0; i < m_sidebar->count(); ++i) {
            QListWidgetItem* item = m_sidebar->item(i);
            if (item->data(routeRole).toString() == ControlCenterRoutes::id(*m_selectedRoute)) {
                m_sidebar->setCurrentItem(item);
                break;
            }
        }
    }
    m_syncing = false;
}

// The gallery flag is tested first, then a missing route, then the route itself. The new page is
// complete before the old one is taken out, and the sidebar and the focus follow last because they
// depend on the result.
void ControlCenterView::rebuildDetail()
{
    QWidget* page = nullptr;
    if (m_galleryShown) {
        page = new FaceGridView(m_settings, m_settings.selectedFaceID,
                                [this](const QString& faceID) {
                                    // The face opens inside its gallery section, so the host pages
                                    // through that section's faces.
                                    if (!m_actions.onOpenFace)
                                        return;
                                    // If the face's section holds a, b and c, opening b passes
                                    // that section's id and the list a, b, c. A face in no section
                                    // passes no id and an empty list.
                                    const auto group = FaceGridView::groupContaining(faceID);
                                    QStringList ids;
                                    if (group)
                                        for (const auto& d : ClockGrouping::descriptors(*group))
                                            ids << d.id;
                                    m_actions.onOpenFace(ClockDetailContext::make(
                                        faceID, ClockDetailSource::legacyGallery,
                                        group ? std::optional(group->id) : std::nullopt, ids));
                                },
                                // The toolbar above carries the settings button.
                                {});
        static_cast<FaceGridView*>(page)->setScreenData(m_screenData);
    } else if (!m_selectedRoute) {
        page = new ControlCenterHubPage(
            m_showWelcome,
            [this] {
                if (m_actions.onDismissWelcome)
                    m_actions.onDismissWelcome();
                // "Start exploring" starts: the card goes and the clocks, the first thing it
                // names, come up.
                selectRoute(ControlCenterRoute::clocks);
            },
            [this](ControlCenterRoute route) { selectRoute(route); });
    } else {
        page = routePage(*m_selectedRoute);
    }
    if (m_page) {
        m_detail->removeWidget(m_page);
        // Often this runs inside a callback of the very page being replaced, such as a click on a
        // route card. Deferring the deletion to the event loop keeps that page, and the function
        // object still running in it, alive until the call has returned.
        m_page->deleteLater();
    }
    m_page = page;
    m_detail->addWidget(page);
    m_detail->setCurrentWidget(page);
    syncSidebar();
    // Keep the focus in the detail column, so the sidebar does not light a row it did not pick.
    if (m_detail->isVisible())
        focusPage();
}

void ControlCenterView::focusPage()
{
    if (!m_page)
        return;
    // The page itself holds the keyboard, not its first control: nothing lights up before the
    // keyboard is used, Page Down scrolls, and Tab goes to the page's first control. Tab never
    // comes back to the page itself, a stop that would show nothing.
    m_page->setFocusPolicy(Qt::NoFocus);
    // The policy above only rules out Tab and clicks; an explicit setFocus() still works.
    m_page->setFocus(Qt::OtherFocusReason);
}

} // namespace horvex
