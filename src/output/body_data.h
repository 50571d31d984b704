// Types and small helpers shared by the report and the two MBS writers.
#pragma once

#include <string>

#include "run/model_data.h"
#include "run/platform.h"

namespace kavir {

using BodyVec = Vec<double, kMaxBodies>;
using BodyProps = Vec<double, 4 * kMaxBodies>;
using NodeNumbers = Vec<int, kMaxBodies>;
using Targets = Vec<double, kMaxTargets>;

// Per-body positions formed by the output stage and handed to the MBS writers:
// the node of body i and its centre of mass, both in the FE model's frame.
struct BodyPositions {
  BodyVec POSX, POSY, POSZ;
  BodyVec CGX, CGY, CGZ;
};

// "DD.MM.YYYY" and "hh:mm:ss", every field with leading zeros.
std::string date_text(const DateTime& t);
std::string time_text(const DateTime& t);

// The date and time of a header: DD.MM.YYYY  um hh:mm:ss Uhr.
std::string stamp_text(const DateTime& t);

}  // namespace kavir
