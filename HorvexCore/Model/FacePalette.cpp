/*
 * Holds the colour values of the palettes and picks a palette by id. A palette is a function-local
 * static, built on the first call and handed out by const reference; two lists hold copies, a full
 * one and a short one that the lookup by id searches. A lookup ends in a palette even for an
 * unknown id, through bio or the first custom palette. The theme colours at the end are constants
 * of their own, though some repeat values found in bio and sodium.
 */
#include "Model/FacePalette.h"

namespace horvex {

const FacePalette& FacePalette::bio()
{
    // The values fill the struct by position: id, name, accent, text, background, faint, isLight.
    // The four colours have one type, so two of them swapped would still compile. The fourth
    // number of a colour is its opacity, here 0.14 for faint and 1 for the rest.
    static const FacePalette p{QStringLiteral("bio"), QStringLiteral("Bioluminescent"),
        Color::rgb255(92, 217, 255, 1), Color::rgb255(255, 255, 255, 1),
        Color::rgb255(4, 9, 18, 1), Color::rgb255(255, 255, 255, 0.14), false};
    return p;
}

const FacePalette& FacePalette::mono()
{
    // Accent and text are the same white, so a face cannot set the two apart by colour in this
    // palette.
    static const FacePalette p{QStringLiteral("mono"), QStringLiteral("Monochrome"),
        Color::rgb255(255, 255, 255, 1), Color::rgb255(255, 255, 255, 1),
        Color::rgb255(0, 0, 0, 1), Color::rgb255(255, 255, 255, 0.13), false};
    return p;
}

const FacePalette& FacePalette::sodium()
{
    // Faint is a warm tint of its own here, neither the accent nor the white text at a lower
    // opacity.
    static const FacePalette p{QStringLiteral("sodium"), QStringLiteral("Sodium"),
        Color::rgb255(245, 180, 65, 1), Color::rgb255(255, 255, 255, 1),
        Color::rgb255(10, 8, 5, 1), Color::rgb255(255, 200, 140, 0.16), false};
    return p;
}

const FacePalette& FacePalette::neon()
{
    static const FacePalette p{QStringLiteral("neon"), QStringLiteral("Neon"),
        Color::rgb255(255, 102, 204, 1), Color::rgb255(255, 255, 255, 1),
        Color::rgb255(13, 5, 24, 1), Color::rgb255(255, 255, 255, 0.13), false};
    return p;
}

const FacePalette& FacePalette::ember()
{
    static const FacePalette p{QStringLiteral("ember"), QStringLiteral("Ember"),
        Color::rgb255(255, 122, 58, 1), Color::rgb255(255, 255, 255, 1),
        Color::rgb255(26, 8, 5, 1), Color::rgb255(255, 140, 80, 0.16), false};
    return p;
}

const FacePalette& FacePalette::paper()
{
    // isLight is set by hand and nothing derives it from the background. A background changed from
    // light to dark needs the flag changed with it.
    static const FacePalette p{QStringLiteral("paper"), QStringLiteral("Paper"),
        Color::rgb255(36, 22, 18, 1), Color::rgb255(40, 25, 15, 1),
        Color::rgb255(243, 236, 218, 1), Color::rgb255(50, 30, 15, 0.26), true};
    return p;
}

const FacePalette& FacePalette::risograph()
{
    static const FacePalette p{QStringLiteral("risograph"), QStringLiteral("Risograph"),
        Color::rgb255(255, 74, 68, 1), Color::rgb255(40, 25, 15, 1),
        Color::rgb255(255, 243, 223, 1), Color::rgb255(60, 40, 30, 0.24), true};
    return p;
}

const FacePalette& FacePalette::sky()
{
    // Accent and text hold the same dark blue; a change to one does not carry over to the other.
    static const FacePalette p{QStringLiteral("sky"), QStringLiteral("Sky"),
        Color::rgb255(26, 46, 84, 1), Color::rgb255(26, 46, 84, 1),
        Color::rgb255(221, 230, 239, 1), Color::rgb255(20, 40, 80, 0.22), true};
    return p;
}

const FacePalette& FacePalette::inverse()
{
    // Swaps the black and white of mono but is not its exact negative: faint has opacity 0.18 here
    // and 0.13 there.
    static const FacePalette p{QStringLiteral("inverse"), QStringLiteral("Inverse"),
        Color::rgb255(0, 0, 0, 1), Color::rgb255(0, 0, 0, 1),
        Color::rgb255(255, 255, 255, 1), Color::rgb255(0, 0, 0, 0.18), true};
    return p;
}

const FacePalette& FacePalette::phosphorGreen()
{
    // Faint repeats the accent's red, green and blue at opacity 0.2. The numbers are written out
    // twice, so a new accent needs the same edit in faint to keep them matched.
    static const FacePalette p{QStringLiteral("phosphor-green"), QStringLiteral("Phosphor Green"),
        Color::rgb255(78, 255, 160, 1), Color::rgb255(214, 255, 230, 1),
        Color::rgb255(2, 12, 8, 1), Color::rgb255(78, 255, 160, 0.2), false};
    return p;
}

const FacePalette& FacePalette::electricBlue()
{
    static const FacePalette p{QStringLiteral("electric-blue"), QStringLiteral("Electric Blue"),
        Color::rgb255(76, 167, 255, 1), Color::rgb255(232, 244, 255, 1),
        Color::rgb255(3, 8, 22, 1), Color::rgb255(76, 167, 255, 0.2), false};
    return p;
}

const FacePalette& FacePalette::ultraviolet()
{
    static const FacePalette p{QStringLiteral("ultraviolet"), QStringLiteral("Ultraviolet"),
        Color::rgb255(188, 126, 255, 1), Color::rgb255(246, 238, 255, 1),
        Color::rgb255(12, 4, 30, 1), Color::rgb255(188, 126, 255, 0.22), false};
    return p;
}

const FacePalette& FacePalette::deepSpace()
{
    static const FacePalette p{QStringLiteral("deep-space"), QStringLiteral("Deep Space"),
        Color::rgb255(126, 210, 255, 1), Color::rgb255(238, 246, 255, 1),
        Color::rgb255(2, 5, 18, 1), Color::rgb255(126, 210, 255, 0.16), false};
    return p;
}

const FacePalette& FacePalette::nebula()
{
    static const FacePalette p{QStringLiteral("nebula"), QStringLiteral("Nebula"),
        Color::rgb255(255, 118, 216, 1), Color::rgb255(250, 235, 255, 1),
        Color::rgb255(13, 5, 28, 1), Color::rgb255(255, 118, 216, 0.18), false};
    return p;
}

const FacePalette& FacePalette::moonlight()
{
    static const FacePalette p{QStringLiteral("moonlight"), QStringLiteral("Moonlight"),
        Color::rgb255(214, 226, 255, 1), Color::rgb255(244, 247, 255, 1),
        Color::rgb255(4, 7, 16, 1), Color::rgb255(214, 226, 255, 0.2), false};
    return p;
}

const FacePalette& FacePalette::daybreak()
{
    static const FacePalette p{QStringLiteral("daybreak"), QStringLiteral("Daybreak"),
        Color::rgb255(255, 184, 82, 1), Color::rgb255(255, 246, 224, 1),
        Color::rgb255(15, 23, 45, 1), Color::rgb255(255, 184, 82, 0.18), false};
    return p;
}

const FacePalette& FacePalette::ocean()
{
    static const FacePalette p{QStringLiteral("ocean"), QStringLiteral("Ocean"),
        Color::rgb255(74, 211, 255, 1), Color::rgb255(226, 248, 255, 1),
        Color::rgb255(2, 18, 28, 1), Color::rgb255(74, 211, 255, 0.18), false};
    return p;
}

const FacePalette& FacePalette::storm()
{
    // Faint is a grey-blue of its own, not the accent at a lower opacity, so the two can be
    // changed apart.
    static const FacePalette p{QStringLiteral("storm"), QStringLiteral("Storm"),
        Color::rgb255(116, 196, 255, 1), Color::rgb255(230, 239, 248, 1),
        Color::rgb255(12, 18, 27, 1), Color::rgb255(154, 176, 198, 0.22), false};
    return p;
}

const FacePalette& FacePalette::ink()
{
    static const FacePalette p{QStringLiteral("ink"), QStringLiteral("Ink"),
        Color::rgb255(60, 215, 255, 1), Color::rgb255(235, 247, 255, 1),
        Color::rgb255(3, 9, 16, 1), Color::rgb255(60, 215, 255, 0.16), false};
    return p;
}

const FacePalette& FacePalette::vermilionPlate()
{
    // A light palette whose faint is a brown unrelated to the accent. The id is written with a
    // hyphen, unlike the function's name, and ids are compared exactly.
    static const FacePalette p{QStringLiteral("vermilion-plate"), QStringLiteral("Vermilion Plate"),
        Color::rgb255(198, 77, 55, 1), Color::rgb255(34, 29, 24, 1),
        Color::rgb255(236, 222, 185, 1), Color::rgb255(85, 70, 48, 0.24), true};
    return p;
}

const FacePalette& FacePalette::botanicalPlate()
{
    static const FacePalette p{QStringLiteral("botanical-plate"), QStringLiteral("Botanical Plate"),
        Color::rgb255(54, 135, 94, 1), Color::rgb255(27, 55, 43, 1),
        Color::rgb255(222, 232, 198, 1), Color::rgb255(44, 90, 65, 0.22), true};
    return p;
}

const FacePalette& FacePalette::instrumentPanel()
{
    static const FacePalette p{QStringLiteral("instrument-panel"), QStringLiteral("Instrument Panel"),
        Color::rgb255(93, 235, 184, 1), Color::rgb255(227, 255, 244, 1),
        Color::rgb255(3, 18, 19, 1), Color::rgb255(93, 235, 184, 0.16), false};
    return p;
}

const FacePalette& FacePalette::brass()
{
    static const FacePalette p{QStringLiteral("brass"), QStringLiteral("Brass"),
        Color::rgb255(226, 174, 75, 1), Color::rgb255(255, 234, 184, 1),
        Color::rgb255(28, 18, 8, 1), Color::rgb255(226, 174, 75, 0.2), false};
    return p;
}

const FacePalette& FacePalette::slateGlass()
{
    static const FacePalette p{QStringLiteral("slate-glass"), QStringLiteral("Slate Glass"),
        Color::rgb255(125, 240, 208, 1), Color::rgb255(239, 248, 255, 1),
        Color::rgb255(7, 10, 18, 1), Color::rgb255(125, 240, 208, 0.16), false};
    return p;
}

const FacePalette& FacePalette::ruby()
{
    static const FacePalette p{QStringLiteral("ruby"), QStringLiteral("Ruby"),
        Color::rgb255(255, 88, 118, 1), Color::rgb255(255, 235, 239, 1),
        Color::rgb255(25, 3, 10, 1), Color::rgb255(255, 88, 118, 0.18), false};
    return p;
}

const QList<FacePalette>& FacePalette::builtIn()
{
    // The list holds copies, so an entry has another address than the static it came from; compare
    // palettes by value or id, not by pointer. A new palette function must be added here by hand
    // to be listed.
    static const QList<FacePalette> list{bio(), mono(), sodium(), neon(), ember(), paper(), risograph(), sky(), inverse(), phosphorGreen(), electricBlue(), ultraviolet(), deepSpace(), nebula(), moonlight(), daybreak(), ocean(), storm(), ink(), vermilionPlate(), botanicalPlate(), instrumentPanel(), brass(), slateGlass(), ruby()};
    return list;
}

const QList<FacePalette>& FacePalette::all()
{
    // The order matters: FaceRegistry::themeStep walks this list by index and takes the first
    // entry for an id it does not find. Palettes outside it, such as neon, cannot be reached
    // through by(id).
    static const QList<FacePalette> list{bio(), mono(), sodium(), paper(), sky()};
    return list;
}

// The reference points into the static list or to bio's own static, so it stays valid while the
// program runs. by("sky") finds the last entry; by("neon") finds none and gives bio.
const FacePalette& FacePalette::by(const QString& id)
{
    for (const FacePalette& p : all())
        if (p.id == id)
            return p;
    return bio();
}

// The result may refer to an element of customPalettes, so that list must outlive the reference
// and stay unchanged while it is used; a temporary list would leave it dangling.
const FacePalette& FacePalette::by(const std::optional<QString>& id, const QList<FacePalette>& customPalettes)
{
    if (!customPalettes.isEmpty()) {
        if (id)
            for (const FacePalette& p : customPalettes)
                if (p.id == *id)
                    return p;
        // With custom palettes present the shared list is not consulted, even when the id belongs
        // to it: "mono" asked of a list without it gives the first custom palette, not mono.
        return customPalettes.first();
    }
    // An absent id becomes "bio" here, the same palette an unknown id ends at.
    return by(id.value_or(QStringLiteral("bio")));
}

FacePalette FacePalette::vibrantSafe() const
{
    // Id and name are kept, so the result can still be matched by id, but it no longer equals its
    // source as a whole. isLight is false even for a light source such as paper, because the
    // background is now black.
    return FacePalette{id, name, Color::white(), Color::white(), Color::black(), Color::white(1, 0.35), false};
}

namespace HorvexTheme {
// These values equal bio's accent and background, and amber equals sodium's accent, but they are
// separate constants: editing a palette leaves them as they are.
const Color& cyan() { static const Color c = Color::rgb255(92, 217, 255); return c; }
const Color& amber() { static const Color c = Color::rgb255(245, 180, 65); return c; }
const Color& background() { static const Color c = Color::rgb255(4, 9, 18); return c; }
const Color& dimText() { static const Color c = Color::white(1, 0.5); return c; }
} // namespace HorvexTheme

} // namespace horvex
