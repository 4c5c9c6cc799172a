#include "Display/SaverPresentationView.h"

#include "Display/DashboardBoard.h"
#include "Display/QuellorHome/QuellorHomeBoardView.h"

#include "Faces/SpaceRageSortieFace.h"
#include "Faces/WordClockFace.h"
#include "Model/ClockTime.h"
#include "Model/FacePalette.h"
#include "Model/FaceRegistry.h"
#include "Model/TemperatureUnit.h"
#include "Platform/Surface/GraphicsContext.h"
#include "Platform/Surface/PixelMath.h"
#include "Platform/Desktop/ReduceMotion.h"
#include "Platform/Surface/Symbols.h"
#include "Platform/Desktop/ThermalState.h"

#include <QDateTime>
#include <QLocale>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <utility>

namespace horvex {

namespace {

const QString kWordClock = QStringLiteral("wordclock");

// What shows in place of a Quellor Home scene whose workspace could not be loaded: a symbol,
// a title and a description, centred.
class ContentUnavailableView : public QWidget {
public:
    ContentUnavailableView(QString symbol, QString title, QString description, QWidget* parent)
        : QWidget(parent), m_symbol(std::move(symbol)), m_title(std::move(title)),
          m_description(std::move(description))
    {
        setObjectName(QStringLiteral("quellor-home-unavailable"));
        setAccessibleName(m_title);
        setAccessibleDescription(m_description);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.fillRect(rect(), HorvexTheme::background().toQColor());
        // Sized to the view, so the message reads on a television and in a small preview alike.
        const double unit = std::clamp(std::min(width(), height()) / 18.0, 9.0, 40.0);
        const QFont symbolFont = Symbols::font(int(unit * 2.6));
        QFont title = font();
        title.setPixelSize(int(unit * 1.3));
        title.setWeight(QFont::Bold);
        QFont body = font();
        body.setPixelSize(int(unit * 0.8));
        const QFontMetricsF sm(symbolFont), tm(title), bm(body);
        const double gap = unit * 0.6;
        const double total = sm.height() + gap + tm.height() + gap * 0.5 + bm.height();
        double y = (height() - total) / 2;
        const auto line = [&](const QFont& f, const QColor& c, const QString& text, double h) {
            p.setFont(f);
            p.setPen(c);
            const QFontMetrics fm(f);
            p.drawText(QRectF(0, y, width(), h), Qt::AlignHCenter | Qt::AlignVCenter,
                       fm.elidedText(text, Qt::ElideRight, std::max(1, width() - 2 * int(unit))));
            y += h;
        };
        line(symbolFont, QColor(235, 235, 245, 150), Symbols::glyph(m_symbol), sm.height());
        y += gap;
        line(title, Qt::white, m_title, tm.height());
        y += gap * 0.5;
        line(body, QColor(235, 235, 245, 150), m_description, bm.height());
    }

private:
    QString m_symbol, m_title, m_description;
};

FaceDescriptor descriptorFor(const QString& faceID)
{
    if (auto d = FaceRegistry::descriptor(faceID))
        return *d;
    if (auto d = FaceRegistry::implementedDescriptor(faceID))
        return *d;
    return WordClockFace::descriptor();
}

} // namespace

bool SaverRenderPolicy::usesContinuousTimeline(FaceCadence cadence, bool reduceMotion, bool thermallyConstrained)
{
    return cadence == FaceCadence::continuous && !reduceMotion && !thermallyConstrained;
}

QPointF SaverRenderPolicy::burnInOffset(Date date, bool enabled)
{
    if (!enabled)
        return {};
    const int minute = ClockTime(date, true).minute;
    const double a = minute / 60.0 * 2 * std::numbers::pi;
    return {burnInRadius * std::cos(a), burnInRadius * std::sin(a)};
}

SaverPresentationView::SaverPresentationView(const SaverPresentation& presentation, const HorvexSettings& settings,
                                             const ScreenData& screenData, QuellorHomeSurface quellorHomeSurface,
                                             QWidget* parent)
    : QWidget(parent),
      m_presentation(presentation.normalized()),
      m_settings(settings),
      m_screenData(screenData),
      m_surface(quellorHomeSurface),
      m_quellorHomeLoader([] { return QuellorHomeDefaultCatalog::load(); })
{
    // The view never takes pointer input; its host owns all of it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
    connect(&m_schedule, &FrameSchedule::tick, this, [this] {
        // Screens found asleep as the frame comes due: nothing drawn, and the timer stopped
        // (through the exposure's word) until they wake.
        if (m_exposure->readyToDraw())
            drawDueFrame();
    });
    // Out of sight nothing is drawn; the current picture is drawn the moment it can be seen again.
    m_exposure = new ViewExposure(this);
    connect(m_exposure, &ViewExposure::changed, this, [this](bool seen) {
        if (seen)
            tick();
        else
            scheduleTick();
    });
    // The desktop's reduce-motion setting and the machine's thermal state, as they are now
    // and as they change.
    m_reduceMotion = ReduceMotion::shared().on();
    m_thermallyConstrained = ThermalState::shared().constrained();
    connect(&ReduceMotion::shared(), &ReduceMotion::changed, this, &SaverPresentationView::setReduceMotion);
    connect(&ThermalState::shared(), &ThermalState::levelChanged, this,
            [this] { setThermallyConstrained(ThermalState::shared().constrained()); });
    rebuildContent();
}

SaverPresentationView::~SaverPresentationView()
{
    // A frame being drawn uses this view's face and posts back to it: let it finish first.
    m_drawer.waitForDone();
    ThermalState::shared().setNeeded(this, false);
}

// ---- What a host changes ---------------------------------------------------------------

void SaverPresentationView::setQuellorHomeLoader(QuellorHomeLoader loader)
{
    if (!loader)
        return;
    m_quellorHomeLoader = std::move(loader);
    rebuildContent();
    if (isVisible())
        drawFrame(Date::now());
}

void SaverPresentationView::setPresentation(const SaverPresentation& presentation)
{
    const SaverPresentation next = presentation.normalized();
    if (next == m_presentation)
        return;
    m_presentation = next;
    ++m_generation;
    rebuildContent();
    if (isVisible())
        tick();
}

void SaverPresentationView::setSettings(const HorvexSettings& settings)
{
    ++m_generation;
    m_settings = settings;
    rebuildContent();
    if (isVisible())
        tick();
}

void SaverPresentationView::setScreenData(const ScreenData& data)
{
    m_screenData = data;
    // A per-second face or a board picks the new data up at once; a continuous face at its next frame.
    if (isVisible() && !usesContinuousTimeline()) {
        rebuildContent();
        tick();
    }
}

void SaverPresentationView::setReduceMotion(bool on)
{
    ++m_generation;
    m_reduceMotion = on;
    if (isVisible())
        tick();
}

void SaverPresentationView::setThermallyConstrained(bool on)
{
    ++m_generation;
    m_thermallyConstrained = on;
    if (isVisible())
        tick();
}

// ---- Derived values ----------------------------------------------------------------------

FaceDescriptor SaverPresentationView::faceDescriptor() const
{
    if (m_presentation.kind != SaverPresentation::Kind::face)
        return WordClockFace::descriptor();
    return descriptorFor(m_presentation.payloadID);
}

bool SaverPresentationView::usesContinuousTimeline() const
{
    // Boards are drawn on the clock's own steps (see scheduleTick), never as an animation.
    if (m_presentation.kind != SaverPresentation::Kind::face)
        return false;
    return SaverRenderPolicy::usesContinuousTimeline(faceDescriptor().cadence, m_reduceMotion, m_thermallyConstrained);
}

int SaverPresentationView::timelineInterval() const { return m_schedule.interval(); }

FaceEnvironment SaverPresentationView::environment() const
{
    const FaceDescriptor d = faceDescriptor();
    FaceEnvironment env = m_settings.renderEnvironment(d.id, m_reduceMotion || m_thermallyConstrained, false, false,
                                                       m_screenData);
    const auto entry = m_settings.faceVariants.constFind(d.id);
    const std::optional<QString> requested =
        entry == m_settings.faceVariants.constEnd() ? std::nullopt : std::optional<QString>(*entry);
    if (const auto variant = FaceRegistry::resolveVariant(d.id, requested))
        env.variantID = variant->id;
    else
        env.variantID.reset();
    env.temperatureFahrenheit = isFahrenheit(m_settings.temperatureUnit, QLocale());
    env.data = m_screenData;
    return env;
}

QString SaverPresentationView::accessibilityValue(Date date) const
{
    const ClockTime time(date, m_settings.useUTC);
    const QString text = time.timeString(m_settings.twelveHour);
    if (faceDescriptor().id != SpaceRageSortieFace::descriptor().id)
        return text;
    const double shield = SpaceRageSortieFace::dayRemainingFraction(date, m_settings.useUTC) * 100.0;
    const long percent = std::lround(shield); // halves away from zero
    return text + QStringLiteral(", ") + SpaceRageSortieFace::doctrine(time.minute) + QStringLiteral(", shield ") +
           QString::number(percent) + QStringLiteral(" percent");
}

QRectF SaverPresentationView::pictureRect(Date date) const
{
    const double margin = m_settings.burnInShift ? SaverRenderPolicy::burnInRadius : 0;
    const QPointF offset = SaverRenderPolicy::burnInOffset(date, m_settings.burnInShift);
    return QRectF(offset - QPointF(margin, margin), QSizeF(canvasSize()));
}

QSize SaverPresentationView::canvasSize() const
{
    const int margin = m_settings.burnInShift ? int(2 * SaverRenderPolicy::burnInRadius) : 0;
    return {width() + margin, height() + margin};
}

// ---- Content -----------------------------------------------------------------------------

const ClockFace* SaverPresentationView::faceFor(const QString& faceID)
{
    if (!m_cachedFace || m_cachedFaceID != faceID) {
        m_drawer.waitForDone(); // the face may be drawing a frame on the drawing thread
        ++m_generation;
        m_cachedFaceID = faceID;
        m_cachedFace = FaceRegistry::makeDisplayFace(faceID);
        if (!m_cachedFace)
            m_cachedFace = std::make_unique<WordClockFace>();
    }
    return m_cachedFace.get();
}

void SaverPresentationView::rebuildContent()
{
    if (m_content) {
        m_content->hide();
        m_content->deleteLater();
        m_content = nullptr;
    }
    switch (m_presentation.kind) {
    case SaverPresentation::Kind::face:
        setObjectName(QStringLiteral("quellor-mode-face-") + m_presentation.payloadID);
        setAccessibleName(faceDescriptor().name + QStringLiteral(" clock"));
        break;
    case SaverPresentation::Kind::dashboard:
        setObjectName(QStringLiteral("quellor-mode-dashboard-") + m_presentation.payloadID);
        setAccessibleName(DashboardPresetCatalog::resolved(m_presentation.payloadID).name + QStringLiteral(" dashboard"));
        break;
    case SaverPresentation::Kind::quellorHome:
        setObjectName(QStringLiteral("quellor-mode-quellor-home-") + m_presentation.sceneID);
        m_quellorHome.reset();
        try {
            m_quellorHome = m_quellorHomeLoader();
            setAccessibleName(m_quellorHome->workspace.name + QStringLiteral(" dashboard"));
        } catch (...) {
            // A damaged workspace says so, rather than leave an empty board on the screen.
            setAccessibleName(QStringLiteral("Quellor Home unavailable"));
            m_content = new ContentUnavailableView(QStringLiteral("rectangle.slash"),
                                                   QStringLiteral("Quellor Home unavailable"),
                                                   QStringLiteral("The portable workspace could not be loaded."), this);
            m_content->setVisible(true);
        }
        break;
    }
}

static QString faceIDFor(const SaverPresentation& presentation)
{
    return presentation.kind == SaverPresentation::Kind::face ? presentation.payloadID : kWordClock;
}

void SaverPresentationView::drawFrame(Date date)
{
    // One drawing at a time per face: a frame still drawn on the drawing thread finishes first,
    // and is then outdated by this one.
    m_drawer.waitForDone();
    ++m_generation;
    m_frameDate = date;
    if (m_content) {
        placeContent(date);
        ++m_framesDrawn;
        return;
    }
    const QSize canvas = canvasSize();
    if (canvas.width() <= 0 || canvas.height() <= 0)
        return;
    const double ratio = devicePixelRatioF();
    const QSize pixels(int(std::ceil(canvas.width() * ratio)), int(std::ceil(canvas.height() * ratio)));
    if (m_frame.size() != pixels) {
        m_frame = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        m_drawer.handBackHeapSoon(); // what the sizes before left free
    }
    const FaceEnvironment env = environment();
    m_frame.setDevicePixelRatio(1);
    const SizeF size(canvas.width(), canvas.height());
    switch (m_presentation.kind) {
    case SaverPresentation::Kind::face: {
        m_frame.fill(env.palette.background.toQColor());
        const ClockFace* face = faceFor(faceIDFor(m_presentation));
        m_drawer.run([&] {
            GraphicsContext context(m_frame, ratio);
            face->render(context, size, date, env);
        });
        break;
    }
    case SaverPresentation::Kind::dashboard: {
        m_frame.fill(HorvexTheme::background().toQColor());
        GraphicsContext context(m_frame, ratio);
        DashboardBoard{DashboardPresetCatalog::resolved(m_presentation.payloadID), m_settings, m_screenData, date}
            .render(context, size);
        break;
    }
    case SaverPresentation::Kind::quellorHome: {
        m_frame.fill(HorvexTheme::background().toQColor());
        GraphicsContext context(m_frame, ratio);
        if (m_quellorHome)
            QuellorHomeBoardView{*m_quellorHome, m_presentation.sceneID, m_surface, m_settings, m_screenData}
                .render(context, size, date, m_reduceMotion);
        break;
    }
    }
    m_frame.setDevicePixelRatio(ratio);
    ++m_framesDrawn;
    const QString value = accessibilityValue(date);
    if (accessibleDescription() != value)
        setAccessibleDescription(value);
    update();
}

void SaverPresentationView::drawFrameOffThread(Date date)
{
    if (m_frameInFlight) {
        // The frame before is still being drawn: this one starts as soon as that one is shown,
        // rather than a whole beat later.
        m_frameOwed = true;
        return;
    }
    const QSize canvas = canvasSize();
    if (canvas.width() <= 0 || canvas.height() <= 0)
        return;
    const double ratio = devicePixelRatioF();
    const QSize pixels(int(std::ceil(canvas.width() * ratio)), int(std::ceil(canvas.height() * ratio)));
    // One frame, drawn into while nothing shows it: the one before is already on screen (it is
    // painted the moment it is finished), so a second screen-sized frame would cost a screen's
    // worth of memory per display for nothing.
    if (m_frame.size() != pixels) {
        m_frame = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        m_drawer.handBackHeapSoon(); // what the sizes before left free
    }
    const SizeF size(canvas.width(), canvas.height());
    // What the drawing thread draws: the face, or a Quellor Home scene (a board of many tiles,
    // far too dear for the GUI thread once a second).
    std::function<void(GraphicsContext&)> draw;
    QColor ground;
    if (m_presentation.kind == SaverPresentation::Kind::quellorHome) {
        ground = HorvexTheme::background().toQColor();
        draw = [home = m_quellorHome, sceneID = m_presentation.sceneID, surface = m_surface, settings = m_settings,
                data = m_screenData, reduceMotion = m_reduceMotion, size, date](GraphicsContext& context) {
            // The workspace loaded with the content; one that could not be read shows the
            // "unavailable" view instead and never comes here.
            if (home)
                QuellorHomeBoardView{*home, sceneID, surface, settings, data}.render(context, size, date, reduceMotion);
        };
    } else {
        const ClockFace* face = faceFor(faceIDFor(m_presentation));
        const FaceEnvironment env = environment();
        ground = env.palette.background.toQColor();
        draw = [face, env, size, date](GraphicsContext& context) { face->render(context, size, date, env); };
    }
    const quint64 generation = m_generation;
    m_frameInFlight = true;
    // The GUI thread keeps only putting finished frames on screen, so two or more displays
    // at 30 frames a second draw side by side on their own threads. The frame is the drawer's
    // until it is finished: the GUI thread waits for the drawer before it reads it.
    m_drawer.start([this, draw = std::move(draw), ground, ratio, date, generation] {
        m_frame.setDevicePixelRatio(1);
        m_frame.fill(ground);
        {
            GraphicsContext context(m_frame, ratio);
            draw(context);
        }
        m_frame.setDevicePixelRatio(ratio);
        QMetaObject::invokeMethod(
            this,
            [this, date, generation] {
                m_frameInFlight = false;
                // Drawn over meanwhile by a frame of the GUI thread's (which waited for this one),
                // it is not shown.
                if (generation == m_generation) {
                    m_frameDate = date;
                    ++m_framesDrawn;
                    const QString value = accessibilityValue(date);
                    if (accessibleDescription() != value)
                        setAccessibleDescription(value);
                    // Painted now, before the next beat draws into the frame again.
                    repaint();
                }
                if (std::exchange(m_frameOwed, false) && m_schedule.isActive())
                    drawFrameOffThread(Date::now());
            },
            Qt::QueuedConnection);
    });
}

void SaverPresentationView::placeContent(Date date)
{
    if (!m_content)
        return;
    m_content->setGeometry(pictureRect(date).toAlignedRect());
}

// ---- Timeline ----------------------------------------------------------------------------

void SaverPresentationView::tick()
{
    if (m_exposure->canBeSeen())
        drawDueFrame();
    scheduleTick();
}

void SaverPresentationView::drawDueFrame()
{
    const bool offThread = m_presentation.kind == SaverPresentation::Kind::quellorHome ||
                           (m_presentation.kind == SaverPresentation::Kind::face && usesContinuousTimeline());
    if (!m_content && offThread)
        drawFrameOffThread(Date::now());
    else
        drawFrame(Date::now());
}

void SaverPresentationView::scheduleTick()
{
    m_frameOwed = false;
    // The zones are read now and then only while a face that gives way to heat is drawn.
    ThermalState::shared().setNeeded(this, m_exposure->canBeSeen() && m_presentation.kind == SaverPresentation::Kind::face
                                               && faceDescriptor().cadence == FaceCadence::continuous && !m_reduceMotion);
    if (!m_exposure->canBeSeen()) {
        m_schedule.stop();
        return;
    }
    if (usesContinuousTimeline()) {
        m_schedule.start(FrameSchedule::Step::beat);
        return;
    }
    // A dashboard just after each minute turns, so its clock tile never shows the minute before;
    // a face just after each second turns, or each minute when it shows nothing finer.
    bool minute = m_presentation.kind == SaverPresentation::Kind::dashboard;
    if (m_presentation.kind == SaverPresentation::Kind::face && !m_content)
        minute = faceFor(faceIDFor(m_presentation))->changesOnlyOnTheMinute(environment());
    m_schedule.start(minute ? FrameSchedule::Step::minute : FrameSchedule::Step::second);
}

// ---- Lifecycle ---------------------------------------------------------------------------

void SaverPresentationView::paintEvent(QPaintEvent*)
{
    if (m_frameInFlight)
        m_drawer.waitForDone(); // the frame is being drawn into: read once it is whole
    QPainter p(this);
    const bool framed = !m_content && !m_frame.isNull();
    const QPointF at = framed ? pictureRect(m_frameDate).topLeft() : QPointF();
    // The frame covers the whole view but for a moment after a resize: the
    // background under it would be filled only to be copied over, a whole
    // screen's worth every frame.
    if (!framed || !QRectF(at, m_frame.deviceIndependentSize()).contains(QRectF(rect()))) {
        const bool board = m_content || m_presentation.kind != SaverPresentation::Kind::face;
        p.fillRect(rect(), board ? HorvexTheme::background().toQColor() : environment().palette.background.toQColor());
    }
    if (!framed)
        return;
    // The frame is opaque (filled before the face draws): copied rather than blended, on this
    // thread alone (see asOpaqueRgb32).
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(at, asOpaqueRgb32(m_frame));
}

void SaverPresentationView::resizeEvent(QResizeEvent*)
{
    ++m_generation;
    if (m_exposure->canBeSeen())
        drawFrame(Date::now());
}

void SaverPresentationView::showEvent(QShowEvent*) { tick(); }

void SaverPresentationView::hideEvent(QHideEvent*)
{
    m_schedule.stop();
    ThermalState::shared().setNeeded(this, false);
}

} // namespace horvex
