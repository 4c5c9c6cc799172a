// Colours: luminance, contrast and the search for a colour that reads on a ground.

#include "Platform/Surface/Color.h"

#include <QtTest>

using namespace horvex;

Q_DECLARE_METATYPE(horvex::Color)

class TestColor : public QObject {
    Q_OBJECT
private slots:
    void contrastRatio_data()
    {
        QTest::addColumn<Color>("a");
        QTest::addColumn<Color>("b");
        QTest::addColumn<double>("ratio");
        QTest::newRow("black on white") << Color::black() << Color::white() << 21.0;
        QTest::newRow("either order") << Color::white() << Color::black() << 21.0;
        QTest::newRow("same colour") << Color::rgb255(12, 80, 200) << Color::rgb255(12, 80, 200) << 1.0;
        // Mid grey (119) against white is the well-known 4.48:1.
        QTest::newRow("grey 119 on white") << Color::rgb255(119, 119, 119) << Color::white() << 4.48;
        QTest::newRow("opacity ignored") << Color::black().withOpacity(0.1) << Color::white() << 21.0;
    }
    void contrastRatio()
    {
        QFETCH(Color, a);
        QFETCH(Color, b);
        QFETCH(double, ratio);
        QVERIFY2(std::abs(Color::contrastRatio(a, b) - ratio) < 0.01, qPrintable(QString::number(Color::contrastRatio(a, b))));
    }

    void overLaysTheColourAtItsOpacity()
    {
        const Color c = Color::white().withOpacity(0.25).over(Color::black());
        QVERIFY(std::abs(c.red - 0.25) < 1e-9 && std::abs(c.blue - 0.25) < 1e-9);
        QCOMPARE(c.opacity, 1.0);
        // Opacities out of range count as their nearest end.
        QCOMPARE(Color::white().withOpacity(3).over(Color::black()).red, 1.0);
        QCOMPARE(Color::white().withOpacity(-1).over(Color::black()).red, 0.0);
    }

    // A colour that already reads is kept; one that does not moves towards the fallback
    // only as far as it must, keeping its opacity; when nothing short of the fallback
    // reads, the fallback is used.
    void readableOn()
    {
        const Color paper = Color::rgb255(242, 234, 216);
        const Color lightBlue = Color(0.56, 0.83, 1.0).withOpacity(0.82);
        const Color deepBlue(0.17, 0.25, 0.3);
        QVERIFY(Color::contrastRatio(lightBlue.over(paper), paper) < 3);
        const Color readable = lightBlue.readableOn(paper, deepBlue);
        QCOMPARE(readable.opacity, 0.82);
        QVERIFY(Color::contrastRatio(readable.over(paper), paper) >= 3);
        QVERIFY(readable.red > deepBlue.red);  // not all the way to the fallback
        // The step before it, a tenth of the way back, did not read.
        const Color before(readable.red - 0.1 * (deepBlue.red - lightBlue.red),
                           readable.green - 0.1 * (deepBlue.green - lightBlue.green),
                           readable.blue - 0.1 * (deepBlue.blue - lightBlue.blue), 0.82);
        QVERIFY(Color::contrastRatio(before.over(paper), paper) < 3);
        // On a dark ground the light blue is kept as it is.
        const Color night = Color::rgb255(3, 18, 19);
        QCOMPARE(lightBlue.readableOn(night, deepBlue), lightBlue);
        // Grey on a grey ground cannot read short of the fallback itself.
        const Color grey = Color::white(0.5);
        QCOMPARE(grey.readableOn(Color::white(0.5), Color::white(0.5)), Color::white(0.5));
    }
};

QTEST_MAIN(TestColor)
#include "tst_Color.moc"
