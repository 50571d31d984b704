// kavir never replaces a matrix or MBS file that it did not write: a file of
// another program under one of their names (CalculiX's output JOB.dat, a
// project the MBS program saved as JOB.vpr) stays byte for byte, and the run
// ends with the return code of a file that cannot be created (-4 for the
// matrix file, -81 for the MBS files), before the fit and without putting
// any file of the set in place. kavir's own earlier files, and empty ones,
// are replaced as before.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <nlohmann/json.hpp>

#include "files.h"
#include "genjob.h"
#include "job_run.h"
#include "temp_dir.h"

namespace kavir::testing {
namespace {

using Files = std::map<std::string, std::string>;

// The files of the set, in the order the run names them.
const char* const kSet[] = {"fr.dat", "fr.vpr", "fr.mdl", "fr_mujoco.xml", "fr_m._c_"};

// The beginning of the JOB.dat that CalculiX writes.
const char* const kCalculixDat =
    "\n total mass for set EALL and time  0.1000000E+01\n\n        8.164000E-04\n";

// The job "fr" (two bodies, two eigenvectors, both MBS generations) under
// bare names, so that messages name fr.dat.
Files job_input() {
  const genjob::JobPlan s{
      .name = "fr", .nmass = 2, .neig = 2, .norm = 1, .mbscode = -1, .noise = false};
  const fs::path dir = temp_dir("fr_input");
  std::string error;
  EXPECT_TRUE(genjob::generate_job(s, dir.string(), &error)) << error;
  Files files;
  for (const auto& e : fs::directory_iterator(dir))
    files[e.path().filename().string()] = read_file(e.path());
  return files;
}

// Runs of the job on a memory disk, on the day given (so that the files of
// two runs differ in their headers).
template <class TheDisk = MemoryDisk>
struct MemoryRun {
  TheDisk disk;
  MemoryConsole console;
  int rc = 0;

