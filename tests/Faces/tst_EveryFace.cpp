// Every face the registry lists, drawn through the same checks: a face that is
// registered without a test file of its own is still held to these.

#include "support/FaceRender.h"
#include "support/TestSupport.h"
#include "Model/FaceRegistry.h"
#include "Model/ScreenData.h"
#include "Platform/Surface/GraphicsContext.h"

#include <QSet>
#include <QTest>

using namespace horvex;

namespace {

using test::utc;

struct Row {
    QString faceID;
    std::optional<QString> variantID;
};

// Every registered face and each of its variants.
QList<Row> everyFace()
{
    QList<Row> rows;
    for (const auto* list : {&FaceRegistry::all(), &FaceRegistry::implementedCandidates()})
        for (const auto& type : *list) {
            rows.append({type.id(), std::nullopt});
            for (const FaceVariant& variant : type.descriptor().variants)
                rows.append({type.id(), variant.id});
        }
    return rows;
}

FaceEnvironment environment(const Row& row, bool utcTime)
{
    FaceEnvironment env;
    env.useUTC = utcTime;
    env.variantID = row.variantID;
    return env;
}

QImage render(const Row& row, QSize size, Date date, const FaceEnvironment& env)
{
    const auto face = FaceRegistry::makeDisplayFace(row.faceID);
    if (!face)
        return {};
    return test::renderFace(*face, size, date, env);
}

QString rowName(const Row& row)
{
    return row.variantID ? row.faceID + u'/' + *row.variantID : row.faceID;
}

// The box that holds every pixel unlike the one at the top left corner.
QRect inkAgainstCorner(const QImage& image)
{
    return test::inkBounds(image, image.pixelColor(0, 0), 8);
}

const Date noon = utc("2024-06-21T16:34:56.250Z");

} // namespace

Q_DECLARE_METATYPE(Row)

class TestEveryFace : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        test::setTimeZone("America/New_York");
        QVERIFY(!FaceRegistry::all().isEmpty());
        QVERIFY(!FaceRegistry::implementedCandidates().isEmpty());
    }

    // Degenerate and extreme canvases draw without crashing, in UTC and in the
    // local zone, and a wide strip still shows more than one flat colour.
    // A face that lets its host sleep until the minute turns must look the same all minute.
    void aFaceWaitingForTheMinuteHoldsStill_data()
    {
        QTest::addColumn<Row>("row");
        for (const Row& row : everyFace()) {
            const auto face = FaceRegistry::makeDisplayFace(row.faceID);
            if (face && face->changesOnlyOnTheMinute(environment(row, true)))
                QTest::newRow(qPrintable(rowName(row))) << row;
        }
    }
    void aFaceWaitingForTheMinuteHoldsStill()
    {
        QFETCH(Row, row);
        const auto face = FaceRegistry::makeDisplayFace(row.faceID);
        QCOMPARE(face->faceDescriptor().cadence, FaceCadence::perSecond);
        for (const char* minute : {"2025-03-09T07:41:00Z", "2024-12-31T23:59:00Z"}) {
            const Date start = utc(minute);
            const FaceEnvironment env = environment(row, true);
            const QImage first = render(row, {360, 240}, start.addingTimeInterval(0.004), env);
            for (double second : {1.0, 17.5, 42.25, 59.99}) {
                const QImage later = render(row, {360, 240}, start.addingTimeInterval(second), env);
                QVERIFY2(later == first, qPrintable(QStringLiteral("%1 changes %2 s into %3")
                                                        .arg(rowName(row)).arg(second).arg(QLatin1String(minute))));
            }
        }
    }

    void facesShowingSecondsWakeEachSecond()
    {
        // Held to the claim both ways: the word clock waits for the minute, a seconds display never.
        FaceEnvironment env;
        QVERIFY(FaceRegistry::makeDisplayFace(QStringLiteral("wordclock"))->changesOnlyOnTheMinute(env));
        QVERIFY(!FaceRegistry::makeDisplayFace(QStringLiteral("binary"))->changesOnlyOnTheMinute(env));
    }

    void anySizeAndZone_data()
    {
        QTest::addColumn<Row>("row");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("utcTime");
        // Each face at every size; its variants, which share its layout, at the normal size.
        for (const Row& row : everyFace())
            for (const QSize size : {QSize(0, 0), QSize(1, 1), QSize(3000, 200), QSize(1200, 600)})
                for (const bool utcTime : {true, false})
                    if (!row.variantID || size == QSize(1200, 600))
                        QTest::addRow("%s %dx%d %s", qPrintable(rowName(row)), size.width(), size.height(),
                                      utcTime ? "UTC" : "local")
                            << row << size << utcTime;
    }
    void anySizeAndZone()
    {
        QFETCH(Row, row);
        QFETCH(QSize, size);
        QFETCH(bool, utcTime);
        const FaceEnvironment env = environment(row, utcTime);
        const QImage image = render(row, size, noon, env);
        QCOMPARE(image.size(), size);
        if (size.width() >= 200)
            QVERIFY2(!inkAgainstCorner(image).isEmpty(), "one flat colour or nothing");
        // With a full data snapshot too.
        if (size == QSize(1200, 600) && utcTime) {
            FaceEnvironment withData = env;
            withData.data = ScreenData::mock();
            QCOMPARE(render(row, size, noon, withData).size(), size);
        }
    }

    void normalSize_data()
    {
        QTest::addColumn<Row>("row");
        for (const Row& row : everyFace())
            QTest::newRow(qPrintable(rowName(row))) << row;
    }

    // At the normal size: the face's ink lies well inside the canvas, the same
    // inputs give the same bytes, and a minute later is another picture (every
    // face shows the minutes). The first frame is thrown away: Qt's glyph cache
    // can shade the very first frame of a new glyph size slightly differently.
    void normalSize()
    {
        QFETCH(Row, row);
        const QSize size(1200, 600);
        const FaceEnvironment env = environment(row, false);
        render(row, size, noon, env);
        const QImage image = render(row, size, noon, env);
        const QRect ink = inkAgainstCorner(image);
        QVERIFY2(!ink.isEmpty(), "nothing drawn over the background");
        const QRect middle(size.width() / 4, size.height() / 4, size.width() / 2, size.height() / 2);
        QVERIFY2(ink.intersects(middle), qPrintable(QStringLiteral("ink only at the edge: %1,%2 %3x%4")
                                                        .arg(ink.x())
                                                        .arg(ink.y())
                                                        .arg(ink.width())
                                                        .arg(ink.height())));
        QVERIFY(ink.width() > 40 && ink.height() > 40);

        // A fresh instance with the same inputs.
        QVERIFY(render(row, size, noon, env) == image);
        QVERIFY(render(row, size, noon.addingTimeInterval(60), env) != image);
    }
};

QTEST_MAIN(TestEveryFace)
#include "tst_EveryFace.moc"
