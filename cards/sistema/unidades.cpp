#include "sistema/unidades.h"

namespace cards {

// Out of line, as it has always been, so that no caller's arithmetic can be
// folded differently.
double mm_a_pt(double mm) { return mm * MM_A_PT; }

}  // namespace cards
