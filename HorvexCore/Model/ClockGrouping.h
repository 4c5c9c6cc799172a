#pragma once

#include "Model/ClockFace.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace horvex {

// A named group of faces for navigation.
struct ClockGroup {
    QString id;
    QString name;
    QStringList faceIDs;  // display order; ids the registry does not know are skipped by readers
    QString defaultFaceID;

    ClockGroup() = default;
    // Without a default, the first face id, or "wordclock" when there are none.
    ClockGroup(QString id, QString name, QStringList faceIDs, std::optional<QString> defaultFaceID = std::nullopt);

    friend bool operator==(const ClockGroup&, const ClockGroup&) = default;
};

namespace ClockGrouping {

// The nine groups in navigation order.
const QList<ClockGroup>& groups();

// The catalogue in navigation order as catalogue positions: one list per group
// (faces not registered, or already used, skipped; empty lists left out), then one
// single-element list per registered face that no group used, in catalogue order.
QList<QList<int>> navGenres();
// The same over any group table (the navigation order is derived from the table).
QList<QList<int>> navGenres(const QList<ClockGroup>& groups);

// The registered descriptors of a group's faces, in the group's order.
QList<FaceDescriptor> descriptors(const ClockGroup& group);

// Registered catalogue faces that no group lists, in catalogue order.
QStringList ungroupedFaceIDs();
QStringList ungroupedFaceIDs(const QList<ClockGroup>& groups);

} // namespace ClockGrouping

} // namespace horvex
