#pragma once

#include "Model/ClockDetailSource.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace horvex {

// The request to open one clock: which face, from where, optionally from which
// category, and the faces the host pages through.
struct ClockDetailContext {
    QString faceID;
    ClockDetailSource source = ClockDetailSource::legacyGallery;
    std::optional<QString> categoryID;
    QStringList orderedFaceIDs;

    // Normalised: an unregistered face becomes "wordclock"; unregistered ids are
    // dropped from the list; a list without the face becomes just that face.
    static ClockDetailContext make(const QString& faceID, ClockDetailSource source,
                                   const std::optional<QString>& categoryID, const QStringList& orderedFaceIDs);
    // A context without browsing information.
    static ClockDetailContext legacy(const QString& faceID);

    // JSON object with "faceID", "source", "orderedFaceIDs" and, when present, "categoryID".
    QJsonObject toJson() const;
    // Stores the values as read, without consulting the registry. Absent when a
    // required key is missing, has the wrong type, or the source is unknown.
    static std::optional<ClockDetailContext> fromJson(const QJsonObject& object);

    friend bool operator==(const ClockDetailContext&, const ClockDetailContext&) = default;
};

} // namespace horvex
