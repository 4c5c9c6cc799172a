#pragma once

#include "Model/ClockFace.h"

#include <QList>
#include <QString>
#include <optional>

namespace horvex {

// The time and the weather written out as two plain English sentences, each
// word weighted and coloured by its part in the sentence.
class PlainLanguageFace : public ClockFace {
public:
    enum class TokenRole { lead, keyword, body, connector, temp };
    struct PhraseToken {
        QString text;
        TokenRole role = TokenRole::body;
        friend bool operator==(const PhraseToken&, const PhraseToken&) = default;
    };

    static const FaceDescriptor& descriptor();
    const FaceDescriptor& faceDescriptor() const override { return descriptor(); }
    void render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const override;
    bool changesOnlyOnTheMinute(const FaceEnvironment&) const override { return true; } // no seconds shown

    // "just past five past two in the afternoon".
    static QString timePhrase(int hour, int minute);
    // "Partly cloudy and warm, about twenty-three degrees, with a light breeze."
    // A reading `ageMinutes` old (0: the present) is told in the past:
    // "Three hours ago it was partly cloudy and warm, about twenty-three degrees."
    static QString weatherPhrase(const std::optional<WeatherData>& weather, bool fahrenheit, qint64 ageMinutes = 0);
    // "A minute ago", "Forty minutes ago", "An hour ago", "Three hours ago".
    static QString agePhrase(qint64 minutes);
    // English cardinal words for magnitudes up to 1999 ("minus five", "one hundred five").
    static QString numberWords(int n);
    static QString skyWord(int code);
    static int displayTemperature(double celsius, bool fahrenheit);
    static QList<PhraseToken> timeTokens(const QString& phrase);
    static QList<PhraseToken> weatherTokens(const QString& phrase);
};

} // namespace horvex
