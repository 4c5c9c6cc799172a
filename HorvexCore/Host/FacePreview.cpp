/*
 * Renders clock faces as still pictures for previews, either straight into a caller's context or
 * into a new image. The drawing functions differ only in the environment they ask the settings
 * for, and they share one routine that paints the background and then a newly made face. The image
 * functions wrap that drawing in a canvas scaled for the device. The deferred path runs the same
 * image code on a small worker pool and passes the result back to the GUI thread.
 */
#include "Host/FacePreview.h"

#include "Model/FaceRegistry.h"
#include "Platform/Surface/GraphicsContext.h"
#include "Platform/WorkerPools.h"

#include <QPointer>
#include <QThreadPool>

#include <algorithm>

namespace horvex {

namespace {
// An id the registry can't make falls back to the word clock; if that can't be made either, the
// picture is just the palette's background.
void drawPreview(GraphicsContext& context, SizeF size, const QString& faceID, const FaceEnvironment& env, Date date)
{
    context.fill(Path::rect(RectF(0, 0, size.width(), size.height())), Shading::color(env.palette.background));
    auto face = FaceRegistry::makeFace(faceID);
    if (!face)
        face = FaceRegistry::makeFace(QStringLiteral("wordclock"));
    if (face)
        face->render(context, size, date, env);
}

// The size is in device pixels, but `draw` gets it divided by the ratio: 600 by 400 at ratio 2 is
// drawn as 300 by 200. A ratio of zero or less counts as 1.
QImage renderPreview(QSize pixelSize, double devicePixelRatio, const std::function<void(GraphicsContext&, SizeF)>& draw)
{
    QImage image(pixelSize, QImage::Format_ARGB32_Premultiplied);
    // An empty size or a failed allocation gives a null image, which callers, and `done` in the
    // deferred path, receive as it is.
    if (image.isNull())
        return image;
    image.fill(Qt::transparent);
    const double ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    {
        GraphicsContext context(image, ratio);
        draw(context, SizeF(pixelSize.width() / ratio, pixelSize.height() / ratio));
    }
    image.setDevicePixelRatio(ratio);
    return image;
}
} // namespace

void drawFaceTilePreview(GraphicsContext& context, SizeF size, const QString& faceID, const HorvexSettings& settings,
                         const ScreenData& data, Date date)
{
    drawPreview(context, size, faceID, settings.environment(faceID, true, false, data), date);
}

void drawFacePreview(GraphicsContext& context, SizeF size, const QString& faceID, const HorvexSettings& settings,
                     Date date, const ScreenData& data)
{
    drawPreview(context, size, faceID, settings.environment(faceID, false, false, data), date);
}

QImage renderFaceTilePreview(const QString& faceID, const HorvexSettings& settings, const ScreenData& data, Date date,
                             QSize pixelSize, double devicePixelRatio)
{
    return renderPreview(pixelSize, devicePixelRatio, [&](GraphicsContext& context, SizeF size) {
        drawFaceTilePreview(context, size, faceID, settings, data, date);
    });
}

QImage renderFacePreview(const QString& faceID, const HorvexSettings& settings, const ScreenData& data, Date date,
                         QSize pixelSize, double devicePixelRatio)
{
    return renderPreview(pixelSize, devicePixelRatio, [&](GraphicsContext& context, SizeF size) {
        drawFacePreview(context, size, faceID, settings, date, data);
    });
}

// A quarter of the ideal thread count, held between 1 and 2: 4 gives 1, 8 gives 2, and 16 still
// gives 2.
QThreadPool& facePreviewPool()
{
    // Idle threads end, and with them their caches of pictures at preview sizes.
    static QThreadPool* pool = workers::poolEndingWithTheApplication(
        QStringLiteral("face-previews"), std::clamp(QThread::idealThreadCount() / 4, 1, 2), 10000);
    return *pool;
}

void drawPreviewLater(QObject* receiver, std::function<QImage()> draw, std::function<void(const QImage&)> done)
{
    // With any of the three missing nothing is queued, and `done` is never called.
    if (!receiver || !draw || !done)
        return;
    // The pointer is copied to the worker but read only on the GUI thread, where the
    // receiver lives and dies.
    QPointer<QObject> guard(receiver);
    workers::start(facePreviewPool(), [guard, draw = std::move(draw), done = std::move(done)]() mutable {
        // `draw()` runs while this inner closure is being built, so still on the worker; only the
        // finished image crosses to the GUI thread.
        workers::onGuiThread([guard, image = draw(), done = std::move(done)] {
            if (guard)
                done(image);
        });
    });
}

void renderFaceTilePreviewLater(QObject* receiver, const QString& faceID, const HorvexSettings& settings,
                                const ScreenData& data, Date date, QSize pixelSize, double devicePixelRatio,
                                std::function<void(const QImage&)> done)
{
    // Everything is captured by value because the worker may run after the caller's references are
    // gone.
    drawPreviewLater(
        receiver,
        [faceID, settings, data, date, pixelSize, devicePixelRatio] {
            return renderFaceTilePreview(faceID, settings, data, date, pixelSize, devicePixelRatio);
        },
        std::move(done));
}

} // namespace horvex
