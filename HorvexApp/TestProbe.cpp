#include "TestProbe.h"

#include "ControlCenter/ControlCenterView.h"
#include "ControlCenter/RootView.h"
#include "ControlCenter/SettingsSheet.h"
#include "Host/FaceHostView.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QWidget>

using namespace horvex;

TestProbe::TestProbe(QString path, RootView* root, QObject* parent)
    : QObject(parent), m_path(std::move(path)), m_root(root)
{
    m_timer.setInterval(100);
    connect(&m_timer, &QTimer::timeout, this, [this] { write(); });
    m_timer.start();
}

void TestProbe::write()
{
    QJsonObject widgets;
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
        }
    }
    QJsonObject state;
    state.insert(QStringLiteral("presentation"), m_root->faceHost() ? QStringLiteral("clock") : QStringLiteral("none"));
    if (FaceHostView* host = m_root->faceHost()) {
        state.insert(QStringLiteral("faceID"), host->currentDescriptor().id);
        state.insert(QStringLiteral("frames"), double(host->framesDrawn()));
        state.insert(QStringLiteral("continuous"), host->isContinuous());
    }
    state.insert(QStringLiteral("settingsSheet"), m_root->settingsSheet() != nullptr);
    if (m_root->settingsSheet())
        state.insert(QStringLiteral("cityPicker"), m_root->settingsSheet()->cityPickerShown());
    if (ControlCenterView* cc = m_root->controlCenter()) {
        const auto route = cc->selectedRoute();
        state.insert(QStringLiteral("route"), route ? ControlCenterRoutes::id(*route) : QString());
        state.insert(QStringLiteral("gallery"), cc->galleryShown());
    }
    state.insert(QStringLiteral("pid"), double(QCoreApplication::applicationPid()));
    QJsonObject root{{QStringLiteral("widgets"), widgets}, {QStringLiteral("state"), state}};
    const QByteArray bytes = QJsonDocument(root).toJson(QJsonDocument::Compact);
    if (bytes == m_last)
        return;
    QSaveFile file(m_path);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        m_last = bytes;
}
