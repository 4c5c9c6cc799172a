#include "Host/FaceHostView.h"

#include "Data/ScreenDataStore.h"
#include "Faces/FaceTextScan.h"
#include "Model/ClockGrouping.h"
#include "Model/ClockTime.h"
#include "Model/FaceRegistry.h"
#include "Model/TemperatureUnit.h"
#include "Platform/Storage/DefaultsStore.h"
#include "Platform/Surface/GraphicsContext.h"
#include "Platform/Surface/PixelMath.h"
#include "Platform/Desktop/ReduceMotion.h"
#include "Platform/Surface/Symbols.h"
#include "Platform/Surface/TextAreas.h"
#include "Platform/Desktop/ThermalState.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QDateTime>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>
#include <cmath>
#include <limits>
#include <cstring>
#include <numbers>
#include <utility>

namespace horvex {

namespace {

constexpr double hintSeconds = 1.6;
constexpr double introSeconds = 4.0;
constexpr double tapDeferral = 0.28;
constexpr double doubleTapWindow = 0.3;

// A monotonic clock for the gesture model's times.
double monotonicSeconds()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return double(clock.nsecsElapsed()) / 1e9;
}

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

int wrapped(qsizetype i, int delta, qsizetype n)
{
    return int(((i + (delta % n)) % n + n) % n);
}

// Accessibility of the canvas: its label and value, the named step actions, the
// adjustable action (increase/decrease) and the default activation (press).
class FaceCanvasAccessible : public QAccessibleWidget {
public:
    explicit FaceCanvasAccessible(FaceCanvasWidget* canvas) : QAccessibleWidget(canvas, QAccessible::Canvas) {}

    FaceHostView* host() const { return static_cast<FaceCanvasWidget*>(widget())->host(); }

    QStringList actionNames() const override
    {
        QStringList names;
        FaceHostView* h = host();
        if (h->tapCommand())
            names << pressAction();
        if (h->hasCategorySiblings())
            names << increaseAction() << decreaseAction();
        for (GestureCommand c : FaceHostView::accessibilityCommands(h->currentDescriptor(), h->hasCategorySiblings()))
            names << rawValue(c);
        return names;
    }

    void doAction(const QString& name) override
    {
        FaceHostView* h = host();
        if (name == pressAction())
            h->activate();
        else if (name == increaseAction())
            h->adjust(1);
        else if (name == decreaseAction())
            h->adjust(-1);
        else if (const auto command = fromRawValueGestureCommand(name);
                 command && actionNames().contains(name))
            h->perform(*command);
    }

    QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

QAccessibleInterface* canvasAccessibleFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("horvex::FaceCanvasWidget") && object && object->isWidgetType())
        return new FaceCanvasAccessible(static_cast<FaceCanvasWidget*>(object));
    return nullptr;
}

} // namespace

// ---- Chrome button -----------------------------------------------------------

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
    // wake each) on every frame; its finished picture is a plain copy of a few rows.
    const double ratio = devicePixelRatioF();
    if (m_picture.isNull() || m_pictureAccent != m_accent || m_pictureOpacity != m_opacity ||
        m_picture.devicePixelRatio() != ratio) {
        m_picture = QImage((QSizeF(size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        m_picture.setDevicePixelRatio(ratio);
        m_picture.fill(Qt::transparent);
        QPainter p(&m_picture);
        p.setRenderHint(QPainter::Antialiasing);
        p.setOpacity(m_opacity);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, int(0.35 * 255)));
        p.drawEllipse(rect());
        p.setFont(Symbols::font(26));
        p.setPen(withAlpha(m_accent, 0.75));
        p.drawText(rect(), Qt::AlignCenter, m_glyph);
        m_pictureAccent = m_accent;
        m_pictureOpacity = m_opacity;
    }
    QPainter p(this);
    p.drawImage(QPoint(0, 0), m_picture);
}

// ---- Canvas -------------------------------------------------------------------

