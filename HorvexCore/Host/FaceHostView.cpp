/*
 * Runs one clock face full size: taps, drags, keys, the wheel and accessibility commands become
 * steps through faces, themes, styles and languages. A step method changes m_settings, saves the
 * difference from m_storedSettings and calls settingsChanged() to redraw. FaceFrames pulls what it
 * draws through the lambdas set up in the constructor, and its shown signal leads back to
 * frameWentOnShow(), which feeds the text scan and the accessible texts. Drawings hold a bare
 * pointer to the face, so finishDrawing() has to run before a face is replaced or dropped. Showing
 * the widget resumes the frames and applies the keep-awake setting; hiding it or exiting stops the
 * frames and releases the hold.
 */
#include "Host/FaceHostView.h"

#include "Data/ScreenDataStore.h"
#include "Faces/FaceTextScan.h"
#include "Host/FaceCanvas.h"
#include "Host/FaceHostChrome.h"
#include "Model/ClockGrouping.h"
#include "Model/ClockTime.h"
#include "Model/FaceRegistry.h"
#include "Model/TemperatureUnit.h"
#include "Platform/Desktop/ReduceMotion.h"
#include "Platform/Desktop/ThermalState.h"
#include "Platform/Storage/DefaultsStore.h"
#include "Host/HostLog.h"

#include <QKeyEvent>
#include <QLocale>
#include <QWheelEvent>
#include <cmath>
#include <utility>

