// Fuzz target: the control-file and FE listing readers on arbitrary file
// contents (see job_files.h for how one input becomes the files of a job).
// Every run must end with a status of the readers' table, and no NaN or
// infinity may enter the model data.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "input/kninp.h"
#include "job_files.h"
#include "run/kn1inp.h"

namespace {

template <typename A>
void check_finite(const A& a) {
  for (double v : a.a)
    if (!std::isfinite(v)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kavir;
  MemoryDisk disk;
  fuzz::load_job(std::string_view(reinterpret_cast<const char*>(data), size), disk);
  MemoryConsole console;
  FixedClock clock;
  std::vector<std::string> args = {"job"};
  Platform platform{disk, console, clock, args};
  Io io(platform);
  auto run = std::make_unique<RunData>();
  ModelStore& S = run->S;
  CommonArea& C = run->C;
  KN1INP(S.IOUNIT, S.DIRNAME, S.FILENAME, C, io);
  KNINP(S, C, io);
  const int rc = S.STATUS > 10 ? S.STATUS : S.STATUS * S.IOUNIT;
  if (!fuzz::known_return_code(rc)) std::abort();
  if (S.STATUS == 0) {
    if (S.NMASS > 50 || S.NEIG > 10) std::abort();
    check_finite(S.TARGET);
    check_finite(S.NODEX);
    check_finite(S.NODEY);
    check_finite(S.NODEZ);
    check_finite(S.EIGVEC);
    check_finite(C.KMAT);
    check_finite(C.KDIAG);
    check_finite(C.OMEGA2);
    if (!std::isfinite(S.EPS0) || !std::isfinite(S.MINMASS) || !std::isfinite(C.FREQLO) ||
        !std::isfinite(C.FREQHI))
      std::abort();
  }
  return 0;
}
