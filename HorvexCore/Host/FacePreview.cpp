#include "Host/FacePreview.h"

#include "Model/FaceRegistry.h"
#include "Platform/GraphicsContext.h"

namespace horvex {

void drawFacePreview(GraphicsContext& context, SizeF size, const QString& faceID, const HorvexSettings& settings,
                     Date date)
{
    const FaceEnvironment env = settings.environment(faceID, true, false, ScreenData::mock());
    context.fill(Path::rect(RectF(0, 0, size.width(), size.height())), Shading::color(env.palette.background));
    auto face = FaceRegistry::makeFace(faceID);
    if (!face)
        face = FaceRegistry::makeFace(QStringLiteral("wordclock"));
    if (face)
        face->render(context, size, date, env);
}

QImage renderFacePreview(const QString& faceID, const HorvexSettings& settings, Date date, QSize pixelSize,
                         double devicePixelRatio)
{
    QImage image(pixelSize, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return image;
    image.fill(Qt::transparent);
    const double ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    {
        GraphicsContext context(image, ratio);
        drawFacePreview(context, SizeF(pixelSize.width() / ratio, pixelSize.height() / ratio), faceID, settings,
                        date);
    }
    image.setDevicePixelRatio(ratio);
    return image;
}

} // namespace horvex
