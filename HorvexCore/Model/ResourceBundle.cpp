/*
 * Finds the resource bundle directory and resolves file paths inside it. Candidate directories are
 * searched in order, and module keeps the first match for the rest of the process, so path lookups
 * do not search again.
 */
#include "Model/ResourceBundle.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QtGlobal>

// Resources compiled into a static library are only linked in when something
// refers to them, so the locator registers them itself.
static void initialiseBundleResources()
{
    // The macro declares a function in the enclosing scope, so this must stay outside any
    // namespace.
    Q_INIT_RESOURCE(HorvexCoreBundle);
}

namespace horvex::ResourceBundle {

QStringList candidateDirectories()
{
    initialiseBundleResources();
    QStringList dirs{QStringLiteral(":/")};
    // The program's directory is known only once the application object exists; a first module
    // call before that searches the compiled-in resources alone.
    if (QCoreApplication::instance()) {
        const QString appDir = QCoreApplication::applicationDirPath();
        dirs << appDir + QStringLiteral("/../share/rarirad-erud") << appDir;
    }
    QStringList existing;
    for (const QString& dir : dirs)
        if (QFileInfo(dir).isDir())
            existing << QDir::cleanPath(dir);
    return existing;
}

std::optional<QDir> locate(const QStringList& candidates)
{
    for (const QString& candidate : candidates) {
        const QDir dir(QDir(candidate).filePath(QString::fromLatin1(bundleName)));
        if (dir.exists())
            return dir;
    }
    return std::nullopt;
}

const QDir& module()
{
    static const QDir bundle = [] {
        if (auto found = locate(candidateDirectories()))
            return *found;
        qFatal("unable to find bundle named HorvexCore_HorvexCore");
        return QDir();
    }();
    return bundle;
}

std::optional<QString> path(const QString& name, const QString& extension, const QString& subdirectory)
{
    // "default-workspace", "json" and "QuellorHome" give "QuellorHome/default-workspace.json"; an
    // empty extension adds no dot.
    QString relative = extension.isEmpty() ? name : name + QLatin1Char('.') + extension;
    if (!subdirectory.isEmpty())
        relative = subdirectory + QLatin1Char('/') + relative;
    const QString file = module().filePath(relative);
    if (!QFileInfo(file).isFile())
        return std::nullopt;
    return file;
}

} // namespace horvex::ResourceBundle
