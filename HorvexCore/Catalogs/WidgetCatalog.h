#pragma once

#include "Model/WidgetTier.h"
#include "Model/ClockFace.h"
#include "Platform/Date.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace horvex {

// The faces offered for one widget size.
struct WidgetCollection {
    QString id;
    QString name;
    WidgetTier tier = WidgetTier::small;
    QStringList faceIDs;  // in the order they are offered
};

namespace WidgetCatalog {

// "compact", "standard", "showcase", "extra-large", in that order.
const QList<WidgetCollection>& collections();
// Exact, case-sensitive id match; absent when no collection has the id.
std::optional<WidgetCollection> collection(const QString& id);
// For the compiled-in ids only: a missing collection is a programming error and
// stops the process with "Unknown widget collection id " and the id.
WidgetCollection requiredCollection(const QString& id);
// The registry's descriptors for the ids, in order (repeats kept, unknown ids left out).
QList<FaceDescriptor> descriptors(const QStringList& faceIDs);
QList<FaceDescriptor> descriptors(const WidgetCollection& collection);
// The faces of the lock-screen widget families: none.
const QStringList& lockFaceIDs();
QList<FaceDescriptor> lockDescriptors();

} // namespace WidgetCatalog

// The entry dates of widget timelines.
namespace WidgetTimelinePlanner {

enum class Resolution { minute, fiveMinutes };

// Seconds between two entries: 60 or 300.
double step(Resolution resolution);
// Five-minute entries for the word clock, one-minute entries for every other face.
Resolution resolution(const QString& faceID);
// 3600 s for minutes, 18000 s for five-minute steps.
double defaultWindow(Resolution resolution);
// max(1, trunc(window / step)) dates on the step grid counted from the 1970 epoch
// in UTC, the first at or before `start`.
QList<Date> entryDates(Date start, Resolution resolution, double window);

} // namespace WidgetTimelinePlanner

} // namespace horvex
