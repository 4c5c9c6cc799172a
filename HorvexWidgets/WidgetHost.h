#pragma once

#include "WidgetPlacements.h"

#include <QList>
#include <QLocalServer>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <optional>

namespace horvex {

class WidgetWindow;

// The desktop widget host: one window per placed widget (at most
// `WidgetPlacements::maximumCount`), the placements file kept up to date, new
// timelines for every widget when the application announces
// `reloadAllTimelines` on the session bus, and a click handed to the
// application's link handler.
//
// A later start hands its new widget to the running host. Two ways lead there,
// both to `addWidget`: `AddWidget` on the session bus, and, for a session
// without a bus, a local socket in this user's private runtime folder (one per
// configuration folder and display, so two sessions each keep their own host).
//
// Each change is written to the placements file as one change applied to the
// file as it stands (see WidgetPlacements), so hosts of other sessions on the
// same file keep their widgets. The window never waits for another writer: a
// change that finds the file's lock taken is kept and written shortly after,
// at the latest when the host ends.
class WidgetHost : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.tarnwick.horvex.Widgets")
public:
    static QString serviceName() { return QStringLiteral("com.tarnwick.horvex.Widgets"); }
    static QString objectPath() { return QStringLiteral("/com/tarnwick/horvex/Widgets"); }
    // How long a waiting change rests before the next try at the lock.
    static constexpr int retryIntervalMs = 150;

    explicit WidgetHost(QString placementsPath = WidgetPlacements::filePath(), QObject* parent = nullptr);
    // Writes what still waits for the lock.
    ~WidgetHost() override;

    // Opens a window for every stored placement (up to the cap); listens on the
    // session bus when there is one and on the local socket. False when
    // another host already runs for this session.
    bool start();
    const QList<WidgetWindow*>& windows() const { return m_windows; }
    QList<WidgetPlacement> placements() const;
    // What the user should be told about the start: a damaged or unreadable
    // file, widgets left out past the cap. Each said once, when it happened.
    const QStringList& notices() const { return m_notices; }
    // Changes not yet in the file.
    qsizetype pendingChanges() const { return m_pending.size(); }
    // Tries to write the waiting changes now, waiting for the lock at most
    // `waitMs`; true when nothing waits any more.
    bool flush(int waitMs = 0);

    enum class AddOutcome { added, unknownKind, full };
    // The one way a widget is added, whoever asks: the menu, the bus, the socket
    // or this program's own --add.
    AddOutcome addWidget(const QString& kind);
    // What a refusal says to the user.
    static QString refusal(AddOutcome outcome, const QString& kind);

    // For a later start: hands `kind` to the host that runs for this session,
    // over the local socket or the session bus. True when it was added;
    // otherwise `message` says why.
    static bool handOver(const QString& kind, QString* message);
    // The local socket for this configuration folder and display; empty when
    // there is no private runtime folder (or no socket folder of short name yet,
    // where the runtime folder's path is too long for a socket's).
    static QString channelPath(const QString& placementsPath = WidgetPlacements::filePath());

    // Where a new widget of `size` goes on a screen's `area`: the first spot in reading order
    // (top row first, then left to right) where it overlaps none of the `taken` rectangles,
    // keeping `margin` from the area's edges and `gap` from every other widget. Only when no
    // such spot is left does it cascade from the top-left corner, by the number of widgets
    // already on the area.
    static constexpr int margin = 40;
    static constexpr int gap = 16;
    static constexpr int cascadeStep = 28;
    static QPoint freeSpot(const QRect& area, QSize size, const QList<QRect>& taken);

    // The program a click starts with the widget's link: $RARIRAD_ERUD_APP, else
    // horvex-app beside this program or in the build tree, else on the PATH.
    static QString applicationPath();

public slots:
    void reloadAllTimelines();
    Q_SCRIPTABLE bool AddWidget(const QString& kind);
    void removeWidget(const QString& id);
    void editWidget(const QString& id);
    void openLink(const std::optional<QUrl>& url);

private:
    // The socket's name, without its folder.
    static QString channelName(const QString& placementsPath);
    WidgetWindow* addWindow(const WidgetPlacement& placement);
    WidgetWindow* window(const QString& id) const;
    void record(WidgetPlacements::Change change);
    // A free spot for a widget of `size` on the primary screen, clear of the shown widgets and
    // of `alsoTaken`.
    QPoint freePosition(QSize size, const QList<QRect>& alsoTaken = {}) const;
    // False when another host answers on the socket.
    bool listen();
    void answer();
    void tell(const QString& notice);

    QString m_path;
    QList<WidgetWindow*> m_windows;
    QList<WidgetPlacements::Change> m_pending;
    QTimer m_retry;
    QLocalServer m_server;
    QStringList m_notices;
    QPointer<QMessageBox> m_noticeBox;
    bool m_failureTold = false;
};

} // namespace horvex
