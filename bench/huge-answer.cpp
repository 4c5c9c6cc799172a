// What a 200 MB forecast answer costs the window before it is abandoned: how much was sent, how
// much the process's peak memory grew, and the longest gap of the event loop (and the GUI
// thread's own CPU time in it), with the length announced and without. The fake service runs on
// a thread of its own, so that making its body is not counted as the window's time. Prints
// figures; never fails.

#include "Data/EphemerisService.h"
#include "EventLoopBench.h"
#include "ToolCommandLine.h"
#include "support/FakeHttpServer.h"
#include "support/LoopWatch.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>
#include <memory>

using namespace horvex;

namespace {

// Runs `work` on the server's thread and waits for it.
template <class Work> void onThread(QObject* context, Work work)
{
    QMetaObject::invokeMethod(context, work, Qt::BlockingQueuedConnection);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("What a 200 MB forecast answer costs the window before it is "
                                                    "abandoned."));
    parser.addHelpOption();
    horvex::tools::processCommandLine(parser);
    QThread serverThread;
    serverThread.start();
    QObject context;
    context.moveToThread(&serverThread);
    std::unique_ptr<test::FakeHttpServer> server;
    QString baseUrl;
    onThread(&context, [&] {
        server = std::make_unique<test::FakeHttpServer>();
        baseUrl = server->baseUrl();
    });
    qputenv("RARIRAD_ERUD_FORECAST_HOST", baseUrl.toLatin1());
    constexpr qint64 huge = 200LL * 1024 * 1024;

    for (const bool announced : {true, false}) {
        qint64 sentBefore = 0;
        onThread(&context, [&] {
            test::FakeHttpServer::Response answer;
            answer.streamedBytes = huge;
            answer.announceLength = announced;
            server->route(QStringLiteral("/v1/forecast"), answer);
            sentBefore = server->streamedBytesSent();
        });
        const bool peakReset = test::resetPeakMemory();
        const long memoryBeforeKB = test::statusKB("VmRSS:");
        bench::LoopStallWatch watch(50);
        watch.start();
        auto future = EphemerisService::fetchForecast(40.9, -73.1);
        const bool finished = test::waitFor(future, 30000);
        watch.stop();
        bool taken = false;
        try {
            if (finished) {
                future.result();
                taken = true;
            }
        } catch (...) {
        }
        bench::settle(200); // let the server see the connection close
        qint64 sentAfter = 0;
        onThread(&context, [&] { sentAfter = server->streamedBytesSent(); });
        const double sentMB = double(sentAfter - sentBefore) / (1024.0 * 1024.0);
        const double growthMB = double(test::statusKB("VmHWM:") - memoryBeforeKB) / 1024.0;
        std::printf("%-26s %s; %.1f MB sent; peak memory grew %.1f MB%s; longest loop gap %.1f ms "
                    "(%.1f ms GUI-thread CPU)\n",
                    announced ? "200 MB, length announced" : "200 MB, no length",
                    !finished ? "still running" : taken ? "TAKEN" : "abandoned", sentMB, growthMB,
                    peakReset ? "" : " (peak not reset)", watch.longest, watch.longestCpu);
    }
    onThread(&context, [&] { server.reset(); });
    serverThread.quit();
    serverThread.wait();
    return 0;
}
