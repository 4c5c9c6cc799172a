#pragma once

#include <QString>

#include <functional>

namespace horvex {

// Places a new widget on the desktop: what the platform's widget gallery does elsewhere.
// The widget is handed to the running desktop widget host over its session-bus name
// (`com.tarnwick.horvex.Widgets`, method `AddWidget`); with no host running, the host is
// started with the widget (`horvex-widgets --add KIND`), which also covers a desktop without
// a session bus.
namespace WidgetGallery {

enum class Result {
    added,        // the running host placed it
    hostStarted,  // no host ran: one was started with the widget
    failed,       // the host refused the kind, or could not be reached or started
};

using Adder = std::function<void(const QString& kind, std::function<void(Result)> done)>;

// The desktop's own: asks the running host, else starts one. `done` runs on the GUI thread
// once the outcome is known; nothing waits for it.
void addToDesktop(const QString& kind, std::function<void(Result)> done);
Adder systemAdder();

// The widget host program: $RARIRAD_ERUD_WIDGETS, else horvex-widgets beside this program or
// in the build tree beside it, else the name for the PATH.
QString hostProgram();

inline QString serviceName() { return QStringLiteral("com.tarnwick.horvex.Widgets"); }
inline QString objectPath() { return QStringLiteral("/com/tarnwick/horvex/Widgets"); }
inline QString interfaceName() { return QStringLiteral("com.tarnwick.horvex.Widgets"); }

} // namespace WidgetGallery

} // namespace horvex
