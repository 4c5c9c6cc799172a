// A face drawn second after second on one thread, as a host draws it, shows on every frame the
// very picture a face drawing only that instant shows: whatever it or the surface keeps between
// frames (a still layer, a picture made ahead, a sprite, a laid-out text, the fonts' glyphs) is
// reused only where it still fits. Each frame is held, byte for byte, to a drawing of the same
// instant on a thread of its own, which starts from nothing kept.

#include "support/FaceRender.h"
#include "support/TestSupport.h"
#include "Model/FaceRegistry.h"

#include <QDateTime>
#include <QDir>
#include <QTest>
#include <QTimeZone>

using namespace horvex;

namespace {

using test::utc;

struct Run {
    QString faceID;
    std::optional<QString> variantID;
    QSize size;
    const char* start = "";
    int frames = 0;
    bool reducedMotion = false;
};

// What a face keeps turns with the minute and the hour: every face runs across an hour's turn
// (its minute's with it), at a landscape and a portrait size, after the runs that once showed
// frames unlike their instant's own (text drawn after other text came out shifted).
QList<std::pair<QString, Run>> runs()
{
    const QSize wide(1280, 720);
    QList<std::pair<QString, Run>> list{
        {QStringLiteral("vernier, reduced motion"),
         {QStringLiteral("vernier"), {}, wide, "2026-03-11T04:35:52Z", 8, true}},
        // The sentence changes and wraps anew at 04:35.
        {QStringLiteral("plainlanguage, the sentence rewraps"),
         {QStringLiteral("plainlanguage"), {}, wide, "2026-03-11T04:34:55Z", 46, false}},
        {QStringLiteral("meteor-warp, the hour turns"),
         {QStringLiteral("meteor-warp"), {}, wide, "2026-03-11T04:59:55Z", 10, false}},
        {QStringLiteral("day-arc, the hour turns"),
         {QStringLiteral("day-arc"), {}, wide, "2026-03-11T04:59:55Z", 10, false}},
        {QStringLiteral("marblerun"), {QStringLiteral("marblerun"), {}, wide, "2026-03-11T04:35:52Z", 8, false}},
    };
    for (const auto* faces : {&FaceRegistry::all(), &FaceRegistry::implementedCandidates()})
        for (const FaceRegistry::FaceType& type : *faces)
            for (const QSize size : {QSize(960, 540), QSize(540, 860)}) {
                const QString name = QStringLiteral("%1 %2x%3").arg(type.id()).arg(size.width()).arg(size.height());
                list.append({name, {type.id(), std::nullopt, size, "2026-07-04T13:59:57Z", 5, false}});
            }
    return list;
}

FaceEnvironment environment(const Run& run)
{
    FaceEnvironment env;
    env.variantID = run.variantID;
    env.reducedMotion = run.reducedMotion;
    return env;
}

// The smallest rectangle holding every pixel in which two pictures of one size differ.
QRect differingPixels(const QImage& a, const QImage& b)
{
    QRect box;
    for (int y = 0; y < a.height(); ++y) {
        const auto* p = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* q = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            if (p[x] != q[x])
                box |= QRect(x, y, 1, 1);
    }
    return box;
}

QImage frame(const ClockFace& face, const Run& run, Date date)
{
    return test::renderFace(face, run.size, date, environment(run), Color::black());
}

} // namespace

Q_DECLARE_METATYPE(Run)

class TestSuccessiveFrames : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { test::setTimeZone("America/New_York"); }

    void everyFrameIsItsInstantsOwn_data()
    {
        QTest::addColumn<Run>("run");
        for (const auto& [name, run] : runs())
            QTest::newRow(qPrintable(name)) << run;
    }

    void everyFrameIsItsInstantsOwn()
    {
        QFETCH(Run, run);
        const auto face = FaceRegistry::makeDisplayFace(run.faceID);
        QVERIFY(face);
        const Date start = utc(run.start);
        // One thread draws the run; each of its frames is kept to be held against a fresh one.
        QList<QImage> running;
        test::renderOnFreshThread([&] {
            for (int i = 0; i < run.frames; ++i)
                running.append(frame(*face, run, start.addingTimeInterval(i)));
            return QImage();
        });
        QCOMPARE(running.size(), run.frames);
        for (int i = 0; i < run.frames; ++i) {
            const Date date = start.addingTimeInterval(i);
            const QImage fresh = test::renderOnFreshThread([&] { return frame(*face, run, date); });
            if (running[i] == fresh)
                continue;
            const test::ImageDifference d = test::imageDifference(running[i], fresh, 0, 8);
            const QRect box = differingPixels(running[i], fresh);
            const QString path = QDir::tempPath() + QStringLiteral("/successive-frames/%1-%2").arg(run.faceID).arg(i);
            test::savePng(running[i], path + QStringLiteral("-running.png"));
            test::savePng(fresh, path + QStringLiteral("-fresh.png"));
            QFAIL(qPrintable(QStringLiteral("frame %1 (%2) is not the instant's own picture: %3 % of the pixels "
                                            "differ, %4 % by more than 8 levels, within %5,%6 %7x%8 (written to %9-*.png)")
                                 .arg(i)
                                 .arg(QDateTime::fromMSecsSinceEpoch(qint64(date.unixSeconds() * 1000), QTimeZone::utc())
                                          .toString(Qt::ISODate))
                                 .arg(100 * d.beyondNear, 0, 'f', 3)
                                 .arg(100 * d.beyondFar, 0, 'f', 3)
                                 .arg(box.x())
                                 .arg(box.y())
                                 .arg(box.width())
                                 .arg(box.height())
                                 .arg(path)));
        }
    }
};

QTEST_MAIN(TestSuccessiveFrames)
#include "tst_SuccessiveFrames.moc"
