#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>

namespace horvex {

// Compact JSON text of an object whose members keep the given order (QJsonObject
// sorts its keys). Values are written as QJsonDocument writes them; a value
// given as raw text (see `rawJSON`) is copied as it stands.
class OrderedJSONObject {
public:
    OrderedJSONObject& insert(const QString& key, const QJsonValue& value);
    // Inserts text that already is compact JSON (a nested ordered object or array).
    OrderedJSONObject& insertRaw(const QString& key, const QByteArray& json);
    QByteArray toJSON() const;

private:
    QList<QPair<QString, QByteArray>> m_members;
};

// Compact JSON text of one value (strings escaped, numbers shortest round-trip).
QByteArray compactJSON(const QJsonValue& value);
// A JSON array of pieces that each already are compact JSON.
QByteArray rawJSONArray(const QList<QByteArray>& elements);

} // namespace horvex
