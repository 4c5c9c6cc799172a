#include "Platform/Desktop/X11Display.h"

#include <QGuiApplication>

#include <X11/Xlib.h>

namespace horvex {

_XDisplay* x11Display()
{
    // A plain QCoreApplication has no windows, hence no X connection.
    auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* x11 = gui ? gui->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->display() : nullptr;
}

} // namespace horvex
