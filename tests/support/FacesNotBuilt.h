#pragma once

// The catalogue rows whose face is not built yet. Tests state the full
// catalogue and hold every face that is not listed here to it: a built face the
// registry does not list fails. A face that lands takes its id off this list
// (a registered face still listed here fails too), so the list shrinks to
// nothing as the faces arrive.

#include <QSet>
#include <QString>

namespace horvex::test {

inline const QSet<QString>& facesNotBuiltYet()
{
    static const QSet<QString> ids; // every catalogue row has its face
    return ids;
}

inline bool built(const QString& faceID)
{
    return !facesNotBuiltYet().contains(faceID);
}

} // namespace horvex::test
