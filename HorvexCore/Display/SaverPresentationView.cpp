#include "Display/SaverPresentationView.h"

#include "Faces/SpaceRageSortieFace.h"
#include "Faces/WordClockFace.h"
#include "Model/ClockTime.h"
#include "Model/FacePalette.h"
#include "Model/FaceRegistry.h"
#include "Model/TemperatureUnit.h"
#include "Platform/GraphicsContext.h"

#include <QDateTime>
#include <QLocale>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace horvex {

namespace {

constexpr int kContinuousIntervalMs = 33; // at most 30 frames a second
const QString kWordClock = QStringLiteral("wordclock");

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
      m_surface(quellorHomeSurface)
{
    // The view never takes pointer input; its host owns all of it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
    rebuildContent();
}

SaverPresentationView::~SaverPresentationView() = default;

// ---- What a host changes ---------------------------------------------------------------

void SaverPresentationView::setPresentation(const SaverPresentation& presentation)
{
    const SaverPresentation next = presentation.normalized();
    if (next == m_presentation)
        return;
    m_presentation = next;
    rebuildContent();
    if (isVisible())
        tick();
}

void SaverPresentationView::setSettings(const HorvexSettings& settings)
{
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
    m_reduceMotion = on;
    if (isVisible())
        tick();
}

void SaverPresentationView::setThermallyConstrained(bool on)
{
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
    if (m_presentation.kind != SaverPresentation::Kind::face && m_content)
        return false;
    return SaverRenderPolicy::usesContinuousTimeline(faceDescriptor().cadence, m_reduceMotion, m_thermallyConstrained);
}

int SaverPresentationView::timelineInterval() const
{
    if (!m_timer.isActive())
        return -1;
    return m_timer.interval();
}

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
    case SaverPresentation::Kind::quellorHome:
        // The dashboard board and the Quellor Home board views are not built yet: their
        // presentations draw the fallback face (the word clock) until those views exist.
        setObjectName(QStringLiteral("quellor-mode-face-") + kWordClock);
        setAccessibleName(WordClockFace::descriptor().name + QStringLiteral(" clock"));
        break;
    }
}

static QString faceIDFor(const SaverPresentation& presentation)
{
    return presentation.kind == SaverPresentation::Kind::face ? presentation.payloadID : kWordClock;
}

void SaverPresentationView::drawFrame(Date date)
{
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
    if (m_frame.size() != pixels)
        m_frame = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    const FaceEnvironment env = environment();
    m_frame.setDevicePixelRatio(1);
    m_frame.fill(env.palette.background.toQColor());
    {
        GraphicsContext context(m_frame, ratio);
        faceFor(faceIDFor(m_presentation))
            ->render(context, SizeF(canvas.width(), canvas.height()), date, env);
    }
    m_frame.setDevicePixelRatio(ratio);
    ++m_framesDrawn;
    const QString value = accessibilityValue(date);
    if (accessibleDescription() != value)
        setAccessibleDescription(value);
    update();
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
    m_tickClock.start();
    drawFrame(Date::now());
    scheduleTick();
}

void SaverPresentationView::scheduleTick()
{
    m_timer.stop();
    if (!isVisible())
        return;
    if (usesContinuousTimeline()) {
        // Frames start 1/30 s apart: the time the last one took to draw counts against the wait.
        const qint64 spent = m_tickClock.isValid() ? m_tickClock.elapsed() : 0;
        m_timer.start(int(std::max<qint64>(1, kContinuousIntervalMs - spent)));
        return;
    }
    // Once a second, just after the second turns, so the picture changes with the clock.
    const qint64 ms = QDateTime::currentMSecsSinceEpoch() % 1000;
    m_timer.start(int(1000 - ms) + 2);
}

// ---- Lifecycle ---------------------------------------------------------------------------

void SaverPresentationView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const FaceEnvironment env = environment();
    p.fillRect(rect(), m_content ? HorvexTheme::background().toQColor() : env.palette.background.toQColor());
    if (m_content || m_frame.isNull())
        return;
    // The frame is opaque (filled before the face draws): copy it rather than blend it.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(pictureRect(m_frameDate).topLeft(), m_frame);
}

void SaverPresentationView::resizeEvent(QResizeEvent*)
{
    if (isVisible())
        drawFrame(Date::now());
}

void SaverPresentationView::showEvent(QShowEvent*) { tick(); }

void SaverPresentationView::hideEvent(QHideEvent*) { m_timer.stop(); }

} // namespace horvex
