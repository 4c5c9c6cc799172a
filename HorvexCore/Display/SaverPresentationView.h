#pragma once

#include "Display/QuellorHome/QuellorHomeImporter.h"
#include "Display/QuellorHome/QuellorHomeWorkspace.h"
#include "Display/SaverPresentation.h"
#include "Model/ClockFace.h"
#include "Model/HorvexSettings.h"
#include "Model/ScreenData.h"
#include "Platform/Date.h"
#include "Host/FaceFrames.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

namespace horvex {

// Draws one saver presentation edge to edge on one display and takes no input at all: a
// clock face on its frame timeline, a dashboard that redraws every minute, or one scene of the
// built-in Quellor Home workspace. Its frames reach the screen as every face's do (FaceFrames).
// With burn-in shift on, the picture is drawn larger than the view by the drift on every side, so
// the drift never uncovers an edge of another colour.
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
    quint64 framesDrawn() const { return m_frames->framesDrawn(); }
    // Draws a frame for `date` now, shown or not.
    void drawFrame(Date date);
    // Where the picture of a frame at `date` lies in the view: larger than the view by the
    // drift on every side when burn-in shift is on, moved by the drift.
    QRectF pictureRect(Date date) const;
    // The view's frames: their timing, the pictures and their clock (the wall clock's unless a
    // caller gives another).
    FaceFrames& frames() const { return *m_frames; }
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
    // Draws the present frame (when it can be seen) and arms the next.
    void tick();
    FaceFrames::Source frameSource();
    void frameWentOnShow();

    SaverPresentation m_presentation;
    HorvexSettings m_settings;
    ScreenData m_screenData;
    QuellorHomeSurface m_surface = QuellorHomeSurface::screensaver;
    bool m_reduceMotion = false;
    bool m_thermallyConstrained = false;

    QString m_cachedFaceID;
    std::unique_ptr<ClockFace> m_cachedFace;
    FaceFrames* m_frames = nullptr; // the picture's frames, from the clock's turn to the window
    QPointer<QWidget> m_content;
    QuellorHomeLoader m_quellorHomeLoader;
    std::optional<QuellorHomeImport> m_quellorHome; // the scene's workspace, loaded with the content
};

} // namespace horvex
