// The frames of a view: who may call in.

#include "Host/FaceFrames.h"
#include "Platform/Frames/OwnerThread.h"

#include <QTest>

#include <thread>

using namespace horvex;

class tst_FaceFrames : public QObject {
    Q_OBJECT

private slots:
    // The frames' entry points belong to the window's thread: a call from another is told of.
    void aCallOffTheOwnersThreadIsToldOf()
    {
        if (OwnerThread::stopsAtOnce())
            QSKIP("this build stops at such a call rather than telling of it");
        OwnerThread owner;
        QVERIFY(owner.check("FaceFrames::paint"));
        bool onOwner = true;
        QTest::ignoreMessage(QtCriticalMsg, "FaceFrames::paint called off the thread that owns it");
        std::thread other([&] { onOwner = owner.check("FaceFrames::paint"); });
        other.join();
        QVERIFY(!onOwner);
    }
};

QTEST_MAIN(tst_FaceFrames)
#include "tst_FaceFrames.moc"
