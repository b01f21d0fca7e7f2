#pragma once
// Millimetres and PDF points, converted in one place.

namespace cards {

// The factor every card position, size and card page goes through. It is the
// exact 72/25.4 rounded to ten decimals, as cards have always been drawn:
// changing it would move every printed line by a fraction of a point.
inline constexpr double MM_A_PT = 2.8346456693;
double mm_a_pt(double mm);

// The exact factor, for what was measured with it from the start: the label
// gaps of a card and the printer's calibration.
inline constexpr double PT_POR_MM_EXACTO = 72.0 / 25.4;

}  // namespace cards
