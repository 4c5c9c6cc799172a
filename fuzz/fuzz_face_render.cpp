// Every face drawn with whatever canvas size, instant, scale and environment
// the bytes make up (NaN, the infinities and huge values included) into a
// small image.

#include "FuzzSupport.h"

#include "Model/FaceRegistry.h"
#include "Model/ScreenData.h"
#include "Platform/Surface/GraphicsContext.h"

#include <QImage>

using namespace horvex;

namespace {

// Filled once at start-up and only read afterwards. It holds pointers into the registry's own
// lists, so those must stay in place, and it must not be empty when an input picks from it.
QList<const FaceRegistry::FaceType*> faces;

// A value that is sometimes ordinary and sometimes anything at all.
double someDouble(FuzzedDataProvider& in, double ordinary)
{
    // An ordinary 40 can stay 40, land between -160 and 160, become any finite double, or be eight
    // raw bytes that may spell NaN or an infinity. Once the input is used up, the range call gives
    // 0 and so the ordinary value.
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0: return ordinary;
    case 1: return ordinary * in.ConsumeFloatingPointInRange<double>(-4, 4);
    case 2: return in.ConsumeFloatingPoint<double>();
    default: return fuzz::anyDouble(in);
    }
}

// A palette added here needs its own case and a wider range, or it is never drawn.
const FacePalette& somePalette(FuzzedDataProvider& in)
{
    switch (in.ConsumeIntegralInRange<int>(0, 9)) {
    case 0: return FacePalette::mono();
    case 1: return FacePalette::sodium();
    case 2: return FacePalette::neon();
    case 3: return FacePalette::ember();
    case 4: return FacePalette::paper();
    case 5: return FacePalette::risograph();
    case 6: return FacePalette::sky();
    case 7: return FacePalette::inverse();
    case 8: return FacePalette::phosphorGreen();
    default: return FacePalette::bio();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::startApplication();
    for (const auto* list : {&FaceRegistry::all(), &FaceRegistry::implementedCandidates()})
        for (const FaceRegistry::FaceType& type : *list)
            faces.append(&type);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The order of the reads below gives each byte its meaning; changing it makes a saved input
    // stand for a different case.
    FuzzedDataProvider in(data, size);
    const FaceRegistry::FaceType& type = *faces[in.ConsumeIntegralInRange<qsizetype>(0, faces.size() - 1)];
    const auto face = FaceRegistry::makeDisplayFace(type.id());
    if (!face)
        return 0;
    const QSize pixels(in.ConsumeIntegralInRange<int>(0, 40), in.ConsumeIntegralInRange<int>(0, 40));
    const double scale = someDouble(in, 1);
    // Bent separately from the image, so a face may be told it has 160 units of width on a
    // 40-pixel canvas. The image itself stays at 40 by 40 or less, and may be empty.
    const SizeF faceSize(someDouble(in, pixels.width()), someDouble(in, pixels.height()));
    const Date date(someDouble(in, 740'000'000));

    FaceEnvironment env;
    env.twelveHour = in.ConsumeBool();
    env.useUTC = in.ConsumeBool();
    env.reducedMotion = in.ConsumeBool();
    env.widgetCompact = in.ConsumeBool();
    env.widgetRendering = in.ConsumeBool();
    env.vibrant = in.ConsumeBool();
    env.temperatureFahrenheit = in.ConsumeBool();
    env.palette = somePalette(in);
    const auto& variants = type.descriptor().variants;
    // Gives one of the face's own variants, arbitrary text that need not name one, or the default
    // left as it is. A face without variants goes straight to the second test.
    if (!variants.isEmpty() && in.ConsumeBool())
        env.variantID = variants[in.ConsumeIntegralInRange<qsizetype>(0, variants.size() - 1)].id;
    else if (in.ConsumeBool())
        env.variantID = QString::fromStdString(in.ConsumeRandomLengthString(12));
    if (in.ConsumeBool())
        env.language = QString::fromStdString(in.ConsumeRandomLengthString(8));
    if (in.ConsumeBool()) {
        ScreenData screen = ScreenData::mock();
        // The snapshot's numbers bent out of shape too.
        if (screen.weather && in.ConsumeBool()) {
            screen.weather->temperatureC = someDouble(in, screen.weather->temperatureC);
            for (auto& hour : screen.weather->hourly)
                hour.temperatureC = someDouble(in, hour.temperatureC);
        }
        env.data = screen;
    }

    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    GraphicsContext context(image, scale);
    // The picture is not compared with anything: an input fails only when drawing crashes, hangs
    // or trips a sanitizer.
    face->render(context, faceSize, date, env);
    return 0;
}
