#include "Platform/Storage/DamagedFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <map>

namespace horvex {

namespace {

// A regular file, not reached through a link: only such files are opened to be compared, so
// that a pipe kept aside is never waited on.
bool isPlainFile(const QFileInfo& info) { return !info.isSymLink() && info.isFile(); }

bool sameBytes(const QString& a, const QString& b)
{
    const QFileInfo infoA(a), infoB(b);
    if (!isPlainFile(infoA) || !isPlainFile(infoB) || infoA.size() != infoB.size())
        return false;
    QFile fileA(a), fileB(b);
    if (!fileA.open(QIODevice::ReadOnly) || !fileB.open(QIODevice::ReadOnly))
        return false;
    constexpr qint64 chunk = 256 * 1024;
    while (!fileA.atEnd() || !fileB.atEnd()) {
        const QByteArray partA = fileA.read(chunk);
        const QByteArray partB = fileB.read(chunk);
        if (partA != partB)
            return false;
        if (partA.isEmpty())
            return fileA.atEnd() && fileB.atEnd();
    }
    return true;
}

bool taken(const QString& name) { return QFileInfo::exists(name) || QFileInfo(name).isSymLink(); }

// The copies kept so far, by number: 0 for "<file>.corrupt", N for "<file>.corrupt.N".
std::map<qint64, QString> keptCopies(const QString& path)
{
    const QFileInfo file(path);
    const QString first = file.fileName() + QStringLiteral(".corrupt");
    const QString numbered = first + QLatin1Char('.');
    std::map<qint64, QString> copies;
    const QDir folder = file.dir();
    for (const QString& name : folder.entryList({first + QLatin1Char('*')},
                                                QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (name == first) {
            copies.emplace(0, folder.filePath(name));
            continue;
        }
        if (!name.startsWith(numbered))
            continue;
        const QString digits = name.mid(numbered.size());
        bool ok = false;
        const qint64 n = digits.toLongLong(&ok);
        // Only the names this function gives: "1", "2", ... without sign, space or leading zero.
        if (ok && n > 0 && digits == QString::number(n))
            copies.emplace(n, folder.filePath(name));
    }
    return copies;
}

} // namespace

QString keepDamagedFileAside(const QString& path)
{
    std::map<qint64, QString> copies = keptCopies(path);
    for (const auto& [n, copy] : copies) {
        if (sameBytes(path, copy))
            return QFile::remove(path) ? copy : QString();
    }

    qint64 next = copies.empty() ? 0 : copies.rbegin()->first + 1;
    QString target = next == 0 ? path + QStringLiteral(".corrupt") : path + QStringLiteral(".corrupt.") + QString::number(next);
    while (taken(target))
        target = path + QStringLiteral(".corrupt.") + QString::number(++next);
    if (!QFile::rename(path, target))
        return QString();
    copies.emplace(next, target);

    // The first and the newest stay; what lies between goes, oldest first. A copy that cannot be
    // removed (a folder someone made at the name, say) is left alone.
    qsizetype surplus = qsizetype(copies.size()) - maximumKeptCopies;
    for (auto it = std::next(copies.begin()); surplus > 0 && it != copies.end() && it->second != target; ++it) {
        const QFileInfo info(it->second);
        if ((info.isSymLink() || !info.isDir()) && QFile::remove(it->second))
            --surplus;
    }
    return target;
}

} // namespace horvex
