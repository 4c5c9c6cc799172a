// The folders of the code depend on each other in one direction only.
//
// Layers, lowest first. A source file may include its own folder and any folder
// of a LOWER layer; never a folder of its own layer (unless the pair is listed
// in `peerEdges` below, in that one direction) and never a higher one.
//
//   0  Platform                      includes nothing of ours
//                                    (its folders by concern stand apart, see below)
//   1  Model                         Platform
//   2  Faces, Data, Catalogs         Model, Platform (not each other)
//   3  ControlCenter, Host, Display  the views: everything below
//   4  HorvexApp, HorvexWidgets      the programs: everything below
//
// Views may include one another in one direction; two folders that include each
// other fail whatever their layers. A folder under HorvexCore (or a program
// folder at the top of the tree) that has sources but no layer here fails too,
// so a new subsystem gets a place in this list when it arrives. tests/, tools/
// and bench/ sit outside the layers and may include anything.
//
// Inside Platform, the folders by concern (Surface, Frames, Storage, Desktop)
// stand apart: each includes its own files and the few basics at Platform's
// top (`platformBasics`), never another concern, and the basics include none of
// them. A new Platform file goes into a concern folder.
//
// What a thread keeps from one drawing to the next is held in a `ThreadKept` (Platform/ThreadKept.h),
// which the drawer lets go of as it hands its pool thread back: a bare `thread_local` picture or
// container (or a struct that may hold one) would stay on that thread for its life, whatever face
// it drew. Plain numbers, pointers and the few named below are free.
//
// Exceptions kept (file → header):
//   Model/HorvexSettings.cpp, Model/HorvexSettingsStorage.cpp
//       → Catalogs/UtilityWidgetCatalog.h, Catalogs/SurfaceGalleryCatalog.h
//   Model/ClockWidgetKind.cpp → Catalogs/WidgetCatalog.h
// The settings check stored widget, utility and watch ids against the catalogues'
// lists, and a widget kind's allowed faces are its widget collection. They are
// includes of .cpp files only, so no header of Model reaches the catalogues and
// every face still compiles without them.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