FaceCanvasWidget::FaceCanvasWidget(FaceHostView* host) : QWidget(host), m_host(host)
{
    static const bool installed = [] {
        QAccessible::installFactory(canvasAccessibleFactory);
        return true;
    }();
    (void)installed;
    setObjectName(QStringLiteral("face-canvas"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
}

void FaceCanvasWidget::paintEvent(QPaintEvent* event)
{
    if (!m_host->m_renderingToSend)
        m_host->m_sentPastQt -= event->region(); // Qt's copy holds the present there again
    QPainter p(this);
    m_host->paintCanvas(p);
}

namespace {
struct DragState {
    QPointF start;
    QPointF last;
    double lastTime = 0;
    QPointF velocity; // points per second
    bool active = false;
};
DragState& dragState()
{
    static DragState state;
    return state;
}
} // namespace

void FaceCanvasWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    auto& d = dragState();
    d = {};
    d.active = true;
    d.start = d.last = event->position();
    d.lastTime = monotonicSeconds();
    m_host->setFocus(Qt::MouseFocusReason);
    m_host->dragChanged(d.start, d.start, d.lastTime);
}

void FaceCanvasWidget::mouseMoveEvent(QMouseEvent* event)
{
    auto& d = dragState();
    if (!d.active)
        return;
    const double now = monotonicSeconds();
    const double dt = now - d.lastTime;
    if (dt > 0.001) {
        const QPointF v = (event->position() - d.last) / dt;
        d.velocity = 0.6 * v + 0.4 * d.velocity;
    }
    d.last = event->position();
    d.lastTime = now;
    m_host->dragChanged(d.start, d.last, now);
}

void FaceCanvasWidget::mouseReleaseEvent(QMouseEvent* event)
{
    auto& d = dragState();
    if (!d.active || event->button() != Qt::LeftButton)
        return;
    d.active = false;
    const double now = monotonicSeconds();
    // A movement that has stopped carries no flick.
    const QPointF velocity = (now - d.lastTime) > 0.1 ? QPointF() : d.velocity;
    const QPointF translation = event->position() - d.start;
    // Where a flick would come to rest: a quarter second more at the release speed.
    const QPointF predicted = translation + velocity * 0.25;
    m_host->dragEnded(d.start, event->position(), QSizeF(predicted.x(), predicted.y()), now);
}

// ---- Host -----------------------------------------------------------------------

FaceHostView::FaceHostView(std::optional<ClockDetailContext> context, std::function<void()> onExit,
                           QWidget* parent)
    : QWidget(parent), m_onExit(std::move(onExit)), m_detailContext(std::move(context))
{
    setObjectName(QStringLiteral("face-host"));
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);

    m_settings = HorvexSettings::load(HorvexSettings::sharedDefaults());
    m_storedSettings = m_settings;
    const QString faceID = m_detailContext ? m_detailContext->faceID : m_settings.selectedFaceID;
    m_faceIndex = FaceRegistry::index(faceID).value_or(FaceRegistry::all().isEmpty()
                                                           ? 0
                                                           : FaceRegistry::all().first().position);

    m_canvas = new FaceCanvasWidget(this);

    m_chrome = new QWidget(this);
    m_chrome->setObjectName(QStringLiteral("face-chrome"));
    auto* row = new QHBoxLayout(m_chrome);
    row->setContentsMargins(18, 18, 18, 18);
    m_backButton = new FaceHostChromeButton(QStringLiteral("chevron.backward"), m_chrome);
    m_backButton->setObjectName(QStringLiteral("face-back-to-grid"));
    m_backButton->setAccessibleName(QStringLiteral("Back to index"));
    m_controlsButton = new FaceHostChromeButton(QStringLiteral("slider.horizontal.3"), m_chrome);
    m_controlsButton->setObjectName(QStringLiteral("face-open-controls"));
    m_controlsButton->setAccessibleName(QStringLiteral("Open controls"));
    row->addWidget(m_backButton);
    row->addStretch(1);
    row->addWidget(m_controlsButton);
    m_textScan = new FaceTextScan(this);
    connect(m_textScan, &FaceTextScan::scanned, this, [this] {
        placeChrome();
        m_canvas->update();
    });
    connect(m_backButton, &QAbstractButton::clicked, this, [this] { perform(GestureCommand::backToIndex); });
    connect(m_controlsButton, &QAbstractButton::clicked, this, [this] { perform(GestureCommand::openControls); });

    m_hintHideTimer.setSingleShot(true);
    m_hintHideTimer.setInterval(int(hintSeconds * 1000));
    connect(&m_hintHideTimer, &QTimer::timeout, this, [this] { setHintVisible(false); });
    m_introHideTimer.setSingleShot(true);
    m_introHideTimer.setInterval(int(introSeconds * 1000));
    connect(&m_introHideTimer, &QTimer::timeout, this, [this] { setIntroVisible(false); });
    m_pendingTap.setSingleShot(true);
    m_pendingTap.setInterval(int(tapDeferral * 1000));
    connect(&m_pendingTap, &QTimer::timeout, this, [this] {
        if (const auto command = tapCommand())
            perform(*command);
        m_lastTapAt.reset();
    });

    for (auto* animation : {&m_hintAnimation, &m_introAnimation, &m_chromeAnimation}) {
        animation->setEasingCurve(QEasingCurve::InOutQuad);
        animation->setDuration(450);
    }
    m_introAnimation.setDuration(500);
    connect(&m_hintAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_hintOpacity = v.toDouble();
        m_canvas->update();
    });
    connect(&m_introAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_introOpacity = v.toDouble();
        m_canvas->update();
    });
    connect(&m_chromeAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_chromeOpacity = v.toDouble();
        m_backButton->setChromeOpacity(m_chromeOpacity);
        m_controlsButton->setChromeOpacity(m_chromeOpacity);
    });

    connect(&m_schedule, &FrameSchedule::tick, this, [this] { frameDue(); });
    // Out of sight (minimised, another workspace, under Quellor Mode, screens asleep) nothing is
    // drawn; the current picture is drawn the moment it can be seen again.
    m_exposure = new ViewExposure(this);
    connect(m_exposure, &ViewExposure::changed, this, [this](bool seen) {
        if (seen)
            drawFrame();
        scheduleFrame();
    });

    // The desktop's reduce-motion setting and the machine's thermal state, followed while shown.
    m_reduceMotion = ReduceMotion::shared().on();
    m_thermalThrottled = ThermalState::shared().constrained();
    connect(&ReduceMotion::shared(), &ReduceMotion::changed, this, [this](bool on) {
        m_reduceMotion = on;
        timelineChanged();
    });
    connect(&ThermalState::shared(), &ThermalState::levelChanged, this, [this] {
        m_thermalThrottled = ThermalState::shared().constrained();
        timelineChanged();
    });

    m_dataStore = ScreenDataStore::sharedSettingsStore(1800, this);
    connect(m_dataStore, &ScreenDataStore::dataChanged, this, [this] {
        if (!isContinuous())
            drawFrame();
    });
    refreshChrome();
}

FaceHostView::~FaceHostView()
{
    waitForDrawer(); // the drawer may still be drawing with this host's face
    if (m_groundedWindow)
        m_windowPixels.setGround(m_groundedWindow, QColor());
    m_inhibitor.release();
    ThermalState::shared().setNeeded(this, false);
}

// ---- Derived values -------------------------------------------------------------

const FaceDescriptor& FaceHostView::currentDescriptor() const
{
    for (const auto& type : FaceRegistry::all())
        if (type.position == m_faceIndex)
            return type.descriptor();
    return FaceRegistry::all().first().descriptor();
}

FacePalette FaceHostView::currentPalette() const
{
    const FaceDescriptor& d = currentDescriptor();
    if (!d.customPalettes.isEmpty()) {
        const auto it = m_settings.facePalettes.constFind(d.id);
        if (it != m_settings.facePalettes.constEnd())
            for (const auto& palette : d.customPalettes)
                if (palette.id == *it)
                    return palette;
        return d.customPalettes.first();
    }
    return FacePalette::by(m_settings.paletteID);
}

std::optional<FaceVariant> FaceHostView::currentVariant() const
{
    const FaceDescriptor& d = currentDescriptor();
    if (d.variants.isEmpty())
        return std::nullopt;
    const auto it = m_settings.faceVariants.constFind(d.id);
    if (it != m_settings.faceVariants.constEnd())
        for (const auto& variant : d.variants)
            if (variant.id == *it)
                return variant;
    return d.variants.first();
}