namespace horvex {

namespace {

// Seconds a tap waits before it acts, so that a second tap can still turn the pair into a language
// step.
constexpr double tapDeferral = 0.28;
// Two taps closer together than this, in seconds, count as a double tap.
constexpr double doubleTapWindow = 0.3;

// Steps index i by delta around a list of n, which must not be 0. C++ keeps the sign of the
// dividend in %, hence the added n: wrapped(0, -1, 4) gives -1, then 3, and the last % brings sums
// of n or more back into range.
int wrapped(qsizetype i, int delta, qsizetype n)
{
    return int(((i + (delta % n)) % n + n) % n);
}

} // namespace

// ---- Host -----------------------------------------------------------------------

FaceHostView::FaceHostView(std::optional<ClockDetailContext> context, std::function<void()> onExit,
                           QWidget* parent)
    : QWidget(parent), m_onExit(std::move(onExit)), m_detailContext(std::move(context))
{
    setObjectName(QStringLiteral("face-host"));
    setFocusPolicy(Qt::StrongFocus);
    // Qt does not clear the background before painting, so the canvas has to cover the whole host;
    // resizeEvent() keeps it at rect().
    setAttribute(Qt::WA_OpaquePaintEvent);

    m_settings = HorvexSettings::load(HorvexSettings::sharedDefaults());
    // The baseline saveSettings() compares with: the record as this host last loaded or wrote it.
    m_storedSettings = m_settings;
    const QString faceID = m_detailContext ? m_detailContext->faceID : m_settings.selectedFaceID;
    // An unknown ID falls back to the first registered face's position, or to 0 when none is
    // registered.
    m_faceIndex = FaceRegistry::index(faceID).value_or(FaceRegistry::all().isEmpty()
                                                           ? 0
                                                           : FaceRegistry::all().first().position);

    m_canvas = new FaceCanvasWidget(this);

    FaceFrames::Source source;
    // The face and its environment are taken once per call, and the function returned then makes
    // drawings for different dates from that snapshot. A later change of settings does not reach
    // it, which is why settingsChanged() finishes the drawing under way and asks for a new one.
    source.drawingsAhead = [this](SizeF size) -> std::function<FaceFrames::Drawing(Date)> {
        const ClockFace* face = faceForFrame();
        if (!face)
            return {};
        // The face is captured as a bare pointer: m_cachedFace or m_frameFace owns it and must
        // outlive the drawings made here.
        return [face, env = frameEnvironment(), size](Date date) -> FaceFrames::Drawing {
            return [face, env, size, date](GraphicsContext& context) { face->render(context, size, date, env); };
        };
    };
    // Goes through its own copy of drawingsAhead, so a single frame and frames made ahead are
    // drawn alike; without a face the drawing is empty.
    source.drawing = [drawingsAt = source.drawingsAhead](Date date, SizeF size) -> FaceFrames::Drawing {
        const std::function<FaceFrames::Drawing(Date)> at = drawingsAt(size);
        return at ? at(date) : FaceFrames::Drawing();
    };
    source.ground = [this] { return currentPalette().background.toQColor(); };
    source.cadence = [this] {
        if (isContinuous())
            return FrameSchedule::Step::beat;
        // Just after the second turns, so the picture changes with the clock; a face that shows
        // nothing finer than the minute is woken only when the minute turns.
        const ClockFace* face = faceForFrame();
        return face && face->changesOnlyOnTheMinute(frameEnvironment()) ? FrameSchedule::Step::minute
                                                                         : FrameSchedule::Step::second;
    };
    // Asks the face's own cadence rather than isContinuous(), whose answer already depends on the
    // thermal state being followed.
    source.followsHeat = [this] { return !m_reduceMotion && currentDescriptor().cadence == FaceCadence::continuous; };
    source.shift = [this](Date date) { return burnInOffset(date); };
    source.cover = [this](const QWidget* native) { return faceCover(native); };
    m_frames = new FaceFrames(this, m_canvas, std::move(source));
    // The accessible texts and the text scan are brought up to date once a frame is on show, not
    // when it is asked for.
    connect(m_frames, &FaceFrames::shown, this, [this] { frameWentOnShow(); });
    m_textScan = new FaceTextScan(this);
    // Comes after the settings, the face index, the canvas and the text scan: the chrome's
    // constructor connects to the scan and reads currentPalette() for its buttons.
    m_chrome = new FaceHostChrome(*this, m_canvas, m_textScan);

    m_pendingTap.setSingleShot(true);
    m_pendingTap.setInterval(int(tapDeferral * 1000));
    // The wait ran out without a second tap, so the tap counts as a single one. Clearing
    // m_lastTapAt makes the next tap a first tap again.
    connect(&m_pendingTap, &QTimer::timeout, this, [this] {
        if (const auto command = tapCommand())
            perform(*command);
        m_lastTapAt.reset();
    });

    // The desktop's reduce-motion setting and the machine's thermal state, followed while shown.
    m_reduceMotion = ReduceMotion::shared().on();
    m_thermalThrottled = ThermalState::shared().constrained();
    connect(&ReduceMotion::shared(), &ReduceMotion::changed, this, [this](bool on) {
        m_reduceMotion = on;
        // The cadence and the environment both depend on this setting, so the frames start over.
        m_frames->restart();
    });
    connect(&ThermalState::shared(), &ThermalState::levelChanged, this, [this] {
        m_thermalThrottled = ThermalState::shared().constrained();
        m_frames->restart();
    });

    m_dataStore = ScreenDataStore::sharedSettingsStore(1800, this);
    connect(m_dataStore, &ScreenDataStore::dataChanged, this, [this] {
        // A continuous face gets further frames on the beat; the slower cadences might show old
        // data for up to a minute without this draw.
        if (!isContinuous())
            m_frames->draw();
    });
}

// Members are destroyed before QWidget's own destructor deletes remaining children. The frames'
// lambdas read the settings and faces through this host, so the frames are deleted here while
// those members still exist.
FaceHostView::~FaceHostView()
{
    // Gone before the face it draws with, and before anything the host hands it is taken down.
    delete m_frames;
    m_frames = nullptr;
    m_inhibitor.release();
}

// ---- Derived values -------------------------------------------------------------

const FaceDescriptor& FaceHostView::currentDescriptor() const
{
    // m_faceIndex is matched against each type's position; it is not an offset into the list.
    for (const auto& type : FaceRegistry::all())
        if (type.position == m_faceIndex)
            return type.descriptor();
    // For a position nobody holds. The registry must not be empty here, as first() needs an
    // element.
    return FaceRegistry::all().first().descriptor();
}

// A face with palettes of its own uses the one stored for it, or its first when nothing is stored
// or the stored ID is not among them. Other faces share m_settings.paletteID, so a theme step on
// one of them shows on all of them.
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

// Empty only when the face has no variants; a missing or unknown stored ID gives the first one, as
// for palettes.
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

// The groups that item steps move through. Opened from a detail context, the host has one group in
// the context's order, with unregistered IDs left out; if none remains, the general groups apply.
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

// Theme comes before style: a face that offers both steps its theme on a tap. With a fixed theme
// and no variants a tap has no command.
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
    return movesAllTheTime(currentDescriptor().cadence, m_reduceMotion, m_thermalThrottled);
}

