#pragma once

#include "Model/ClockFace.h"

#include <QList>
#include <QString>

namespace horvex {

// The time as it is said aloud ("twenty-five minutes to four"), set as a
// centred, word-wrapped block: the words that carry the time heavy in the
// accent colour, the connecting words thin and dimmed.
class SpokenFace : public ClockFace {
public:
    struct Token {
        QString text;
        bool key = false;  // the minute count and the hour
        friend bool operator==(const Token&, const Token&) = default;
    };

    static const FaceDescriptor& descriptor();
    const FaceDescriptor& faceDescriptor() const override { return descriptor(); }
    void render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const override;

    // The words of an hour (0-23) and minute (0-59), always in twelve-hour speech.
    static QList<Token> timeInWords(int hour, int minute);
    // Those words joined with single spaces.
    static QString phrase(int hour, int minute);
    // "zero" to "fifty-nine"; empty outside 0-59.
    static QString numberWord(int value);
};

} // namespace horvex
