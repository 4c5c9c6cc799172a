// The test helper that renders faces, and its pixel probes; also rendering on
// several threads at once.

#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include "Model/ClockFace.h"
#include "Platform/Surface/GraphicsContext.h"
#include "support/FaceRender.h"

#include <memory>
#include <vector>

using namespace horvex;
using namespace horvex::test;

namespace {

// A face that draws what it was given: a bar whose length is the seconds of
// the minute, in the palette's accent, and a centred label.
class ProbeFace : public ClockFace {
public:
    static const FaceDescriptor& descriptor()
    {
        // A function-local static is built on the first call, once even when threads race to it,
        // and later calls get the same object.
        static const FaceDescriptor d(QStringLiteral("probe"), QStringLiteral("Probe"), QStringLiteral("Draws its inputs."),
                                      {}, {}, {}, std::nullopt, FaceCadence::perSecond, WidgetTier::small);
        return d;
    }
    const FaceDescriptor& faceDescriptor() const override { return descriptor(); }
    // Reads just its arguments and changes no member, so one face can be shared by several
    // rendering threads.
    void render(GraphicsContext& c, SizeF size, Date date, const FaceEnvironment& env) const override
    {
        // The remainder within the minute: a date of 75.0 gives 15 seconds, a quarter of the
        // width.
        const double seconds = std::fmod(date.secondsSinceReferenceDate, 60.0);
        c.fill(Path(QRectF(0, 0, size.width() * seconds / 60.0, size.height() / 4)), Shading::color(env.palette.accent));
        // The shadow is added to the layer's context, so it falls on the label and not on the bar
        // already filled on c.
        c.drawLayer([&](GraphicsContext& l) {
            l.addFilter(Filter::shadow(Color::black(), 3, 2, 2));
            l.draw(Text(QStringLiteral("%1").arg(int(seconds))).font(Font::system(size.height() / 4)).foregroundColor(env.palette.text),
                   {size.width() / 2, size.height() * 0.6});
        });
    }
};

} // namespace

class tst_FaceRender : public QObject {
    Q_OBJECT

private slots:
    void rendersAtSizeAndScale();
    void backgroundIsOptional();
    void probes();
    void sameInputsSameBytesOnAnyThread();
};

void tst_FaceRender::rendersAtSizeAndScale()
{
    const ProbeFace face;
    FaceEnvironment env;
    const Date date(30.0);  // half a minute: the bar spans half the width
    const QImage one = renderFace(face, QSize(200, 100), date, env, Color::black());
    QCOMPARE(one.size(), QSize(200, 100));
    QCOMPARE(one.format(), QImage::Format_ARGB32_Premultiplied);
    // At 200 by 100 the bar covers x 0 to 100 and y 0 to 25, so the probes at x 10 and 110 fall
    // either side of its end.
    QVERIFY(colorNear(qColorAt(one, {10, 10}), env.palette.accent.toQColor(), 2));
    QVERIFY(colorNear(qColorAt(one, {110, 10}), Qt::black, 0));
    const QImage two = renderFace(face, QSize(200, 100), date, env, Color::black(), 2.0);
    QCOMPARE(two.size(), QSize(400, 200));
    // Probes count pixels, not points: at scale 2 the bar ends at pixel 200, between 190 and 210.
    QVERIFY(colorNear(qColorAt(two, {190, 10}), env.palette.accent.toQColor(), 2));
    QVERIFY(colorNear(qColorAt(two, {210, 10}), Qt::black, 0));
}

void tst_FaceRender::backgroundIsOptional()
{
    const ProbeFace face;
    // Zero seconds make a bar of no width, and the label sits far from the bottom right corner, so
    // that pixel shows the background alone.
    const QImage img = renderFace(face, QSize(100, 100), Date(0.0), FaceEnvironment());
    QCOMPARE(qColorAt(img, {99, 99}).alpha(), 0);
    const QImage filled = renderFace(face, QSize(100, 100), Date(0.0), FaceEnvironment(), Color(0, 0, 1));
    QVERIFY(colorNear(qColorAt(filled, {99, 99}), QColor(0, 0, 255), 0));
}