QPointF FaceHostView::burnInOffset(Date date) const
{
    return burnInShift(m_settings.burnInShift, date);
}

QString FaceHostView::canvasAccessibleLabel(Date date) const
{
    return currentDescriptor().name + QStringLiteral(" clock, ") +
           ClockTime(date, m_settings.useUTC).timeString(m_settings.twelveHour);
}

// Joins the parts into one spoken text, such as the blurb, then ". Dusk theme", ", Round style"
// and ", French language"; parts that do not apply, or a language that was not stored, are left
// out.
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
    // Follows the order of tapCommand(), so the hint names what a tap really does; the two must
    // change together.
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

// Keeps the order of the full list and drops steps that have nowhere to go. Inside the switch,
// continue skips to the next command of the loop, while break leads on to the append.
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
            // With one language a step would land on the same one, so it takes two to offer it.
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

// Leaves the face once: the flag is set before m_onExit runs, so a second Escape or a call from
// within the callback returns at once. showEvent() clears it when the host is shown again.
void FaceHostView::exit()
{
    if (m_exiting)
        return;
    m_exiting = true;
    cancelPendingTap();
    m_frames->halt();
    m_inhibitor.release();
    // Called last, after the timer, the frames and the keep-awake hold are given up; nothing here
    // touches the host after it.
    if (m_onExit)
        m_onExit();
}

void FaceHostView::stepItem(int delta)
{
    if (!hasCategorySiblings()) {
        m_chrome->showHint();
        return;
    }
    // The navigator may find no destination, and then the face stays.
    if (const auto destination = HostCategoryNavigator::destination(m_faceIndex, categoryGroups(), delta))
        selectFace(*destination);
}

// The index changes first because currentDescriptor() reads it for the ID stored below.
// introduceFace() comes before saveSettings() so that the new selection and the introduced mark go
// out in one write. The hint shows even when the face is already the current one.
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
    m_chrome->showHint();
}

void FaceHostView::stepStyle(int delta)
{
    const FaceDescriptor& d = currentDescriptor();
    std::optional<QString> current;
    if (m_settings.faceVariants.contains(d.id))
        current = m_settings.faceVariants.value(d.id);
    // The stored ID is passed as it is, or as nothing when the face has none, and the registry
    // decides what the step starts from. No result means only the hint shows.
    const auto variant = FaceRegistry::steppedVariant(d.id, current, delta);
    if (!variant) {
        m_chrome->showHint();
        return;
    }
    m_settings.faceVariants.insert(d.id, variant->id);
    saveSettings();
    settingsChanged();
    m_chrome->showHint();
}

