#include "Faces/FaceTextScan.h"

#include "Model/FaceRegistry.h"
#include "Platform/Frames/FreeHeap.h"
#include "Platform/ThreadKept.h"
#include "Platform/Surface/TextAreas.h"
#include "Platform/WorkerPools.h"

#include <QPointer>

#include <cstdlib>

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

// Every second pixel of `picture` across and down: 255 where it holds ink (more than faintly
// opaque) that stands off `ground`, else 0.
QImage inkedEverySecondPoint(const QImage& picture, const QColor& ground)
{
    if (picture.isNull())
        return {};
    QImage inked((picture.width() + 1) / 2, (picture.height() + 1) / 2, QImage::Format_Grayscale8);
    for (int y = 0; y < inked.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(picture.constScanLine(2 * y));
        uchar* out = inked.scanLine(y);
        for (int x = 0; x < inked.width(); ++x) {
            const QColor c = QColor::fromRgba(qUnpremultiply(row[2 * x]));
            const int apart = std::abs(c.red() - ground.red()) + std::abs(c.green() - ground.green())
                              + std::abs(c.blue() - ground.blue());
            out[x] = c.alpha() > 32 && apart > 16 ? 255 : 0;
        }
    }
    return inked;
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
        QImage inked;
        if (const std::unique_ptr<ClockFace> face = FaceRegistry::makeDisplayFace(faceID)) {
            QImage picture;
            ink = TextAreas::of(
                size,
                [&](GraphicsContext& context) { face->render(context, SizeF(size.width(), size.height()), date, env); },
                &picture);
            inked = inkedEverySecondPoint(picture, env.palette.background.toQColor());
        }
        // What the face kept on this thread goes with it, and the heap it took is handed back: a
        // scan at a large size leaves tens of megabytes free in this thread's heap otherwise.
        threadkept::releaseAll();
        freeheap::handBack();
        // Back on the GUI thread, for a scan that still exists.
        workers::onGuiThread([self, key, ink, inked] {
            if (!self)
                return;
            self->m_running = false;
            self->m_scannedKey = key;
            self->m_ink = ink;
            self->m_inked = inked;
            if (key != self->m_askedKey)
                self->start(); // asked again meanwhile: that answer is the one wanted
            else
                emit self->scanned();
        });
    });
}

} // namespace horvex
