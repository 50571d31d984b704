// kavir-ccx as a program: an import killed before each of its renames
// (kavir then sees one whole job or none), and its exit status and messages.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <Eigen/Dense>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>

#include "ccx/import_error.h"
#include "ccx/import_job.h"
#include "ccx/matrix_files.h"
#include "ccx/reduced_modes.h"
#include "ccx_decks.h"
#include "files.h"
#include "job_run.h"
#include "param_name.h"
#include "temp_dir.h"

namespace kavir::testing {
namespace {

namespace fs = std::filesystem;

// An import killed at each of its renames, then a kavir run: the complete
// old job, the complete new one, or no job (an empty control file, return
// code 1), never listings of one import under the control file of another.
// The kill: a disk whose writers stop before the k-th rename, leaving the
// rest undone.
struct Killed {};

class KillingWriter : public LineWriter {
 public:
  KillingWriter(std::unique_ptr<LineWriter> w, int& left) : w_(std::move(w)), left_(left) {}
  void write_line(std::string_view line) override { w_->write_line(line); }
  bool finish(std::string* error) override { return w_->finish(error); }
  bool close(std::string* error) override {
    if (left_-- == 0) throw Killed{};
    return w_->close(error);
  }
  void discard() override { w_->discard(); }

 private:
  std::unique_ptr<LineWriter> w_;
  int& left_;
};

struct KillingDisk : RealDisk {
  int renames_left = 0;
  std::unique_ptr<LineWriter> create(const std::string& name, std::string* error) override {
    std::unique_ptr<LineWriter> w = RealDisk::create(name, error);
    if (!w) return w;
    return std::make_unique<KillingWriter>(std::move(w), renames_left);
  }
};

TEST(CcxImportKilled, AtEachRenameKavirSeesOneWholeJobOrNone) {
  if (!have_ccx()) GTEST_SKIP() << "ccx (Debian package calculix-ccx) is not installed";
  const fs::path dir = temp_dir("import_killed");
  write_deck(dir, "model", {.shape = DeckPlan::Shape::kBracket, .supported = true, .masters = 4});
  std::string log;
  ASSERT_TRUE(run_ccx(dir, "model", &log)) << log;
  // The old job: 10 eigenvectors; the new one: 4.
  ccx::ImportOptions opt;
  opt.job = (dir / "model").string();
  ccx::import_job(opt);
  {
    JobRun r;
    ASSERT_EQ(r.go(dir, "model_kavir"), 0);
    ASSERT_EQ(r.run->S.NEIG, 10);
  }
  // Renames of an import over an old job: the emptied control file, the
  // three listings, the summary, the control file.
  const int kRenames = 6;
  for (int k = 0; k <= kRenames; ++k) {
    SCOPED_TRACE("killed before rename " + std::to_string(k + 1));
    ccx::import_job(opt);  // the old job again, whole
    KillingDisk disk;
    disk.renames_left = k;
    ccx::ImportOptions again = opt;
    again.run.neig = 4;
    again.disk = &disk;
    bool killed = false;
    try {
      ccx::import_job(again);
    } catch (const Killed&) {
      killed = true;
    }
    EXPECT_EQ(killed, k < kRenames);
    JobRun r;
    const int rc = r.go(dir, "model_kavir");
    if (k == 0) {
      EXPECT_EQ(rc, 0);  // nothing replaced: the old job
      EXPECT_EQ(r.run->S.NEIG, 10);
    } else if (k < kRenames) {
      EXPECT_EQ(rc, 1);  // no job: the control file is empty
    } else {
      EXPECT_EQ(rc, 0);  // the new job, whole
      EXPECT_EQ(r.run->S.NEIG, 4);
    }
  }
}

// The program itself: exit status and where its words go.
TEST(KavirCcxProgram, ExitStatusAndMessages) {
  const fs::path dir = temp_dir("program");
  struct Case {
    const char* args;
    int status;
    const char* out;  // part of stdout
    const char* err;  // part of stderr
  };
  const Case cases[] = {
      {"--help", 0, "Usage: kavir-ccx", ""},
      {"--version", 0, "kavir-ccx 1.1", ""},
      {"", 2, "", "no job name"},
      {"--neig 11 job", 2, "", "--neig takes a whole number from 0 to 10"},
      {"--bogus job", 2, "", "unknown option --bogus"},
      {"nothing", 1, "", "kavir-ccx: nothing: cannot open"},
      {"-- --odd", 1, "", "kavir-ccx: --odd: cannot open"},
      {"--job model model", 1, "", "would have the deck's name"},
      {"--job MODEL model", 1, "", "would have the deck's name"},
      {"--job a.b model", 1, "", "a dot in a job name"},
      {"--job 'a b' model", 1, "", "removes the blanks"},
      {"--job sub/a model", 1, "", "without a folder"},
      {"'my deck'", 1, "", "my deck: cannot open"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const std::string cmd =
        "cd '" + dir.string() + "' && '" KAVIR_CCX_EXE "' " + c.args + " >out.txt 2>err.txt";
    const int st = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), c.status);
    EXPECT_NE(read_file(dir / "out.txt").find(c.out), std::string::npos);
    EXPECT_NE(read_file(dir / "err.txt").find(c.err), std::string::npos)
        << read_file(dir / "err.txt");
  }
}

}  // namespace
}  // namespace kavir::testing
