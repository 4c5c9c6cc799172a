#pragma once

#include "Model/WidgetTier.h"

#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace horvex {

// The five clock-widget kinds. The raw value is the widget kind string.
enum class ClockWidgetKind { compact, standard, showcase, lockScreen, extraLarge };

inline constexpr std::array<ClockWidgetKind, 5> allClockWidgetKinds{
    ClockWidgetKind::compact, ClockWidgetKind::standard, ClockWidgetKind::showcase, ClockWidgetKind::lockScreen,
    ClockWidgetKind::extraLarge};

// "CompactWidget", "StandardWidget", "ShowcaseWidget", "ClockLockWidget", "ExtraLargeWidget".
QString rawValue(ClockWidgetKind kind);
// The size a person chooses on the Widgets page for this kind: "Small", "Medium", "Large" or
// "Extra Large" ("Lock Screen" for the lock screen's), the word every name of a widget starts with.
QString sizeName(ClockWidgetKind kind);
QString sizeName(WidgetTier tier);
// Exactly one of the five raw values, else nothing.
std::optional<ClockWidgetKind> clockWidgetKindFromRawValue(const QString& raw);

// The faces a widget of this kind may show, in catalogue order: the face ids of
// its widget collection that the face registry knows (none for the lock screen).
QStringList allowedFaceIDs(ClockWidgetKind kind);
// The face a widget of this kind falls back to: the word clock where the kind
// prefers and allows it, else its first allowed face, else the word clock.
QString fallbackFaceID(ClockWidgetKind kind);

} // namespace horvex