void FaceHostView::stepTheme(int delta)
{
    const FaceDescriptor& d = currentDescriptor();
    if (d.themeBehavior == FaceThemeBehavior::fixed)
        return;
    if (!d.customPalettes.isEmpty()) {
        const QString stored = m_settings.facePalettes.value(d.id);
        // Without a stored palette that matches, the step starts at 0, the palette
        // currentPalette() shows then. Of three palettes, a step of -1 from there stores the last,
        // index 2.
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
    m_chrome->showHint();
}

void FaceHostView::stepLanguage(int delta)
{
    const FaceDescriptor& d = currentDescriptor();
    if (d.languages.isEmpty()) {
        m_chrome->showHint();
        return;
    }
    const QString current = m_settings.faceLanguages.value(d.id, d.languages.first());
    // indexOf() gives -1 for a stored language the face does not list; it is raised to 0, so a
    // step of 1 goes to the second language. With two languages, a step of 1 from the second wraps
    // to the first.
    const qsizetype i = std::max<qsizetype>(0, d.languages.indexOf(current));
    m_settings.faceLanguages.insert(d.id, d.languages.at(wrapped(i, delta, d.languages.size())));
    saveSettings();
    settingsChanged();
    m_chrome->showHint();
}

// Takes over a whole record but leaves m_faceIndex alone: a different selectedFaceID in it is
// stored without changing the face on show. faceSelected() is what changes both.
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
    // The change is tried on a copy first, so one that alters nothing causes neither a write nor a
    // redraw.
    HorvexSettings changed = m_settings;
    change(changed);
    if (changed == m_settings)
        return;
    // Stored as handed on; what the host changed itself and has not stored yet goes with it.
    saveSettings();
    const HorvexSettings before = std::exchange(m_settings, std::move(changed));
    // The baseline moves along with the settings; otherwise the next saveSettings() would find
    // this change as a difference and write it again.
    m_storedSettings = m_settings;
    writeSettings(change, before);
    settingsChanged();
}

// A face chosen elsewhere by its ID: unlike selectFace(), it brings up neither the hint nor the
// intro card. Unknown IDs are ignored.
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
    // Unlike a key or a swipe, an adjustment without siblings does nothing at all, where
    // stepItem() would show the hint.
    if (!hasCategorySiblings())
        return;
    stepItem(delta);
}

// Does at once what a single tap does after its wait, as no second tap can follow it here.
void FaceHostView::activate()
{
    if (const auto command = tapCommand())
        perform(*command);
}

// ---- Settings and keep-awake --------------------------------------------------------

void FaceHostView::saveSettings()
{
    // Only what this host changed since it last loaded or wrote the record goes to disk,
    // applied to the record as it stands then: a location the data store saved meanwhile, or
    // a change made in another window, stays.
    if (m_storedSettings == m_settings)
        return;
    // Copied before the baseline is overwritten, since the difference is taken from both. After a
    // theme step and then a style step, the second write holds just the style.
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
        qCWarning(hostLog, "the settings could not be saved");
}

// Brings everything derived from m_settings up to date; callers change m_settings, and m_faceIndex
// where needed, before calling it.
void FaceHostView::settingsChanged()
{
    applyKeepAwake();
    m_chrome->refresh();
    m_frames->finishDrawing();
    // Safe to drop only now that finishDrawing() has run, because a drawing may hold a pointer to
    // this face.
    m_frameFace.reset();
    m_frames->draw();
    // The new face or option may need another cadence, for instance seconds instead of minutes.
    m_frames->schedule();
}

// Matches the keep-awake hold to the setting, but takes none while the host is hidden or leaving.
// The isActive() checks let it be called after each settings change without asking twice for the
// same hold.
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

// Stops the waiting command and forgets the tap's time together; were the time kept, a tap right
// after a drag could count as the second of a pair.
void FaceHostView::cancelPendingTap()
{
    m_pendingTap.stop();
    m_lastTapAt.reset();
}

