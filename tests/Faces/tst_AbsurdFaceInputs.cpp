// Every registered face told absurd things: sizes, instants and scales that
// are not numbers, are infinite or are far too large.

#include "Model/FaceRegistry.h"
#include "Platform/Surface/GraphicsContext.h"
#include "Platform/Surface/GraphicsContextPrivate.h"
#include "support/TestSupport.h"

#include <QTest>

using namespace horvex;

namespace {

struct Row {
    QString faceID;
    std::optional<QString> variantID;
};

QList<Row> everyFace()
{
    QList<Row> rows;
    for (const auto* list : {&FaceRegistry::all(), &FaceRegistry::implementedCandidates()})
        for (const auto& type : *list)
            rows.append({type.id(), std::nullopt});
    return rows;
}

FaceEnvironment environment(const Row& row)
{
    FaceEnvironment env;
    env.useUTC = true;
    env.variantID = row.variantID;
    return env;
}

const Date noon = test::utc("2024-06-21T16:34:56.250Z");

} // namespace

Q_DECLARE_METATYPE(Row)

class TestAbsurdFaceInputs : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { test::setTimeZone("America/New_York"); }

    // Sizes, instants and scales that are not numbers, are infinite or are far
    // too large reach no undefined behaviour and no frame that takes seconds:
    // what is drawn is bounded by the small image, whatever the face is told.
    void absurdInputs_data()
    {
        QTest::addColumn<Row>("row");
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<double>("date");
        QTest::addColumn<double>("scale");
        const double nan = qQNaN(), inf = qInf();
        const double normal = noon.secondsSinceReferenceDate;
        for (const Row& row : everyFace()) {
            if (row.variantID)
                continue;
            const auto add = [&](const char* what, QSizeF size, double date, double scale) {
                QTest::addRow("%s %s", qPrintable(row.faceID), what) << row << size << date << scale;
            };
            add("NaN size", QSizeF(nan, nan), normal, 1);
            add("infinite size", QSizeF(inf, 300), normal, 1);
            add("huge size", QSizeF(1e300, 1e300), normal, 1);
            add("large size", QSizeF(1e7, 4e6), normal, 1);
            add("huge thin size", QSizeF(1e9, 2), normal, 1);
            add("narrow and 1e88 tall", QSizeF(28, 3.8e88), normal, 1);
            add("negative size", QSizeF(-300, 200), normal, 1);
            add("NaN date", QSizeF(300, 200), nan, 1);
            add("infinite date", QSizeF(300, 200), -inf, 1);
            add("huge date", QSizeF(300, 200), 1e300, 1);
            add("tiny scale", QSizeF(300, 200), normal, 1e-300);
            add("huge scale", QSizeF(300, 200), normal, 1e300);
            add("a point of a canvas at a huge scale", QSizeF(1, 1), normal, 2.588939497688503e+93);
            add("a hair of a canvas at a huge scale", QSizeF(1.5815160090962196e-310, 2.1933100681738584e-317), normal,
                4.7567583532985496e+307);
        }
    }
    void absurdInputs()
    {
        QFETCH(Row, row);
        QFETCH(QSizeF, size);
        QFETCH(double, date);
        QFETCH(double, scale);
        const auto face = FaceRegistry::makeDisplayFace(row.faceID);
        QVERIFY(face);
        QImage image(40, 30, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        surfaceStats() = {};
        {
            GraphicsContext context(image, scale);
            face->render(context, size, Date(date), environment(row));
        }
        // No offscreen image sized by the absurd numbers: none larger than an
        // ordinary canvas of the rows' size, with room about it for the reach of
        // a shadow laid on a picture the face keeps of the whole canvas (its
        // layer takes in what the blur can carry back onto the canvas).
        constexpr int shadowReach = 64;
        QVERIFY2(surfaceStats().largestOffscreen <= (300 + 2 * shadowReach) * (200 + 2 * shadowReach),
                 qPrintable(QString::number(surfaceStats().largestOffscreen)));
        QVERIFY(surfaceStats().smallestText == 0 || surfaceStats().smallestText >= 1);
    }

};

QTEST_MAIN(TestAbsurdFaceInputs)
#include "tst_AbsurdFaceInputs.moc"
