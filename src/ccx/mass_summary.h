// The mass summary CalculiX prints into JOB.dat for *EL PRINT ... EMAS:
// total mass, centre of gravity and the second moments about it.
#pragma once

#include <Eigen/Core>
#include <optional>
#include <string>

#include "import/mass_props.h"
#include "run/platform.h"

namespace kavir::ccx {

using importer::inertia_about_cog;
using importer::InertiaTensor;
using importer::MassSummary;

// The deck lines that make ccx print the mass summary.
inline constexpr const char* kMassSummaryDeckLines =
    "*STEP\n"
    "*STATIC\n"
    "*EL PRINT, ELSET=EALL, TOTALS=ONLY\n"
    "EMAS\n"
    "*END STEP";

// The last complete block of the element set `set` (any set when empty), or
// none when the file holds no such block. Throws ImportError when the file is
// missing or cannot be read, has a malformed or non-finite value, or the mass
// is not above 0.
std::optional<MassSummary> find_mass_summary(Disk& disk, const std::string& dat,
                                             const std::string& set);

// The last complete block (mass, centre of gravity and moments about it, of
// one set and time) of the file. Throws ImportError when the file is
// missing or cannot be read, has no such block (the message shows the deck
// lines that print it), has a malformed or non-finite value, or the mass is
// not above 0.
MassSummary read_mass_summary(Disk& disk, const std::string& dat);

}  // namespace kavir::ccx