QList<QList<int>> FaceHostView::categoryGroups() const
{
    if (m_detailContext) {
        QList<int> group;
        for (const auto& id : m_detailContext->orderedFaceIDs)
            if (const auto index = FaceRegistry::index(id))
                group.append(*index);
        if (!group.isEmpty())
            return {group};
    }
    return ClockGrouping::navGenres();
}

bool FaceHostView::hasCategorySiblings() const
{
    for (const auto& group : categoryGroups())
        if (group.contains(m_faceIndex))
            return group.size() > 1;
    // No group holds the face: position (0, 0), the first group.
    const auto groups = categoryGroups();
    return !groups.isEmpty() && groups.first().size() > 1;
}

std::optional<GestureCommand> FaceHostView::tapCommand() const
{
    const FaceDescriptor& d = currentDescriptor();
    if (d.themeBehavior != FaceThemeBehavior::fixed)
        return GestureCommand::nextTheme;
    if (!d.variants.isEmpty())
        return GestureCommand::nextStyle;
    return std::nullopt;
}

bool FaceHostView::isContinuous() const
{
    return currentDescriptor().cadence == FaceCadence::continuous && !m_reduceMotion && !m_thermalThrottled;
}

QPointF FaceHostView::burnInOffset(bool burnInShift, Date date)
{
    if (!burnInShift)
        return {};
    const int minute = ClockTime(date, true).minute;
    const double theta = (minute / 60.0) * 2 * std::numbers::pi;
    return {4 * std::cos(theta), 4 * std::sin(theta)};
}

QPointF FaceHostView::burnInOffset(Date date) const
{
    return burnInOffset(m_settings.burnInShift, date);
}

QPoint FaceHostView::frameOffset() const
{
    const QPointF offset = burnInOffset(m_frameDate);
    return {qRound(offset.x()), qRound(offset.y())};
}

QString FaceHostView::canvasAccessibleLabel(Date date) const
{
    return currentDescriptor().name + QStringLiteral(" clock, ") +
           ClockTime(date, m_settings.useUTC).timeString(m_settings.twelveHour);
}

QString FaceHostView::canvasAccessibleValue() const
{
    const FaceDescriptor& d = currentDescriptor();
    QString value = d.blurb;
    if (d.themeBehavior != FaceThemeBehavior::fixed)
        value += QStringLiteral(". ") + currentPalette().name + QStringLiteral(" theme");
    if (const auto variant = currentVariant())
        value += QStringLiteral(", ") + variant->name + QStringLiteral(" style");
    const QString language = m_settings.faceLanguages.value(d.id);
    if (!language.isEmpty())
        value += QStringLiteral(", ") + language + QStringLiteral(" language");
    return value;
}

QString FaceHostView::canvasAccessibleHint() const
{
    const FaceDescriptor& d = currentDescriptor();
    QString hint;
    if (hasCategorySiblings())
        hint += QStringLiteral("Adjust to step through this category. ");
    if (d.themeBehavior != FaceThemeBehavior::fixed)
        hint += QStringLiteral("Tap for the next theme. ");
    else if (!d.variants.isEmpty())
        hint += QStringLiteral("Tap for the next style. ");
    hint += QStringLiteral("Use actions for language, controls, and back to index.");
    return hint;
}

const QList<GestureCommand>& FaceHostView::accessibilityCommands()
{
    static const QList<GestureCommand> list = {
        GestureCommand::backToIndex,   GestureCommand::nextItem,         GestureCommand::previousItem,
        GestureCommand::nextStyle,     GestureCommand::previousStyle,    GestureCommand::nextTheme,
        GestureCommand::previousTheme, GestureCommand::nextLanguage,     GestureCommand::previousLanguage,
        GestureCommand::openControls,
    };
    return list;
}

QList<GestureCommand> FaceHostView::accessibilityCommands(const FaceDescriptor& descriptor, bool hasCategorySiblings)
{
    QList<GestureCommand> out;
    for (GestureCommand c : accessibilityCommands()) {
        switch (c) {
        case GestureCommand::nextItem:
        case GestureCommand::previousItem:
            if (!hasCategorySiblings)
                continue;
            break;
        case GestureCommand::nextStyle:
        case GestureCommand::previousStyle:
            if (descriptor.variants.isEmpty())
                continue;
            break;
        case GestureCommand::nextTheme:
        case GestureCommand::previousTheme:
            if (descriptor.themeBehavior == FaceThemeBehavior::fixed)
                continue;
            break;
        case GestureCommand::nextLanguage:
        case GestureCommand::previousLanguage:
            if (descriptor.languages.size() < 2)
                continue;
            break;
        case GestureCommand::openControls:
        case GestureCommand::backToIndex:
            break;
        }
        out.append(c);
    }
    return out;
}

// ---- Commands ---------------------------------------------------------------------

void FaceHostView::perform(GestureCommand command)
{
    switch (command) {
    case GestureCommand::nextItem: stepItem(1); break;
    case GestureCommand::previousItem: stepItem(-1); break;
    case GestureCommand::nextStyle: stepStyle(1); break;
    case GestureCommand::previousStyle: stepStyle(-1); break;
    case GestureCommand::nextTheme: stepTheme(1); break;
    case GestureCommand::previousTheme: stepTheme(-1); break;
    case GestureCommand::nextLanguage: stepLanguage(1); break;
    case GestureCommand::previousLanguage: stepLanguage(-1); break;
    case GestureCommand::openControls: emit controlsRequested(); break;
    case GestureCommand::backToIndex: exit(); break;
    }
}

void FaceHostView::exit()
{
    if (m_exiting)
        return;
    m_exiting = true;
    cancelPendingTap();
    m_schedule.stop();
    m_inhibitor.release();
    if (m_onExit)
        m_onExit();
}

void FaceHostView::stepItem(int delta)
{
    if (!hasCategorySiblings()) {
        showHint();
        return;
    }
    if (const auto destination = HostCategoryNavigator::destination(m_faceIndex, categoryGroups(), delta))
        selectFace(*destination);
}

