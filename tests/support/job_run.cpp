#include "job_run.h"

#include "run/io.h"

namespace kavir::testing {

int JobRun::go(const std::filesystem::path& dir, const std::string& name) {
  *run = RunData{};
  std::vector<std::string> args = {(dir / name).string()};
  Platform p{disk, console, clock, args};
  Io io(p);
  rc = KAVIR(*run, io, *solver);
  return rc;
}

}  // namespace kavir::testing
