#pragma once

#include "ClockWidgetIntent.h"
#include "UtilityWidgetIntent.h"
#include "WidgetBundle.h"

#include <QList>
#include <QMap>
#include <QPoint>
#include <QString>

#include <optional>

namespace horvex {

// One widget on the desktop: where it sits and its choices as entity ids
// ("face", "theme", "language", "variant" for a clock; "utility" for a utility).
struct WidgetPlacement {
    QString id;
    QString kind;
    QPoint position;
    QMap<QString, QString> configuration;

    friend bool operator==(const WidgetPlacement&, const WidgetPlacement&) = default;

    std::optional<WidgetDescriptor> descriptor() const { return HorvexWidgetsBundle::widget(kind); }
    // The configuration as the provider reads it, resolved through the queries.
    ClockWidgetIntent clockIntent() const;
    UtilityWidgetIntent utilityIntent() const;
    // A new widget of a kind, its choices seeded by the queries' defaults.
    static std::optional<WidgetPlacement> make(const QString& kind, QPoint position);
};

// The host's own file of placed widgets: $XDG_CONFIG_HOME/rarirad-erud/widgets.json.
//
// Several hosts of one user may share the file (two sessions on one home
// folder), and a newer version of the program may have written things this one
// does not know. So the file is never written whole from memory: each change
// (a widget added, removed, moved or configured) is applied to the file as it
// stands, under the file's lock ("widgets.json.lock"), and everything the
// change does not touch stays exactly as it was: entries of unknown kinds,
// configuration values that are not strings, members this version does not
// know, the file's own "version".
//
// Reading skips what it cannot show (unknown kinds, entries without an id). A
// file of the wrong shape (not JSON, not an object, "widgets" not a list) is
// kept aside as "widgets.json.corrupt" (or ".corrupt.N") before anything is
// written over it. A file that exists but cannot be opened is never replaced.
namespace WidgetPlacements {

// The most widgets one host places: each is a window of its own, and a file
// with thousands of entries must not open thousands of windows.
constexpr int maximumCount = 64;

QString filePath();

enum class FileState {
    absent,      // no file yet
    readable,    // read as it stands
    damaged,     // not of the file's shape: reads as empty
    unreadable,  // exists but cannot be opened: reads as empty, and is never written over
};

struct Contents {
    QList<WidgetPlacement> placements;  // the entries this version can show, in file order
    FileState state = FileState::absent;
};
Contents read(const QString& path = filePath());
// The placements alone.
inline QList<WidgetPlacement> load(const QString& path = filePath()) { return read(path).placements; }

// One change to the file.
struct Change {
    enum class Kind {
        add,        // appends `placement`
        remove,     // removes the entries with `placement.id`
        move,       // sets the position of the entries with `placement.id`
        configure,  // sets each choice of `placement.configuration` on the entries with its id
    };
    Kind kind;
    WidgetPlacement placement;

    friend bool operator==(const Change&, const Change&) = default;
};

enum class Outcome {
    written,  // the changes are in the file
    busy,     // another writer holds the lock: nothing was written, try again later
    failed,   // the file cannot be read or written: nothing was written
};
struct Result {
    Outcome outcome = Outcome::failed;
    QString keptAside;  // where a damaged file was kept, when one was
};

// Applies the changes in order to the file as it stands and writes it, under
// the lock, waiting for the lock at most `waitMs` (0: not at all). A damaged
// file is kept aside first; with no changes, that is all that happens.
Result apply(const QList<Change>& changes, int waitMs, const QString& path = filePath());

} // namespace WidgetPlacements

} // namespace horvex
