/*
 * Supplies FaceFrames with what to draw for a presentation and keeps that in step with the
 * settings, the screen data, reduced motion and heat. The setters store the new state; where
 * names, the workspace or the "unavailable" child may change, rebuildContent() refreshes them, and
 * a visible view then draws. Showing the view starts its timeline through tick(), and hiding it
 * stops the timeline. Drawing may run on another thread with a borrowed pointer to the cached
 * face, so that face may be replaced only after finishDrawing(). Once a frame is on show, its date
 * sets the accessibility text and the child's position.
 */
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
#include "Platform/Desktop/ReduceMotion.h"
#include "Platform/Surface/Symbols.h"
#include "Platform/Desktop/ThermalState.h"

#include <QDateTime>
#include <QLocale>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <functional>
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
        // The child would otherwise take the pointer events that its parent lets through.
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
        // The three line heights and both gaps are summed first, so that the block as a whole can
        // be centred vertically.
        const double total = sm.height() + gap + tm.height() + gap * 0.5 + bm.height();
        double y = (height() - total) / 2;
        // Draws one centred line at y and moves y past it, so the calls below must run from top to
        // bottom, with the gaps added between them.
        const auto line = [&](const QFont& f, const QColor& c, const QString& text, double h) {
            p.setFont(f);
            p.setPen(c);
            const QFontMetrics fm(f);
            // Text too wide for the view less one unit on each side ends in an ellipsis; the width
            // is kept to at least 1 for very narrow views.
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

// The payload is a face id only for the face kind; for the other two it is a preset or workspace
// id, so the word clock stands in.
QString faceIDFor(const SaverPresentation& presentation)
{
    return presentation.kind == SaverPresentation::Kind::face ? presentation.payloadID : kWordClock;
}

// Uses the registry's two lookups in order and always yields a descriptor, so callers need not
// handle an unknown id.
FaceDescriptor descriptorFor(const QString& faceID)
{
    if (auto d = FaceRegistry::descriptor(faceID))
        return *d;
    if (auto d = FaceRegistry::implementedDescriptor(faceID))
        return *d;
    return WordClockFace::descriptor();
}

} // namespace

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
    // Promises Qt that painting covers every exposed pixel, so nothing is erased beforehand and
    // paintEvent must fill its whole region.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
    // The source's closures read this view's fields whenever they are called, so the view has to
    // outlive m_frames.
    m_frames = new FaceFrames(this, this, frameSource());
    connect(m_frames, &FaceFrames::shown, this, [this] { frameWentOnShow(); });
    // The desktop's reduce-motion setting and the machine's thermal state, as they are now
    // and as they change.
    m_reduceMotion = ReduceMotion::shared().on();
    // The current values are read directly because the signals connected below report only later
    // changes.
    m_thermallyConstrained = ThermalState::shared().constrained();
    connect(&ReduceMotion::shared(), &ReduceMotion::changed, this, &SaverPresentationView::setReduceMotion);
    // The level is reduced to the same yes-or-no value that the constructor read above.
    connect(&ThermalState::shared(), &ThermalState::levelChanged, this,
            [this] { setThermallyConstrained(ThermalState::shared().constrained()); });
    // Runs after the loader is set, since a Quellor Home presentation loads its workspace here.
    rebuildContent();
}

// QWidget deletes child objects only after this class's own members, m_cachedFace among them, have
// been destroyed, which is why the frames are deleted by hand here.
SaverPresentationView::~SaverPresentationView()
{
    // Gone before the face it draws with: a frame being drawn uses it, and posts back.
    delete m_frames;
    m_frames = nullptr;
}

