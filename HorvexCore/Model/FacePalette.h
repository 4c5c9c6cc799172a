#pragma once

#include "Platform/Surface/Color.h"

#include <QList>
#include <QString>
#include <optional>

namespace horvex {

// A named set of colours a face draws in.
struct FacePalette {
    QString id;
    QString name;
    Color accent;
    Color text;
    Color background;
    Color faint;
    bool isLight = false;

    // The text colour at 55 % of its opacity, for secondary text.
    Color dim() const { return text.withOpacity(0.55); }
    // White on black for drawing in a system-tinted widget rendering.
    FacePalette vibrantSafe() const;

    static const FacePalette& bio();
    static const FacePalette& mono();
    static const FacePalette& sodium();
    static const FacePalette& neon();
    static const FacePalette& ember();
    static const FacePalette& paper();
    static const FacePalette& risograph();
    static const FacePalette& sky();
    static const FacePalette& inverse();
    static const FacePalette& phosphorGreen();
    static const FacePalette& electricBlue();
    static const FacePalette& ultraviolet();
    static const FacePalette& deepSpace();
    static const FacePalette& nebula();
    static const FacePalette& moonlight();
    static const FacePalette& daybreak();
    static const FacePalette& ocean();
    static const FacePalette& storm();
    static const FacePalette& ink();
    static const FacePalette& vermilionPlate();
    static const FacePalette& botanicalPlate();
    static const FacePalette& instrumentPanel();
    static const FacePalette& brass();
    static const FacePalette& slateGlass();
    static const FacePalette& ruby();

    // Every built-in palette in declaration order.
    static const QList<FacePalette>& builtIn();
    // The shared list offered to faces with a global theme: bio, mono, sodium, paper, sky.
    static const QList<FacePalette>& all();

    // The palette of `all()` with this id, else bio.
    static const FacePalette& by(const QString& id);
    // With custom palettes: the matching one, else the first; without: `by(id ?? "bio")`.
    static const FacePalette& by(const std::optional<QString>& id, const QList<FacePalette>& customPalettes);

    friend bool operator==(const FacePalette&, const FacePalette&) = default;
};

// The application's own theme colours.
namespace HorvexTheme {
const Color& cyan();
const Color& amber();
const Color& background();
const Color& dimText();
} // namespace HorvexTheme

} // namespace horvex
