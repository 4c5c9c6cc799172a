#pragma once

#include "Display/QuellorHome/QuellorHomeImporter.h"
#include "Display/QuellorHome/QuellorHomeWorkspace.h"
#include "Display/SaverPresentation.h"
#include "Model/ClockFace.h"
#include "Model/HorvexSettings.h"
#include "Model/ScreenData.h"
#include "Platform/Date.h"
#include "Platform/Frames/FrameDrawer.h"
#include "Platform/Frames/FrameSchedule.h"
#include "Platform/Frames/ViewExposure.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPointF>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

namespace horvex {

// When a face may animate, and how far the picture drifts against burn-in.
namespace SaverRenderPolicy {
// True exactly for a continuous face with neither reduce motion nor a thermal limit.
bool usesContinuousTimeline(FaceCadence cadence, bool reduceMotion, bool thermallyConstrained);
// (4 cos a, 4 sin a) points with a = UTC minute / 60 × 2π; (0, 0) when not enabled.
QPointF burnInOffset(Date date, bool enabled);
// How far the drift can move the picture, in points on each side.
inline constexpr double burnInRadius = 4;
} // namespace SaverRenderPolicy

// Draws one saver presentation edge to edge on one display and takes no input at all: a
// clock face on its frame timeline, a dashboard that redraws every minute, or one scene of the
// built-in Quellor Home workspace. With burn-in shift on, the picture is drawn larger than the
// view by the drift on every side, so the drift never uncovers an edge of another colour.
class SaverPresentationView : public QWidget {
    Q_OBJECT
public:
    SaverPresentationView(const SaverPresentation& presentation, const HorvexSettings& settings,
                          const ScreenData& screenData, QuellorHomeSurface quellorHomeSurface,
                          QWidget* parent = nullptr);
    ~SaverPresentationView() override;

    const SaverPresentation& presentation() const { return m_presentation; }
    const HorvexSettings& settings() const { return m_settings; }
    const ScreenData& screenData() const { return m_screenData; }
    QuellorHomeSurface quellorHomeSurface() const { return m_surface; }

    // What a host changes while the view keeps its place (and its face).
    void setPresentation(const SaverPresentation& presentation);
    void setSettings(const HorvexSettings& settings);
    void setScreenData(const ScreenData& data);
    void setReduceMotion(bool on);
    void setThermallyConstrained(bool on);
    bool thermallyConstrained() const { return m_thermallyConstrained; }

    // The descriptor of the face drawn (the word clock's when the face is unknown).
    FaceDescriptor faceDescriptor() const;
    bool usesContinuousTimeline() const;
    // Milliseconds until the next frame of the running timeline; -1 when none runs.
    int timelineInterval() const;
    // The face environment of a frame at `date`.
    FaceEnvironment environment() const;
    // The accessibility value of the face at `date`.
    QString accessibilityValue(Date date) const;
    // The face instance being drawn (for checks that it is reused).
    const ClockFace* cachedFace() const { return m_cachedFace.get(); }
    quint64 framesDrawn() const { return m_framesDrawn; }
    // Draws a frame for `date` now, on this thread (a running continuous face is drawn on the
    // view's own drawing thread instead, and shown when done).
    void drawFrame(Date date);
    // Where the picture of a frame at `date` lies in the view: larger than the view by the
    // drift on every side when burn-in shift is on, moved by the drift.
    QRectF pictureRect(Date date) const;
    // The child that shows something other than a drawn picture: the "Quellor Home
    // unavailable" view when the workspace of a Quellor Home scene cannot be loaded.
    QWidget* contentWidget() const { return m_content; }
    // Where Quellor Home scenes come from: the built-in workspace unless told otherwise
    // (an imported workspace, or a failing one in tests). The loader throws when the
    // workspace cannot be loaded.
    using QuellorHomeLoader = std::function<QuellorHomeImport()>;
    void setQuellorHomeLoader(QuellorHomeLoader loader);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    const ClockFace* faceFor(const QString& faceID);
    void rebuildContent();
    void scheduleTick();
    void tick();
    void drawDueFrame();
    // A frame of a continuous face, drawn on this view's own drawing thread and shown when done.
    void drawFrameOffThread(Date date);
    void placeContent(Date date);
    QSize canvasSize() const;

    SaverPresentation m_presentation;
    HorvexSettings m_settings;
    ScreenData m_screenData;
    QuellorHomeSurface m_surface = QuellorHomeSurface::screensaver;
    bool m_reduceMotion = false;
    bool m_thermallyConstrained = false;

    QString m_cachedFaceID;
    std::unique_ptr<ClockFace> m_cachedFace;
    QImage m_frame; // drawn into by the drawer while m_frameInFlight
    bool m_frameInFlight = false;
    quint64 m_generation = 0; // a frame drawn for an older one is not shown
    FrameDrawer m_drawer; // continuous faces draw here, off the GUI thread
    Date m_frameDate;
    quint64 m_framesDrawn = 0;
    FrameSchedule m_schedule; // one precise timer: the steady beat, or the next turn of the clock
    ViewExposure* m_exposure = nullptr;
    bool m_frameOwed = false;  // a beat came while a frame was still drawn: the next starts when it is shown
    QPointer<QWidget> m_content;
    QuellorHomeLoader m_quellorHomeLoader;
    std::optional<QuellorHomeImport> m_quellorHome; // the scene's workspace, loaded with the content
};

} // namespace horvex
