#pragma once

#include "Platform/Date.h"

#include <QList>
#include <QString>
#include <QTimeZone>
#include <QUrl>

namespace horvex {

// One compliment of the compiled-in snapshot.
struct Compliment {
    QString sourceID;  // 16 lower-case hexadecimal digits
    QString text;
    int upvotes = 0;
    int downvotes = 0;
    QString createdAt;
    QString source;
    QString status;
    QString credit;

    QString id() const { return sourceID; }
    friend bool operator==(const Compliment&, const Compliment&) = default;
};

// The daily compliment: 61 records frozen from a public compliments service,
// and the rule that shows every device the same one on the same calendar day
// and each of them once in any 61 days.
namespace ComplimentCatalog {

QString sourceName();
const QUrl& sourceURL();
QString sourceRepository();
QString sourceSnapshotPath();
QString sourceLastUpdated();
const QList<Compliment>& all();

// The compliment of the calendar day (in the zone's calendar) holding `date`.
const Compliment& compliment(Date date, const QTimeZone& zone);
// The index into `all()` for that day.
int index(Date date, const QTimeZone& zone);
// The start of the next calendar day in the zone: when the pick changes.
Date nextSelectionDate(Date after, const QTimeZone& zone);

} // namespace ComplimentCatalog

} // namespace horvex