void FaceHostView::selectFace(int index)
{
    if (index != m_faceIndex) {
        m_faceIndex = index;
        prepare(index);
        m_settings.selectedFaceID = currentDescriptor().id;
        introduceFace(currentDescriptor().id);
        saveSettings();
        settingsChanged();
    }
    showHint();
}

void FaceHostView::stepStyle(int delta)
{
    const FaceDescriptor& d = currentDescriptor();
    std::optional<QString> current;
    if (m_settings.faceVariants.contains(d.id))
        current = m_settings.faceVariants.value(d.id);
    const auto variant = FaceRegistry::steppedVariant(d.id, current, delta);
    if (!variant) {
        showHint();
        return;
    }
    m_settings.faceVariants.insert(d.id, variant->id);
    saveSettings();
    settingsChanged();
    showHint();
}

void FaceHostView::stepTheme(int delta)
{
    const FaceDescriptor& d = currentDescriptor();
    if (d.themeBehavior == FaceThemeBehavior::fixed)
        return;
    if (!d.customPalettes.isEmpty()) {
        const QString stored = m_settings.facePalettes.value(d.id);
        qsizetype i = 0;
        for (qsizetype k = 0; k < d.customPalettes.size(); ++k)
            if (m_settings.facePalettes.contains(d.id) && d.customPalettes.at(k).id == stored) {
                i = k;
                break;
            }
        m_settings.facePalettes.insert(d.id, d.customPalettes.at(wrapped(i, delta, d.customPalettes.size())).id);
    } else {
        const auto& all = FacePalette::all();
        qsizetype i = 0;
        for (qsizetype k = 0; k < all.size(); ++k)
            if (all.at(k).id == m_settings.paletteID) {
                i = k;
                break;
            }
        m_settings.paletteID = all.at(wrapped(i, delta, all.size())).id;
    }
    saveSettings();
    settingsChanged();
    showHint();
}

void FaceHostView::stepLanguage(int delta)
{
    const FaceDescriptor& d = currentDescriptor();
    if (d.languages.isEmpty()) {
        showHint();
        return;
    }
    const QString current = m_settings.faceLanguages.value(d.id, d.languages.first());
    const qsizetype i = std::max<qsizetype>(0, d.languages.indexOf(current));
    m_settings.faceLanguages.insert(d.id, d.languages.at(wrapped(i, delta, d.languages.size())));
    saveSettings();
    settingsChanged();
    showHint();
}

void FaceHostView::setSettings(const HorvexSettings& settings)
{
    if (settings == m_settings)
        return;
    m_settings = settings;
    saveSettings();
    settingsChanged();
}

void FaceHostView::changeSettings(const HorvexSettings::Change& change)
{
    HorvexSettings changed = m_settings;
    change(changed);
    if (changed == m_settings)
        return;
    // Stored as handed on; what the host changed itself and has not stored yet goes with it.
    saveSettings();
    const HorvexSettings before = std::exchange(m_settings, std::move(changed));
    m_storedSettings = m_settings;
    writeSettings(change, before);
    settingsChanged();
}

void FaceHostView::faceSelected(const QString& faceID)
{
    const auto index = FaceRegistry::index(faceID);
    if (!index)
        return;
    m_faceIndex = *index;
    prepare(*index);
    m_settings.selectedFaceID = faceID;
    saveSettings();
    settingsChanged();
}

void FaceHostView::adjust(int delta)
{
    if (!hasCategorySiblings())
        return;
    stepItem(delta);
}

void FaceHostView::activate()
{
    if (const auto command = tapCommand())
        perform(*command);
}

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

// ---- Settings and keep-awake --------------------------------------------------------

void FaceHostView::saveSettings()
{
    // Only what this host changed since it last loaded or wrote the record goes to disk,
    // applied to the record as it stands then: a location the data store saved meanwhile, or
    // a change made in another window, stays.
    if (m_storedSettings == m_settings)
        return;
    const HorvexSettings before = m_storedSettings;
    m_storedSettings = m_settings;
    writeSettings(HorvexSettings::changeBetween(before, m_settings), before);
}

void FaceHostView::writeSettings(const HorvexSettings::Change& change, const HorvexSettings& held)
{
    // The window never waits for the store's lock: a change that cannot take it at once is kept
    // by the store and written shortly after. Widgets look again once it is written when it
    // changes what they show (a theme, a style, a language), as for every view.
    if (!HorvexSettings::write(HorvexSettings::sharedDefaults(), held, change)
        && !DefaultsStore::hasPendingChanges())
        qWarning("Rarirad Erud: the settings could not be saved");
}

void FaceHostView::settingsChanged()
{
    applyKeepAwake();
    refreshChrome();
    waitForDrawer();
    m_frameFace.reset();
    drawFrame();
    scheduleFrame();
}

void FaceHostView::applyKeepAwake()
{
    if (m_exiting || !isVisible())
        return;
    if (m_settings.keepAwake && !m_inhibitor.isActive())
        m_inhibitor.inhibit(QStringLiteral("Rarirad Erud clock on screen"));
    else if (!m_settings.keepAwake && m_inhibitor.isActive())
        m_inhibitor.release();
}

// ---- Taps and drags ------------------------------------------------------------------

HostGestureLayoutDirection FaceHostView::gestureDirection() const
{
    return layoutDirection() == Qt::RightToLeft ? HostGestureLayoutDirection::rightToLeft
                                                : HostGestureLayoutDirection::leftToRight;
}

void FaceHostView::cancelPendingTap()
{
    m_pendingTap.stop();
    m_lastTapAt.reset();
}

void FaceHostView::handleTap(double time)
{
    if (m_lastTapAt && time - *m_lastTapAt < doubleTapWindow) {
        cancelPendingTap();
        stepLanguage(1);
        return;
    }
    m_lastTapAt = time;
    m_pendingTap.start();
}

