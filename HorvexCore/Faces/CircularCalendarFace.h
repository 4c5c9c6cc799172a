#pragma once

#include "Model/ClockFace.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace horvex {

// Three concentric rings of curved text (days of the month, months, weekdays)
// around a small analog clock; each ring turns so that today's entry stands lit
// at the top under an amber pointer.
class CircularCalendarFace : public ClockFace {
public:
    struct Lang {
        QStringList days;    // seven, Monday first
        QStringList months;  // twelve, January first
        bool split = true;   // laid out letter by letter, else each name as one unit
        friend bool operator==(const Lang&, const Lang&) = default;
    };

    struct Glyph {
        double angle = 0;  // degrees along the ring before turning
        QString text;      // one character or one whole name
        friend bool operator==(const Glyph&, const Glyph&) = default;
    };

    struct Cell {
        QList<Glyph> glyphs;
        double center = 0;  // degrees: the angle of the entry's middle
        friend bool operator==(const Cell&, const Cell&) = default;
    };

    static const FaceDescriptor& descriptor();
    const FaceDescriptor& faceDescriptor() const override { return descriptor(); }
    void render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const override;

    static const QHash<QString, Lang>& languageTable();

private:
    static const Lang& lang(const std::optional<QString>& language);
    static QList<Cell> cells(const QStringList& labels, bool split);
};

} // namespace horvex
