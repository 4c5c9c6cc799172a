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

const QString damagedSuffix = QStringLiteral(".corrupt");

// The copies kept so far, by number: 0 for "<file><suffix>", N for "<file><suffix>.N".
std::map<qint64, QString> keptCopies(const QString& path, const QString& suffix)
{
    const QFileInfo file(path);
    const QString first = file.fileName() + suffix;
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

// The number and name for the next copy: one past the highest number kept.
std::pair<qint64, QString> nextCopy(const QString& path, const QString& suffix, const std::map<qint64, QString>& copies)
{
    qint64 next = copies.empty() ? 0 : copies.rbegin()->first + 1;
    QString target = next == 0 ? path + suffix : path + suffix + QLatin1Char('.') + QString::number(next);
    while (taken(target))
        target = path + suffix + QLatin1Char('.') + QString::number(++next);
    return {next, target};
}

// The first and the newest copies stay; what lies between goes, oldest first. A copy that cannot
// be removed (a folder someone made at the name, say) is left alone.
void trimCopies(std::map<qint64, QString>& copies, const QString& newest)
{
    qsizetype surplus = qsizetype(copies.size()) - maximumKeptCopies;
    for (auto it = std::next(copies.begin()); surplus > 0 && it != copies.end() && it->second != newest; ++it) {
        const QFileInfo info(it->second);
        if ((info.isSymLink() || !info.isDir()) && QFile::remove(it->second))
            --surplus;
    }
}

} // namespace

QString keepDamagedFileAside(const QString& path)
{
    std::map<qint64, QString> copies = keptCopies(path, damagedSuffix);
    for (const auto& [n, copy] : copies) {
        if (sameBytes(path, copy))
            return QFile::remove(path) ? copy : QString();
    }
    const auto [number, target] = nextCopy(path, damagedSuffix, copies);
    if (!QFile::rename(path, target))
        return QString();
    copies.emplace(number, target);
    trimCopies(copies, target);
    return target;
}

QString keepCopyAside(const QString& path, const QString& suffix, const QByteArray& bytes)
{
    std::map<qint64, QString> copies = keptCopies(path, suffix);
    for (const auto& [n, copy] : copies) {
        const QFileInfo info(copy);
        if (!isPlainFile(info) || info.size() != bytes.size())
            continue;
        QFile kept(copy);
        if (kept.open(QIODevice::ReadOnly) && kept.readAll() == bytes)
            return copy;
    }
    const auto [number, target] = nextCopy(path, suffix, copies);
    // Made new, never over anything: whatever is at the name stays as it is.
    QFile file(target);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return QString();
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        file.close();
        file.remove();
        return QString();
    }
    file.close();
    copies.emplace(number, target);
    trimCopies(copies, target);
    return target;
}

} // namespace horvex
