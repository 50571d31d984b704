// The MuJoCo model of a successful run: its bodies as the MBS files got them
// and the condensed stiffness matrix as tendons, in a file beside the run's
// other files.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "mujoco/mjcf_model.h"
#include "run/io.h"
#include "run/model_data.h"

namespace kavir {

// Bodies 1..NMASS at their nodes (NODEX + REFX, ...) with BODYPROP and the
// offsets, and KMAT unpacked.
MjcfModel mjcf_model(const ModelStore& S, const CommonArea& C, const std::string& job);

// JOB_mujoco.xml beside the return-code file JOB.err: a name of kavir's own
// that neither an FE program nor a user is likely to give a file.
std::string mjcf_file_name(std::string_view err_name);

// Before the fit: 0 when JOB_mujoco.xml may be written, else -9 (the MBS
// files' unit, 9, negated) with the run's failure noted ("cannot create the
// MuJoCo model file NAME: not written by kavir ..."), as for an MBS file of
// another program.
int check_mujoco_file(Io& io, const std::string& err_name);

// JOB_mujoco.xml of a successful run, complete under its temporary name and
// handed to io, which replaces the old file with the MBS files (and, like
// them, never one that kavir did not write). A model with a body MuJoCo
// cannot take is not written: the console says why. What the result file
// says of it: {"file": base name or null, "fault": null or the reason}.
nlohmann::json keep_mujoco_model(Io& io, const ModelStore& S, const CommonArea& C,
                                 const std::string& job, const std::string& err_name);

}  // namespace kavir
