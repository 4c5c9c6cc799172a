#pragma once

#include "Model/ClockFace.h"
#include "Platform/Date.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <thread>

namespace horvex {

// Where a face writes its words on a canvas, found on a worker thread, for a view that lays
// buttons or a card over the face and keeps them clear of its text. A face's words stay where
// they are from frame to frame, so one drawing per face, size and choice of options tells.
class FaceTextScan : public QObject {
    Q_OBJECT
public:
    explicit FaceTextScan(QObject* parent = nullptr);
    // Waits for a scan under way.
    ~FaceTextScan() override;

    // Finds the words of face `faceID` drawn on `size` with `env` at `date`, unless they were
    // last asked for the same face, size and options. A new question while a scan runs waits
    // for it and is answered after it.
    void follow(const QString& faceID, QSizeF size, const FaceEnvironment& env, Date date = Date::now());
    // The ink boxes of the words, in the canvas's points, of the last scan finished.
    const QList<QRectF>& ink() const { return m_ink; }
    // Where the face draws more than words: one byte for every second point across and down
    // (the point at twice the byte's place), non-zero where the scan's drawing left ink that
    // stands off the face's ground. Kept so small because it lives as long as the view: the
    // drawing itself is a whole canvas of pixels.
    const QImage& inked() const { return m_inked; }
    // True once the last question is answered.
    bool isCurrent() const { return !m_running && m_scannedKey == m_askedKey && !m_askedKey.isEmpty(); }

signals:
    void scanned();

private:
    void start();

    QString m_askedKey;
    QString m_scannedKey;
    QString m_faceID;
    QSizeF m_size;
    FaceEnvironment m_env;
    Date m_date;
    bool m_running = false;
    QList<QRectF> m_ink;
    QImage m_inked;
    // A thread of its own for each scan: a face keeps pictures per drawing thread, and one that
    // drew the face before would lay its kept words without drawing them again, unseen.
    std::thread m_worker;
};

} // namespace horvex
