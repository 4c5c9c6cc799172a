/*
 * Builds compact JSON as text, so that members come out in the order they were inserted; toJSON()
 * joins the pieces that insert() and insertRaw() stored.
 */
#include "Display/OrderedJSON.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace horvex {

QByteArray compactJSON(const QJsonValue& value)
{
    // QJsonDocument writes only arrays and objects: wrap the value and strip the brackets.
    const QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // For the number 5 the text is [5], three bytes long, and mid(1, 1) leaves 5.
    return text.mid(1, text.size() - 2);
}

QByteArray rawJSONArray(const QList<QByteArray>& elements)
{
    QByteArray text("[");
    for (qsizetype i = 0; i < elements.size(); ++i) {
        if (i > 0)
            text += ',';
        text += elements[i];
    }
    return text + ']';
}

OrderedJSONObject& OrderedJSONObject::insert(const QString& key, const QJsonValue& value)
{
    // A key inserted twice is written twice; nothing is replaced or merged.
    m_members.append({key, compactJSON(value)});
    return *this;
}

OrderedJSONObject& OrderedJSONObject::insertRaw(const QString& key, const QByteArray& json)
{
    m_members.append({key, json});
    return *this;
}

QByteArray OrderedJSONObject::toJSON() const
{
    QByteArray text("{");
    for (qsizetype i = 0; i < m_members.size(); ++i) {
        if (i > 0)
            text += ',';
        // The key passes through compactJSON() too, which quotes and escapes it.
        text += compactJSON(m_members[i].first);
        text += ':';
        text += m_members[i].second;
    }
    return text + '}';
}

} // namespace horvex
