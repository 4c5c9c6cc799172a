#include "TestProbe.h"

#include "ControlCenter/ControlCenterView.h"
#include "ControlCenter/RootView.h"
#include "ControlCenter/SettingsSheet.h"
#include "Display/PassiveDisplayHostView.h"
#include "Host/FaceHostView.h"
#include "MainWindowCommands.h"
#include "PassiveDisplayPresenter.h"
#include "QuellorModeController.h"
#include "QuellorModeWindow.h"
#include "Platform/Frames/WindowPixels.h"

#include <QGuiApplication>
#include <QScreen>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QEvent>
#include <QFile>
#include <QWidget>

#include <cmath>
#include <cstdio>

using namespace horvex;

TestProbe::TestProbe(QString path, RootView* root, QObject* parent)
    : QObject(parent), m_path(std::move(path)), m_root(root)
{
    m_timer.setInterval(100);
    connect(&m_timer, &QTimer::timeout, this, [this] { write(); });
    m_timer.start();
}

bool TestProbe::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Paint) {
        const auto paints = m_paints.find(watched);
        if (paints != m_paints.end())
            ++*paints;
    }
    return QObject::eventFilter(watched, event);
}

void TestProbe::write()
{
    QJsonObject widgets;
    QJsonObject texts;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        QList<QWidget*> all = top->findChildren<QWidget*>();
        all.prepend(top);
        for (QWidget* w : all) {
            if (w->objectName().isEmpty() || !w->isVisible() || w->visibleRegion().isEmpty())
                continue;
            const QPoint at = w->mapToGlobal(QPoint(0, 0));
            const qreal ratio = w->devicePixelRatioF();
            widgets.insert(w->objectName(), QJsonArray{int(at.x() * ratio), int(at.y() * ratio),
                                                      int(w->width() * ratio), int(w->height() * ratio)});
            // What a named control says, for checks on titles and states.
            if (auto* b = qobject_cast<QAbstractButton*>(w))
                texts.insert(w->objectName(), b->text() + (b->isEnabled() ? QString() : QStringLiteral(" [disabled]")));
            else if (auto* l = qobject_cast<QLabel*>(w))
                texts.insert(w->objectName(), l->text());
            else if (auto* e = qobject_cast<QLineEdit*>(w))
                texts.insert(w->objectName(), e->text());
            else if (auto* c = qobject_cast<QComboBox*>(w))
                texts.insert(w->objectName(), c->currentText());
        }
    }
    QJsonObject state;
    state.insert(QStringLiteral("presentation"), m_root->faceHost() ? QStringLiteral("clock") : QStringLiteral("none"));
    if (FaceHostView* host = m_root->faceHost()) {
        state.insert(QStringLiteral("faceID"), host->currentDescriptor().id);
        state.insert(QStringLiteral("frameTicks"), double(host->frameTicks()));
        state.insert(QStringLiteral("continuous"), host->isContinuous());
        // The second on show and what has gone straight to the window until then, read together:
        // the drawer that shows a turn puts it and counts it under one lock, so counts read
        // between two equal readings of the frames shown hold no turn beyond them.
        quint64 frames = 0;
        Date frameDate;
        WindowPixels::Sent sent;
        do {
            frames = host->framesDrawn();
            frameDate = host->frameDate();
            sent = WindowPixels::sent();
        } while (host->framesDrawn() != frames);
        state.insert(QStringLiteral("frames"), double(frames));
        state.insert(QStringLiteral("frameSecond"), std::floor(frameDate.unixSeconds()));
        state.insert(QStringLiteral("pixelsSent"), double(sent.pixels));
        state.insert(QStringLiteral("sharedPixelsSent"), double(sent.sharedPixels));
        state.insert(QStringLiteral("imageRequestBytes"), double(sent.requestBytes));
        state.insert(QStringLiteral("imageRequests"), double(sent.requests));
        state.insert(QStringLiteral("sharedMemoryAttachments"), double(sent.attachments));
        state.insert(QStringLiteral("sharedMemoryBytes"), double(sent.attachedBytes));
    }
    state.insert(QStringLiteral("settingsSheet"), m_root->settingsSheet() != nullptr);
    // Where the keyboard is: the named widget that has the focus, or holds what has it.
    QString focus;
    for (QWidget* w = QApplication::focusWidget(); w && focus.isEmpty(); w = w->parentWidget())
        focus = w->objectName();
    state.insert(QStringLiteral("focus"), focus);
    // A list's open choices (a popup) take the keyboard and the wheel from the window.
    state.insert(QStringLiteral("popup"), QApplication::activePopupWidget() != nullptr);
    if (m_root->settingsSheet())
        state.insert(QStringLiteral("cityPicker"), m_root->settingsSheet()->cityPickerShown());
    if (ControlCenterView* cc = m_root->controlCenter()) {
        const auto route = cc->selectedRoute();
        state.insert(QStringLiteral("route"), route ? ControlCenterRoutes::id(*route) : QString());
        state.insert(QStringLiteral("gallery"), cc->galleryShown());
    }
    if (m_quellor) {
        QJsonObject quellor;
        quellor.insert(QStringLiteral("active"), m_quellor->isActive());
        quellor.insert(QStringLiteral("armed"), m_quellor->inputArmed());
        quellor.insert(QStringLiteral("cursorOverridden"), QGuiApplication::overrideCursor() != nullptr);
        QJsonArray windows;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* window = qobject_cast<QuellorModeWindow*>(top);
            if (!window || !window->isVisible())
                continue;
            const QRect g = window->geometry();
            QWidget* view = window->presentationView();
            if (!m_paints.contains(view)) {
                m_paints.insert(view, 0);
                view->installEventFilter(this);
                connect(view, &QObject::destroyed, this, [this, view] { m_paints.remove(view); });
            }
            windows.append(QJsonObject{
                {QStringLiteral("screen"), int(QGuiApplication::screens().indexOf(window->screen()))},
                {QStringLiteral("geometry"), QJsonArray{g.x(), g.y(), g.width(), g.height()}},
                {QStringLiteral("content"), window->presentationView()->objectName()},
                {QStringLiteral("frames"), double(window->presentationView()->framesDrawn())},
                {QStringLiteral("paints"), double(m_paints.value(view))},
                {QStringLiteral("hint"), window->hintVisible()},
                {QStringLiteral("key"), window->isActiveWindow()},
            });
        }
        quellor.insert(QStringLiteral("windows"), windows);
        quellor.insert(QStringLiteral("sharedPixelsSent"), double(WindowPixels::sent().sharedPixels));
        QJsonArray screens;
        for (QScreen* screen : QGuiApplication::screens()) {
            const QRect g = screen->geometry();
            screens.append(QJsonArray{g.x(), g.y(), g.width(), g.height()});
        }
        quellor.insert(QStringLiteral("screens"), screens);
        state.insert(QStringLiteral("quellor"), quellor);
    }
    if (m_window) {
        const QRect g = m_window->geometry();
        // Full screen as this program asked for it: without a window manager (as in tests) the
        // window state never says so, and the geometry is what shows it.
        const bool fullScreen = (m_commands && m_commands->inFullScreen()) || (m_passive && m_passive->isShown());
        QJsonObject window{{QStringLiteral("geometry"), QJsonArray{g.x(), g.y(), g.width(), g.height()}},
                           {QStringLiteral("fullScreen"), fullScreen},
                           {QStringLiteral("visible"), m_window->isVisible()},
                           // What the X server calls it, for asking it what the window manager did.
                           {QStringLiteral("id"), QString::number(m_window->internalWinId())}};
        if (m_passive && m_passive->host())
            window.insert(QStringLiteral("passiveDisplay"), m_passive->host()->presentation().id());
        state.insert(QStringLiteral("window"), window);
    }
    state.insert(QStringLiteral("pid"), double(QCoreApplication::applicationPid()));
    QJsonObject root{{QStringLiteral("widgets"), widgets}, {QStringLiteral("texts"), texts},
                     {QStringLiteral("state"), state}};
    const QByteArray bytes = QJsonDocument(root).toJson(QJsonDocument::Compact);
    if (bytes == m_last)
        return;
    // Written whole beside the probe and renamed over it, so a reader never sees half of it; not
    // flushed to the disk as a saved file is (that wait, ten times a second on the window's
    // thread, can take seconds on a disk busy with other work, and a probe outlives no crash).
    const QString next = m_path + QStringLiteral(".new");
    QFile file(next);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return;
    file.close();
    if (::rename(QFile::encodeName(next).constData(), QFile::encodeName(m_path).constData()) == 0)
        m_last = bytes;
}