void FaceHostView::dragChanged(QPointF start, QPointF location, double time)
{
    if (!m_touchStart)
        m_touchStart = time;
    const QPointF t = location - start;
    if (!m_lockedGestureIntent && !m_gestureRejected) {
        const auto decision =
            HostGestureResolver::lockDecision(start, QSizeF(t.x(), t.y()), m_canvas->size(), gestureDirection());
        if (decision.kind == HostGestureLockDecision::Kind::locked)
            m_lockedGestureIntent = decision.intent;
        else if (decision.kind == HostGestureLockDecision::Kind::rejected)
            m_gestureRejected = true;
    }
    if (m_lockedGestureIntent || m_gestureRejected)
        cancelPendingTap();
}

void FaceHostView::dragEnded(QPointF start, QPointF location, QSizeF predicted, double time)
{
    const double startTime = m_touchStart.value_or(time);
    m_touchStart.reset();
    const auto intent = m_lockedGestureIntent;
    m_lockedGestureIntent.reset();
    const bool rejected = m_gestureRejected;
    m_gestureRejected = false;

    const QPointF t = location - start;
    const double elapsed = time - startTime;
    const double distance = std::max(std::abs(t.x()), std::abs(t.y()));
    if (intent) {
        cancelPendingTap();
        if (const auto command = HostGestureResolver::command(*intent, QSizeF(t.x(), t.y()), predicted,
                                                              m_canvas->size(), gestureDirection(), false))
            perform(*command);
        return;
    }
    if (elapsed >= 0.5 && distance < 20) {
        cancelPendingTap();
        exit();
    } else if (distance >= 8 || rejected) {
        cancelPendingTap();
    } else {
        handleTap(time);
    }
}

void FaceHostView::dragCancelled()
{
    m_touchStart.reset();
    m_lockedGestureIntent.reset();
    m_gestureRejected = false;
}

// ---- Keys and wheel -----------------------------------------------------------------

void FaceHostView::keyPressEvent(QKeyEvent* event)
{
    const bool command = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_Escape:
        exit();
        return;
    case Qt::Key_Up:
    case Qt::Key_Right:
        stepItem(1);
        return;
    case Qt::Key_Down:
    case Qt::Key_Left:
        stepItem(-1);
        return;
    default:
        break;
    }
    if (command && event->text() == QLatin1String("[")) {
        exit();
        return;
    }
    if (command && (event->key() == Qt::Key_BracketLeft)) {
        exit();
        return;
    }
    if (command && (event->key() == Qt::Key_Comma)) {
        perform(GestureCommand::openControls);
        return;
    }
    QWidget::keyPressEvent(event);
}

void FaceHostView::wheelEvent(QWheelEvent* event)
{
    // A wheel notch or a trackpad swipe of the same length pages once: scrolling
    // down moves the picture up, as a swipe up does, to the next face.
    int& accumulated = m_wheelAccumulated;
    const QPoint delta = event->angleDelta();
    if (std::abs(delta.y()) < std::abs(delta.x())) {
        event->ignore();
        return;
    }
    accumulated += delta.y();
    while (accumulated <= -120) {
        accumulated += 120;
        stepItem(1);
    }
    while (accumulated >= 120) {
        accumulated -= 120;
        stepItem(-1);
    }
    event->accept();
}

// ---- Frames ---------------------------------------------------------------------------

void FaceHostView::prepare(int index)
{
    if (m_cacheIndex == index && m_cachedFace)
        return;
    waitForDrawer(); // drawn with the face about to go
    m_cachedFace = FaceRegistry::face(index);
    m_cacheIndex = index;
}

const ClockFace* FaceHostView::faceForFrame()
{
    if (m_cacheIndex == m_faceIndex && m_cachedFace)
        return m_cachedFace.get();
    waitForDrawer(); // drawn with the face about to go
    m_frameFace = FaceRegistry::face(m_faceIndex);
    return m_frameFace.get();
}

void FaceHostView::timelineChanged()
{
    // The next frame comes on the timeline that now applies, drawn with the new environment.
    if (m_exiting || !m_exposure->canBeSeen())
        return;
    m_schedule.stop(); // a new beat from now, or the next turn of the clock
    drawFrame();
    scheduleFrame();
}

void FaceHostView::scheduleFrame()
{
    // The zones are read now and then only while a face that gives way to heat is drawn.
    ThermalState::shared().setNeeded(this, !m_exiting && m_exposure->canBeSeen() && !m_reduceMotion
                                               && currentDescriptor().cadence == FaceCadence::continuous);
    if (m_exiting || !m_exposure->canBeSeen()) {
        m_schedule.stop();
        return;
    }
    if (isContinuous()) {
        m_schedule.start(FrameSchedule::Step::beat);
        return;
    }
    m_schedule.start(waitingStep());
}

FrameSchedule::Step FaceHostView::waitingStep()
{
    // Just after the second turns, so the picture changes with the clock; a face that shows
    // nothing finer than the minute is woken only when the minute turns.
    const ClockFace* face = faceForFrame();
    const bool minute = face && face->changesOnlyOnTheMinute(frameEnvironment());
    return minute ? FrameSchedule::Step::minute : FrameSchedule::Step::second;
}

FaceEnvironment FaceHostView::frameEnvironment() const
{
    FaceEnvironment env;
    env.twelveHour = m_settings.twelveHour;
    env.useUTC = m_settings.useUTC;
    const FaceDescriptor& d = currentDescriptor();
    if (const auto variant = currentVariant())
        env.variantID = variant->id;
    if (m_settings.faceLanguages.contains(d.id))
        env.language = m_settings.faceLanguages.value(d.id);
    env.reducedMotion = m_reduceMotion;
    env.palette = currentPalette();
    env.temperatureFahrenheit = isFahrenheit(m_settings.temperatureUnit, QLocale());
    env.data = m_dataStore->data();
    return env;
}

QColor FaceHostView::frameGround() const
{
    // A face that lays a ground of its own over the whole frame (Classic's light one, say) shows
    // it at all four corners; another leaves the palette's there, or draws something of its own.
    const QImage& frame = m_frame.image();
    const QColor palette = currentPalette().background.toQColor();
    if (frame.isNull() || frame.width() < 2 || frame.height() < 2)
        return palette;
    const QRgb corner = frame.pixel(0, 0);
    const int right = frame.width() - 1, bottom = frame.height() - 1;
    if (qAlpha(corner) != 255 || frame.pixel(right, 0) != corner || frame.pixel(0, bottom) != corner
        || frame.pixel(right, bottom) != corner)
        return palette;
    return QColor::fromRgb(corner);
}

