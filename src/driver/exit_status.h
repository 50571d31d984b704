// The process exit status of a run, for scripts that ask for one: by
// default kavir always exits with 0 (the return code is the listing's last
// line and JOB.err); with KAVIR_EXIT_STATUS=1 in the environment the exit
// status says whether the job failed, and how:
//
//   return code                          exit status
//   0                                    0
//   1 to 4, above 10 (the input ends     1
//     early or counts out of range)
//   -1 to -81 (a file cannot be named,   2
//     opened or created)
//   100, -100 (the fit failed)           3
//
// Which return code exactly stays in JOB.err and JOB.json.
#pragma once

namespace kavir {

// The exit status for a run's return code (table above).
int exit_status(int return_code);

// Whether the environment's value of KAVIR_EXIT_STATUS asks for it: "1"
// does; unset, empty or "0" do not (nor does any other value).
bool exit_status_wanted(const char* value);

}  // namespace kavir