// Times are in seconds. A tap at 10.0 starts the wait; another at 10.2 is 0.2 later, so it cancels
// the waiting command and steps the language instead of acting twice.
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
    // Asked again on each move until the drag is locked to an intent or rejected; after that the
    // decision holds until the drag ends or is cancelled.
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
    // If no move was reported, the start counts as now, so the elapsed time is 0 and the press
    // cannot pass for a long one.
    const double startTime = m_touchStart.value_or(time);
    m_touchStart.reset();
    // The drag's state is copied and cleared before any branch below, so the next drag starts
    // fresh whichever way this one ends.
    const auto intent = m_lockedGestureIntent;
    m_lockedGestureIntent.reset();
    const bool rejected = m_gestureRejected;
    m_gestureRejected = false;

    const QPointF t = location - start;
    const double elapsed = time - startTime;
    // The longer axis counts, not the diagonal: a move of 6 by 7 has distance 7 and can still be a
    // tap.
    const double distance = std::max(std::abs(t.x()), std::abs(t.y()));
    if (intent) {
        cancelPendingTap();
        if (const auto command = HostGestureResolver::command(*intent, QSizeF(t.x(), t.y()), predicted,
                                                              m_canvas->size(), gestureDirection(), false))
            perform(*command);
        return;
    }
    // Long press before the tap test, with more room for an unsteady finger. Moved by 12, a press
    // of 0.6 s exits, while one of 0.2 s does nothing; moved by 5, one of 0.2 s is a tap.
    if (elapsed >= 0.5 && distance < 20) {
        cancelPendingTap();
        exit();
    } else if (distance >= 8 || rejected) {
        cancelPendingTap();
    } else {
        handleTap(time);
    }
}

// Forgets the drag without acting on it; a tap still waiting from before is left to run.
void FaceHostView::dragCancelled()
{
    m_touchStart.reset();
    m_lockedGestureIntent.reset();
    m_gestureRejected = false;
}

// ---- Keys and wheel -----------------------------------------------------------------

void FaceHostView::keyPressEvent(QKeyEvent* event)
{
    // On macOS Qt reports the Command key as ControlModifier.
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
    // The bracket is recognised by its text here and by its key code below, as the two can differ
    // between keyboard layouts.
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
    // The base class ignores keys it does not handle, which lets them go on to the parent widget.
    QWidget::keyPressEvent(event);
}

void FaceHostView::wheelEvent(QWheelEvent* event)
{
    // A wheel notch or a trackpad swipe of the same length pages once: scrolling
    // down moves the picture up, as a swipe up does, to the next face.
    int& accumulated = m_wheelAccumulated;
    const QPoint delta = event->angleDelta();
    // A mostly sideways scroll is not for paging; ignoring it passes the event to the parent.
    if (std::abs(delta.y()) < std::abs(delta.x())) {
        event->ignore();
        return;
    }
    // One notch of a common wheel is 120. Smaller deltas add up and the remainder is kept: three
    // of -50 make -150, which steps once and leaves -30. A single delta of -240 steps twice.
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
    // Keeps the loaded face when it is the right one, so showing the host again does not build it
    // anew.
    if (m_cacheIndex == index && m_cachedFace)
        return;
    m_frames->finishDrawing(); // drawn with the face about to go
    m_cachedFace = FaceRegistry::face(index);
    m_cacheIndex = index;
}

const ClockFace* FaceHostView::faceForFrame()
{
    // Normally the face prepare() loaded. Otherwise one is made on the spot and owned by
    // m_frameFace, afresh at each such call, and the pointer returned lasts until the next
    // replacement or settingsChanged().
    if (m_cacheIndex == m_faceIndex && m_cachedFace)
        return m_cachedFace.get();
    m_frames->finishDrawing(); // drawn with the face about to go
    m_frameFace = FaceRegistry::face(m_faceIndex);
    return m_frameFace.get();
}

// A snapshot by value, so drawings that hold it do not change when the settings do. Variant and
// language are filled in only where the face has a variant or a language was stored.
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
    // Taken with the default locale, which can settle the unit where the setting leaves it open.
    env.temperatureFahrenheit = isFahrenheit(m_settings.temperatureUnit, QLocale());
    env.data = m_dataStore->data();
    return env;
}

