/*
 * Sorts the clock faces into named groups and derives from them the lists used for browsing. The
 * group table names faces by id, and the registry decides which of those ids exist and at what
 * position. Navigation covers every registered face once, adding faces outside the groups at the
 * end, while the ungrouped list reports those faces by id. The overloads that take a table run the
 * same logic on groups other than the built-in ones.
 */
#include "Model/ClockGrouping.h"

#include "Model/FaceRegistry.h"

#include <QSet>

namespace horvex {

// The parameters share the members' names and faceIDs has been moved from by the time the body
// runs, so the body must read this->faceIDs; the bare name would mean the emptied parameter. A
// given default is stored as is, without checking that it is in the list.
ClockGroup::ClockGroup(QString id, QString name, QStringList faceIDs, std::optional<QString> defaultFaceID)
    : id(std::move(id)), name(std::move(name)), faceIDs(std::move(faceIDs))
{
    if (defaultFaceID)
        this->defaultFaceID = *defaultFaceID;
    else
        this->defaultFaceID = this->faceIDs.isEmpty() ? QStringLiteral("wordclock") : this->faceIDs.first();
}

namespace ClockGrouping {

const QList<ClockGroup>& groups()
{
    // Group order sets the order of the navigation genres, and id order sets the order within
    // each. An id must match the registry's spelling exactly; one the registry does not know is
    // skipped by navGenres and descriptors without any error.
    static const QList<ClockGroup> table{
        ClockGroup(QStringLiteral("circular-analog"), QStringLiteral("Circular & Analog"),
                   {QStringLiteral("dial"), QStringLiteral("braun"), QStringLiteral("vernier"),
                    QStringLiteral("concentric"), QStringLiteral("anti-grid"), QStringLiteral("rotor"),
                    QStringLiteral("carousel"), QStringLiteral("orbital")},
                   QStringLiteral("dial")),
        ClockGroup(QStringLiteral("digital-numeric"), QStringLiteral("Digital & Numeric"),
                   {QStringLiteral("neon"), QStringLiteral("binary"), QStringLiteral("fibonacci"),
                    QStringLiteral("digit-cascade"), QStringLiteral("flipboard"), QStringLiteral("reflow")},
                   QStringLiteral("neon")),
        ClockGroup(QStringLiteral("words-type"), QStringLiteral("Words & Type"),
                   {QStringLiteral("wordclock"), QStringLiteral("spoken"), QStringLiteral("about-time"),
                    QStringLiteral("inkwell-ledger"), QStringLiteral("syntax-tree"), QStringLiteral("plainlanguage")},
                   QStringLiteral("wordclock")),
        ClockGroup(QStringLiteral("glyphs-codes"), QStringLiteral("Glyphs & Codes"),
                   {QStringLiteral("ascii-globe"), QStringLiteral("cipher"), QStringLiteral("kaktovik"),
                    QStringLiteral("maya")},
                   QStringLiteral("ascii-globe")),
        ClockGroup(QStringLiteral("calendar-jokes"), QStringLiteral("Calendar & Jokes"),
                   {QStringLiteral("hex-color"), QStringLiteral("circular-calendar"), QStringLiteral("year")},
                   QStringLiteral("hex-color")),
        ClockGroup(QStringLiteral("sky-astronomy"), QStringLiteral("Sky & Astronomy"),
                   {QStringLiteral("quellor-sky"), QStringLiteral("cosmic"), QStringLiteral("aurora"),
                    QStringLiteral("warp"), QStringLiteral("moon-track"), QStringLiteral("planetary-hours"),
                    QStringLiteral("day-arc")},
                   QStringLiteral("quellor-sky")),
        ClockGroup(QStringLiteral("weather-environment"), QStringLiteral("Weather & Environment"),
                   {QStringLiteral("tide"), QStringLiteral("wordWeather"), QStringLiteral("elements")},
                   QStringLiteral("tide")),
        ClockGroup(QStringLiteral("abstract-generative"), QStringLiteral("Abstract & Generative"),
                   {QStringLiteral("lorenz"), QStringLiteral("mandaza"), QStringLiteral("polyrhythm"),
                    QStringLiteral("ishihara"), QStringLiteral("manifold"), QStringLiteral("bloom"),
                    QStringLiteral("flow-field"), QStringLiteral("mycelium"), QStringLiteral("crystal")},
                   QStringLiteral("lorenz")),
        ClockGroup(QStringLiteral("artistic-scenes"), QStringLiteral("Artistic Scenes"), {QStringLiteral("lumina")},
                   QStringLiteral("lumina")),
    };
    return table;
}

QList<QList<int>> navGenres()
{
    return navGenres(groups());
}

// Returns registry positions, not ids. Each group gives one inner list, and every registered face
// left over then gets a list of its own, in registry order. With groups {a, b} and {b, c} at
// positions 0, 1, 2 and a further face at 3, the result is {0, 1}, {2}, {3}.
QList<QList<int>> navGenres(const QList<ClockGroup>& table)
{
    QList<QList<int>> genres;
    // Shared across all groups, so a face listed twice stays with the first group that names it.
    QSet<int> used;
    for (const ClockGroup& group : table) {
        QList<int> positions;
        for (const QString& id : group.faceIDs) {
            const auto position = FaceRegistry::index(id);
            if (!position || used.contains(*position))
                continue;
            used.insert(*position);
            positions.append(*position);
        }
        // Groups with nothing left are dropped, so an index into the result need not equal the
        // group's index in the table.
        if (!positions.isEmpty())
            genres.append(positions);
    }
    // Positions count the full catalogue; only registered faces can be listed.
    for (const auto& type : FaceRegistry::all())
        if (!used.contains(type.position))
            genres.append(QList<int>{type.position});
    return genres;
}

// Follows the group's own order and, unlike navGenres, does not remove repeated ids.
QList<FaceDescriptor> descriptors(const ClockGroup& group)
{
    QList<FaceDescriptor> list;
    for (const QString& id : group.faceIDs)
        if (auto d = FaceRegistry::descriptor(id))
            list.append(*d);
    return list;
}

QStringList ungroupedFaceIDs()
{
    return ungroupedFaceIDs(groups());
}

QStringList ungroupedFaceIDs(const QList<ClockGroup>& table)
{
    // Gathers the ids of all groups first, so the pass over the registry needs one lookup per face
    // and the result comes out in registry order.
    QSet<QString> grouped;
    for (const ClockGroup& group : table)
        for (const QString& id : group.faceIDs)
            grouped.insert(id);
    QStringList ids;
    for (const FaceDescriptor& d : FaceRegistry::descriptors())
        if (!grouped.contains(d.id))
            ids.append(d.id);
    return ids;
}

} // namespace ClockGrouping
} // namespace horvex
