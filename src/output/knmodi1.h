// Redistribution of the bodies' own moments of inertia in proportion to their
// masses (run parameter MODPAR 1).
#pragma once

#include "output/body_data.h"

namespace kavir {

// Replaces J_xx, J_yy, J_zz of every body by m_i x (sum of the fitted J of
// that axis) / ACHIEVED(1), floored at 0.00001 x the smallest of the target
// moments TARGET(5..7).
void KNMODI1(const Targets& TARGET, const Targets& ACHIEVED, BodyProps& BODYPROP, const int& NMASS);

}  // namespace kavir
