#pragma once

#include "Model/ClockFace.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace horvex {

// The spoken time as words around a clock dial: hour words on an outer ring,
// minute words over the upper half of an inner ellipse, connecting words under
// it, the article above the centre; the words of the current phrase are lit.
class DialFace : public ClockFace {
public:
    enum class WordType { minutes, desc, hours };
    // Where on the dial a word stands.
    enum class Role { hour, minute, connector, article };

    struct Token {
        QString word;  // the word's key
        WordType type = WordType::desc;
        friend bool operator==(const Token&, const Token&) = default;
    };

    // One placed word; x and y in dial units (0...100, centre 50/50, y down).
    struct Slot {
        QString word;   // the key
        QString label;  // the text shown; may hold line breaks
        WordType type = WordType::desc;
        Role role = Role::hour;
        double x = 0;
        double y = 0;
        friend bool operator==(const Slot&, const Slot&) = default;
    };

    struct Layout {
        QStringList subjectLines;
        QList<Slot> slotList;  // "slots" is a Qt keyword
        friend bool operator==(const Layout&, const Layout&) = default;
    };

    static const FaceDescriptor& descriptor();
    const FaceDescriptor& faceDescriptor() const override { return descriptor(); }
    void render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const override;
    bool changesOnlyOnTheMinute(const FaceEnvironment&) const override { return true; } // no seconds shown

    static const QStringList& languages();
    static QString defaultLanguage() { return QStringLiteral("en"); }

    static Layout layout(const QString& language, bool ipa);
    // The lit words, in the order they are spoken.
    static QList<Slot> activeSlots(int hour, int minute, const QString& language, bool ipa);
    // The keys of the lit words, in the order they are spoken.
    static QStringList phrase(int hour, int minute, const QString& language, bool ipa);

    // The French word for the current (offset 0) or next (offset 1) hour, from twelve
    // hour words whose last is "midi"; "midi" turns into "minuit" at midnight.
    // `hour` is 1...23 (12 for midnight), `hour24` the clock hour 0...23.
    static QString frenchHourWord(int offset, const QStringList& words, int hour, int hour24);

    // The key under which a slot is found: its word, "/", its type's raw value.
    static QString slotKey(const QString& word, WordType type);
};

QString rawValue(DialFace::WordType type);
std::optional<DialFace::WordType> fromRawValueWordType(const QString& raw);

} // namespace horvex
