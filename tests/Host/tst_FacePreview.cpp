#include "Host/FacePreview.h"
#include "Platform/WorkerPools.h"

#include <QSet>
#include <QTest>
#include <QThread>
#include <QThreadPool>

#include <memory>
#include <semaphore>

using namespace horvex;

namespace {

const Date instant = *Date::fromISO8601(QStringLiteral("2024-03-09T15:42:07Z"));

// Holds every preview thread until released, so that a test can see what happens
// (and what does not) while no worker is free.
// Holds every preview thread until let go. Handed over and waited on in ways a thread checker
// follows (Qt's own semaphores are hidden from it), kept by the blocked jobs as well: a job let go may still
// be leaving its semaphore as the block goes.
class PoolBlock {
public:
    PoolBlock()
    {
        QThreadPool& pool = facePreviewPool();
        for (int i = 0; i < pool.maxThreadCount(); ++i)
            workers::start(pool, [gates = m_gates] {
                gates->started.release();
                gates->release.acquire();
            });
        for (int i = 0; i < pool.maxThreadCount(); ++i)
            m_gates->started.acquire();
    }
    ~PoolBlock() { release(); }
    void release()
    {
        if (!m_released)
            m_gates->release.release(facePreviewPool().maxThreadCount());
        m_released = true;
    }

private:
    struct Gates {
        std::counting_semaphore<> started{0}, release{0};
    };
    std::shared_ptr<Gates> m_gates = std::make_shared<Gates>();
    bool m_released = false;
};

int distinctColours(const QImage& image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            colours.insert(image.pixel(x, y));
    return int(colours.size());
}

} // namespace

class tst_FacePreview : public QObject {
    Q_OBJECT

private slots:
    void drawnOnAWorkerAndDeliveredOnTheGuiThread_data()
    {
        QTest::addColumn<QString>("faceID");
        QTest::addColumn<QSize>("pixels");
        QTest::addColumn<double>("ratio");
        QTest::newRow("word clock") << QStringLiteral("wordclock") << QSize(240, 135) << 1.0;
        QTest::newRow("neon at 2x") << QStringLiteral("neon") << QSize(320, 180) << 2.0;
        QTest::newRow("moon track") << QStringLiteral("moon-track") << QSize(200, 200) << 1.0;
    }

    void drawnOnAWorkerAndDeliveredOnTheGuiThread()
    {
        QFETCH(QString, faceID);
        QFETCH(QSize, pixels);
        QFETCH(double, ratio);
        QObject receiver;
        QThread* drawnOn = nullptr;
        QThread* deliveredOn = nullptr;
        QImage delivered;
        int deliveries = 0;
        HorvexSettings settings;
        {
            PoolBlock block;
            drawPreviewLater(
                &receiver,
                [&] {
                    drawnOn = QThread::currentThread();
                    return renderFaceTilePreview(faceID, settings, ScreenData(), instant, pixels, ratio);
                },
                [&](const QImage& image) {
                    deliveredOn = QThread::currentThread();
                    delivered = image;
                    ++deliveries;
                });
            // With every preview thread taken, the GUI thread turns its loop freely and
            // nothing is drawn for it.
            QTest::qWait(100);
            QCOMPARE(deliveries, 0);
            QCOMPARE(drawnOn, nullptr);
        }
        QTRY_COMPARE_WITH_TIMEOUT(deliveries, 1, 15000);
        QVERIFY(drawnOn != nullptr);
        QVERIFY(drawnOn != QThread::currentThread());
        QCOMPARE(deliveredOn, QThread::currentThread());
        // The picture is the face's own preview, as drawn on the GUI thread.
        const QImage here = renderFaceTilePreview(faceID, settings, ScreenData(), instant, pixels, ratio);
        QCOMPARE(delivered.size(), pixels);
        QCOMPARE(delivered.devicePixelRatio(), ratio);
        QCOMPARE(delivered, here);
        QVERIFY(distinctColours(delivered) > 3);
    }

