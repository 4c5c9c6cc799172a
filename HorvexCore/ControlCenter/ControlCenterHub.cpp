/*
 * Builds the scrolling home page of the control centre, along with a stand-alone notice page for a
 * route. Both constructors create their whole widget tree once, and clicks leave through callbacks
 * handed in by the caller, so nothing here switches pages itself. A route card is a self-painted
 * button: it works out its height and paints its text from the same fonts, gaps and width helper,
 * so a change to one side has to be made to the other. Texts, colours and symbols elsewhere go
 * through a few small helpers that keep the styling uniform.
 */
#include "ControlCenter/ControlCenterHub.h"

#include "ControlCenter/AppLookAndFeel.h"
#include "ControlCenter/JourneyKit.h"
#include "Model/FacePalette.h"
#include "Platform/Surface/Symbols.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

namespace horvex {

namespace {

// Works on a copy of the application font, so the family follows the application while its own
// font stays unchanged. The size is in pixels, matching the pixel constants used for the card
// layout. Needs a living QApplication.
QFont sized(int pixels, QFont::Weight weight = QFont::Normal)
{
    QFont f = qApp->font();
    f.setPixelSize(pixels);
    f.setWeight(weight);
    return f;
}

// Colours the text through the WindowText role, which a QLabel draws its text with by default. The
// parent owns the returned label.
QLabel* label(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setFont(font);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, color);
    l->setPalette(p);
    return l;
}

// A symbol that only adorns the text beside it.
QWidget* symbol(const QString& name, int pixels, const QColor& color, QWidget* parent)
{
    return new SymbolView(name, pixels, color, parent);
}

// The two dimmer text tones share one near-white and differ only in alpha: 153 of 255 is 60
// percent, 77 is about 30 percent. What lies behind them therefore shows through.
QColor secondary() { return QColor(235, 235, 245, 153); }
QColor tertiary() { return QColor(235, 235, 245, 77); }

} // namespace

// ---- Header --------------------------------------------------------------------

ControlCenterHeader::ControlCenterHeader(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("control-center-header"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 2, 0, 2);
    row->setSpacing(12);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    QFont brand = sized(12, QFont::Black);
    brand.setLetterSpacing(QFont::AbsoluteSpacing, 2.2);
    texts->addWidget(label(QStringLiteral("RARIRAD ERUD"), brand, Qt::white, this));
    QLabel* question = label(QStringLiteral("Where do you want time to live?"), sized(15), secondary(), this);
    // Wraps in the narrowest window rather than widening the page past its right edge.
    question->setWordWrap(true);
    texts->addWidget(question);
    // The stretch of 1 gives the texts all the spare width, which holds the symbol at the right
    // edge.
    row->addLayout(texts, 1);
    row->addWidget(symbol(QStringLiteral("circle.grid.cross"), 26, AppTheme::amber(), this));
    // Joins both texts into one name on the header itself, so it has to be kept in step with the
    // two labels above.
    setAccessibleName(QStringLiteral("RARIRAD ERUD, Where do you want time to live?"));
}

// ---- Welcome card ----------------------------------------------------------------

WelcomeCard::WelcomeCard(std::function<void()> onContinue, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("control-center-welcome"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(12);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    // Top alignment keeps the symbol level with the first line once the title wraps onto more
    // lines.
    titleRow->addWidget(symbol(QStringLiteral("sparkles"), 24, Qt::white, this), 0, Qt::AlignTop);
    // The title wraps in a narrow window rather than widening the page past its right edge.
    QLabel* title = label(QStringLiteral("Welcome to Rarirad Erud"), sized(22, QFont::Bold), Qt::white, this);
    title->setWordWrap(true);
    titleRow->addWidget(title, 1);
    column->addLayout(titleRow);
    auto* text = label(QStringLiteral("Explore clocks, set up desktop widgets, or open a dashboard on this computer."),
                       sized(14), Qt::white, this);
    text->setWordWrap(true);
    column->addWidget(text);
    auto* button = new QPushButton(QStringLiteral("Start exploring"), this);
    button->setObjectName(QStringLiteral("control-center-welcome-continue"));
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { background: rgb(6, 64, 87); color: white; border: none;"
                                         " border-radius: 7px; padding: 7px 14px; font-weight: 600; }"
                                         "QPushButton:pressed { background: rgb(4, 48, 66); }"));
    // A click only runs the callback; the card neither hides nor deletes itself, so taking it off
    // the page is up to whoever supplied the callback. An empty std::function would throw when
    // called, hence the test.
    connect(button, &QPushButton::clicked, this, [onContinue] {
        if (onContinue)
            onContinue();
    });
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addWidget(button);
    // The trailing stretch takes the spare width, leaving the button at its own size on the left.
    buttonRow->addStretch(1);
    column->addLayout(buttonRow);
}

