// kavir-ccx and kavir as two processes on one job at once: the importer
// rewrites the job over and over, switching between two jobs of one model,
// while kavir runs it over and over. Every kavir run must see one whole job:
// a listing byte for byte that of one of the two jobs run alone, or a
// refusal with its return code (the importer's emptied control file), never
// a success with a listing of neither.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "ccx_decks.h"
#include "files.h"
#include "temp_dir.h"

namespace kavir {
namespace {

namespace fs = std::filesystem;
using testing::DeckPlan;
using testing::read_file;
using testing::TempDir;

// The program in dir with the arguments, its words thrown away; the shell's
// status.
int run_in(const fs::path& dir, const std::string& command) {
  const std::string line =
      "cd '" + dir.string() + "' && SOURCE_DATE_EPOCH=1700000000 " + command + " >/dev/null 2>&1";
  return std::system(line.c_str());
}

std::string import_command(int neig) {
  return std::string("'") + KAVIR_CCX_EXE + "' --neig " + std::to_string(neig) + " model";
}

std::string kavir_command() {
  return std::string("'") + KAVIR_EXE + "' model_kavir";
}

// The return code kavir left in JOB.err (its last line, trimmed).
std::string return_code(const fs::path& dir) {
  std::string err = read_file(dir / "model_kavir.err");
  while (!err.empty() && (err.back() == '\n' || err.back() == '\r' || err.back() == ' '))
    err.pop_back();
  const size_t nl = err.find_last_of('\n');
  std::string rc = nl == std::string::npos ? err : err.substr(nl + 1);
  const size_t b = rc.find_first_not_of(' ');
  return b == std::string::npos ? std::string() : rc.substr(b);
}

TEST(ImportWhileRunning, EveryRunSeesOneWholeJob) {
  if (!testing::have_ccx()) GTEST_SKIP() << "ccx (Debian package calculix-ccx) is not installed";
  TempDir d;
  const fs::path dir = d.path;
  testing::write_deck(dir, "model",
                      {.shape = DeckPlan::Shape::kBracket, .supported = true, .masters = 4});
  std::string log;
  ASSERT_TRUE(testing::run_ccx(dir, "model", &log)) << log;

  // The listings of the two jobs, each run alone.
  std::string alone[2];
  const int neig[2] = {4, 10};
  for (int j = 0; j < 2; ++j) {
    ASSERT_EQ(run_in(dir, import_command(neig[j])), 0);
    ASSERT_EQ(run_in(dir, kavir_command()), 0);
    ASSERT_EQ(return_code(dir), "0");
    alone[j] = read_file(dir / "model_kavir.lst");
  }
  ASSERT_NE(alone[0], alone[1]);

  std::atomic<bool> stop{false};
  std::atomic<int> imports{0}, failed_imports{0};
  std::thread importer([&] {
    for (int k = 0; !stop; ++k) {
      if (run_in(dir, import_command(neig[k % 2])) != 0) ++failed_imports;
      ++imports;
    }
  });
  int whole[2] = {0, 0}, refused = 0;
  for (int run = 0; run < 40; ++run) {
    run_in(dir, kavir_command());
    const std::string rc = return_code(dir);
    if (rc == "0") {
      const std::string lst = read_file(dir / "model_kavir.lst");
      const bool a = lst == alone[0], b = lst == alone[1];
      EXPECT_TRUE(a || b) << "run " << run << " returned 0 with a listing of neither job";
      ++whole[a ? 0 : 1];
    } else {
      ++refused;
    }
  }
  stop = true;
  importer.join();
  EXPECT_EQ(failed_imports, 0);
  // Both jobs were seen whole; the import ran between the runs.
  EXPECT_GT(imports, 2);
  EXPECT_GT(whole[0] + whole[1], 0);
  std::printf("40 runs during %d imports: job 1 %d, job 2 %d, no job %d\n", imports.load(),
              whole[0], whole[1], refused);
}

}  // namespace
}  // namespace kavir
