// Job-name stage: takes the job name from the command line or the prompt,
// splits it into directory and file name and opens the listing.
#pragma once

#include "records/text_field.h"
#include "run/io.h"
#include "run/model_data.h"

namespace kavir {

// Gets the job name from the first command-line argument or, without one,
// from the prompt; fills DIRNAME and FILENAME, sets LISTUNIT and IOUNIT and
// opens the listing file when the name came from the command line.
//
// DIRNAME is the directory part up to and including the last separator, with
// the blanks inside it kept ("run 1/"); FILENAME is the rest without any blank
// ("be am" gives beam). Blanks in front of the job name are dropped.
void KN1INP(int& IOUNIT, Text120& DIRNAME, Text120& FILENAME, CommonArea& C, Io& io);

}  // namespace kavir