// Builds the set of callbacks through which FaceFrames asks about this view. They capture the view
// itself and so give the state at the time of the call, whereas the drawing that `drawing` returns
// carries what it needs for one frame.
FaceFrames::Source SaverPresentationView::frameSource()
{
    FaceFrames::Source source;
    source.drawing = [this](Date date, SizeF size) -> FaceFrames::Drawing {
        // The unavailable view shows instead of a picture.
        if (m_content)
            return {};
        switch (m_presentation.kind) {
        case SaverPresentation::Kind::face:
            // The environment is captured by value, but the face is a bare pointer into
            // m_cachedFace; faceFor() waits for drawing to finish before it replaces that object.
            return [face = faceFor(faceIDFor(m_presentation)), env = environment(), size, date](GraphicsContext& context) {
                face->render(context, size, date, env);
            };
        case SaverPresentation::Kind::dashboard:
            return [board = DashboardBoard{DashboardPresetCatalog::resolved(m_presentation.payloadID), m_settings,
                                           m_screenData, date},
                    size](GraphicsContext& context) { board.render(context, size); };
        case SaverPresentation::Kind::quellorHome:
            // The workspace loaded with the content; one that could not be read shows the
            // "unavailable" view instead.
            if (!m_quellorHome)
                return {};
            // The workspace, settings and data are copied into the closure, so a later
            // rebuildContent() or setter cannot change a frame already handed over.
            return [home = *m_quellorHome, sceneID = m_presentation.sceneID, surface = m_surface, settings = m_settings,
                    data = m_screenData, reduceMotion = m_reduceMotion, size, date](GraphicsContext& context) {
                QuellorHomeBoardView{home, sceneID, surface, settings, data}.render(context, size, date, reduceMotion);
            };
        }
        return {};
    };
    // The colour behind the picture: a face uses its own palette's background, while boards and
    // the unavailable view use the theme's.
    source.ground = [this] {
        const bool board = m_content || m_presentation.kind != SaverPresentation::Kind::face;
        return board ? HorvexTheme::background().toQColor() : environment().palette.background.toQColor();
    };
    source.cadence = [this] {
        // This test comes first, so a face that moves all the time never reaches the minute or
        // second choice below.
        if (usesContinuousTimeline())
            return FrameSchedule::Step::beat;
        // A dashboard just after each minute turns, so its clock tile never shows the minute
        // before; a face just after each second turns, or each minute when it shows nothing
        // finer; the unavailable view moves only with the drift, once a minute.
        bool minute = m_presentation.kind == SaverPresentation::Kind::dashboard || m_content;
        // Asked with the current environment, because the answer may depend on settings and not on
        // the face alone.
        if (m_presentation.kind == SaverPresentation::Kind::face && !m_content)
            minute = faceFor(faceIDFor(m_presentation))->changesOnlyOnTheMinute(environment());
        return minute ? FrameSchedule::Step::minute : FrameSchedule::Step::second;
    };
    // Heat itself is left out of the test: a continuous face already held back by it still answers
    // true, whereas usesContinuousTimeline() then answers according to the constraint. Reduced
    // motion makes it false.
    source.followsHeat = [this] {
        return m_presentation.kind == SaverPresentation::Kind::face
               && faceDescriptor().cadence == FaceCadence::continuous && !m_reduceMotion;
    };
    source.shift = [this](Date date) { return burnInShift(m_settings.burnInShift, date); };
    // Must follow the same setting as the shift above; a shift without this margin would uncover
    // the view's edge.
    source.margin = [this] { return m_settings.burnInShift ? burnInRadius : 0.0; };
    return source;
}

// ---- What a host changes ---------------------------------------------------------------

void SaverPresentationView::setQuellorHomeLoader(QuellorHomeLoader loader)
{
    // An empty std::function would throw when called, so it is ignored and the present loader
    // stays.
    if (!loader)
        return;
    m_quellorHomeLoader = std::move(loader);
    // Reloads the workspace at once if a Quellor Home scene is on; for other kinds the new loader
    // waits until one is chosen.
    rebuildContent();
    if (isVisible())
        drawFrame(m_frames->now());
}

void SaverPresentationView::setPresentation(const SaverPresentation& presentation)
{
    const SaverPresentation next = presentation.normalized();
    // Compared after normalising, so two different unknown face ids both count as the word clock
    // and the second changes nothing.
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
    // For a Quellor Home scene this runs the loader again, so a workspace that failed earlier gets
    // another try with every change of settings.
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
    // A tick both redraws and rearms, which matters here because the flag can change the cadence
    // as well as the picture.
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
    // Boards report the word clock too, so code that needs a face descriptor works for every kind.
    if (m_presentation.kind != SaverPresentation::Kind::face)
        return WordClockFace::descriptor();
    return descriptorFor(m_presentation.payloadID);
}

bool SaverPresentationView::usesContinuousTimeline() const
{
    // Boards are drawn on the clock's own steps (see scheduleTick), never as an animation.
    if (m_presentation.kind != SaverPresentation::Kind::face)
        return false;
    // The two flags are passed separately, unlike in environment(), where either of them counts as
    // reduced motion.
    return movesAllTheTime(faceDescriptor().cadence, m_reduceMotion, m_thermallyConstrained);
}

int SaverPresentationView::timelineInterval() const { return m_frames->scheduledDelay(); }

