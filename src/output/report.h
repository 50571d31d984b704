// The result report on the listing: header block with the run parameters,
// mass table, result heading and body table.
#pragma once

#include <string>

#include "output/body_data.h"
#include "run/asterisk_fields.h"
#include "run/platform.h"

namespace kavir {

// Writes the report. CAUSE is expected in range (0 or 1..NEIG+10) and RETCODE
// as the optimization left it (5 chooses the warning heading); the report
// itself changes neither. The fields written as asterisks go to asterisks
// when it is given, their lines counted from the report's first.
void write_report(const ModelStore& S, const CommonArea& C, const BodyPositions& P,
                  const DateTime& now, LineWriter& listing, AsteriskFields* asterisks = nullptr);

// The 22-character code texts of the header: FE code and MBS code.
std::string fe_code_text(int FECODE);
std::string mbs_code_text(int MBSCODE);

}  // namespace kavir
