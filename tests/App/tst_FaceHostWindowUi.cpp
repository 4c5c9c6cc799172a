// A once-a-second face in the real horvex-app, as the X server shows it: each second's picture
// whole in the window, also where another window lay over it a moment before, with the chrome
// over the face still there and still taking clicks.

#include "AppUiHarness.h"
#include "Host/FaceHostView.h"
#include "Model/FaceRegistry.h"
#include "Model/HorvexSettings.h"
#include "Platform/Surface/PixelMath.h"
#include "support/FaceRender.h"
#include "support/XServerPixels.h"

#include <QDateTime>
#include <QDir>
#include <QJsonArray>
#include <QPainter>
#include <QScopeGuard>
#include <QTest>

#include <cmath>
#include <optional>
#include <set>

#include <signal.h>

using namespace horvex;

class tst_FaceHostWindowUi : public FreshProgramEachTest {
    Q_OBJECT

    static constexpr int chromeHeight = 80; // the strip of buttons over the top of the canvas, in points
    int m_scale = 1; // device pixels a point

    QRect probed(const QString& name) const
    {
        const QJsonArray r = widgets().value(name).toArray();
        return r.size() == 4 ? QRect(r.at(0).toInt(), r.at(1).toInt(), r.at(2).toInt(), r.at(3).toInt()) : QRect();
    }

    // The picture the host shows at a whole second, as the canvas holds it (`size` in device
    // pixels): the face drawn on its own, on the palette's ground, moved by burn-in protection as
    // the stored settings ask.
    QImage pictureOf(qint64 second, QSize size) const
    {
        const HorvexSettings settings = stored();
        const FaceDescriptor binary = *FaceRegistry::descriptor(QStringLiteral("binary"));
        FacePalette palette = binary.customPalettes.first();
        for (const FacePalette& p : binary.customPalettes)
            if (p.id == settings.facePalettes.value(binary.id))
                palette = p;
        FaceEnvironment env;
        env.palette = palette;
        const Date date = Date::fromUnix(double(second));
        const std::unique_ptr<ClockFace> face = FaceRegistry::makeDisplayFace(binary.id);
        const QImage drawn = test::renderFace(*face, size / m_scale, date, env, palette.background, m_scale);
        QImage canvas(size, QImage::Format_RGB32);
        canvas.fill(palette.background.toQColor());
        QPainter p(&canvas);
        const QPointF offset = burnInShift(settings.burnInShift, date);
        p.drawImage(QPoint(qRound(offset.x()), qRound(offset.y())) * m_scale, drawn);
        return canvas;
    }

    // Which of the seconds from `first` to `last` the canvas below the chrome shows whole.
    std::optional<qint64> secondShown(const QImage& shown, qint64 first, qint64 last) const
    {
        const QRect below(0, chromeHeight * m_scale, shown.width(), shown.height() - chromeHeight * m_scale);
        for (qint64 second = first; second <= last; ++second) {
            const QImage expected = pictureOf(second, shown.size()).copy(below);
            if (test::imageDifference(shown.copy(below).convertToFormat(expected.format()), expected).beyondFar < 0.0005)
                return second;
        }
        return std::nullopt;
    }

    // Reads the canvas from the X server and tells which second it shows: one from just before
    // the read began (a turn the program has not painted yet, or painted late on a busy
    // machine) to the one it ended in. Qt's own older picture is many seconds behind.
    std::optional<qint64> readSecondShown(const QRect& canvas, QImage* shown = nullptr) const
    {
        const qint64 before = QDateTime::currentMSecsSinceEpoch() / 1000;
        const QImage grabbed = test::grabXScreen(m_display, 0, canvas);
        const qint64 after = QDateTime::currentMSecsSinceEpoch() / 1000;
        if (shown)
            *shown = grabbed;
        if (grabbed.size() != canvas.size())
            return std::nullopt;
        return secondShown(grabbed, before - 2, after);
    }

