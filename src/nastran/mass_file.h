// The mass summary of a supported model, which its matrices cannot give
// (R'M R of a supported model is not its mass): a small text file, e.g.
//
//   # mass summary of the bracket (t, mm)
//   mass     8.164e-4
//   cog      106.923 33.0769 10.0
//   inertia  1.00126 2.05630 3.00313 -0.811569 0.0 0.0
//
// One keyword and its numbers per line, each keyword once: mass; cog, the
// centre of gravity x y z in the basic system; inertia, the inertia tensor
// about the centre of gravity in basic axes, Ixx Iyy Izz Ixy Iyz Izx (the
// tensor's elements: Ixy = -integral of x y dm). '#' starts a comment;
// blank lines are passed over; the keywords in any case; numbers in C form
// (1.5e-3) or with a D exponent.
#pragma once

#include <string>

#include "import/mass_props.h"
#include "run/platform.h"

namespace kavir::nastran {

// Reads the file from disk. Throws ImportError (file and line) when the file
// cannot be opened or read, a line has an unknown keyword, a keyword twice, a
// wrong count of numbers or a number that is not a finite real, a keyword is
// missing, or the mass is not above 0.
importer::MassSummary read_mass_file(Disk& disk, const std::string& file);

}  // namespace kavir::nastran
