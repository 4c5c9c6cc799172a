#pragma once

#include "Model/ClockFace.h"
#include "Model/HorvexSettings.h"
#include "Model/ScreenData.h"

#include <QImage>

#include <functional>

class QObject;
class QThreadPool;

namespace horvex {

class GraphicsContext;

// Draws one face as a gallery tile previews it: the compact widget forms with reduced motion
// and the user's per-face style, language and palette, beside the same screen data as every
// other page (a face given none draws what it draws without data, never sample values, so
// that no tile shows weather nobody measured). Nothing is kept between calls.
void drawFaceTilePreview(GraphicsContext& context, SizeF size, const QString& faceID, const HorvexSettings& settings,
                         const ScreenData& data, Date date);

// The same into a new image of a size in device pixels at a device pixel ratio.
QImage renderFaceTilePreview(const QString& faceID, const HorvexSettings& settings, const ScreenData& data, Date date,
                             QSize pixelSize, double devicePixelRatio = 1.0);

// A face as a page previews it beside real data: the page's own screen data (a face given
// none draws what it draws without data, never sample values) in the full layout, with
// reduced motion and the user's per-face style, language and palette.
void drawFacePreview(GraphicsContext& context, SizeF size, const QString& faceID, const HorvexSettings& settings,
                     Date date, const ScreenData& data);
QImage renderFacePreview(const QString& faceID, const HorvexSettings& settings, const ScreenData& data, Date date,
                         QSize pixelSize, double devicePixelRatio = 1.0);

// The same drawn on a worker thread, so that a face that costs a frame or more never
// holds up input or scrolling. The finished image is handed to `done` on the GUI
// thread by a queued call, and only while `receiver` (an object of the GUI thread)
// still exists; a receiver deleted before then gets nothing.
void renderFaceTilePreviewLater(QObject* receiver, const QString& faceID, const HorvexSettings& settings,
                                const ScreenData& data, Date date, QSize pixelSize, double devicePixelRatio,
                                std::function<void(const QImage&)> done);

// Any picture made for the gallery the same way: `draw` runs on a worker and must only
// use what it holds; `done` gets its image as above.
void drawPreviewLater(QObject* receiver, std::function<QImage()> draw, std::function<void(const QImage&)> done);

// The threads previews are drawn on: few, so that a screenful of previews cannot take
// every core from the faces on display; each keeps the faces' per-thread caches.
QThreadPool& facePreviewPool();

} // namespace horvex
