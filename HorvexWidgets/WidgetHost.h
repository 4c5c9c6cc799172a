#pragma once

#include "WidgetPlacements.h"

#include <QList>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QUrl>

#include <optional>

namespace horvex {

class WidgetWindow;

// The desktop widget host: one window per placed widget, the placements file
// kept up to date, new timelines for every widget when the application
// announces `reloadAllTimelines` on the session bus, and a click handed to the
// application's link handler. Offers `AddWidget` on the session bus so a second
// start can add to the running host.
class WidgetHost : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.tarnwick.horvex.Widgets")
public:
    static QString serviceName() { return QStringLiteral("com.tarnwick.horvex.Widgets"); }
    static QString objectPath() { return QStringLiteral("/com/tarnwick/horvex/Widgets"); }

    explicit WidgetHost(QString placementsPath = WidgetPlacements::filePath(), QObject* parent = nullptr);
    ~WidgetHost() override;

    // Opens a window for every stored placement; listens on the session bus when
    // there is one. False when another host already runs there.
    bool start();
    const QList<WidgetWindow*>& windows() const { return m_windows; }
    QList<WidgetPlacement> placements() const;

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
    WidgetWindow* addWindow(const WidgetPlacement& placement);
    WidgetWindow* window(const QString& id) const;
    void save() const;
    QPoint freePosition() const;

    QString m_path;
    QList<WidgetWindow*> m_windows;
};

} // namespace horvex
