// Generation-3 MBS input: the data file ("dat", already open on unit 9) in the
// record language of the simulation program, and the project file ("vpr")
// that names it.
#pragma once

#include "output/body_data.h"
#include "records/text_field.h"
#include "run/io.h"

namespace kavir {

// Writes and closes the data file, then creates and writes the project file.
// Afterwards FILENAME holds the data file's full name. RESULT is 0, or -9
// when a file of unit 9 could not be created or written (the reason has gone
// to the console); the files that could be written are written all the same.
void VOR3SEQ(const BodyProps& BODYPROP, const BodyVec& POSX, const BodyVec& POSY,
             const BodyVec& POSZ, const BodyVec& CGX, const BodyVec& CGY, const BodyVec& CGZ,
             const NodeNumbers& NODENO, const int& NMASS, Text120& DIRNAME, Text120& FILENAME,
             const CommonArea& C, Io& io, int& RESULT);

// Edge of the display cube of a body of mass m: 0.08 m^0.33333, both
// constants in single precision as the simulation program's older inputs
// were written.
double cube_edge(double m);

}  // namespace kavir
