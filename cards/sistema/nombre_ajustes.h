#pragma once
// Where the program keeps what it remembers between runs (QSettings): the
// folders, the editor's place, the print choice and the calibrations. The
// program and the batch command read the same store.

namespace cards {

inline constexpr char ORGANIZACION_AJUSTES[] = "VELCARTA";
inline constexpr char PROGRAMA_AJUSTES[] = "VELCARTA";

}  // namespace cards