    // Opens Binary and waits until the hint and the intro card over it have gone; `canvas` is
    // where its canvas lies on the screen.
    void openBinary(QRect& canvas)
    {
        launch({QStringLiteral("rariraderud://face/binary")});
        QTRY_COMPARE_WITH_TIMEOUT(stateText("faceID"), QStringLiteral("binary"), uiWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!probed(QStringLiteral("face-canvas")).isEmpty(), uiWaitMs);
        // The hint and the intro card lie over the face for its first seconds (the hint 1.6 s,
        // the card 4 s, each fading half a second), and the window may still be taking its
        // size: the canvas shows a second's bare picture once both have gone, where it then
        // lies. The face is bare for a moment before they come, so that is waited out first.
        QTest::qWait(6000);
        const auto bare = [&] {
            canvas = probed(QStringLiteral("face-canvas"));
            return !canvas.isEmpty() && readSecondShown(canvas).has_value();
        };
        QTRY_VERIFY_WITH_TIMEOUT(bare(), 2 * uiWaitMs);
    }

    // Reads the canvas until it has shown several seconds, each picture whole; the seconds seen.
    std::set<qint64> watchSeveralTurns(const QRect& canvas)
    {
        std::set<qint64> seen;
        for (int read = 0; read < 20 && seen.size() < 4; ++read) {
            QImage shown;
            std::optional<qint64> second = readSecondShown(canvas, &shown);
            if (!second) {
                // Read again in case the read fell between two of the program's requests.
                QTest::qWait(300);
                second = readSecondShown(canvas, &shown);
            }
            if (!second) {
                shown.save(QDir::temp().filePath(QStringLiteral("face-host-window.png")));
                return {};
            }
            seen.insert(*second);
            QTest::qWait(700);
        }
        return seen;
    }

private slots:
    // Room for the window at two pixels a point.
    void initTestCase() { startX(QStringLiteral("2560x1600x24")); }