void tst_FaceRender::probes()
{
    QImage img(10, 10, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    img.setPixelColor(3, 4, QColor(255, 0, 0, 128));  // stored premultiplied
    // Probes report the colour, not the premultiplied channels.
    QVERIFY(colorNear(qColorAt(img, {3.7, 4.2}), QColor(255, 0, 0, 128), 2));
    const Color c = pixelAt(img, {3.5, 4.5});
    QVERIFY(std::abs(c.red - 1.0) < 0.02 && std::abs(c.opacity - 128 / 255.0) < 0.01);
    QCOMPARE(qColorAt(img, {-1, 0}).alpha(), 0);  // outside the image
    QCOMPARE(qColorAt(img, {10, 0}).alpha(), 0);
    QVERIFY(colorNear(QColor(10, 20, 30), QColor(12, 18, 30), 2));
    QVERIFY(!colorNear(QColor(10, 20, 30), QColor(13, 20, 30), 2));
    // Alpha counts as a channel too: the colours match, but 255 and 250 differ by more than 2.
    QVERIFY(!colorNear(QColor(10, 20, 30, 255), QColor(10, 20, 30, 250), 2));
    img.setPixelColor(7, 8, Qt::white);
    // QRect built from two points includes both corners, so this box is 5 by 5 pixels.
    QCOMPARE(inkBounds(img, Qt::transparent, 0), QRect(QPoint(3, 4), QPoint(7, 8)));
    img.setPixelColor(3, 4, QColor(100, 0, 0, 100));  // faint: within a wide tolerance
    // No channel of the faint pixel is more than 100 from transparent, within 150, while the white
    // one is 255 away and remains.
    QCOMPARE(inkBounds(img, Qt::transparent, 150), QRect(7, 8, 1, 1));
    QCOMPARE(inkBounds(img, Qt::white, 0), QRect(0, 0, 10, 10));
    img.fill(Qt::transparent);
    QCOMPARE(inkBounds(img, Qt::transparent, 0), QRect());
    img.setPixelColor(7, 8, Qt::white);
    QTemporaryDir dir;
    // The nested folder does not exist yet, so the save succeeds only if the helper creates it.
    const QString path = dir.filePath(QStringLiteral("nested/probe.png"));
    QVERIFY(savePng(img, path));
    QImage back(path);
    QCOMPARE(back.size(), img.size());
    QCOMPARE(back.pixelColor(7, 8), QColor(Qt::white));
}

void tst_FaceRender::sameInputsSameBytesOnAnyThread()
{
    const ProbeFace face;
    FaceEnvironment env;
    env.palette = FacePalette::sodium();
    const QImage reference = renderFace(face, QSize(240, 160), Date(17.0), env, Color::black(), 1.5);
    // Sized before any thread starts and never resized, so each thread writes its own element
    // without a lock.
    std::vector<QImage> results(6);
    std::vector<std::unique_ptr<QThread>> threads;
    for (size_t i = 0; i < results.size(); ++i)
        threads.emplace_back(QThread::create([&, i] {
            for (int k = 0; k < 5; ++k)
                results[i] = renderFace(face, QSize(240, 160), Date(17.0), env, Color::black(), 1.5);
        }));
    for (auto& t : threads)
        t->start();
    // Waiting also orders the memory: results are read only after their writers have finished.
    for (auto& t : threads)
        QVERIFY(t->wait(60000));
    for (const QImage& img : results)
        QCOMPARE(img, reference);
    // A second later the bar grows from 68 to 72 points, so equal images above cannot come from a
    // render that ignores the date.
    QVERIFY(renderFace(face, QSize(240, 160), Date(18.0), env, Color::black(), 1.5) != reference);
}

QTEST_MAIN(tst_FaceRender)
#include "tst_FaceRender.moc"
