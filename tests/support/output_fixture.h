// A hand-filled run for the output tests: a store as the optimization leaves
// it (bodies, targets, achieved values) and an in-memory platform.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "files.h"
#include "output/knout.h"
#include "run/io.h"
#include "run/model_data.h"
#include "run/platform_memory.h"

namespace kavir::testing {

// Index of the first line equal to line, -1 when there is none.
inline int index_of(const std::vector<std::string>& lines, const std::string& line) {
  auto it = std::find(lines.begin(), lines.end(), line);
  return it == lines.end() ? -1 : static_cast<int>(it - lines.begin());
}

// The lines that start with prefix, in order.
inline std::vector<std::string> starting_with(const std::vector<std::string>& lines,
                                              const std::string& prefix) {
  std::vector<std::string> out;
  for (const auto& l : lines)
    if (l.rfind(prefix, 0) == 0) out.push_back(l);
  return out;
}

struct OutputRun {
  MemoryDisk disk;
  MemoryConsole console;
  FixedClock clock;
  std::vector<std::string> args;
  std::unique_ptr<ModelStore> S = std::make_unique<ModelStore>();
  std::unique_ptr<CommonArea> C = std::make_unique<CommonArea>();

  // A job "beam" in directory C:\w\ with n bodies, listed on the screen,
  // both MBS generations wanted; the data file open on unit 9 as the input
  // stage leaves it.
  explicit OutputRun(int n) {
    clock.value = DateTime{2024, 3, 7, 9, 5, 1};
    ModelStore& s = *S;
    CommonArea& c = *C;
    s.NMASS = n;
    s.NEIG = 0;
    s.KIND = 0;
    s.EPS0 = 1.0;
    s.EPSEND = 0.125;
    s.MINMASS = 1.0;
    s.DIRNAME.set("C:\\w\\");
    s.FILENAME.set("C:\\w\\beam.fms");
    s.REFX = 1.0;
    s.REFY = 2.0;
    s.REFZ = 3.0;
    double total = 0;
    for (int i = 1; i <= n && i <= kMaxBodies; ++i) {
      s.NODENO(i) = 100 + i;
      s.NODEX(i) = 0.5 * i;
      s.NODEY(i) = -0.25 * i;
      s.NODEZ(i) = 0.0;
      s.OFFX(i) = 0.01 * i;
      s.OFFY(i) = 0.0;
      s.OFFZ(i) = -0.02;
      s.BODYPROP(4 * i - 3) = 8.0 * i;
      s.BODYPROP(4 * i - 2) = 0.5;
      s.BODYPROP(4 * i - 1) = 0.25;
      s.BODYPROP(4 * i) = 0.125;
      total += 8.0 * i;
    }
    s.TARGET(1) = total;
    s.ACHIEVED(1) = total;
    for (int k = 5; k <= 7; ++k) s.TARGET(k) = s.ACHIEVED(k) = 10.0 * k;
    c.LISTUNIT = kUnitScreen;
    c.MBSCODE = -1;
    c.NORM = 0;
    c.FORMINV = 2.0;
    c.STIFFINV = 100.0;
    c.MATNAME.set("C:\\w\\beam._c_");
    const int ndof = 6 * (n < kMaxBodies ? n : kMaxBodies);
    for (int v = 1; v <= ndof * (ndof + 1) / 2; ++v) c.KMAT(v) = 1000.0 + v;
  }

  // Runs KNOUT with the data file opened first (as the input stage does).
  void run(bool open_data_file = true) {
    Platform p{disk, console, clock, args};
    Io io(p);
    if (open_data_file) io.create(kUnitMbs, Text120("C:\\w\\beam.dat"));
    KNOUT(*S, *C, io);
    failure = io.failure;
    asterisks = io.asterisks;
    io.replace_all();  // the files in place, as the run driver puts them
  }

  // The failure note the stage left (an MBS file that failed).
  FailureNote failure;
  // The files with fields written as asterisks.
  std::vector<AsteriskFields> asterisks;

  // The lines of a file on the memory disk.
  std::vector<std::string> lines(const std::string& name) const {
    auto it = disk.files.find(name);
    return it == disk.files.end() ? std::vector<std::string>{} : split_lines(it->second);
  }
};

}  // namespace kavir::testing
