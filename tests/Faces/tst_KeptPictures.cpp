// What faces keep on a drawing thread from frame to frame goes with the drawer that drew them.
// A window opens a face in a drawer of its own on a thread lent by a pool, and lets the drawer go
// when another face is opened: the pictures of faces no longer shown must not stay on the thread
// for the next drawer that gets it (400 links in a row once took the program from 52 to 287 MB).
//
// Counted in bytes, not in things held: a cache that never holds itself is not counted by the
// hold list at all, but its bytes stay in the heap.

#include "support/TestSupport.h"
#include "Faces/AheadPicture.h"
#include "Model/FaceRegistry.h"
#include "Platform/Frames/FrameDrawer.h"
#include "Platform/Surface/GraphicsContext.h"
#include "Platform/Surface/GraphicsContextPrivate.h"
#include "Platform/ThreadKept.h"

#include <QTest>
#include <QThreadPool>

#include <algorithm>
#include <cstdlib> // defines __GLIBC__ where the C library is glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

using namespace horvex;

namespace {

// Bytes the program has taken from the heap and not given back (small blocks and large ones that
// malloc maps on their own alike), once the pictures being made ahead are finished, and besides
// the offscreen pixels the drawing surface keeps for any thread to reuse (a bounded pool, emptied
// first); -1 where the C library does not say.
qint64 heapInUse()
{
    aheadpicture::waitForWorkers();
    emptyOffscreenPool();
#if defined(__GLIBC__)
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks) + qint64(info.hblkhd);
#else
    return -1;
#endif
}

// Every face opened in a drawer of its own, drawn twice a second apart (a face keeps what the
// second frame reuses), the drawer then let go. Returns the most any drawer's thread held.
qsizetype drawEveryFaceInItsDrawer(QSize size)
{
    const Date date = test::utc("2024-05-01T10:20:30Z");
    FaceEnvironment env;
    env.useUTC = true;
    qsizetype mostHeld = 0;
    for (const FaceRegistry::FaceType& type : FaceRegistry::all()) {
        FrameDrawer drawer;
        drawer.run([&] {
            QImage image(size, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::black);
            const auto face = FaceRegistry::makeDisplayFace(type.id());
            GraphicsContext context(image, 1);
            const SizeF canvas(size.width(), size.height());
            face->render(context, canvas, date, env);
            face->render(context, canvas, Date(date.secondsSinceReferenceDate + 1), env);
            mostHeld = std::max(mostHeld, threadkept::heldOnThisThread());
        });
    }
    return mostHeld;
}

} // namespace

class TestKeptPictures : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        test::setTimeZone("America/New_York");
        // The drawers take turns on one pool thread: what Qt itself keeps on each thread that
        // draws text (its fonts and glyphs) is then counted once, not once for each thread the
        // pool happens to lend.
        QThreadPool::globalInstance()->setMaxThreadCount(1);
    }

    // Every face drawn at a screen's size in drawers that are then let go leaves the heap as a
    // round of small drawings did: the screen-sized pictures, layouts and scratch rows went with
    // their drawers. (A round at a small size first fills what the program keeps for good: fonts,
    // tables, the pool's threads.)
    void keptPicturesGoWithTheirDrawer()
    {
        if (heapInUse() < 0)
            QSKIP("the C library does not tell the heap in use");
        drawEveryFaceInItsDrawer(QSize(320, 200));
        drawEveryFaceInItsDrawer(QSize(320, 200));
        const qint64 before = heapInUse();
        const qsizetype mostHeld = drawEveryFaceInItsDrawer(QSize(1920, 1080));
        const qint64 after = heapInUse();
        // The faces do keep things while they are drawn, and nothing once their drawers are gone.
        QVERIFY(mostHeld > 0);
        QCOMPARE(threadkept::heldEverywhere(), qsizetype(0));
        // Qt keeps about 10 MB on the drawing thread for text at the larger size (its fonts and
        // glyphs, once); one screen-sized picture is 8 MB more, and one such picture forgotten fails.
        const qint64 grown = after - before;
        QVERIFY2(grown < 16 * 1024 * 1024,
                 qPrintable(QStringLiteral("%1 MB more in use after every face was drawn at 1920×1080 in "
                                           "drawers that were let go (%2 MB before, %3 MB after)")
                                .arg(grown / 1048576.0, 0, 'f', 1)
                                .arg(before / 1048576.0, 0, 'f', 1)
                                .arg(after / 1048576.0, 0, 'f', 1)));
    }
};

QTEST_MAIN(TestKeptPictures)
#include "tst_KeptPictures.moc"
