#pragma once

#include "Model/ClockFace.h"
#include "Platform/Surface/GraphicsContext.h"

#include <optional>

namespace horvex {

// A split face: the hour spelled out in words beside a current-conditions
// weather panel over a lit sky with drifting clouds; three centred lines in a
// compact widget.
class WordWeatherFace : public ClockFace {
public:
    static const FaceDescriptor& descriptor();
    const FaceDescriptor& faceDescriptor() const override { return descriptor(); }
    void render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const override;

    // Spoken forms: "o'clock", "oh five", "nineteen", "forty-five". A minute
    // outside 0...59 gives an empty string.
    static QString minuteWords(int minute);
    // "twelve" for 0 and 12, "one" ... "eleven".
    static QString hourWord(int hour);
    // "at night", "in the morning", "in the afternoon", "in the evening".
    static QString dayPartPhrase(int hour);
    // The name of a WMO weather code; an em dash for codes without one.
    static QString conditionName(qint64 code);

    // What the weather panel shows, after units and rounding. A value without a
    // trustworthy whole-number form (missing from live data, not finite, or out
    // of the physical range) is absent and drawn as a dash.
    struct Shown {
        std::optional<qint64> temperature;
        qint64 conditionCode = 0;
        std::optional<qint64> high;
        std::optional<qint64> low;
        std::optional<qint64> felt;
        std::optional<qint64> wind;
        std::optional<qint64> humidity;
        QString unit;       // "°C" or "°F"
        bool sample = true; // the values are the built-in sample, not live weather
        QString age;        // how old a stale reading is ("3 H AGO"); empty for the present
    };
    // The values shown at `date`: a stale reading still counts, with its age; one a day old
    // or older does not.
    static Shown shownValues(const FaceEnvironment& env, Date date);
    // "LISBON · NOW", "LISBON · 3 H AGO" for a stale reading, or "RIGHT NOW · OUTSIDE"
    // without a place.
    static QString panelTitle(const FaceEnvironment& env, Date date);

    static void drawWordsPanel(GraphicsContext& context, const FacePalette& palette, Date date,
                               const FaceEnvironment& env, const RectF& rect);
    static void drawWeatherBackdrop(GraphicsContext& context, const FacePalette& palette, const FaceEnvironment& env,
                                    Date date, const RectF& rect);
    static void drawClouds(GraphicsContext& context, const FacePalette& palette, Date date,
                           const FaceEnvironment& env, const RectF& rect);
};

} // namespace horvex
