/*
 * Turns placed widgets into JSON entries and back, and rebuilds the typed intents from a
 * placement's string map. Reading takes no lock and yields just the entries this program can show.
 * Changing goes through one locked cycle: the file is read again, the changes are made on its raw
 * JSON, and the whole document is written back. Because the cycle works on raw JSON and not on
 * parsed placements, entries and members that reading skips survive a write.
 */
#include "WidgetPlacements.h"

#include "Platform/Storage/DamagedFile.h"
#include "Platform/Storage/DefaultsStore.h"
#include "Platform/Storage/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QLockFile>
#include <QUuid>

namespace horvex {

namespace {

// Keeps a missing key apart from one stored with an empty string: the first gives nullopt, the
// second an empty value.
std::optional<QString> value(const QMap<QString, QString>& map, const char* key)
{
    const QString k = QString::fromLatin1(key);
    if (!map.contains(k))
        return std::nullopt;
    return map.value(k);
}

} // namespace

// A kind the bundle does not know falls back to the compact clock, and a missing key is passed on
// as nullopt, so an intent comes back either way.
ClockWidgetIntent WidgetPlacement::clockIntent() const
{
    const auto d = descriptor();
    return ClockWidgetIntent::fromIdentifiers(d ? d->clockKind : ClockWidgetKind::compact, value(configuration, "face"),
                                              value(configuration, "theme"), value(configuration, "language"),
                                              value(configuration, "variant"));
}

// Starts from the tier's own intent and replaces its utility only when the stored id is still
// found in that intent's collection. A missing or unknown id therefore leaves the tier's choice in
// place.
UtilityWidgetIntent WidgetPlacement::utilityIntent() const
{
    const auto d = descriptor();
    UtilityWidgetIntent intent = UtilityWidgetIntent::forTier(d ? d->tier : WidgetTier::small);
    if (const auto id = value(configuration, "utility")) {
        const QList<WidgetEntity> found = UtilityQuery{intent.collectionID}.entities({*id});
        if (!found.isEmpty())
            intent.utility = found.first();
    }
    return intent;
}

// Gives nullopt for an unknown kind. Otherwise the defaults are stored as identifiers under the
// same keys that clockIntent and utilityIntent read. Nothing is written to the file here; that
// takes an add change passed to apply.
std::optional<WidgetPlacement> WidgetPlacement::make(const QString& kind, QPoint position)
{
    const auto d = HorvexWidgetsBundle::widget(kind);
    if (!d)
        return std::nullopt;
    WidgetPlacement p;
    p.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    p.kind = kind;
    p.position = position;
    if (d->isClock) {
        const auto face = FaceQuery{d->clockKind}.defaultResult();
        if (face)
            p.configuration.insert(QStringLiteral("face"), face->id);
        // The theme, language and variant defaults are asked for this face, so the face has to be
        // settled first. Without one, the three queries get nullopt.
        const std::optional<QString> faceID = face ? std::optional<QString>(face->id) : std::nullopt;
        if (const auto e = ThemeQuery{faceID}.defaultResult())
            p.configuration.insert(QStringLiteral("theme"), e->id);
        if (const auto e = LanguageQuery{faceID}.defaultResult())
            p.configuration.insert(QStringLiteral("language"), e->id);
        if (const auto e = VariantQuery{faceID}.defaultResult())
            p.configuration.insert(QStringLiteral("variant"), e->id);
    } else if (const auto utility = UtilityQuery::forTier(d->tier).defaultResult()) {
        p.configuration.insert(QStringLiteral("utility"), utility->id);
    }
    return p;
}

namespace WidgetPlacements {

namespace {

const QString widgetsMember = QStringLiteral("widgets");
const QString versionMember = QStringLiteral("version");
const QString idMember = QStringLiteral("id");
const QString configurationMember = QStringLiteral("configuration");
// A write takes milliseconds; a lock this old belongs to a process that hung.
// (A lock whose owner has died is broken at once: QLockFile checks the owner's pid.)
constexpr int staleLockMs = 10000;
// Far past what 64 widgets, or thousands, take; a file larger than this is not a list of ours.
constexpr qint64 maximumFileBytes = 16 * 1024 * 1024;

// For any state but readable the root is empty.
struct Stored {
    QJsonObject root;  // the whole file, with what this version does not know
    FileState state = FileState::absent;
};

Stored readStored(const QString& path)
{
    // Only a regular file is read: a pipe at the name would hold the host up for good.
    const WholeFile::ReadResult file = WholeFile::read(path, maximumFileBytes);
    // The split matters to apply: a damaged file is moved aside and replaced, while an unreadable
    // one is left alone.
    switch (file.state) {
    case WholeFile::ReadState::absent:
        return {{}, FileState::absent};
    case WholeFile::ReadState::unreadable:
    case WholeFile::ReadState::notRegular:
        return {{}, FileState::unreadable};
    case WholeFile::ReadState::tooLarge:
        return {{}, FileState::damaged};
    case WholeFile::ReadState::read:
        break;
    }
    // A blank file holds nothing worth keeping, so it counts as absent and is not set aside as
    // damaged.
    if (file.bytes.trimmed().isEmpty())
        return {{}, FileState::absent};
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return {{}, FileState::damaged};
    const QJsonObject root = doc.object();
    // A missing list is fine and reads as empty. One of another type must be caught here, because
    // toArray would turn it into an empty array and the next write would replace it.
    if (root.contains(widgetsMember) && !root.value(widgetsMember).isArray())
        return {{}, FileState::damaged};
    return {root, FileState::readable};
}

QJsonObject entryFor(const WidgetPlacement& p)
{
    QJsonObject c;
    for (auto it = p.configuration.begin(); it != p.configuration.end(); ++it)
        c.insert(it.key(), it.value());
    return QJsonObject{{idMember, p.id},
                       {QStringLiteral("kind"), p.kind},
                       {QStringLiteral("x"), p.position.x()},
                       {QStringLiteral("y"), p.position.y()},
                       {configurationMember, c}};
}

// The empty id is refused because an entry without an id also reads as an empty string and would
// match it.
bool isEntryOf(const QJsonValue& entry, const QString& id)
{
    return entry.isObject() && entry.toObject().value(idMember).toString() == id && !id.isEmpty();
}

// Changes only what the change names: every other member of the entry, and
// every other entry, stays as stored.
void applyChange(QJsonArray& entries, const Change& change)
{
    const WidgetPlacement& p = change.placement;
    if (change.kind == Change::Kind::add) {
        entries.append(entryFor(p));
        return;
    }
    // Runs backwards so that removeAt shifts only entries already visited: with three entries,
    // removing index 1 moves the last one to 1, and the loop goes on to 0. There is no early exit,
    // so entries sharing an id are all changed.
    for (qsizetype i = entries.size() - 1; i >= 0; --i) {
        if (!isEntryOf(entries.at(i), p.id))
            continue;
        if (change.kind == Change::Kind::remove) {
            entries.removeAt(i);
            continue;
        }
        QJsonObject entry = entries.at(i).toObject();
        if (change.kind == Change::Kind::move) {
            entry.insert(QStringLiteral("x"), p.position.x());
            entry.insert(QStringLiteral("y"), p.position.y());
        } else {
            // Merges key by key: a stored key the change does not name keeps its value.
            QJsonObject c = entry.value(configurationMember).toObject();
            for (auto it = p.configuration.begin(); it != p.configuration.end(); ++it)
                c.insert(it.key(), it.value());
            entry.insert(configurationMember, c);
        }
        // The entry edited above is a copy, so it has to be put back into the array.
        entries.replace(i, entry);
    }
}

} // namespace

QString filePath()
{
    return DefaultsStore::directoryPath() + QStringLiteral("/widgets.json");
}

Contents read(const QString& path)
{
    const Stored stored = readStored(path);
    Contents contents;
    contents.state = stored.state;
    for (const QJsonValue& v : stored.root.value(widgetsMember).toArray()) {
        const QJsonObject o = v.toObject();
        WidgetPlacement p;
        p.id = o.value(idMember).toString();
        p.kind = o.value(QStringLiteral("kind")).toString();
        // Skipped entries are missing from the result but stay in the file.
        if (p.id.isEmpty() || !HorvexWidgetsBundle::widget(p.kind))
            continue;
        // A missing or non-numeric coordinate reads as 0. Each axis is judged alone and loses its
        // fraction: x 2000000 with y 50.7 becomes (0, 50). The bound also keeps the conversion to
        // int in range.
        const double x = o.value(QStringLiteral("x")).toDouble();
        const double y = o.value(QStringLiteral("y")).toDouble();
        // Anything beyond any screen is brought back to the origin.
        p.position = QPoint(std::abs(x) < 1e6 ? int(x) : 0, std::abs(y) < 1e6 ? int(y) : 0);
        const QJsonObject c = o.value(configurationMember).toObject();
        for (auto it = c.begin(); it != c.end(); ++it)
            if (it.value().isString())
                p.configuration.insert(it.key(), it.value().toString());
        contents.placements.append(p);
    }
    return contents;
}

// Applies the changes in list order and writes them in a single write. The lock is held until the
// function returns, so it covers both the read and the write.
Result apply(const QList<Change>& changes, int waitMs, const QString& path)
{
    // The lock file lives in this folder, so the folder must exist before locking.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return {};
    // Beside the file really written, so hosts reaching it through links share the lock.
    QLockFile lock(WholeFile::writtenPath(path) + QStringLiteral(".lock"));
    lock.setStaleLockTime(staleLockMs);
    // Busy means someone else holds the lock and a later try can succeed; other lock errors, such
    // as a folder without write permission, count as failed.
    if (!lock.tryLock(waitMs))
        return {lock.error() == QLockFile::LockFailedError ? Outcome::busy : Outcome::failed, {}};

    Result result;
    // Must be read after the lock is taken, or a change another host wrote in between would be
    // lost.
    Stored stored = readStored(path);
    if (stored.state == FileState::unreadable)
        return result;
    if (stored.state == FileState::damaged) {
        // When the damaged file cannot be set aside, nothing is written over it.
        result.keptAside = keepDamagedFileAside(path);
        if (result.keptAside.isEmpty())
            return result;
        stored = {};
    }
    // An empty list still sets a damaged file aside but creates no new file.
    if (changes.isEmpty()) {
        result.outcome = Outcome::written;
        return result;
    }
    QJsonObject root = stored.root;
    QJsonArray entries = root.value(widgetsMember).toArray();
    for (const Change& change : changes)
        applyChange(entries, change);
    root.insert(widgetsMember, entries);
    // A newer version's number stays: its entries are all still there.
    if (!root.contains(versionMember))
        root.insert(versionMember, 1);
    if (WholeFile::write(path, QJsonDocument(root).toJson(QJsonDocument::Indented)))
        result.outcome = Outcome::written;
    return result;
}

} // namespace WidgetPlacements

} // namespace horvex
