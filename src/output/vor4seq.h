// Generation-4 MBS model: the model file ("mdl") in the object language of the
// simulation program, with the stiffness matrix read from the matrix file.
#pragma once

#include <string>

#include "output/body_data.h"
#include "records/text_field.h"
#include "run/io.h"

namespace kavir {

// Display sizes of the model: the edge of every body's box and one radius for
// the cones and springs.
struct DisplaySizes {
  BodyVec edge;  // s_i, edge of the box of mass i
  double radius = 0.0;
};
DisplaySizes display_sizes(const BodyProps& BODYPROP, const BodyVec& POSX, const BodyVec& POSY,
                           const BodyVec& POSZ, int NMASS);

// The container name: the model file's name without its directory and
// without its extension.
std::string container_name(std::string_view model_file);

// Names the model file ("mdl", written back into FILENAME), creates it on
// unit 9, writes it and closes it. RESULT is 0, or -9 when the file could not
// be named, created or written (the reason has gone to the console).
void VOR4SEQ(const BodyProps& BODYPROP, const BodyVec& POSX, const BodyVec& POSY,
             const BodyVec& POSZ, const BodyVec& CGX, const BodyVec& CGY, const BodyVec& CGZ,
             const int& NMASS, Text120& DIRNAME, Text120& FILENAME, const CommonArea& C, Io& io,
             int& RESULT);

}  // namespace kavir