// Paints the rounded backdrop that the child labels and button are then drawn over. Both gradient
// ends are translucent, so the page background tints the result.
void WelcomeCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A one-pixel pen is centred on its path, so the half-pixel inset puts the outline on whole
    // pixels and keeps it inside the widget.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(r, 20, 20);
    QLinearGradient gradient(r.topLeft(), r.bottomRight());
    QColor c = AppTheme::cyan();
    c.setAlphaF(0.2f);
    QColor a = AppTheme::amber();
    a.setAlphaF(0.1f);
    gradient.setColorAt(0, c);
    gradient.setColorAt(1, a);
    p.fillPath(shape, gradient);
    QColor outline = AppTheme::cyan();
    outline.setAlphaF(0.35f);
    p.setPen(QPen(outline, 1));
    p.drawPath(shape);
}

// ---- Route card --------------------------------------------------------------------

namespace {
constexpr int cardPadding = 15;
constexpr int iconSide = 42;
constexpr int cardSpacing = 14;
constexpr int chevronWidth = 16;

// Width left for the text after both paddings, the icon, the chevron and the gaps, 124 pixels in
// all: a 420 wide card leaves 296. Below a card width of 204 the floor of 80 applies, so the
// wrapping never gets a zero or negative width.
int textWidthFor(int cardWidth)
{
    return std::max(80, cardWidth - 2 * cardPadding - iconSide - cardSpacing - 8 - chevronWidth - cardSpacing);
}
} // namespace

ControlCenterRouteCard::ControlCenterRouteCard(ControlCenterRoute route, QWidget* parent)
    : QAbstractButton(parent), m_route(route)
{
    setObjectName(QStringLiteral("control-center-hub-") + ControlCenterRoutes::id(route));
    setAccessibleName(ControlCenterRoutes::title(route));
    setAccessibleDescription(ControlCenterRoutes::subtitle(route));
    setCursor(Qt::PointingHandCursor);
    // Tab can reach the card but a mouse click does not move the focus to it, so clicking alone
    // does not bring up the focus ring.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

// Measures the wrapped subtitle at the text width this card width allows, then takes the taller of
// icon and text plus padding. With a title 21 high and a subtitle 36 high, 21 + 3 + 36 = 60 beats
// the icon's 42 and the card is 90 high; a short text never brings it below 72.
int ControlCenterRouteCard::heightForWidth(int width) const
{
    const QFontMetrics title(sized(17, QFont::DemiBold));
    const QFontMetrics subtitle(sized(15));
    // The 10000 is just a height generous enough not to limit the text; only the width decides
    // where lines break.
    const QRect sub = subtitle.boundingRect(QRect(0, 0, textWidthFor(width), 10000), Qt::TextWordWrap,
                                            ControlCenterRoutes::subtitle(m_route));
    return 2 * cardPadding + std::max(iconSide, title.height() + 3 + sub.height());
}

// Each hint pairs a width with the height it needs. The minimum is narrower, leaving 116 pixels
// for text instead of 296, so its height can be the larger of the two.
QSize ControlCenterRouteCard::sizeHint() const { return {420, heightForWidth(420)}; }
QSize ControlCenterRouteCard::minimumSizeHint() const { return {240, heightForWidth(240)}; }

void ControlCenterRouteCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(r, 17, 17);
    // The fill is white at alpha 14 of 255, rising to 26 while the card is pressed.
    p.fillPath(shape, QColor(255, 255, 255, int(0.055 * 255 + (isDown() ? 12 : 0))));
    p.setPen(QPen(QColor(255, 255, 255, int(0.1 * 255)), 1));
    p.drawPath(shape);
    // Drawn after the thin outline so that the ring covers it.
    if (hasFocus()) {
        p.setPen(QPen(AppStyle::focusColor(), AppStyle::focusWidth));
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 17, 17);
    }

    const int textWidth = textWidthFor(width());
    const QFont titleFont = sized(17, QFont::DemiBold);
    const QFont subtitleFont = sized(15);
    const QFontMetrics tm(titleFont), sm(subtitleFont);
    // Must use the same font, width and wrap flag as heightForWidth; otherwise the lines could
    // break differently and the subtitle would not fit the height the card asked for.
    const QRect sub = sm.boundingRect(QRect(0, 0, textWidth, 10000), Qt::TextWordWrap,
                                      ControlCenterRoutes::subtitle(m_route));
    const int textHeight = tm.height() + 3 + sub.height();
    // Icon and text block are both centred on this line, so they stay aligned when the layout
    // makes the card taller than it needs to be.
    const int midY = height() / 2;

    const QRectF icon(cardPadding, midY - iconSide / 2.0, iconSide, iconSide);
    QPainterPath iconShape;
    iconShape.addRoundedRect(icon, 12, 12);
    QColor iconFill = AppTheme::cyan();
    iconFill.setAlphaF(0.12f);
    p.fillPath(iconShape, iconFill);
    p.setFont(Symbols::font(26));
    p.setPen(AppTheme::cyan());
    p.drawText(icon, Qt::AlignCenter, Symbols::glyph(ControlCenterRoutes::symbol(m_route)));

    // The text starts at 15 + 42 + 14 = 71. On a 420 wide card it ends at 367 and the chevron's
    // box begins at 389, a gap of 22 made up of the 8 and the last spacing in textWidthFor.
    const int textX = cardPadding + iconSide + cardSpacing;
    const int textY = midY - textHeight / 2;
    p.setFont(titleFont);
    p.setPen(Qt::white);
    p.drawText(QRect(textX, textY, textWidth, tm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               ControlCenterRoutes::title(m_route));
    p.setFont(subtitleFont);
    p.setPen(secondary());
    p.drawText(QRect(textX, textY + tm.height() + 3, textWidth, sub.height()), Qt::TextWordWrap,
               ControlCenterRoutes::subtitle(m_route));

    p.setFont(Symbols::font(18));
    p.setPen(tertiary());
    // The box spans the full card height, so centring places the chevron at mid-height whatever
    // the text does.
    p.drawText(QRect(width() - cardPadding - chevronWidth, 0, chevronWidth, height()), Qt::AlignCenter,
               Symbols::glyph(QStringLiteral("chevron.right")));
}