QSize FaceHostView::framePixels() const
{
    const double ratio = devicePixelRatioF();
    return {int(std::ceil(m_canvas->width() * ratio)), int(std::ceil(m_canvas->height() * ratio))};
}

void FaceHostView::frameDue()
{
    if (!isContinuous() && showFrameDrawnAhead())
        return;
    drawFrame();
}

void FaceHostView::drawFrame()
{
    // Whatever asks for a frame now changed what the next one shows, or its size.
    waitForDrawer();
    if (m_exiting || !m_exposure->canBeSeen() || m_canvas->width() <= 0 || m_canvas->height() <= 0)
        return;
    const double ratio = devicePixelRatioF();
    m_frameDate = Date::now();
    const FaceEnvironment env = frameEnvironment();
    const ClockFace* face = faceForFrame();
    const SizeF size(m_canvas->width(), m_canvas->height());
    // A face drawn 30 times a second changes everything each time: nothing to hold for it.
    const auto holding = isContinuous() ? RetainedFrame::Holding::none : RetainedFrame::Holding::pictures;
    m_drawer.run([&] {
        m_frame.redraw(framePixels(), ratio, env.palette.background.toQColor(), holding, [&](GraphicsContext& context) {
            if (face)
                face->render(context, size, m_frameDate, env);
        });
    });
    frameShown();
    drawAhead();
}

bool FaceHostView::showFrameDrawnAhead()
{
    if (!m_aheadPending || m_exiting || !m_exposure->canBeSeen())
        return false;
    waitForDrawer(); // waits for the drawer, which has normally finished long before the turn
    if (m_ahead.size() != framePixels() || m_ahead.devicePixelRatio() != devicePixelRatioF())
        return false;
    // Shown only in the stretch of time it was drawn for: a tick that comes early, or so late
    // that the clock has turned again (a machine waking from sleep), draws the present instead.
    const Date now = Date::now();
    if (now < m_aheadDate || now >= m_aheadUntil)
        return false;
    const QPointF offsetBefore = burnInOffset(m_frameDate);
    m_frame.swap(m_ahead);
    m_frameDate = m_aheadDate;
    if (burnInOffset(m_frameDate) != offsetBefore) {
        frameShown(); // the whole picture moved
    } else {
        // Only what changed is painted and sent to the X server again, the chrome over the rest
        // of the face included.
        const double ratio = m_frame.devicePixelRatio();
        const QRectF changed(QPointF(m_aheadChanged.topLeft()) / ratio, QSizeF(m_aheadChanged.size()) / ratio);
        frameShown(m_aheadChanged.isEmpty() ? QRect()
                                            : changed.toAlignedRect().translated(frameOffset()).adjusted(-1, -1, 1, 1));
    }
    drawAhead();
    return true;
}

void FaceHostView::drawAhead()
{
    // A picture that changes only as the clock turns is drawn on the drawer while the one before
    // it is on show, and taken as it is at the turn: the drawer is woken once a turn, and the
    // window never waits for it to hand a frame back.
    waitForDrawer();
    if (isContinuous() || m_exiting || !m_exposure->canBeSeen() || m_canvas->width() <= 0 || m_canvas->height() <= 0)
        return;
    const ClockFace* face = faceForFrame();
    if (!face)
        return;
    const FrameSchedule::Step step = waitingStep();
    const qint64 turn = FrameSchedule::nextTurn(QDateTime::currentMSecsSinceEpoch(), step);
    const qint64 after = FrameSchedule::nextTurn(turn, step);
    m_aheadDate = Date::fromUnix(double(turn) / 1000.0);
    m_aheadUntil = Date::fromUnix(double(after) / 1000.0);
    const double ratio = devicePixelRatioF();
    const SizeF size(m_canvas->width(), m_canvas->height());
    m_aheadPending = true;
    m_drawer.start([this, face, ratio, size, pixels = framePixels(), date = m_aheadDate, env = frameEnvironment()] {
        // The buffer holds the picture of the turn before the one on show, and its held pictures.
        m_ahead.redraw(pixels, ratio, env.palette.background.toQColor(), RetainedFrame::Holding::pictures,
                       [&](GraphicsContext& context) { face->render(context, size, date, env); });
        // The picture on show is only read meanwhile, on either thread.
        m_aheadChanged = m_ahead.changedSince(m_frame);
    });
}

void FaceHostView::waitForDrawer()
{
    if (!m_aheadPending)
        return;
    m_drawer.waitForDone();
    m_aheadPending = false;
}

void FaceHostView::frameShown(std::optional<QRect> changed)
{
    ++m_framesDrawn;
    const QString label = canvasAccessibleLabel(m_frameDate);
    if (m_canvas->accessibleName() != label)
        m_canvas->setAccessibleName(label);
    const QString description = canvasAccessibleValue() + QStringLiteral(" ") + canvasAccessibleHint();
    if (m_canvas->accessibleDescription() != description)
        m_canvas->setAccessibleDescription(description);
    groundTheWindow();
    if (!changed)
        m_canvas->update();
    else if (!changed->isEmpty() && !putChanged(*changed))
        m_canvas->update(*changed);
    emit frameDrawn();
}

