// The control record of a job, layout "(10I4,5E8.0)": ten integers and five
// reals, the run parameters.
#pragma once

#include "run/io.h"
#include "run/model_data.h"

namespace kavir {

// Reads lines of the control file (unit 1) until one reads as a control
// record and stores its fields as read: NMASS NEIG KIND NVAR NSTEP in the
// model store, NORM FECODE MBSCODE OBJFUN MODPAR in the common area, EPS0
// MINMASS in the store, SAMPLE FORMINV STIFFINV (still the values v as
// written) in the common area. Lines that do not read are passed over; a
// blank line reads as a record of zeros. False at the end of the file.
bool read_control_record(Io& io, ModelStore& S, CommonArea& C);

// Replaces the parameters outside their range by their defaults and inverts
// the shape and stiffness parameters (stored as 1/v).
void check_parameters(ModelStore& S, CommonArea& C);

}  // namespace kavir
