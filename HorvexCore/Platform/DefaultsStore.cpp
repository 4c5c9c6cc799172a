#include "Platform/DefaultsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>
#include <QLockFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <cmath>

namespace horvex {

namespace {

const QString dataMember = QStringLiteral("data");
// A write takes milliseconds; a lock this old belongs to a process that hung or died.
constexpr int staleLockMs = 10000;
constexpr int lockWaitMs = 5000;

bool isPlainName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

QString fileNameFor(const QString& domain) { return domain + QStringLiteral(".json"); }

// Keeps a damaged file for inspection instead of overwriting it.
void moveAside(const QString& path)
{
    QString target = path + QStringLiteral(".corrupt");
    for (int n = 1; QFileInfo::exists(target); ++n)
        target = path + QStringLiteral(".corrupt.") + QString::number(n);
    QFile::rename(path, target);
}

} // namespace

QString DefaultsStore::standardDomainName() { return QStringLiteral("standard"); }

QString DefaultsStore::directoryPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/rarirad-erud");
}

std::optional<DefaultsStore> DefaultsStore::suite(const QString& name)
{
    if (!isPlainName(name) || name == standardDomainName())
        return std::nullopt;
    if (!QDir().mkpath(directoryPath()))
        return std::nullopt;
    return DefaultsStore(name, fileNameFor(name));
}

DefaultsStore DefaultsStore::standard()
{
    QDir().mkpath(directoryPath());
    return DefaultsStore(standardDomainName(), fileNameFor(standardDomainName()));
}

QString DefaultsStore::filePath() const { return directoryPath() + QLatin1Char('/') + m_fileName; }

QJsonObject DefaultsStore::readObject(const QString& path, bool* damaged)
{
    if (damaged)
        *damaged = false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    if (bytes.trimmed().isEmpty())
        return {};
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        if (damaged)
            *damaged = true;
        return {};
    }
    return document.object();
}

bool DefaultsStore::contains(const QString& key) const { return readObject(filePath(), nullptr).contains(key); }

std::optional<QByteArray> DefaultsStore::data(const QString& key) const
{
    const QJsonValue value = readObject(filePath(), nullptr).value(key);
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject wrapper = value.toObject();
    const QJsonValue encoded = wrapper.value(dataMember);
    if (wrapper.size() != 1 || !encoded.isString())
        return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(encoded.toString().toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

std::optional<QString> DefaultsStore::string(const QString& key) const
{
    const QJsonValue value = readObject(filePath(), nullptr).value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

std::optional<double> DefaultsStore::number(const QString& key) const
{
    const QJsonValue value = readObject(filePath(), nullptr).value(key);
    if (!value.isDouble())
        return std::nullopt;
    return value.toDouble();
}

bool DefaultsStore::boolValue(const QString& key) const
{
    const QJsonValue value = readObject(filePath(), nullptr).value(key);
    if (value.isBool())
        return value.toBool();
    if (value.isDouble())
        return value.toDouble() != 0.0;
    return false;
}

QStringList DefaultsStore::keys() const { return readObject(filePath(), nullptr).keys(); }

QJsonObject DefaultsStore::dictionaryRepresentation() const { return readObject(filePath(), nullptr); }

bool DefaultsStore::set(const QByteArray& data, const QString& key) const
{
    QJsonObject wrapper;
    wrapper.insert(dataMember, QString::fromLatin1(data.toBase64()));
    return change(key, QJsonValue(wrapper));
}

bool DefaultsStore::set(const QString& value, const QString& key) const { return change(key, QJsonValue(value)); }

bool DefaultsStore::set(double value, const QString& key) const
{
    if (!std::isfinite(value))
        return false;
    return change(key, QJsonValue(value));
}

bool DefaultsStore::set(bool value, const QString& key) const { return change(key, QJsonValue(value)); }

bool DefaultsStore::removeObject(const QString& key) const { return change(key, std::nullopt); }

bool DefaultsStore::change(const QString& key, const std::optional<QJsonValue>& value) const
{
    const QString path = filePath();
    if (!QDir().mkpath(directoryPath()))
        return false;
    QLockFile lock(path + QStringLiteral(".lock"));
    lock.setStaleLockTime(staleLockMs);
    if (!lock.tryLock(lockWaitMs))
        return false;

    bool damaged = false;
    QJsonObject object = readObject(path, &damaged);
    if (!value && !object.contains(key) && !damaged)
        return true; // nothing to remove
    if (value)
        object.insert(key, *value);
    else
        object.remove(key);
    if (damaged)
        moveAside(path);

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = QJsonDocument(object).toJson(QJsonDocument::Indented);
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool DefaultsStore::removePersistentDomain(const QString& name) const
{
    if (!isPlainName(name))
        return false;
    const QString path = directoryPath() + QLatin1Char('/') + fileNameFor(name);
    if (!QFileInfo::exists(path))
        return true;
    QLockFile lock(path + QStringLiteral(".lock"));
    lock.setStaleLockTime(staleLockMs);
    if (!lock.tryLock(lockWaitMs))
        return false;
    return QFile::remove(path);
}

} // namespace horvex
