#pragma once
// Made-up ADIF logs for benchmarks: the same count and seed always give the
// same bytes, on every platform.

#include <cstddef>
#include <string>

// A log of n_qsos records of about 300 bytes each, after a short header.
// About a third as many distinct call signs as QSOs, some of them portable
// (EA8/EA4AB/P); names with accents and ñ, their lengths counted in bytes in
// some records and in characters in others; QSL_VIA on a quarter of them.
std::string generar_log_adif(std::size_t n_qsos, unsigned semilla = 1);