// ---- Hub page -----------------------------------------------------------------------

ControlCenterHubPage::ControlCenterHubPage(bool showWelcome, std::function<void()> onDismissWelcome,
                                           std::function<void(ControlCenterRoute)> onSelectRoute, QWidget* parent)
    : QScrollArea(parent)
{
    setObjectName(QStringLiteral("control-center-hub"));
    setAccessibleName(QStringLiteral("Home"));
    // The content follows the viewport's width, which lets its labels and cards wrap again on a
    // resize. With the horizontal bar switched off, anything wider than the viewport would have no
    // bar to reach it by.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Created without a parent; setWidget at the end hands it to the scroll area, which then owns
    // it and everything inside it.
    auto* content = new QWidget;
    content->setAutoFillBackground(true);
    QPalette pal = content->palette();
    pal.setColor(QPalette::Window, AppTheme::background());
    content->setPalette(pal);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(22);
    column->addWidget(new ControlCenterHeader(content));
    if (showWelcome)
        column->addWidget(new WelcomeCard(std::move(onDismissWelcome), content));

    // Adds a heading and one card per route, in list order. Capturing by reference is fine for
    // this helper because it only runs inside the constructor.
    const auto section = [&](const QString& title, const QList<ControlCenterRoute>& routes) {
        auto* box = new QVBoxLayout;
        box->setSpacing(12);
        // A narrow window wraps the title rather than pushing the cards past the right edge.
        QLabel* heading = label(title, sized(20, QFont::Bold), Qt::white, content);
        heading->setWordWrap(true);
        box->addWidget(heading);
        for (ControlCenterRoute route : routes) {
            auto* card = new ControlCenterRouteCard(route, content);
            // Callback and route are captured by value because clicks arrive long after the
            // constructor's parameters are gone. With content as the context object, the
            // connection ends when content is destroyed.
            connect(card, &QAbstractButton::clicked, content, [onSelectRoute, route] {
                if (onSelectRoute)
                    onSelectRoute(route);
            });
            box->addWidget(card);
        }
        column->addLayout(box);
    };
    section(QStringLiteral("Put Rarirad Erud Everywhere"), ControlCenterRoutes::macEverywhere());
    section(QStringLiteral("Explore"), ControlCenterRoutes::explore());
    // Takes up spare height in a tall window, so the sections stay packed at the top instead of
    // spreading out.
    column->addStretch(1);
    // Comes last because the scroll area should receive content with its layout already in place.
    setWidget(content);
}

// ---- Placeholder ----------------------------------------------------------------------

RoutePlaceholderPage::RoutePlaceholderPage(ControlCenterRoute route, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("control-center-page-") + ControlCenterRoutes::id(route));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(32, 32, 32, 32);
    // This stretch and the equal one at the end share the spare height, centring the notice
    // vertically.
    column->addStretch(1);
    QString title = ControlCenterRoutes::title(route);
    QString text = QStringLiteral("This page is not built yet.");
    // The watch route swaps both texts, and its symbol below, for a pointer to the iPhone; other
    // routes keep their own title and the general notice.
    if (route == ControlCenterRoute::watch) {
        title = QStringLiteral("Configure Apple Watch on iPhone");
        text = QStringLiteral("Watch settings are delivered by the paired iPhone.");
    }
    column->addWidget(symbol(route == ControlCenterRoute::watch ? QStringLiteral("applewatch") : QStringLiteral("hammer"),
                             40, secondary(), this),
                      0, Qt::AlignHCenter);
    auto* heading = label(title, sized(22, QFont::Bold), Qt::white, this);
    heading->setAlignment(Qt::AlignCenter);
    column->addWidget(heading);
    auto* body = label(text, sized(15), secondary(), this);
    body->setAlignment(Qt::AlignCenter);
    body->setWordWrap(true);
    body->setObjectName(QStringLiteral("control-center-page-notice"));
    column->addWidget(body);
    column->addStretch(1);
}

} // namespace horvex
