#include "Faces/FaceTextScan.h"

#include "Model/FaceRegistry.h"
#include "Platform/Surface/TextAreas.h"

#include <QCoreApplication>
#include <QPointer>

namespace horvex {

namespace {

// What the words of a face depend on.
QString keyOf(const QString& faceID, QSizeF size, const FaceEnvironment& env)
{
    return QStringLiteral("%1|%2x%3|%4|%5|%6|%7|%8")
        .arg(faceID)
        .arg(qRound(size.width()))
        .arg(qRound(size.height()))
        .arg(env.variantID.value_or(QString()), env.language.value_or(QString()))
        .arg(env.twelveHour)
        .arg(env.widgetCompact)
        .arg(env.data.has_value());
}

} // namespace

FaceTextScan::FaceTextScan(QObject* parent) : QObject(parent) {}

FaceTextScan::~FaceTextScan()
{
    if (m_worker.joinable())
        m_worker.join();
}

void FaceTextScan::follow(const QString& faceID, QSizeF size, const FaceEnvironment& env, Date date)
{
    if (!(size.width() >= 1) || !(size.height() >= 1))
        return;
    const QString key = keyOf(faceID, size, env);
    if (key == m_askedKey)
        return;
    m_askedKey = key;
    m_faceID = faceID;
    m_size = size;
    m_env = env;
    m_date = date;
    if (!m_running)
        start();
}

void FaceTextScan::start()
{
    m_running = true;
    const QString key = m_askedKey;
    const QString faceID = m_faceID;
    const QSizeF size = m_size;
    const FaceEnvironment env = m_env;
    const Date date = m_date;
    QPointer<FaceTextScan> self(this);
    // The one before has handed its answer back already, and ends at once.
    if (m_worker.joinable())
        m_worker.join();
    m_worker = std::thread([self, key, faceID, size, env, date] {
        QList<QRectF> ink;
        QImage picture;
        if (const std::unique_ptr<ClockFace> face = FaceRegistry::makeDisplayFace(faceID))
            ink = TextAreas::of(
                size,
                [&](GraphicsContext& context) { face->render(context, SizeF(size.width(), size.height()), date, env); },
                &picture);
        // Back on the GUI thread, for a scan that still exists.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, key, ink, picture] {
                if (!self)
                    return;
                self->m_running = false;
                self->m_scannedKey = key;
                self->m_ink = ink;
                self->m_picture = picture;
                if (key != self->m_askedKey)
                    self->start();  // asked again meanwhile: that answer is the one wanted
                else
                    emit self->scanned();
            },
            Qt::QueuedConnection);
    });
}

} // namespace horvex
