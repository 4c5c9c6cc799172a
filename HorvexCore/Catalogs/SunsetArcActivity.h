#pragma once

#include "Model/ScreenData.h"
#include "Platform/Date.h"
#include "Platform/Surface/GraphicsContext.h"

#include <QSizeF>
#include <QString>

#include <optional>
#include <variant>

namespace horvex {

// A timed activity from the moment the user starts it until the local sunset,
// at most eight hours: the plan, why it cannot start, and its two views.
struct SunsetArcActivityPlan {
    static constexpr double maximumDuration = 28800;  // seconds

    Date startedAt;
    Date sunrise;
    Date sunset;
    GeoLocation location;
    QString timeZoneIdentifier;

    // Why the activity cannot start, with a message for the user.
    struct Unavailability {
        enum class Kind { outsideDaylight, tooEarly, locationUnavailable, locationTimeZoneUnavailable, noHorizonCrossing };
        Kind kind = Kind::locationUnavailable;
        std::optional<Date> date;  // outsideDaylight: the next sunrise; tooEarly: when it becomes available
        QString timeZoneIdentifier;

        QString message(bool twelveHour) const;
        friend bool operator==(const Unavailability&, const Unavailability&) = default;
    };

    // A plan, or why there is none.
    static std::variant<SunsetArcActivityPlan, Unavailability> make(Date now, const std::optional<GeoLocation>& location);

    // From sunrise (0) to sunset (1), clamped.
    double progress(Date at) const;
    // Seconds until sunset, never below 0.
    double remaining(Date at) const;
    // "h:mm a" or "HH:mm" in the zone; "—" when the zone does not exist.
    static QString timeString(Date date, bool twelveHour, const QString& timeZoneIdentifier);

    friend bool operator==(const SunsetArcActivityPlan&, const SunsetArcActivityPlan&) = default;
};

// The time left until sunset, or "Done" / "Sunset" once complete.
struct SunsetArcCountdownView {
    Date startedAt;
    Date sunset;
    bool complete = false;
    bool compact = false;

    QString text(Date now) const;  // "2:05:09" while running
    QString accessibilityLabel() const { return QStringLiteral("Daylight remaining"); }
    QString accessibilityValue(Date now) const;
    void render(GraphicsContext& context, QSizeF size, Date now, const Font& font, Color color) const;
};

// The sun travelling along an arc from sunrise to sunset.
struct SunsetArcProgressView {
    Date sunrise;
    Date sunset;
    bool compact = false;

    double fraction(Date now) const;
    double minimumHeight() const { return compact ? 25 : 44; }
    void render(GraphicsContext& context, QSizeF size, Date now, bool isLuminanceReduced) const;
};

// How the progress view draws a fraction 0...1.
struct SunsetArcProgressStyle {
    bool isLuminanceReduced = false;
    bool compact = false;

    // The arc point at t in 0...1 for a drawing of width W and height H.
    PointF point(double t, double W, double H) const;
    void draw(GraphicsContext& context, QSizeF size, double fraction) const;
};

} // namespace horvex
