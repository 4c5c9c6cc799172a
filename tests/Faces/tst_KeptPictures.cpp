// What faces keep on a drawing thread from frame to frame goes with the drawer that drew them.
// A window opens a face in a drawer of its own on a thread lent by a pool, and lets the drawer go
// when another face is opened: the pictures of faces no longer shown must not stay on the thread
// for the next drawer that gets it (400 links in a row once took the program from 52 to 287 MB).

#include "support/TestSupport.h"
#include "Model/FaceRegistry.h"
#include "Platform/Frames/FrameDrawer.h"
#include "Platform/Surface/GraphicsContext.h"
#include "Platform/Frames/ThreadKept.h"

#include <QTest>

#include <algorithm>

using namespace horvex;

class TestKeptPictures : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { test::setTimeZone("America/New_York"); }

    // Every face opened three times over, each time in a drawer of its own that is then let go:
    // while a drawer lives, what its face keeps is held on its thread; once it is gone nothing
    // is, however many faces were opened before.
    void keptPicturesGoWithTheirDrawer()
    {
        const Date date = test::utc("2024-05-01T10:20:30Z");
        FaceEnvironment env;
        env.useUTC = true;
        qsizetype mostHeld = 0;
        qsizetype opened = 0;
        for (int round = 0; round < 3; ++round) {
            for (const FaceRegistry::FaceType& type : FaceRegistry::all()) {
                qsizetype held = 0;
                {
                    FrameDrawer drawer;
                    drawer.run([&] {
                        QImage image(400, 260, QImage::Format_ARGB32_Premultiplied);
                        image.fill(Qt::black);
                        const auto face = FaceRegistry::makeDisplayFace(type.id());
                        GraphicsContext context(image, 1);
                        // Two frames a second apart: a face keeps what the second one reuses.
                        face->render(context, SizeF(400, 260), date, env);
                        face->render(context, SizeF(400, 260), Date(date.secondsSinceReferenceDate + 1), env);
                        held = threadkept::heldOnThisThread();
                    });
                }
                ++opened;
                mostHeld = std::max(mostHeld, held);
                QVERIFY2(threadkept::heldEverywhere() == 0,
                         qPrintable(QStringLiteral("%1 things still kept after %2 (open number %3) was let go")
                                        .arg(threadkept::heldEverywhere())
                                        .arg(type.id())
                                        .arg(opened)));
            }
        }
        // The faces do keep pictures while they are drawn.
        QVERIFY(mostHeld > 0);
    }
};

QTEST_MAIN(TestKeptPictures)
#include "tst_KeptPictures.moc"
