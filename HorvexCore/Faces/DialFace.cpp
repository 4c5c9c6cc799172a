/*
 * Turns the words computed in DialWords.cpp into strokes and text on a canvas. The renderer reads
 * the clock, asks layout for the whole set of words and activeSlots for the current ones, and
 * matches the two by slotKey. Positions arrive in dial units and are scaled to a centred square.
 * Painting runs from back to front, so the order matters: ring, thread, words with plates behind
 * the lit ones, then the centre disc with the subject.
 */
#include "Faces/DialFace.h"

#include "Faces/UserCharacters.h"
#include "Model/ClockTime.h"
#include "Platform/Surface/GraphicsContext.h"

#include <QSet>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace horvex {

const FaceDescriptor& DialFace::descriptor()
{
    // The "ipa" id is compared literally in render; renaming it here alone would make that variant
    // draw plain words.
    static const FaceDescriptor d(u"dial"_s, u"Dial"_s, u"The spoken time as words lit around a clock dial."_s,
                                  {FaceVariant{u"plain"_s, u"Plain"_s}, FaceVariant{u"ipa"_s, u"IPA"_s}}, languages(),
                                  {FacePalette::bio(), FacePalette::sodium(), FacePalette::ultraviolet(),
                                   FacePalette::paper()},
                                  FaceThemeBehavior::custom, FaceCadence::perSecond, WidgetTier::small);
    return d;
}

namespace {

// An empty list gives 0, which keeps the callers below their shrink limits.
qsizetype longestLine(const QStringList& lines)
{
    qsizetype longest = 0;
    for (const QString& line : lines)
        longest = std::max(longest, userCharacterCount(line));
    return longest;
}

} // namespace

void DialFace::render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const
{
    const bool ipa = env.variantID == u"ipa"_s;
    const QString language = env.language.value_or(defaultLanguage());
    // The scripts without a monospaced cut of their own use the default design.
    static const QSet<QString> proportionalScripts{u"ja"_s, u"ko"_s, u"zh"_s, u"ar"_s};
    const FontDesign design = proportionalScripts.contains(language) ? FontDesign::standard : FontDesign::monospaced;

    const ClockTime time(date, env.useUTC);
    const Layout dial = layout(language, ipa);
    const QList<Slot> lit = activeSlots(time.hour, time.minute, language, ipa);
    // The type is part of the key because one word can stand on the dial twice: at 5:05 in English
    // both "five" slots light, at 5:00 only the hour.
    QSet<QString> litKeys;
    for (const Slot& slot : lit)
        litKeys.insert(slotKey(slot.word, slot.type));

    // The negated comparison below also rejects a NaN side. Width and height are tested separately
    // because std::min can hide a bad one: an infinite width with a height of 100 still gives a
    // side of 92, but an infinite ox.
    const double side = std::min(size.width(), size.height()) * 0.92;
    // A canvas without area (a host still laying out) has no dial to draw.
    if (!(side > 0) || !std::isfinite(side) || !std::isfinite(size.width()) || !std::isfinite(size.height()))
        return;
    const double u = side / 100;
    const double ox = (size.width() - side) / 2;
    const double oy = (size.height() - side) / 2;
    auto map = [&](double x, double y) { return PointF(ox + x * u, oy + y * u); };
    const PointF centre = map(50, 50);
    auto circle = [&](double radius) {
        return Path::circle(centre, radius);
    };
    const FacePalette& palette = env.palette;

    context.stroke(circle(38 * u), Shading::color(palette.faint), 1);

    // The thread runs from the centre through the lit words in spoken order, each
    // step bowed a quarter of the way toward the centre.
    if (!lit.isEmpty()) {
        Path thread;
        thread.move(centre);
        PointF previous(50, 50);
        for (const Slot& slot : lit) {
            const PointF point(slot.x, slot.y);
            const PointF middle = (previous + point) / 2;
            // Worked out in dial units before mapping. From (95, 50) to (50, 95) the middle is
            // (72.5, 72.5) and the control point (66.875, 66.875).
            const PointF control = middle + 0.25 * (PointF(50, 50) - middle);
            thread.addQuadCurve(map(point.x(), point.y()), map(control.x(), control.y()));
            previous = point;
        }
        context.stroke(thread, Shading::color(palette.accent.withOpacity(0.35)), 1.2);
    }

    for (const Slot& slot : dial.slotList) {
        const bool isLit = litKeys.contains(slotKey(slot.word, slot.type));
        const Color color = isLit ? palette.accent : palette.faint;
        const double base = (slot.role == Role::hour ? 4.1 : slot.role == Role::article ? 2.6 : 3.1) * u;
        const QStringList lines = slot.label.split(u'\n');
        const qsizetype longest = longestLine(lines);
        // Long lines shrink so that they take about the room of seven characters: ten characters
        // in an hour word give 4.1 * 7 / 10 = 2.87 units.
        const double fontSize = longest > 7 ? base * 7 / double(longest) : base;
        const double lineHeight = fontSize * 1.15;
        const Font font = Font::system(fontSize, FontWeight::bold, design);
        const PointF at = map(slot.x, slot.y);
        const double n = double(lines.size());

        // The lit words say the time; the unlit ones, faint on purpose, only make the dial.
        QList<Text> texts;
        for (const QString& line : lines)
            texts.append(Text(ipa ? line : line.toUpper()).font(font).foregroundColor(color).ornament(!isLit));

        if (isLit) {
            double widest = 0;
            // The huge proposed size keeps the text from wrapping, so the plate fits the natural
            // width of the widest line.
            for (const Text& text : texts)
                widest = std::max(widest, context.resolve(text).measure(QSizeF(100000, 100000)).width());
            const RectF plate(at.x() - widest / 2 - 0.45 * fontSize, at.y() - n * lineHeight / 2 - 0.18 * fontSize,
                              widest + 0.9 * fontSize, n * lineHeight + 0.36 * fontSize);
            const Path shape = Path::roundedRect(plate, 0.28 * fontSize);
            context.fill(shape, Shading::color(palette.background));
            context.stroke(shape, Shading::color(color.withOpacity(0.6)), 1);
        }
        for (qsizetype i = 0; i < texts.size(); ++i) {
            // Centres the block on the slot: two lines sit half a line height above and below it.
            context.draw(texts[i], PointF(at.x(), at.y() - (n - 1) * lineHeight / 2 + double(i) * lineHeight),
                         UnitPoint::center());
        }
    }

    // Painted after the thread and the words, so the filled disc covers the thread's start and
    // leaves a clear ground for the subject.
    const Path disc = circle(7.5 * u);
    context.fill(disc, Shading::color(palette.background));
    context.stroke(disc, Shading::color(palette.text.withOpacity(0.55)), 1);

    const QStringList& subject = dial.subjectLines;
    const qsizetype longest = longestLine(subject);
    const double base = 2.7 * u;
    const double fontSize = longest > 6 ? base * 6 / double(longest) : base;
    const double lineHeight = fontSize * 1.15;
    const Font font = Font::system(fontSize, FontWeight::bold, design);
    const double n = double(subject.size());
    for (qsizetype i = 0; i < subject.size(); ++i) {
        // IPA keeps its case because upper-case letters are not the same phonetic symbols.
        const QString line = ipa ? subject[i] : subject[i].toUpper();
        context.draw(Text(line).font(font).foregroundColor(palette.text),
                     PointF(centre.x(), centre.y() - (n - 1) * lineHeight / 2 + double(i) * lineHeight),
                     UnitPoint::center());
    }
}

} // namespace horvex
