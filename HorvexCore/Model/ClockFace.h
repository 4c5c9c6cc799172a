#pragma once

#include "Model/WidgetTier.h"
#include "Model/ScreenData.h"
#include "Model/FacePalette.h"
#include "Platform/Date.h"

#include <QHashFunctions>
#include <QList>
#include <QSizeF>
#include <QString>
#include <cmath>
#include <optional>

namespace horvex {

class GraphicsContext;

// Canvas size in points.
using SizeF = QSizeF;

// Whether a canvas has a finite, positive area; faces draw nothing on any other.
inline bool isDrawable(SizeF size)
{
    return size.width() > 0 && size.height() > 0 && std::isfinite(size.width()) && std::isfinite(size.height());
}

struct FaceVariant {
    QString id;
    QString name;
    friend bool operator==(const FaceVariant&, const FaceVariant&) = default;
};

inline size_t qHash(const FaceVariant& v, size_t seed = 0) { return qHashMulti(seed, v.id, v.name); }

enum class FaceCadence { perSecond, continuous };
enum class FaceThemeBehavior { global, custom, fixed };
enum class IndexTileShape { square, landscape, horizontal };

// A face's catalogue record.
struct FaceDescriptor {
    QString id;
    QString name;
    QString blurb;
    QList<FaceVariant> variants;
    QStringList languages;
    QList<FacePalette> customPalettes;
    FaceThemeBehavior themeBehavior = FaceThemeBehavior::global;
    FaceCadence cadence = FaceCadence::perSecond;
    WidgetTier minWidgetTier = WidgetTier::small;

    // Without an explicit theme behaviour, a face with custom palettes is `custom`, else `global`.
    FaceDescriptor(QString id, QString name, QString blurb, QList<FaceVariant> variants, QStringList languages,
                   QList<FacePalette> customPalettes, std::optional<FaceThemeBehavior> themeBehavior,
                   FaceCadence cadence, WidgetTier minWidgetTier)
        : id(std::move(id)), name(std::move(name)), blurb(std::move(blurb)), variants(std::move(variants)),
          languages(std::move(languages)), customPalettes(std::move(customPalettes)),
          themeBehavior(themeBehavior.value_or(this->customPalettes.isEmpty() ? FaceThemeBehavior::global
                                                                              : FaceThemeBehavior::custom)),
          cadence(cadence), minWidgetTier(minWidgetTier)
    {
    }
};

// What a face is told when it renders one frame.
struct FaceEnvironment {
    bool twelveHour = false;
    bool useUTC = false;
    std::optional<QString> variantID;
    std::optional<QString> language;
    bool reducedMotion = false;
    FacePalette palette = FacePalette::bio();
    bool widgetCompact = false;
    bool widgetRendering = false;
    bool vibrant = false;
    bool temperatureFahrenheit = false;
    std::optional<ScreenData> data;
};

// Every face: a stateless type with a static descriptor that draws one whole
// frame for a canvas size, an instant and an environment.
class ClockFace {
public:
    virtual ~ClockFace() = default;
    virtual const FaceDescriptor& faceDescriptor() const = 0;
    virtual void render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const = 0;
    // Whether the picture of a per-second face stays the same through each minute (it shows
    // nothing finer than the minute), so its host need only draw it when the minute turns.
    virtual bool changesOnlyOnTheMinute(const FaceEnvironment&) const { return false; }
};

} // namespace horvex
