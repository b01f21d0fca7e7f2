#pragma once
// The units the tests measure in, and how close a measure must come.

namespace pruebas {

// Points in a millimetre: 72 to the inch of 25.4 mm.
constexpr double PT_POR_MM = 72.0 / 25.4;

// How far a position or size read back from a PDF may stray, in points.
constexpr double TOL = 0.01;

}  // namespace pruebas
