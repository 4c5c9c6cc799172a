#pragma once

#include "Model/ClockFace.h"
#include "Model/HorvexSettings.h"

#include <QImage>

namespace horvex {

class GraphicsContext;

// Draws one face as a gallery preview: the sample data, reduced motion and the
// compact widget forms, with the user's per-face style, language and palette.
// Nothing is kept between calls.
void drawFacePreview(GraphicsContext& context, SizeF size, const QString& faceID, const HorvexSettings& settings,
                     Date date);

// The same into a new image of a size in device pixels at a device pixel ratio.
QImage renderFacePreview(const QString& faceID, const HorvexSettings& settings, Date date, QSize pixelSize,
                         double devicePixelRatio = 1.0);

} // namespace horvex
