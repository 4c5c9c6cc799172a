/*
 * Renames a file to the first free name beside it.
 */
#include "Platform/DamagedFile.h"

#include <QFile>
#include <QFileInfo>

namespace horvex {

QString keepDamagedFileAside(const QString& path)
{
    QString target = path + QStringLiteral(".corrupt");
    // exists() is false for a dangling link, so links are tested too.
    for (int n = 1; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++n)
        target = path + QStringLiteral(".corrupt.") + QString::number(n);
    return QFile::rename(path, target) ? target : QString();
}

} // namespace horvex
