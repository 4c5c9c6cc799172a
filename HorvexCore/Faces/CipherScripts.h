#pragma once

// The number systems of the Cipher face as pure conversions: a value (an hour,
// minute or second) to the string or the digit list a script draws. The face's
// drawers turn these into text or geometry; tests check them against the
// numeral systems themselves.

#include "Platform/Surface/Color.h"

#include <QList>
#include <QString>

#include <array>

namespace horvex::cipher {

// The digits of n in base b, most significant first: 0 gives [0], a negative n
// gives no digits. Bases below 2 have no digits (the face never asks for them).
QList<int> digits(int n, int base);

// Roman numerals up to 89 (the face shows at most 59); 0 is a middle dot.
QString romanNumeral(int v);
// Ionic Greek alphabetic numerals with the numeral sign; 0 is a white circle.
QString greekNumeral(int v);
// Sino-Korean numerals in Hangul, 0 to 99.
QString hangulNumeral(int v);
// Chinese numerals (common and formal daiji forms), 0 to 59; larger values read 59.
QString chineseNumeral(int v);
QString daijiNumeral(int v);
// Ethiopic numerals: the tens sign (tens taken mod 6) then the units sign; 0 is empty.
QString geezNumeral(int v);

// One counting rod of the rod-numeral grid: a position in rod units and whether it stands upright.
struct CRRod {
    double x = 0;
    double y = 0;
    bool v = false;
    friend bool operator==(const CRRod&, const CRRod&) = default;
};
QList<CRRod> countingRodUnits(int d);
QList<CRRod> countingRodTens(int d);

// Pip centres of a die face showing 0 to 5, in units of the die's side from its centre.
const QList<std::array<double, 2>>& dicePips(int digit);
// Cells 0...8 of a domino half's 3 × 3 grid (row by row) holding a pip, for 0 to 9.
const QList<int>& dominoPips(int digit);

// The Klingon-style digit segments (x1, y1, x2, y2) in fractions of the glyph box.
const QList<std::array<double, 4>>& klingonSegments(int digit);
// Cistercian strokes of a digit 1 to 9 in the unit square at the stem's top.
const QList<std::array<double, 4>>& cistercianSegments(int digit);
// International Morse code of a decimal digit: five elements, true for a dash.
std::array<bool, 5> morseCode(int digit);
// Which sides (top, right, bottom, left) of the pigpen grid cell of a digit 1 to 9 are drawn.
std::array<bool, 4> pigpenSides(int digit);
// Resistor colour code of a digit.
Color resistorBandColor(int digit);
// Five balanced-ternary digits (−1, 0, +1), most significant first.
std::array<int, 5> balancedTernaryDigits(int v);
// Semaphore arm angles in degrees (y down: 0 right, 90 down, 270 up) for a digit.
std::array<double, 2> semaphoreAngles(int digit);

} // namespace horvex::cipher