FaceEnvironment SaverPresentationView::environment() const
{
    const FaceDescriptor d = faceDescriptor();
    // Heat is passed on as reduced motion, so a constrained machine also gets the face's calmer
    // rendering.
    FaceEnvironment env = m_settings.renderEnvironment(d.id, m_reduceMotion || m_thermallyConstrained, false, false,
                                                       m_screenData);
    const auto entry = m_settings.faceVariants.constFind(d.id);
    // No entry for this face means no request, which is kept distinct from an entry holding an
    // empty string.
    const std::optional<QString> requested =
        entry == m_settings.faceVariants.constEnd() ? std::nullopt : std::optional<QString>(*entry);
    // The stored choice goes through the registry first; if that resolves to nothing, the variant
    // is cleared rather than left as renderEnvironment() set it.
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
    // Other faces, and boards through the word clock descriptor, are read out as the plain time.
    if (faceDescriptor().id != SpaceRageSortieFace::descriptor().id)
        return text;
    const double shield = SpaceRageSortieFace::dayRemainingFraction(date, m_settings.useUTC) * 100.0;
    // A remaining fraction of 0.125 gives 12.5, which is read out as "shield 13 percent".
    const long percent = std::lround(shield); // halves away from zero
    return text + QStringLiteral(", ") + SpaceRageSortieFace::doctrine(time.minute) + QStringLiteral(", shield ") +
           QString::number(percent) + QStringLiteral(" percent");
}

QRectF SaverPresentationView::pictureRect(Date date) const
{
    return QRectF(m_frames->frameRect(date));
}

// ---- Content -----------------------------------------------------------------------------

const ClockFace* SaverPresentationView::faceFor(const QString& faceID)
{
    // One instance is kept for as long as the id stays the same, so whatever a face holds between
    // frames survives changes of settings and data.
    if (!m_cachedFace || m_cachedFaceID != faceID) {
        m_frames->finishDrawing(); // the face may be drawing a frame on the drawing thread
        m_cachedFaceID = faceID;
        m_cachedFace = FaceRegistry::makeDisplayFace(faceID);
        // The substitute is cached under the requested id, so an id that cannot be made is not
        // tried again on every frame.
        if (!m_cachedFace)
            m_cachedFace = std::make_unique<WordClockFace>();
    }
    return m_cachedFace.get();
}

// Brings the object name, the accessible name and the child view into line with m_presentation. It
// draws nothing, so the setters follow it with a frame when the view is visible.
void SaverPresentationView::rebuildContent()
{
    // deleteLater() waits for the event loop, so the old child is hidden now, and the pointer is
    // cleared at once because the frame callbacks test it.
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
        // Emptied before loading, so that a loader that throws cannot leave the previous workspace
        // behind to be drawn.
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
            // Qt does not show a child added to a parent that is already visible until it is told
            // to.
            m_content->setVisible(true);
        }
        break;
    }
}

// Leaves the timeline as it is; only tick() arms a next frame.
void SaverPresentationView::drawFrame(Date date)
{
    m_frames->drawAt(date);
}

void SaverPresentationView::frameWentOnShow()
{
    const Date date = m_frames->frameDate();
    // The child takes the picture's rectangle, rounded outward to whole pixels, so it drifts and
    // overlaps the edges just as a drawn picture would.
    if (m_content)
        m_content->setGeometry(pictureRect(date).toAlignedRect());
    const QString value = accessibilityValue(date);
    // Compared first, so a face drawn many times a second does not set the same text again with
    // every frame.
    if (accessibleDescription() != value)
        setAccessibleDescription(value);
}

// ---- Timeline ----------------------------------------------------------------------------

void SaverPresentationView::tick()
{
    m_frames->draw();
    m_frames->schedule();
}

// ---- Lifecycle ---------------------------------------------------------------------------

void SaverPresentationView::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    // Passes on just the exposed region; the picture comes from the frames, and no face or board
    // is rendered here directly.
    m_frames->paint(p, event->region());
}

void SaverPresentationView::resizeEvent(QResizeEvent*)
{
    // Only the picture depends on the size, so the timing of the next frame is left alone.
    m_frames->draw(); // when it can be seen
}

// Draws at once and restarts the timeline that hideEvent stopped, picking up whatever changed
// while the view was hidden.
void SaverPresentationView::showEvent(QShowEvent*) { tick(); }

void SaverPresentationView::hideEvent(QHideEvent*)
{
    m_frames->stop();
}

} // namespace horvex