void FaceHostView::groundTheWindow()
{
    // What the window gains as it grows shows at once what the X server fills it with, well
    // before a frame of the new size is painted there: the face's ground, rather than whatever
    // lay on the screen before.
    QWidget* native = m_canvas->nativeParentWidget();
    QWindow* window = native ? native->windowHandle() : nullptr;
    if (!window || QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    const QColor ground = frameGround();
    if (window == m_groundedWindow && window->winId() == m_groundedID && ground == m_windowGround)
        return;
    if (m_groundedWindow && m_groundedWindow != window)
        m_windowPixels.setGround(m_groundedWindow, QColor());
    m_groundedWindow = window;
    m_groundedID = window->winId();
    m_windowGround = m_windowPixels.setGround(window, ground) ? ground : QColor();
}

namespace {
// Whether a widget inside the window shows over part of `inWindow` (the window's coordinates).
bool liesOver(const QWidget* widget, const QWidget* native, const QRect& inWindow)
{
    return widget && !widget->isWindow() && widget->isVisible()
           && QRect(widget->mapTo(native, QPoint(0, 0)), widget->size()).intersects(inWindow);
}
} // namespace

bool FaceHostView::putChanged(const QRect& changed)
{
    // Painted through Qt, what changed each second would wait on a round trip to the X server
    // first (see WindowPixels); sent from a picture of our own, nothing waits or wakes for it.
    QWidget* native = m_canvas->nativeParentWidget();
    QWindow* window = native ? native->windowHandle() : nullptr;
    if (!window || !window->isExposed() || QGuiApplication::platformName() != QLatin1String("xcb"))
        return false;
    const double ratio = native->devicePixelRatioF();
    if (ratio != std::round(ratio))
        return false; // a fractional scale does not map the changed points onto whole pixels
    const QRect onCanvas = changed.intersected(m_canvas->rect());
    const QRect inWindow = QRect(m_canvas->mapTo(native, onCanvas.topLeft()), onCanvas.size()).intersected(native->rect());
    if (inWindow.isEmpty())
        return true;
    const int scale = int(ratio);
    QImage picture(inWindow.size() * scale, QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(ratio);
    // The window as Qt would paint it there: the face, the chrome, a sheet or notice over it.
    // The canvas is opaque, so only the host and what lies over it show; the host alone is drawn
    // unless a widget outside it does (drawing the whole window first readies every widget in it).
    QWidget* drawn = this;
    for (QWidget* w = this; w != native && drawn != native; w = w->parentWidget()) {
        const QWidget* parent = w->parentWidget();
        const QObjectList& siblings = parent->children();
        for (qsizetype i = siblings.indexOf(w) + 1; i < siblings.size(); ++i) {
            if (liesOver(qobject_cast<const QWidget*>(siblings.at(i)), native, inWindow)) {
                drawn = native;
                break;
            }
        }
    }
    if (drawn != this || !copyUncoveredFrame(picture, native, inWindow)) {
        picture.fill(Qt::black);
        m_renderingToSend = true;
        drawn->render(&picture, QPoint(), QRegion(inWindow.translated(-drawn->mapTo(native, QPoint(0, 0)))));
        m_renderingToSend = false;
    }
    if (!m_windowPixels.put(window, picture, inWindow.topLeft() * scale))
        return false;
    if (m_exposeWatched != window) {
        if (m_exposeWatched)
            m_exposeWatched->removeEventFilter(this);
        m_exposeWatched = window;
        window->installEventFilter(this);
    }
    m_sentPastQt += QRect(m_canvas->mapFrom(native, inWindow.topLeft()), inWindow.size());
    return true;
}

bool FaceHostView::copyUncoveredFrame(QImage& picture, const QWidget* native, const QRect& inWindow) const
{
    // Where nothing lies over the face (no chrome, hint, intro card or child widget), the window
    // holds what paintCanvas puts there: the ground, and the frame copied at its burn-in offset.
    // Copied straight from the frame, it costs a few rows of memcpy instead of a paint.
    const QImage& frame = m_frame.image();
    if (frame.isNull() || m_hintOpacity > 0 || m_introOpacity > 0)
        return false;
    const QColor ground = frameGround();
    if (ground.alpha() != 255)
        return false;
    // The chrome's row paints nothing of its own (it spans the top of the face only to lay out its
    // buttons): only the buttons in it lie over the face.
    for (const QWidget* parent : {static_cast<const QWidget*>(this), static_cast<const QWidget*>(m_canvas),
                                 static_cast<const QWidget*>(m_chrome)})
        for (const QObject* child : parent->children())
            if (child != m_canvas && child != m_chrome && liesOver(qobject_cast<const QWidget*>(child), native, inWindow))
                return false;
    const int scale = int(std::round(picture.devicePixelRatio()));
    if (frame.devicePixelRatio() != picture.devicePixelRatio() || frame.format() != picture.format())
        return false;
    const QPoint frameAt = m_canvas->mapTo(native, frameOffset()) * scale;
    const QRect target(inWindow.topLeft() * scale, picture.size());
    const QRect copied = target.intersected(QRect(frameAt, frame.size()));
    if (copied != target)
        picture.fill(ground);
    const qsizetype rowBytes = qsizetype(copied.width()) * 4;
    for (int y = copied.top(); y <= copied.bottom(); ++y)
        std::memcpy(picture.scanLine(y - target.top()) + qsizetype(copied.left() - target.left()) * 4,
                    frame.constScanLine(y - frameAt.y()) + qsizetype(copied.left() - frameAt.x()) * 4, size_t(rowBytes));
    return true;
}

bool FaceHostView::eventFilter(QObject* watched, QEvent* event)
{
    // Seen before Qt handles the expose, so the part it would copy from its older picture is
    // painted anew first.
    if (watched == m_exposeWatched && event->type() == QEvent::Expose && !m_sentPastQt.isEmpty())
        m_canvas->update(m_sentPastQt);
    return QWidget::eventFilter(watched, event);
}

void FaceHostView::paintCanvas(QPainter& p)
{
    // Asks again only when the face, its options or the size changed.
    m_textScan->follow(currentDescriptor().id, m_canvas->size(), frameEnvironment());
    const FacePalette palette = currentPalette();
    // What the frame does not cover (the strips its burn-in offset bares) shows the face's ground.
    p.fillRect(m_canvas->rect(), frameGround());
    if (!m_frame.isNull()) {
        // The frame is opaque (filled before the face draws) and lies on whole pixels: copied
        // rather than blended, Qt moves it in one pass on this thread instead of handing
        // slices of it to every pooled thread and waking each of them once a frame.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(frameOffset(), m_frame.image());
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }

    const QColor accent = palette.accent.toQColor();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    if (m_hintOpacity > 0 && hasCategorySiblings()) {
        p.save();
        p.setOpacity(m_hintOpacity);
        p.setPen(withAlpha(accent, 0.45));
        p.setFont(Symbols::font(34));
        const QRect area = m_canvas->rect().adjusted(18, 18, -18, -18);
        p.drawText(area, Qt::AlignHCenter | Qt::AlignTop, Symbols::glyph(QStringLiteral("chevron.compact.up")));
        p.drawText(area, Qt::AlignHCenter | Qt::AlignBottom, Symbols::glyph(QStringLiteral("chevron.compact.down")));
        p.restore();
    }
    // The card waits for the face's words to be found, so it never lands on them first.
    if (m_introOpacity > 0 && m_textScan->isCurrent()) {
        const FaceDescriptor& d = currentDescriptor();
        p.save();
        p.setOpacity(m_introOpacity);
        QFont title = font();
        title.setPixelSize(17);
        title.setWeight(QFont::DemiBold);
        QFont body = font();
        body.setPixelSize(15);
        const int maxText = 340;
        const QFontMetrics tm(title), bm(body);
        const QRect titleRect = tm.boundingRect(QRect(0, 0, maxText, 1000), Qt::TextWordWrap, d.name);
        const QRect bodyRect = bm.boundingRect(QRect(0, 0, maxText, 1000), Qt::TextWordWrap, d.blurb);
        const int textWidth = std::max(titleRect.width(), bodyRect.width());
        const QRect card = introCardAt(QSize(textWidth + 28, titleRect.height() + 4 + bodyRect.height() + 28));
        m_introCard = card;
        QPainterPath shape;
        shape.addRoundedRect(card, 12, 12);
        // The card is made of the palette's own ground, nearly opaque, so its words read on a
        // light face as on a dark one and the face's labels beneath do not show through; the
        // accent writes them only where it stands out from that ground, else the palette's text.
        const QColor ground = palette.background.toQColor();
        const QColor ink = contrastRatio(accent, ground) >= 4.5 ? accent : palette.text.toQColor();
        p.fillPath(shape, withAlpha(ground, 0.94));
        p.setPen(withAlpha(ink, 0.35));
        p.drawPath(shape);
        p.setPen(ink);
        p.setFont(title);
        p.drawText(QRect(card.left() + 14, card.top() + 14, maxText, titleRect.height()), Qt::TextWordWrap, d.name);
        p.setPen(withAlpha(ink, 0.8));
        p.setFont(body);
        p.drawText(QRect(card.left() + 14, card.top() + 18 + titleRect.height(), maxText, bodyRect.height()),
                   Qt::TextWordWrap, d.blurb);
        p.restore();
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

QRect FaceHostView::introCardAt(QSize card) const
{
    // Top leading below the chrome first; then the other corners, the first where the card
    // covers none of the face's words nor the chrome's buttons.
    const int w = m_canvas->width(), h = m_canvas->height();
    const auto asked = std::make_tuple(card, QSize(w, h), m_chromeBelow, m_textScan->picture().cacheKey());
    if (asked == m_introCardAsked)
        return m_introCardChosen;
    const int top = m_chromeBelow ? 16 : 68;
    const int bottom = h - card.height() - (m_chromeBelow ? 68 : 16);
    const int trailing = w - 16 - card.width();
    const QList<QRectF> corners{QRectF(QPointF(16, top), card), QRectF(QPointF(16, bottom), card),
                                QRectF(QPointF(trailing, top), card), QRectF(QPointF(trailing, bottom), card)};
    QList<QRectF> avoid = m_textScan->ink();
    for (const QWidget* button : {static_cast<const QWidget*>(m_backButton), static_cast<const QWidget*>(m_controlsButton)})
        avoid.append(QRectF(button->mapTo(this, QPoint()), button->size())); // the canvas fills the host
    // Of the corners clear of words and buttons, the one over the least of the rest of the face
    // (Binary's dots, say); else the one over the fewest words.
    const QImage& drawn = m_textScan->picture();
    const QColor ground = currentPalette().background.toQColor();
    int best = -1;
    qint64 leastDrawn = std::numeric_limits<qint64>::max();
    for (qsizetype i = 0; i < corners.size(); ++i) {
        if (TextAreas::covered({corners[i]}, avoid, 6) > 0)
            continue;
        qint64 inked = 0;
        const QRect area = corners[i].toAlignedRect().intersected(drawn.rect());
        for (int y = area.top(); y <= area.bottom(); y += 2)
            for (int x = area.left(); x <= area.right(); x += 2) {
                const QColor c = drawn.pixelColor(x, y);
                inked += c.alpha() > 32 && std::abs(c.red() - ground.red()) + std::abs(c.green() - ground.green()) +
                                                   std::abs(c.blue() - ground.blue()) > 16;
            }
        if (inked < leastDrawn) {
            leastDrawn = inked;
            best = int(i);
        }
    }
    if (best < 0)
        best = TextAreas::clearest(corners, avoid, 6);
    m_introCardAsked = asked;
    m_introCardChosen = corners.value(std::max(0, best)).toRect();
    return m_introCardChosen;
}

void FaceHostView::refreshChrome()
{
    const QColor accent = currentPalette().accent.toQColor();
    m_backButton->setAccent(accent);
    m_controlsButton->setAccent(accent);
}

// ---- Lifecycle --------------------------------------------------------------------------

void FaceHostView::resizeEvent(QResizeEvent*)
{
    m_canvas->setGeometry(rect());
    placeChrome();
    drawFrame();
}

void FaceHostView::showEvent(QShowEvent*)
{
    m_exiting = false;
    prepare(m_faceIndex);
    applyKeepAwake();
    showHint();
    if (introduceFace(currentDescriptor().id))
        saveSettings();
    m_dataStore->start();
    setFocus(Qt::OtherFocusReason);
    drawFrame();
    scheduleFrame();
}

void FaceHostView::hideEvent(QHideEvent*)
{
    // The window shows other views now: what it gains is left as the X server leaves it again.
    if (m_groundedWindow)
        m_windowPixels.setGround(m_groundedWindow, QColor());
    m_groundedWindow = nullptr;
    m_schedule.stop();
    ThermalState::shared().setNeeded(this, false);
    m_inhibitor.release();
}

} // namespace horvex
