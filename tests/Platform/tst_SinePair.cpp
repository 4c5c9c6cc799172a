// Sines and cosines two at a time, against the library's.

#include "Platform/Surface/SinePair.h"

#include <QtTest>

#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <random>

using namespace horvex;

#if defined(HORVEX_SINE_FOUR)
// Sines of lanes 0 and 2, cosines of lanes 1 and 3.
__attribute__((target("avx2"))) void fourLanes(const double* x, double* out)
{
    // The aligned load and store need x and out on 32-byte boundaries. _mm256_set_epi32 lists its
    // values from the highest down, so as 64-bit lanes they read 0, 1, 0, 1 from lane 0. One added
    // quarter turn makes a cosine, since sin(x + pi/2) = cos(x).
    _mm256_store_pd(out, sinepair::sinQuarters(_mm256_load_pd(x), _mm256_set_epi32(0, 1, 0, 0, 0, 1, 0, 0)));
}
#endif

// Each row or random pair goes through check(), which compares both lanes with std::sin and
// std::cos. The four-lane kernel is instead compared bit by bit with the two-lane one, so the
// library comparison carries over to it.
class TestSinePair : public QObject {
    Q_OBJECT

    static constexpr double tolerance = 2.3e-16;

    // Both lanes, each as sine and as cosine, against the library.
    static void check(double a, double b)
    {
        for (const bool firstCosine : {false, true})
            for (const bool secondCosine : {false, true}) {
                const SinePair p = sinePair(a, b, firstCosine, secondCosine);
                const double wantFirst = firstCosine ? std::cos(a) : std::sin(a);
                const double wantSecond = secondCosine ? std::cos(b) : std::sin(b);
                // The comparisons are negated so that a NaN result fails too: NaN <= tolerance is
                // false. The tolerance is absolute, about two units in the last place for results
                // between 0.5 and 1.
                if (!(std::abs(p.first - wantFirst) <= tolerance) || !(std::abs(p.second - wantSecond) <= tolerance))
                    QFAIL(qPrintable(QStringLiteral("sinePair(%1, %2, %3, %4) = (%5, %6), library (%7, %8)")
                                         .arg(a, 0, 'g', 17).arg(b, 0, 'g', 17).arg(firstCosine).arg(secondCosine)
                                         .arg(p.first, 0, 'g', 17).arg(p.second, 0, 'g', 17)
                                         .arg(wantFirst, 0, 'g', 17).arg(wantSecond, 0, 'g', 17)));
            }
    }

private slots:
    void agreesWithTheLibrary_data()
    {
        constexpr double pi = std::numbers::pi;
        QTest::addColumn<double>("a");
        QTest::addColumn<double>("b");
        QTest::newRow("zero") << 0.0 << -0.0;
        QTest::newRow("tiny") << 1e-300 << -3e-9;
        QTest::newRow("eighth turns") << pi / 4 << -pi / 4;
        QTest::newRow("quarter turns") << pi / 2 << 3 * pi / 2;
        QTest::newRow("half and whole turns") << pi << 2 * pi;
        QTest::newRow("negative turns") << -pi / 2 << -5 * pi;
        // The doubles on either side of pi / 4, where the nearest quarter turn changes from 0 to
        // 1.
        QTest::newRow("near a quarter") << std::nextafter(pi / 4, 0.0) << std::nextafter(pi / 4, 1.0);
        QTest::newRow("a day of seconds") << 0.01 * 1.7e9 + 2.3 << -0.5 * 0.01 * 1.7e9;
        QTest::newRow("many turns") << 6.2e7 * pi / 2 << -9.9e7;
        QTest::newRow("just inside") << 99999999.5 << -99999999.0;
        QTest::newRow("beyond the quick range") << 1e8 << -3e15;
    }
    void agreesWithTheLibrary()
    {
        QFETCH(double, a);
        QFETCH(double, b);
        check(a, b);
        // Swapped, so that both values pass through both lanes.
        check(b, a);
    }

    // Arguments spread over each range the quick reduction meets.
    void agreesOverRanges_data()
    {
        QTest::addColumn<double>("magnitude");
        QTest::newRow("one turn") << 7.0;
        QTest::newRow("thousands") << 5e3;
        QTest::newRow("a clock's phase") << 3e7;
        QTest::newRow("the quick range") << 1e8;
    }
    void agreesOverRanges()
    {
        QFETCH(double, magnitude);
        // The fixed seed makes a build repeat the same arguments on each run, so a failure can be
        // reproduced.
        std::mt19937_64 random(7);
        std::uniform_real_distribution<double> spread(-magnitude, magnitude);
        for (int i = 0; i < 20000; ++i) {
            check(spread(random), spread(random));
            // QFAIL returns from check() only, so the loop has to look for the failure itself or
            // it would go on reporting.
            if (QTest::currentTestFailed())
                return;
        }
    }

    // The four-lane kernel gives the two-lane kernel's very bits, so frames
    // come out the same whichever a processor runs.
    void fourLanesMatchTwo()
    {
#if defined(HORVEX_SINE_FOUR)
        // This comes before any call of fourLanes(), whose AVX2 instructions would stop the
        // process on a processor without them.
        if (!sineFourAvailable())
            QSKIP("this processor has no AVX2");
        std::mt19937_64 random(11);
        std::uniform_real_distribution<double> spread(-3e7, 3e7);
        for (int i = 0; i < 20000; ++i) {
            alignas(32) double x[4], four[4];
            // Odd rounds use the full spread of 3e7 either way; even rounds shrink it by 1e-7 to
            // within 3 of zero, less than half a turn.
            for (double& v : x)
                v = i % 2 ? spread(random) : spread(random) * 1e-7;
            fourLanes(x, four);
            for (int lane = 0; lane < 4; ++lane) {
                const bool cosine = lane % 2 == 1;
                const SinePair two = sinePair(x[lane], x[lane], cosine, cosine);
                // Comparing bytes is stricter than ==, which takes 0.0 and -0.0 for equal.
                if (std::memcmp(&two.first, &four[lane], sizeof(double)) != 0)
                    QFAIL(qPrintable(QStringLiteral("lane %1 of %2: %3, two lanes give %4")
                                         .arg(lane).arg(x[lane], 0, 'g', 17).arg(four[lane], 0, 'g', 17)
                                         .arg(two.first, 0, 'g', 17)));
            }
        }
#else
        QSKIP("no four-lane kernel on this processor family");
#endif
    }

    void notANumberStaysSo()
    {
        const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
        // Infinity has no sine or cosine, so its lane must give NaN as well.
        const SinePair p = sinePair(nan, inf, false, true);
        QVERIFY(std::isnan(p.first));
        QVERIFY(std::isnan(p.second));
    }
};

QTEST_MAIN(TestSinePair)
#include "tst_SinePair.moc"
