#pragma once

#include "WidgetContent.h"

#include <QImage>
#include <QPoint>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <functional>

#include <optional>

namespace horvex {

// One widget on the desktop: a frameless window at its family's fixed size that
// shows each entry of its timeline at its date. Between two dates it sleeps on
// one timer; nothing polls. The timer runs on the monotonic clock, so a step of
// the wall clock or a new time zone (told by WallClockWatch at once) asks for a
// new timeline and draws again. A click opens the widget's link, a drag moves it,
// the context menu edits, removes or adds widgets.
class WidgetWindow : public QWidget {
    Q_OBJECT
public:
    explicit WidgetWindow(WidgetPlacement placement, QWidget* parent = nullptr);

    const WidgetContent& content() const { return m_content; }
    // The wall clock the window reads: the system's unless a caller gives another (a test's).
    // Asks for a new timeline on it.
    void setClock(std::function<Date()> now);
    // Applies new choices and asks for a new timeline at once.
    void setPlacement(WidgetPlacement placement);
    // A new timeline now (the app saved its settings, or the policy expired).
    void reloadTimeline();
    // How many timelines this window has asked for since it opened.
    int reloadCount() const { return m_reloads; }
    // The milliseconds until the window next wakes, or -1 when it sleeps for good.
    int msecsUntilWake() const { return m_wake.isActive() ? m_wake.remainingTime() : -1; }
    // Shows the window as part of the desktop (below, on every workspace, out of the task bar).
    void showOnDesktop();
    // How the window was placed on the desktop ("x11" or "ordinary").
    QString placementMode() const { return m_placementMode; }

signals:
    void linkActivated(const std::optional<QUrl>& url);
    void moved(const QString& id, QPoint position);
    void editRequested(const QString& id);
    void removeRequested(const QString& id);
    void addRequested(const QString& kind);
    void quitRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Draws the entry due now and sleeps until the next date.
    void refresh();
    Date now() const { return m_now ? m_now() : Date::now(); }

    WidgetContent m_content;
    std::function<Date()> m_now;
    QImage m_image;
    QTimer m_wake;
    int m_reloads = 0;
    QString m_placementMode = QStringLiteral("ordinary");
    bool m_placed = false;
    std::optional<QPoint> m_pressGlobal;
    QPoint m_pressOffset;
    bool m_dragging = false;
};

} // namespace horvex