  int go(int day) {
    console = MemoryConsole{};
    disk.replaced.clear();
    FixedClock clock;
    clock.value = DateTime{2026, 1, day, 3, 4, 5};
    std::vector<std::string> args = {"fr"};
    Platform p{disk, console, clock, args};
    auto run = std::make_unique<RunData>();
    GlpkSolver solver;
    Io io(p);
    rc = KAVIR(*run, io, solver);
    return rc;
  }
  nlohmann::json json() const { return nlohmann::json::parse(disk.files.at("fr.json")); }
  bool replaced(const std::string& name) const {
    return std::find(disk.replaced.begin(), disk.replaced.end(), "rename " + name) !=
           disk.replaced.end();
  }
};

// The files of a good run of the job on day 1, and what a run on day 2
// writes.
struct TwoRuns {
  MemoryRun<> earlier, fresh;
  TwoRuns() {
    const Files input = job_input();
    earlier.disk.files = input;
    fresh.disk.files = input;
    EXPECT_EQ(earlier.go(1), 0);
    EXPECT_EQ(fresh.go(2), 0);
  }
};

// The stderr line and the result file of a run that refused a file; the
// files of the set that are kavir's are named as from an earlier run (the
// matrix file only once its name was built).
template <class TheDisk>
void expect_refused(const MemoryRun<TheDisk>& run, const std::string& file, const std::string& verb,
                    const std::string& said, const std::string& reason, int rc,
                    const std::string& stage) {
  std::string earlier;
  for (const char* f : kSet) {
    const bool matrix_named = file != "fr_m._c_";
    if (f != file && (std::string(f) != "fr_m._c_" || matrix_named))
      earlier += (earlier.empty() ? "" : ", ") + std::string(f);
  }
  const std::string message = "cannot " + verb + " the " + said + " " + file + ": " + reason;
  EXPECT_EQ(run.console.messages,
            std::vector<std::string>{"fr: " + message + "; " + earlier +
                                     " are from an earlier run (return code " + std::to_string(rc) +
                                     ")"});
  const nlohmann::json j = run.json();
  EXPECT_EQ(j["return_code"], rc);
  EXPECT_EQ(j["failure"]["stage"], stage);
  EXPECT_EQ(j["failure"]["status"], rc == -4 ? -2 : -9);
  EXPECT_EQ(j["failure"]["unit"], rc == -4 ? 2 : 9);
  EXPECT_EQ(j["failure"]["message"], message);
  EXPECT_EQ(j["failure"]["file"], file);
  EXPECT_EQ(j["failure"]["reason"], reason);
  EXPECT_EQ(run.disk.files.at("fr.err"), " " + std::to_string(rc) + "\n");
  EXPECT_FALSE(run.disk.holds_temporaries());
}

TEST(ForeignFiles, NeverReplacedOnTheMemoryDisk) {
  const TwoRuns runs;
  struct Case {
    const char* what;
    const char* file;     // the file changed before the run, "" for none
    const char* content;  // its content; kOwn: as the earlier run left it; null: removed
    bool unreadable;      // the file cannot be read
    int rc;
    const char* said;    // how the message says the file ("MBS data file")
    const char* reason;  // why it stays
  };
  static const char* const kOwn = "(kavir's own)";
  const Case cases[] = {
      {"CalculiX output as the data file", "fr.dat", kCalculixDat, false, -81, "MBS data file",
       "not written by kavir (its first line of text is \"total mass for set EALL and time  "
       "0.1000...\")"},
      {"a project file of the MBS program", "fr.vpr",
       "[OBJ2]\n fr.dat\n[TASK]\nModalanalyse\nEOF\n[VIEW]\nCamera=1\n", false, -81,
       "MBS project file", "not written by kavir (its first line of text is \"[OBJ2]\")"},
      {"a model file written by hand", "fr.mdl", "// my own model\nIMPORT \"mbs.tpl\";\n", false,
       -81, "MBS model file",
       "not written by kavir (its first line of text is \"// my own model\")"},
      {"a matrix file of another program", "fr_m._c_",
       " 1.000000E+00 0.000000E+00 0.000000E+00\n\n", false, -4, "matrix file",
       "not written by kavir (its first line of text is \"1.000000E+00 0.000000E+00 "
       "0.000000E+00\")"},
      {"a MuJoCo model of the user's", "fr_mujoco.xml", "<mujoco model=\"fr\">\n", false, -81,
       "MuJoCo model file",
       "not written by kavir (its first line of text is \"<mujoco model=\"fr\">\")"},
      {"a model file that cannot be read", "fr.mdl", kOwn, true, -81, "MBS model file",
       "it cannot be read to tell whether kavir wrote it: Permission denied"},
      {"kavir's own earlier files", "", kOwn, false, 0, "", ""},
      {"an empty data file", "fr.dat", "", false, 0, "", ""},
      {"an empty matrix file", "fr_m._c_", "", false, 0, "", ""},
      {"no data file", "fr.dat", nullptr, false, 0, "", ""},
      {"no matrix file", "fr_m._c_", nullptr, false, 0, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = c.file;
    MemoryRun<> run;
    run.disk.files = runs.earlier.disk.files;
    if (!file.empty() && c.content == nullptr) run.disk.files.erase(file);
    if (!file.empty() && c.content != nullptr && c.content != kOwn)
      run.disk.files[file] = c.content;
    if (c.unreadable) run.disk.unreadable = {file};
    const Files before = run.disk.files;
    EXPECT_EQ(run.go(2), c.rc);
    if (c.rc == 0) {
      // Every file of the set is this run's.
      EXPECT_TRUE(run.console.messages.empty());
      for (const char* f : kSet) {
        EXPECT_TRUE(run.replaced(f)) << f;
        EXPECT_EQ(run.disk.files[f], runs.fresh.disk.files.at(f)) << f;
      }
      continue;
    }
    // The refused file and every other file of the set stay byte for byte,
    // and none was put in place. The run ended before the fit.
    for (const char* f : kSet) {
      EXPECT_FALSE(run.replaced(f)) << f;
      EXPECT_EQ(run.disk.files[f], before.at(f)) << f;
    }
    EXPECT_EQ(run.json()["solver"]["solves"], 0);
    expect_refused(run, file, "create", c.said, c.reason, c.rc, "input");
  }
}

// A file of another program that takes the name of an MBS file while the
// run is going (here: CalculiX writes JOB.dat while kavir writes its model
// file) is found before any file of the set is put in place.
TEST(ForeignFiles, ComingWhileTheRunGoesIsFoundBeforeAnyFileIsReplaced) {
  struct LateDisk : MemoryDisk {
    std::unique_ptr<LineWriter> create(const std::string& name, std::string* error) override {
      if (name == "fr.mdl") files["fr.dat"] = kCalculixDat;
      return MemoryDisk::create(name, error);
    }
  };
  const TwoRuns runs;
  MemoryRun<LateDisk> run;
  run.disk.files = runs.earlier.disk.files;
  EXPECT_EQ(run.go(2), -81);
  EXPECT_EQ(run.disk.files["fr.dat"], kCalculixDat);
  for (const char* f : kSet) {
    EXPECT_FALSE(run.replaced(f)) << f;
    if (std::string(f) != "fr.dat") {
      EXPECT_EQ(run.disk.files[f], runs.earlier.disk.files.at(f));
    }
  }
  expect_refused(run, "fr.dat", "replace", "MBS data file",
                 "not written by kavir (its first line of text is \"total mass for set EALL and "
                 "time  0.1000...\")",
                 -81, "output");
}

// On the machine's disk: CalculiX's JOB.dat in the job's directory stays
// byte for byte, also behind a link, and so do kavir's files of the earlier
// run.
TEST(ForeignFiles, CalculixOutputStaysOnTheRealDisk) {
  const genjob::JobPlan s{
      .name = "fr", .nmass = 2, .neig = 2, .norm = 1, .mbscode = -1, .noise = false};
  const fs::path dir = temp_dir("fr_real");
  std::string error;
  ASSERT_TRUE(genjob::generate_job(s, dir.string(), &error)) << error;
  JobRun good;
  ASSERT_EQ(good.go(dir, "fr"), 0);
  Files earlier;
  for (const char* f : kSet) earlier[f] = read_file(dir / f);
  const std::string dat = std::string(kCalculixDat) + " total mass moment of inertia\n";
  write_file(dir / "fr.dat", dat);
  JobRun refused;
  EXPECT_EQ(refused.go(dir, "fr"), -81);
  EXPECT_EQ(read_file(dir / "fr.dat"), dat);
  for (const char* f : {"fr.vpr", "fr.mdl", "fr_m._c_"})
    EXPECT_EQ(read_file(dir / f), earlier[f]) << f;
  ASSERT_FALSE(refused.console.messages.empty());
  EXPECT_EQ(refused.console.messages.back().rfind(
                "fr: cannot create the MBS data file " + (dir / "fr.dat").string() +
                    ": not written by kavir (its first line of text is \"total mass",
                0),
            0u)
      << refused.console.messages.back();
  // A link named JOB.dat to such a file: the link and the file stay.
  fs::rename(dir / "fr.dat", dir / "ccx.dat");
  fs::create_symlink("ccx.dat", dir / "fr.dat");
  JobRun linked;
  EXPECT_EQ(linked.go(dir, "fr"), -81);
  EXPECT_TRUE(fs::is_symlink(dir / "fr.dat"));
  EXPECT_EQ(read_file(dir / "ccx.dat"), dat);
  for (const auto& e : fs::directory_iterator(dir))
    EXPECT_EQ(e.path().string().find(".kavir-tmp-"), std::string::npos) << e.path();
}

}  // namespace
}  // namespace kavir::testing