namespace {

// Layer of each folder. A new folder of sources must be added here.
const QHash<QString, int>& layers()
{
    static const QHash<QString, int> table{
        {"Platform", 0},      {"Model", 1},       {"Faces", 2},   {"Data", 2},
        {"Catalogs", 2},      {"ControlCenter", 3}, {"Host", 3},  {"Display", 3},
        {"HorvexApp", 4},     {"HorvexWidgets", 4},
    };
    return table;
}

// Folders of one layer that may include each other, in the direction given
// (from → to). Views are free to include one another one way; the two-way
// check below still holds for them.
bool peerEdgeAllowed(const QString& from, const QString& to)
{
    static const QSet<QString> views{"ControlCenter", "Host", "Display"};
    static const QSet<QString> programs{"HorvexApp", "HorvexWidgets"};
    static const QSet<QPair<QString, QString>> peerEdges{};
    if (views.contains(from) && views.contains(to))
        return true;
    if (programs.contains(from) && programs.contains(to))
        return true;
    return peerEdges.contains({from, to});
}

// Platform's folders by concern, and the basics every one of them may use.
const QStringList& platformConcerns()
{
    static const QStringList concerns{"Surface", "Frames", "Storage", "Desktop"};
    return concerns;
}
const QStringList& platformBasics()
{
    static const QStringList basics{"Date.h", "Date.cpp", "Failure.h", "NotificationCenter.h",
                                    "NotificationCenter.cpp", "ThreadChecker.h", "ThreadKept.h", "ThreadKept.cpp", "WorkerPools.h",
                                    "WorkerPools.cpp"};
    return basics;
}

// The concern folder of a path under Platform ("Platform/Surface/Text.cpp" → "Surface"); empty
// for a basic at Platform's top and for paths outside Platform.
QString platformConcernOf(const QString& path)
{
    const QStringList parts = path.split(u'/');
    return parts.size() > 2 && parts.first() == QLatin1String("Platform") ? parts.at(1) : QString();
}

// Empty when the Platform file `file` may include the Platform header `header`, else why not.
QString platformVerdict(const QString& file, const QString& header)
{
    const QString from = platformConcernOf(file), to = platformConcernOf(header);
    if (to.isEmpty() || to == from)
        return {};
    return QStringLiteral("%1 may not include Platform/%2")
        .arg(from.isEmpty() ? QStringLiteral("a basic at Platform's top") : QStringLiteral("Platform/") + from, to);
}

// Empty when the declaration (a source line holding `thread_local`) keeps nothing that should be
// let go with a drawing, else why it is refused.
QString threadLocalVerdict(const QString& line)
{
    static const QRegularExpression scalar(QStringLiteral(
        "^(?:const\\s+)?(?:bool|int|unsigned|long|float|double|qint64|quint64|qint32|quint32|qsizetype|size_t)$"));
    // The thread's hold list itself, and the drawing surface's counters (numbers only).
    static const QSet<QString> free{QStringLiteral("Holds"), QStringLiteral("SurfaceStats")};
    // The declaration runs from `thread_local` to its first name's end: the first `;`, `=`, `(`,
    // `{` or `,` outside the type's angle brackets.
    const qsizetype start = line.indexOf(QLatin1String("thread_local"));
    QString declared;
    int depth = 0;
    for (const QChar c : line.mid(start + 12)) {
        if (c == u'<' || (c == u'(' && depth > 0))
            ++depth;
        else if ((c == u'>' || c == u')') && depth > 0)
            --depth;
        else if (depth == 0 && QStringView(u";={(,").contains(c))
            break;
        declared += c;
    }
    // The type is what comes before the name.
    static const QRegularExpression name(QStringLiteral("\\s*\\b[A-Za-z_][\\w:]*\\s*$"));
    const auto named = name.match(declared);
    const QString type = named.hasMatch() ? declared.left(named.capturedStart()).trimmed() : QString();
    if (type.isEmpty())
        return QStringLiteral("a thread_local whose type this test cannot read");
    if (type.startsWith(QLatin1String("ThreadKept<")) || type.endsWith(u'*') || scalar.match(type).hasMatch()
        || free.contains(type))
        return {};
    return QStringLiteral("a bare thread_local %1: hold it in a ThreadKept (Platform/ThreadKept.h)").arg(type);
}

struct Exception {
    const char* file;
    const char* header;
};
const Exception exceptions[] = {
    {"Model/HorvexSettings.cpp", "Catalogs/UtilityWidgetCatalog.h"},
    {"Model/HorvexSettings.cpp", "Catalogs/SurfaceGalleryCatalog.h"},
    {"Model/HorvexSettingsStorage.cpp", "Catalogs/UtilityWidgetCatalog.h"},
    {"Model/HorvexSettingsStorage.cpp", "Catalogs/SurfaceGalleryCatalog.h"},
    {"Model/ClockWidgetKind.cpp", "Catalogs/WidgetCatalog.h"},
};

bool isException(const QString& file, const QString& header)
{
    for (const Exception& e : exceptions)
        if (file == QLatin1String(e.file) && header == QLatin1String(e.header))
            return true;
    return false;
}

// Empty when `fromFolder` may include `toFolder`, else why not. Folders without
// a layer are not judged here (the tree scan reports them).
QString verdict(const QString& fromFolder, const QString& toFolder)
{
    if (fromFolder == toFolder || !layers().contains(fromFolder) || !layers().contains(toFolder))
        return {};
    const int from = layers().value(fromFolder), to = layers().value(toFolder);
    if (to < from)
        return {};
    if (to == from && peerEdgeAllowed(fromFolder, toFolder))
        return {};
    return QStringLiteral("%1 (layer %2) may not include %3 (layer %4)")
        .arg(fromFolder)
        .arg(from)
        .arg(toFolder)
        .arg(to);
}

struct Include {
    QString file;    // relative to its layer folder's parent, e.g. "Model/ClockFace.h"
    QString folder;  // the file's layer folder
    QString header;  // as written, e.g. "Platform/Date.h"
    int line = 0;
};

// The first path component of a quoted include that names one of our folders.
QString folderOf(const QString& header)
{
    const int slash = header.indexOf(u'/');
    return slash > 0 ? header.left(slash) : QString();
}

// Every quoted include of our folders in every source file of the layered
// folders that exist: HorvexCore/<folder>/ and <folder>/ at the top of the tree.
QList<Include> scanTree(const QString& root, QStringList* unknownFolders)
{
    QList<Include> includes;
    static const QRegularExpression includeLine(QStringLiteral("^\\s*#\\s*include\\s*\"([^\"]+)\""));
    static const QStringList sourceFilters{"*.h", "*.hpp", "*.cpp", "*.cc", "*.mm"};

    QList<QPair<QString, QString>> folders;  // (folder name, absolute path)
    const QDir core(root + QStringLiteral("/HorvexCore"));
    for (const QString& name : core.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        folders.append({name, core.filePath(name)});
    for (const QString& program : {QStringLiteral("HorvexApp"), QStringLiteral("HorvexWidgets")})
        if (QDir(root).exists(program))
            folders.append({program, root + u'/' + program});

    for (const auto& [name, path] : folders) {
        QDirIterator it(path, sourceFilters, QDir::Files, QDirIterator::Subdirectories);
        bool hasSources = false;
        while (it.hasNext()) {
            const QString filePath = it.next();
            hasSources = true;
            QFile file(filePath);
            if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
                continue;
            const QString relative = name + u'/' + QDir(path).relativeFilePath(filePath);
            int number = 0;
            while (!file.atEnd()) {
                const QString text = QString::fromUtf8(file.readLine());
                ++number;
                const auto match = includeLine.match(text);
                if (match.hasMatch())
                    includes.append({relative, name, match.captured(1), number});
            }
        }
        if (hasSources && !layers().contains(name))
            unknownFolders->append(name);
    }
    return includes;
}

} // namespace

class TestIncludeLayers : public QObject {
    Q_OBJECT
private slots:
    // The rule itself, on folder pairs (including folders not built yet).
    void rule_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("Platform → Platform") << "Platform" << "Platform" << true;
        QTest::newRow("Platform → Model") << "Platform" << "Model" << false;
        QTest::newRow("Model → Platform") << "Model" << "Platform" << true;
        QTest::newRow("Model → Data") << "Model" << "Data" << false;
        QTest::newRow("Model → Catalogs") << "Model" << "Catalogs" << false;
        QTest::newRow("Model → ControlCenter") << "Model" << "ControlCenter" << false;
        QTest::newRow("Model → Faces") << "Model" << "Faces" << false;
        QTest::newRow("Faces → Model") << "Faces" << "Model" << true;
        QTest::newRow("Faces → Data") << "Faces" << "Data" << false;
        QTest::newRow("Faces → Catalogs") << "Faces" << "Catalogs" << false;
        QTest::newRow("Data → Catalogs") << "Data" << "Catalogs" << false;
        QTest::newRow("Catalogs → Data") << "Catalogs" << "Data" << false;
        QTest::newRow("Catalogs → Model") << "Catalogs" << "Model" << true;
        QTest::newRow("Data → Host") << "Data" << "Host" << false;
        QTest::newRow("ControlCenter → Faces") << "ControlCenter" << "Faces" << true;
        QTest::newRow("Host → ControlCenter") << "Host" << "ControlCenter" << true;
        QTest::newRow("Display → Data") << "Display" << "Data" << true;
        QTest::newRow("ControlCenter → HorvexApp") << "ControlCenter" << "HorvexApp" << false;
        QTest::newRow("HorvexApp → Host") << "HorvexApp" << "Host" << true;
        QTest::newRow("HorvexWidgets → Faces") << "HorvexWidgets" << "Faces" << true;
    }
    void rule()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(bool, allowed);
        QCOMPARE(verdict(from, to).isEmpty(), allowed);
    }

    // Platform's concerns, on file and header pairs.
    void platformRule_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("header");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("Surface → Surface") << "Platform/Surface/Text.cpp" << "Platform/Surface/Blur.h" << true;
        QTest::newRow("Surface → basic") << "Platform/Surface/Text.cpp" << "Platform/Date.h" << true;
        QTest::newRow("Storage → basic") << "Platform/Storage/DefaultsStore.cpp"
                                         << "Platform/NotificationCenter.h" << true;
        QTest::newRow("Frames → Surface") << "Platform/Frames/FrameDrawer.cpp"
                                          << "Platform/Surface/GraphicsContext.h" << false;
        QTest::newRow("Desktop → Storage") << "Platform/Desktop/IdleMonitor.cpp"
                                           << "Platform/Storage/WholeFile.h" << false;
        QTest::newRow("basic → Surface") << "Platform/Date.cpp" << "Platform/Surface/Color.h" << false;
    }
    void platformRule()
    {
        QFETCH(QString, file);
        QFETCH(QString, header);
        QFETCH(bool, allowed);
        QCOMPARE(platformVerdict(file, header).isEmpty(), allowed);
    }

    void platformFollowsItsConcerns()
    {
        const QString root = QStringLiteral(HORVEX_SOURCE_DIR);
        const QDir platform(root + QStringLiteral("/HorvexCore/Platform"));
        QVERIFY2(platform.exists(), qPrintable(platform.path()));
        QStringList problems;
        QDirIterator it(platform.path(), QDir::Files, QDirIterator::Subdirectories);
        int files = 0;
        while (it.hasNext()) {
            const QString relative = QStringLiteral("Platform/") + platform.relativeFilePath(it.next());
            ++files;
            const QString concern = platformConcernOf(relative);
            if (concern.isEmpty() ? !platformBasics().contains(relative.mid(9))
                                  : !platformConcerns().contains(concern) || relative.count(u'/') != 2)
                problems << QStringLiteral("%1 lies outside Platform's folders by concern").arg(relative);
        }
        QVERIFY(files > 30);  // the walk did read the folder

        QStringList unknown;
        for (const Include& include : scanTree(root, &unknown)) {
            if (include.folder != QLatin1String("Platform") || folderOf(include.header) != QLatin1String("Platform"))
                continue;
            const QString why = platformVerdict(include.file, include.header);
            if (!why.isEmpty())
                problems << QStringLiteral("%1:%2 includes \"%3\": %4")
                                .arg(include.file)
                                .arg(include.line)
                                .arg(include.header, why);
        }
        problems.sort();
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
    }

    // Declarations as written, each kept or refused.
    void threadLocalRule_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("picture") << "    thread_local QImage pixels;" << false;
        QTest::newRow("image") << "    thread_local Image cached;" << false;
        QTest::newRow("vector") << "    thread_local std::vector<quint8> coverage;" << false;
        QTest::newRow("map of two") << "    thread_local std::map<SpriteKey, Sprite> cache;" << false;
        QTest::newRow("hash with a maker") << "thread_local QHash<QString, double> scales = make();" << false;
        QTest::newRow("vector sized") << "    thread_local std::vector<double> ratios(size_t(count) + 1, -1.0);"
                                      << false;
        QTest::newRow("two at once") << "    thread_local std::vector<Span> spans, grown;" << false;
        QTest::newRow("struct") << "    thread_local StillPart cache;" << false;
        QTest::newRow("member") << "    static thread_local std::vector<quint32> table_;" << false;
        QTest::newRow("unnamed struct") << "    thread_local struct {" << false;
        QTest::newRow("kept") << "    thread_local ThreadKept<QImage> pixelsKept;" << true;
        QTest::newRow("kept member") << "    static thread_local ThreadKept<std::vector<quint32>> table_;" << true;
        QTest::newRow("kept two") << "    thread_local ThreadKept<std::map<K, V>> cacheKept, otherKept;" << true;
        QTest::newRow("numbers") << "    thread_local double skyHeight = -1, skyScale = 0;" << true;
        QTest::newRow("counter") << "thread_local quint64 boardPlansMade = 0;" << true;
        QTest::newRow("pointer") << "    thread_local std::vector<DrawnText>* log = nullptr;" << true;
        QTest::newRow("const pointer") << "thread_local const FacePictures* currentPictures = nullptr;" << true;
        QTest::newRow("pointer to a function") << "    thread_local std::function<bool(const QString&)>* filter = nullptr;"
                                               << true;
        QTest::newRow("function") << "    thread_local std::function<bool(const QString&)> filter;" << false;
    }
    void threadLocalRule()
    {
        QFETCH(QString, line);
        QFETCH(bool, allowed);
        QCOMPARE(threadLocalVerdict(line).isEmpty(), allowed);
    }

    // Every per-thread picture and container in the code is held in a ThreadKept.
    void threadLocalsAreKept()
    {
        const QString root = QStringLiteral(HORVEX_SOURCE_DIR);
        QStringList problems;
        int seen = 0;
        for (const QString& top : {QStringLiteral("HorvexCore"), QStringLiteral("HorvexApp"), QStringLiteral("HorvexWidgets")}) {
            QDirIterator it(root + u'/' + top, {"*.h", "*.cpp"}, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                QFile file(path);
                QVERIFY2(file.open(QIODevice::ReadOnly | QIODevice::Text), qPrintable(path));
                int number = 0;
                while (!file.atEnd()) {
                    const QString text = QString::fromUtf8(file.readLine());
                    ++number;
                    const QString code = text.left(text.indexOf(QLatin1String("//")));
                    if (!code.contains(QLatin1String("thread_local")))
                        continue;
                    ++seen;
                    if (const QString why = threadLocalVerdict(code); !why.isEmpty())
                        problems << QStringLiteral("%1:%2: %3").arg(QDir(root).relativeFilePath(path)).arg(number).arg(why);
                }
            }
        }
        QVERIFY(seen > 20);  // the walk did find the tree's per-thread values
        problems.sort();
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
    }

    void exceptionsStillExist()
    {
        // A kept exception that no file needs any more is taken off the list.
        const QString root = QStringLiteral(HORVEX_SOURCE_DIR);
        QStringList unknown;
        const QList<Include> includes = scanTree(root, &unknown);
        for (const Exception& e : exceptions) {
            const bool found = std::any_of(includes.begin(), includes.end(), [&](const Include& i) {
                return i.file == QLatin1String(e.file) && i.header == QLatin1String(e.header);
            });
            QVERIFY2(found, qPrintable(QStringLiteral("stale exception: %1 → %2").arg(e.file, e.header)));
        }
    }

    void sourceTreeFollowsTheLayers()
    {
        const QString root = QStringLiteral(HORVEX_SOURCE_DIR);
        QVERIFY2(QDir(root + QStringLiteral("/HorvexCore/Model")).exists(), qPrintable(root));
        QStringList unknown;
        const QList<Include> includes = scanTree(root, &unknown);
        QVERIFY(includes.size() > 100);  // the scan did read the tree

        QStringList problems;
        for (const QString& folder : unknown)
            problems << QStringLiteral("%1 has sources but no layer in this test").arg(folder);

        QHash<QString, QSet<QString>> edges;  // folder → folders it includes
        for (const Include& include : includes) {
            const QString to = folderOf(include.header);
            if (to.isEmpty() || to == include.folder || !layers().contains(to))
                continue;
            if (isException(include.file, include.header))
                continue;
            edges[include.folder].insert(to);
            const QString why = verdict(include.folder, to);
            if (!why.isEmpty())
                problems << QStringLiteral("%1:%2 includes \"%3\": %4")
                                .arg(include.file)
                                .arg(include.line)
                                .arg(include.header, why);
        }
        for (auto it = edges.cbegin(); it != edges.cend(); ++it)
            for (const QString& to : it.value())
                if (it.key() < to && edges.value(to).contains(it.key()))
                    problems << QStringLiteral("%1 and %2 include each other").arg(it.key(), to);

        problems.sort();
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
    }
};

QTEST_GUILESS_MAIN(TestIncludeLayers)
#include "tst_IncludeLayers.moc"