void FaceHostView::frameWentOnShow()
{
    const Date date = m_frames->frameDate();
    // A turn of the clock changes nothing but the instant (whatever else changes draws the frame
    // afresh): of what is said of the face, only the time it reads out, to the minute. Asked once
    // a second, the rest would build every text and key again for nothing.
    const qint64 minute = qint64(std::floor(date.unixSeconds() / 60));
    if (m_frames->showsATurn()) {
        // At 12:00:01 to 12:00:59 the minute number stays the same and the label is left alone; at
        // 12:01:00 it changes and the label is set.
        if (minute != m_labelMinute) {
            m_labelMinute = minute;
            setCanvasLabel(date);
        }
        emit frameDrawn();
        return;
    }
    // Noted for full draws too, so the next turn within the same minute does not set the label
    // again.
    m_labelMinute = minute;
    // Where the face writes is asked again only when the face, its options or the size changed.
    m_textScan->follow(currentDescriptor().id, m_canvas->size(), frameEnvironment(), date);
    setCanvasLabel(date);
    const QString description = canvasAccessibleValue() + QStringLiteral(" ") + canvasAccessibleHint();
    if (m_canvas->accessibleDescription() != description)
        m_canvas->setAccessibleDescription(description);
    emit frameDrawn();
}

void FaceHostView::setCanvasLabel(Date date)
{
    const QString label = canvasAccessibleLabel(date);
    // Set only on a difference, so an unchanged name is not reported to assistive technology as
    // new.
    if (m_canvas->accessibleName() != label)
        m_canvas->setAccessibleName(label);
}

// ---- Chrome -----------------------------------------------------------------------------

bool FaceHostView::hintVisible() const { return m_chrome->hintVisible(); }
bool FaceHostView::introVisible() const { return m_chrome->introVisible(); }
QRect FaceHostView::introCardArea() const { return m_chrome->introCardArea(); }
bool FaceHostView::chromeBelow() const { return m_chrome->below(); }

// Marks the face as introduced in m_settings but does not save: the caller does, when this returns
// true or along with its own changes. Under reduced motion the face is not marked, so its card can
// still come once that setting is off.
bool FaceHostView::introduceFace(const QString& faceID)
{
    if (!m_settings.showFaceIntro || m_reduceMotion)
        return false;
    if (m_settings.introducedFaceIDs.contains(faceID))
        return false;
    m_settings.introducedFaceIDs.insert(faceID);
    m_chrome->showIntro();
    return true;
}

QRegion FaceHostView::faceCover(const QWidget* native) const
{
    // The frames are created before the chrome and may ask for the cover in between; until the
    // chrome exists nothing lies over the face.
    return m_chrome ? m_chrome->faceCover(native) : QRegion();
}

// ---- Lifecycle --------------------------------------------------------------------------

void FaceHostView::resizeEvent(QResizeEvent*)
{
    m_canvas->setGeometry(rect());
    // Placed from the host's new size and the words known so far; the scan that follows the new
    // frame places the row again when it reports.
    m_chrome->place();
    m_frames->draw();
}

void FaceHostView::showEvent(QShowEvent*)
{
    // Cleared before applyKeepAwake(), which takes no hold while the flag is set.
    m_exiting = false;
    m_frames->resume();
    prepare(m_faceIndex);
    applyKeepAwake();
    m_chrome->showHint();
    // Written only when a face was newly marked, so merely showing the host does not store
    // anything.
    if (introduceFace(currentDescriptor().id))
        saveSettings();
    m_dataStore->start();
    setFocus(Qt::OtherFocusReason);
    m_frames->draw();
    m_frames->schedule();
}

// The exit flag stays as it is, because hiding is not leaving; showEvent() resumes the frames and
// takes the hold again if the setting asks for it.
void FaceHostView::hideEvent(QHideEvent*)
{
    m_frames->stop();
    m_inhibitor.release();
}

} // namespace horvex