    void faceJobsGiveTheSamePictureAsDrawnHere()
    {
        QObject receiver;
        QImage delivered;
        HorvexSettings settings;
        settings.twelveHour = !settings.twelveHour;
        renderFaceTilePreviewLater(&receiver, QStringLiteral("wordclock"), settings, ScreenData(), instant, QSize(300, 300), 1.0,
                               [&](const QImage& image) { delivered = image; });
        QTRY_VERIFY_WITH_TIMEOUT(!delivered.isNull(), 15000);
        QCOMPARE(delivered, renderFaceTilePreview(QStringLiteral("wordclock"), settings, ScreenData(), instant, QSize(300, 300)));
    }

    void pagePreviewsDrawThePagesOwnData()
    {
        // A weather face: the gallery's sample weather never stands in for the page's data.
        const QString face = QStringLiteral("wordWeather");
        const QSize size(480, 300);
        const HorvexSettings settings;
        const QImage sample = renderFaceTilePreview(face, settings, ScreenData::mock(), instant, size);
        const QImage none = renderFacePreview(face, settings, ScreenData(), instant, size);
        QVERIFY(distinctColours(none) > 3);
        QVERIFY(none != sample);

        // With data, the picture follows it: another temperature draws another picture.
        ScreenData mild = ScreenData::mock();
        ScreenData cold = mild;
        QVERIFY(cold.weather);
        cold.weather->temperatureC = mild.weather->temperatureC - 25;
        const QImage mildPicture = renderFacePreview(face, settings, mild, instant, size);
        const QImage coldPicture = renderFacePreview(face, settings, cold, instant, size);
        QVERIFY(mildPicture != coldPicture);
        QVERIFY(mildPicture != none);
        // The same inputs give the same picture.
        QCOMPARE(renderFacePreview(face, settings, cold, instant, size), coldPicture);
    }

    void aReceiverGoneBeforeDeliveryGetsNothing()
    {
        int deliveries = 0;
        {
            PoolBlock block;
            auto* receiver = new QObject;
            renderFaceTilePreviewLater(receiver, QStringLiteral("wordclock"), HorvexSettings(), ScreenData(), instant, QSize(120, 120),
                                   1.0, [&](const QImage&) { ++deliveries; });
            delete receiver;
        }
        QVERIFY(facePreviewPool().waitForDone(20000));
        QTest::qWait(50);
        QCOMPARE(deliveries, 0);

        // A receiver that lives on is still served afterwards.
        QObject alive;
        renderFaceTilePreviewLater(&alive, QStringLiteral("wordclock"), HorvexSettings(), ScreenData(), instant, QSize(120, 120), 1.0,
                               [&](const QImage&) { ++deliveries; });
        QTRY_COMPARE_WITH_TIMEOUT(deliveries, 1, 15000);
    }

    void previewsOfManyFacesRunSideBySide()
    {
        // Faces keep their caches per thread: several drawn at once on the workers give
        // each the picture it gives alone.
        const QStringList ids{QStringLiteral("neon"), QStringLiteral("moon-track"), QStringLiteral("wordclock"),
                              QStringLiteral("neon"), QStringLiteral("moon-track"), QStringLiteral("wordclock")};
        QObject receiver;
        QList<QImage> delivered(ids.size());
        int count = 0;
        for (qsizetype i = 0; i < ids.size(); ++i)
            renderFaceTilePreviewLater(&receiver, ids[i], HorvexSettings(), ScreenData(), instant.addingTimeInterval(double(i)),
                                   QSize(160 + int(i), 120), 1.0, [&, i](const QImage& image) {
                                       delivered[i] = image;
                                       ++count;
                                   });
        QTRY_COMPARE_WITH_TIMEOUT(count, int(ids.size()), 20000);
        for (qsizetype i = 0; i < ids.size(); ++i)
            QCOMPARE(delivered[i], renderFaceTilePreview(ids[i], HorvexSettings(), ScreenData(), instant.addingTimeInterval(double(i)),
                                                     QSize(160 + int(i), 120)));
    }
};

QTEST_MAIN(tst_FacePreview)
#include "tst_FacePreview.moc"