    void theWindowShowsThePictureOfEachSecond_data()
    {
        QTest::addColumn<int>("scale");
        QTest::newRow("one pixel a point") << 1;
        QTest::newRow("two pixels a point") << 2;
    }
    void theWindowShowsThePictureOfEachSecond()
    {
        QFETCH(int, scale);
        m_scale = scale;
        m_extraEnvironment.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(scale));
        QRect canvas;
        openBinary(canvas);
        QVERIFY(!canvas.isEmpty());
        const std::set<qint64> seen = watchSeveralTurns(canvas);
        QVERIFY2(seen.size() >= 4, "the window showed a picture of no second (saved as face-host-window.png in the "
                                   "temporary folder), or stayed on too few");
    }

    // Once nothing lies over what the turns change, the drawer shows them itself: over many
    // turns the window's thread has few of them fall due (it takes one back every few seconds,
    // to ask whether the screens sleep), while the window still shows each second whole. Made
    // smaller, the window shows the face at its new size, and the drawer takes the turns again.
    void theDrawerShowsTheTurnsWhileTheWindowsThreadSleeps()
    {
        m_scale = 1;
        QRect canvas;
        openBinary(canvas);
        QVERIFY(!canvas.isEmpty());
        for (int size = 0; size < 2; ++size) {
            const QJsonObject before = state();
            std::set<qint64> seen = watchSeveralTurns(canvas);
            const std::set<qint64> later = watchSeveralTurns(canvas);
            seen.insert(later.begin(), later.end());
            const QJsonObject after = state();
            QVERIFY(after.contains(QStringLiteral("frameTicks")));
            const double frames = after.value(QStringLiteral("frames")).toDouble()
                                  - before.value(QStringLiteral("frames")).toDouble();
            const double ticks = after.value(QStringLiteral("frameTicks")).toDouble()
                                 - before.value(QStringLiteral("frameTicks")).toDouble();
            const QString figures = QStringLiteral("canvas %1x%2: %3 seconds seen, %4 frames shown, %5 fell due on the "
                                                   "window's thread")
                                        .arg(canvas.width()).arg(canvas.height()).arg(seen.size()).arg(frames).arg(ticks);
            qInfo("%s", qPrintable(figures));
            QVERIFY2(seen.size() >= 7, qPrintable(figures));
            // The first second seen may be the one already on show as the count was read: every
            // second seen after it is a frame shown since.
            QVERIFY2(frames >= double(seen.size()) - 1 && ticks * 2 <= frames, qPrintable(figures));
            if (size == 1)
                break;
            const QJsonObject window = state().value(QStringLiteral("window")).toObject();
            const unsigned long id = window.value(QStringLiteral("id")).toString().toULong();
            const QJsonArray g = window.value(QStringLiteral("geometry")).toArray();
            QVERIFY(id != 0 && g.size() == 4);
            const QSize smaller(g.at(2).toInt() - 160, g.at(3).toInt() - 120);
            xdotool({QStringLiteral("windowsize"), QString::number(id), QString::number(smaller.width()),
                     QString::number(smaller.height())});
            const QSize canvasBefore = canvas.size();
            QTRY_VERIFY_WITH_TIMEOUT(probed(QStringLiteral("face-canvas")).size() == canvasBefore - QSize(160, 120),
                                     uiWaitMs);
            canvas = probed(QStringLiteral("face-canvas"));
            QTRY_VERIFY_WITH_TIMEOUT(readSecondShown(canvas).has_value(), uiWaitMs);
            // The heap the larger frame held is handed back once the size has settled for 2 s,
            // which needs the drawer for a moment (a turn then falls due on the window's thread).
            QTest::qWait(2500);
        }
    }

    // Each second sends the dots that turned, not the rectangles round them: the pixels put into
    // the window over several turns are those the turns changed (the rectangles that hold them
    // take at most a sixteenth more, or a few hundred pixels each, and there are few of them),
    // counted against pictures of each second drawn here. Through
    // shared memory only small requests go over the socket; as plain images (an X server without
    // shared memory) the pixels themselves, and no more than the changed ones.
    void aSecondSendsOnlyThePixelsThatChanged_data()
    {
        QTest::addColumn<bool>("plain");
        QTest::newRow("through shared memory") << false;
        QTest::newRow("as plain images") << true;
    }
    void aSecondSendsOnlyThePixelsThatChanged()
    {
        QFETCH(bool, plain);
        m_scale = 1;
        if (plain)
            m_extraEnvironment.insert(QStringLiteral("UITEST_PLAIN_PIXELS"), QStringLiteral("1"));
        QRect canvas;
        openBinary(canvas);
        QVERIFY(!canvas.isEmpty());
        // The second on show and the counts until then, as the program wrote them together.
        struct Counts {
            qint64 second = 0;
            double pixels = 0, shared = 0, bytes = 0, requests = 0, attachments = 0, attachedBytes = 0;
        };
        const auto counts = [&] {
            const QJsonObject s = state();
            return Counts{qint64(s.value(QStringLiteral("frameSecond")).toDouble()),
                          s.value(QStringLiteral("pixelsSent")).toDouble(),
                          s.value(QStringLiteral("sharedPixelsSent")).toDouble(),
                          s.value(QStringLiteral("imageRequestBytes")).toDouble(),
                          s.value(QStringLiteral("imageRequests")).toDouble(),
                          s.value(QStringLiteral("sharedMemoryAttachments")).toDouble(),
                          s.value(QStringLiteral("sharedMemoryBytes")).toDouble()};
        };
        // Turn by turn: a turn the program drew afresh instead (a tick late on a busy machine)
        // goes through Qt and puts nothing; those, and turns the probe was not read between,
        // are left out.
        std::vector<std::pair<Counts, Counts>> turns;
        Counts previous = counts();
        for (int read = 0; read < 12 && turns.size() < 5; ++read) {
            QTRY_VERIFY_WITH_TIMEOUT(counts().second != previous.second, uiWaitMs);
            const Counts now = counts();
            if (now.second == previous.second + 1 && now.pixels > previous.pixels)
                turns.emplace_back(previous, now);
            previous = now;
        }
        QVERIFY2(turns.size() >= 3, "too few turns went straight to the window");
        // What the turns changed, on the canvas as it lies in the window, and what they sent.
        qint64 changed = 0;
        Counts total; // over the turns kept
        for (const auto& [before, after] : turns) {
            const QImage a = pictureOf(before.second, canvas.size());
            const QImage b = pictureOf(after.second, canvas.size());
            for (int y = 0; y < b.height(); ++y) {
                const auto* ra = reinterpret_cast<const QRgb*>(a.constScanLine(y));
                const auto* rb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
                for (int x = 0; x < b.width(); ++x)
                    changed += ra[x] != rb[x];
            }
            total.pixels += after.pixels - before.pixels;
            total.shared += after.shared - before.shared;
            total.bytes += after.bytes - before.bytes;
            total.requests += after.requests - before.requests;
            total.attachments += after.attachments - before.attachments;
        }
        const double sent = total.pixels;
        const double bytes = total.bytes;
        const QString figures = QStringLiteral("%1 turns: %2 pixels changed, %3 put, %4 through shared memory, %5 bytes "
                                               "in %6 image requests")
                                    .arg(turns.size()).arg(changed).arg(sent).arg(total.shared).arg(bytes)
                                    .arg(total.requests);
        qInfo("%s", qPrintable(figures));
        QVERIFY2(changed > 1000 * qint64(turns.size()), qPrintable(figures)); // dots turned in each of them
        // Each turn sent the pixels it changed, and no more than a sixteenth over, or a few hundred
        // pixels a request: a dot that turned, not the square round it.
        QVERIFY2(sent >= 0.98 * double(changed)
                     && sent <= double(changed) * 17 / 16 + double(rectangleGracePixels) * total.requests,
                 qPrintable(figures));
        // In a few requests: not one for each row of a dot or each stroke of a digit.
        QVERIFY2(total.requests <= 40.0 * double(turns.size()), qPrintable(figures));
        if (plain) {
            QCOMPARE(total.shared, 0.0);
            // The pixels, and a request header of 24 bytes for each rectangle of them.
            QVERIFY2(bytes >= 4 * sent && bytes <= 4 * sent * 1.1, qPrintable(figures));
        } else {
            QCOMPARE(total.shared, sent);
            QVERIFY2(bytes <= 0.1 * 4 * sent, qPrintable(figures)); // 40 bytes a rectangle, not the pixels
            // The memory was made once, for the whole window: no turn, however much it changes,
            // waits on the X server for more.
            const Counts last = turns.back().second;
            QVERIFY2(last.attachedBytes >= 4.0 * canvas.width() * canvas.height(),
                     qPrintable(QStringLiteral("%1 bytes of shared memory for a canvas of %2x%3")
                                    .arg(last.attachedBytes).arg(canvas.width()).arg(canvas.height())));
            QCOMPARE(total.attachments, 0.0);
        }
    }

    // Where another window lay, the window is painted again with the present second, not with
    // an older picture of it.
    void aPartUncoveredShowsThePresentSecond()
    {
        m_scale = 1;
        QRect canvas;
        openBinary(canvas);
        QVERIFY(!canvas.isEmpty());
        QVERIFY(watchSeveralTurns(canvas).size() >= 4); // the dots have changed since Qt last painted them
        // A spot the cover takes, off the face's dots: the cover's colour there until the program
        // has painted it again.
        const QPoint spot = canvas.bottomLeft() + QPoint(2, -2);
        const auto spotPixel = [&] { return test::grabXScreen(m_display, 0, QRect(spot, QSize(1, 1))).pixel(0, 0); };
        for (int round = 0; round < 2; ++round) {
            {
                const test::XCoverWindow cover(m_display, canvas.adjusted(0, chromeHeight * m_scale, 0, 0));
                QVERIFY(cover.isShown());
                QTRY_COMPARE_WITH_TIMEOUT(spotPixel(), test::XCoverWindow::colour, uiWaitMs);
                QTest::qWait(1500); // a turn or two while covered
            }
            QTRY_VERIFY_WITH_TIMEOUT(spotPixel() != test::XCoverWindow::colour, uiWaitMs);
            QImage shown;
            std::optional<qint64> second = readSecondShown(canvas, &shown);
            if (!second) {
                QTest::qWait(300);
                second = readSecondShown(canvas, &shown);
            }
            if (!second)
                shown.save(QDir::temp().filePath(QStringLiteral("face-host-uncovered.png")));
            QVERIFY2(second, "uncovered, the window shows no second's picture (saved as face-host-uncovered.png)");
        }
    }

    // Made larger, the window shows the face's own ground in all it gained at once: the program
    // is held stopped while the X server enlarges it, so nothing of it has been painted anew.
    void aWindowMadeLargerShowsTheFacesGroundAtOnce()
    {
        m_scale = 1;
        launch({QStringLiteral("rariraderud://face/braun")});
        QTRY_COMPARE_WITH_TIMEOUT(stateText("faceID"), QStringLiteral("braun"), uiWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!probed(QStringLiteral("face-canvas")).isEmpty(), uiWaitMs);
        // Classic lays a light ground of its own over the whole picture, whatever the palette.
        const std::unique_ptr<ClockFace> face = FaceRegistry::makeDisplayFace(QStringLiteral("braun"));
        const QRgb ground =
            test::renderFace(*face, QSize(64, 64), Date::now(), FaceEnvironment(), Color::black()).pixel(0, 0) | 0xff000000;
        QVERIFY(qGray(ground) > 200);
        const QJsonObject window = state().value(QStringLiteral("window")).toObject();
        const unsigned long id = window.value(QStringLiteral("id")).toString().toULong();
        const QJsonArray g = window.value(QStringLiteral("geometry")).toArray();
        const QRect before(g.at(0).toInt(), g.at(1).toInt(), g.at(2).toInt(), g.at(3).toInt());
        QVERIFY(id != 0 && !before.isEmpty());
        // Settled: the canvas spans the window, and its middle row shows the ground at both edges.
        const auto edgesShowGround = [&] {
            const QRect canvas = probed(QStringLiteral("face-canvas"));
            if (canvas.width() != before.width())
                return false;
            const QImage row = test::grabXScreen(m_display, 0, QRect(canvas.left(), canvas.center().y(), canvas.width(), 1));
            return !row.isNull() && (row.pixel(0, 0) | 0xff000000) == ground
                   && (row.pixel(row.width() - 1, 0) | 0xff000000) == ground;
        };
        QTRY_VERIFY_WITH_TIMEOUT(edgesShowGround(), uiWaitMs);
        const QSize canvasBefore = probed(QStringLiteral("face-canvas")).size();

        const auto pid = qint64(m_app->processId());
        QVERIFY(pid > 0);
        QCOMPARE(::kill(pid_t(pid), SIGSTOP), 0);
        const auto resume = qScopeGuard([pid] { ::kill(pid_t(pid), SIGCONT); });
        const QSize gained(240, 160);
        xdotool({QStringLiteral("windowsize"), QString::number(id), QString::number(before.width() + gained.width()),
                 QString::number(before.height() + gained.height())});
        const QRect after(before.topLeft(), before.size() + gained);
        // The strip at the right and the one below, as the server shows them with the program stopped.
        const QRegion fresh = QRegion(after) - QRegion(before);
        QTest::qWait(300);
        for (const QRect& area : fresh) {
            const QImage shown = test::grabXScreen(m_display, 0, area).convertToFormat(QImage::Format_RGB32);
            QCOMPARE(shown.size(), area.size());
            int unlike = 0;
            for (int y = 0; y < shown.height(); ++y)
                for (int x = 0; x < shown.width(); ++x)
                    unlike += (shown.pixel(x, y) | 0xff000000) != ground;
            if (unlike)
                shown.save(QDir::temp().filePath(QStringLiteral("face-host-enlarged.png")));
            QVERIFY2(unlike == 0, qPrintable(QStringLiteral("%1 of %2 pixels the window gained are not the face's ground "
                                                            "(saved as face-host-enlarged.png)")
                                                 .arg(unlike).arg(shown.width() * shown.height())));
        }
        // Going on, the program draws the face over the new size.
        ::kill(pid_t(pid), SIGCONT);
        QTRY_COMPARE_WITH_TIMEOUT(probed(QStringLiteral("face-canvas")).size(), canvasBefore + gained, uiWaitMs);
    }

    void theChromeStillShowsAndTakesClicks()
    {
        m_scale = 1;
        QRect canvas;
        openBinary(canvas);
        QVERIFY(!canvas.isEmpty());
        QVERIFY(watchSeveralTurns(canvas).size() >= 4);
        const QRect back = probed(QStringLiteral("face-back-to-grid"));
        QVERIFY(!back.isEmpty());
        const QRect onCanvas = back.translated(-canvas.topLeft());
        // The button over the face: its glyph lifts pixels well off the face's own picture there.
        QImage shown;
        const std::optional<qint64> second = readSecondShown(canvas, &shown);
        QVERIFY(second);
        const QImage face = pictureOf(*second, canvas.size()).copy(onCanvas);
        const QImage button = shown.copy(onCanvas).convertToFormat(face.format());
        int lifted = 0;
        for (int y = 0; y < face.height(); ++y)
            for (int x = 0; x < face.width(); ++x)
                if (std::abs(qGray(button.pixel(x, y)) - qGray(face.pixel(x, y))) > 12)
                    ++lifted;
        QVERIFY2(lifted >= 20, qPrintable(QString::number(lifted)));

        clickAt(back.center().x(), back.center().y());
        QTRY_VERIFY_WITH_TIMEOUT(!widgets().contains(QStringLiteral("face-canvas")), uiWaitMs);
    }
};

// Faces draw text in the test's own pictures: a GUI application for the fonts.
QTEST_MAIN(tst_FaceHostWindowUi)
#include "tst_FaceHostWindowUi.moc"
