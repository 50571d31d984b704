// The return codes of the input stage, each from a real file situation: a
// generated job in a temporary folder, changed in one place, run through the
// whole driver on the machine's disk. And the return codes of the files the
// run creates, failing on a memory disk when they are created, written or
// closed.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>

#include "files.h"
#include "genjob.h"
#include "job_run.h"
#include "temp_dir.h"

namespace kavir::testing {
namespace {

// The job "rc": two bodies, two eigenvectors, KIND 2, NORM 1, MBSCODE -1, no
// noise lines, so its control file is [title, record, three name lines].
fs::path make_job(const std::string& tag) {
  const genjob::JobPlan s{
      .name = "rc", .nmass = 2, .neig = 2, .norm = 1, .mbscode = -1, .noise = false};
  const fs::path dir = temp_dir(tag);
  std::string error;
  EXPECT_TRUE(genjob::generate_job(s, dir.string(), &error)) << error;
  return dir;
}

void edit_lines(const fs::path& p, const std::function<void(std::vector<std::string>&)>& edit) {
  std::vector<std::string> ls = read_lines(p);
  edit(ls);
  write_lines(p, ls);
}

TEST(ReturnCodes, EachFromARealFileSituation) {
  struct Case {
    const char* what;
    int rc;
    std::function<void(const fs::path&)> change;
  };
  const auto control = [](const fs::path& d) { return d / "rc.fms"; };
  const Case cases[] = {
      {"complete job", 0, [](const fs::path&) {}},
      {"control file of titles only", 1,
       [&](const fs::path& d) { write_file(control(d), "Job rc\nNo record here\n"); }},
      {"control file ends after the record", 1,
       [&](const fs::path& d) { edit_lines(control(d), [](auto& l) { l.resize(2); }); }},
      {"third name line missing", 1,
       [&](const fs::path& d) { edit_lines(control(d), [](auto& l) { l.resize(4); }); }},
      {"first listing ends early", 2,
       [](const fs::path& d) { edit_lines(d / "rc_m.lis", [](auto& l) { l.pop_back(); }); }},
      {"second listing ends early", 3,
       [](const fs::path& d) { edit_lines(d / "rc_n.lis", [](auto& l) { l.pop_back(); }); }},
      {"third listing without the line after the last vector", 4,
       [](const fs::path& d) { edit_lines(d / "rc_e.lis", [](auto& l) { l.pop_back(); }); }},
      {"no control file", -1, [&](const fs::path& d) { fs::remove(control(d)); }},
      {"first name line blank", -2,
       [&](const fs::path& d) { edit_lines(control(d), [](auto& l) { l[2] = "   "; }); }},
      {"second name line ends with a backslash", -2,
       [&](const fs::path& d) { edit_lines(control(d), [](auto& l) { l[3] = "D:\\fe\\"; }); }},
      {"third name line blank", -3,
       [&](const fs::path& d) { edit_lines(control(d), [](auto& l) { l[4] = ""; }); }},
      {"first listing missing", -4, [](const fs::path& d) { fs::remove(d / "rc_m.lis"); }},
      {"first listing is a folder", -4,
       [](const fs::path& d) {
         fs::remove(d / "rc_m.lis");
         fs::create_directory(d / "rc_m.lis");
       }},
      {"matrix file cannot be created", -4,
       [](const fs::path& d) { fs::create_directory(d / "rc_m._c_"); }},
      {"second listing missing", -9, [](const fs::path& d) { fs::remove(d / "rc_n.lis"); }},
      {"third listing missing", -16, [](const fs::path& d) { fs::remove(d / "rc_e.lis"); }},
      {"data file cannot be created", -81,
       [](const fs::path& d) { fs::create_directory(d / "rc.dat"); }},
      {"51 bodies", 51,
       [&](const fs::path& d) {
         edit_lines(control(d), [](auto& l) { l[1].replace(0, 4, "  51"); });
       }},
      {"11 eigenvectors", 11,
       [&](const fs::path& d) {
         edit_lines(control(d), [](auto& l) { l[1].replace(4, 4, "  11"); });
       }},
      {"60 bodies and 12 eigenvectors", 60,
       [&](const fs::path& d) {
         edit_lines(control(d), [](auto& l) { l[1].replace(0, 8, "  60  12"); });
       }},
      {"20 bodies (allowed) and 12 eigenvectors", 12,
       [&](const fs::path& d) {
         edit_lines(control(d), [](auto& l) { l[1].replace(0, 8, "  20  12"); });
       }},
      {"60 bodies and 5 eigenvectors (allowed)", 60,
       [&](const fs::path& d) {
         edit_lines(control(d), [](auto& l) { l[1].replace(0, 8, "  60   5"); });
       }},
      {"51 bodies and 99 eigenvectors", 99,
       [&](const fs::path& d) {
         edit_lines(control(d), [](auto& l) { l[1].replace(0, 8, "  51  99"); });
       }},
  };
  int i = 0;
  for (const Case& c : cases) {
    const fs::path dir = make_job("rc" + std::to_string(i++));
    c.change(dir);
    JobRun r;
    EXPECT_EQ(r.go(dir, "rc"), c.rc) << c.what;
    EXPECT_EQ(read_file(dir / "rc.err"), " " + std::to_string(c.rc) + "\n") << c.what;
    const std::vector<std::string> listing = read_lines(dir / "rc.lst");
    ASSERT_FALSE(listing.empty()) << c.what;
    char want[64];
    std::snprintf(want, sizeof want, " ( Rueckkehrcode : %6d  )", c.rc);
    EXPECT_EQ(listing.back(), want) << c.what;
    // The messages of a screen listing never go to the listing file.
    for (const std::string& l : listing) EXPECT_EQ(l.find("Zu viele"), std::string::npos);
  }
}

// The job "rc" run on a memory disk that fails one file the run creates:
// its creation, a write, or its close. Every file the run creates is a row
// for each of the three failures, with the return code and the one message on
// stderr that names the file. A matrix or MBS file that cannot be written or
// closed in full counts as one that cannot be created. The listing and the
// return-code file have no return code of their own (without a listing file
// the listing goes to the screen; the return-code file holds the return
// code), so their failures leave the run's return code as it is.
TEST(ReturnCodes, EachFileTheRunCreatesFailingToBeCreatedWrittenOrClosed) {
  enum Failure { kCreate, kWrite, kClose };
  struct Case {
    const char* file;
    Failure failure;
    int rc;
    const char* message;
  };
  const Case cases[] = {
      {"rc.lst", kCreate, 0,
       "cannot create the listing file rc.lst: Permission denied; the listing goes to the screen"},
      {"rc.lst", kWrite, 0, "cannot write rc.lst: No space left on device"},
      {"rc.lst", kClose, 0, "cannot write rc.lst: Input/output error"},
      {"rc.err", kCreate, 0, "cannot create the return-code file rc.err: Permission denied"},
      {"rc.err", kWrite, 0, "cannot write rc.err: No space left on device"},
      {"rc.err", kClose, 0, "cannot write rc.err: Input/output error"},
      {"rc_m._c_", kCreate, -4, "cannot create the matrix file rc_m._c_: Permission denied"},
      {"rc_m._c_", kWrite, -4, "cannot write rc_m._c_: No space left on device"},
      {"rc_m._c_", kClose, -4, "cannot write rc_m._c_: Input/output error"},
      {"rc.dat", kCreate, -81, "cannot create the MBS data file rc.dat: Permission denied"},
      {"rc.dat", kWrite, -81, "cannot write rc.dat: No space left on device"},
      {"rc.dat", kClose, -81, "cannot write rc.dat: Input/output error"},
      {"rc.vpr", kCreate, -81, "cannot create the MBS project file rc.vpr: Permission denied"},
      {"rc.vpr", kWrite, -81, "cannot write rc.vpr: No space left on device"},
      {"rc.vpr", kClose, -81, "cannot write rc.vpr: Input/output error"},
      {"rc.mdl", kCreate, -81, "cannot create the MBS model file rc.mdl: Permission denied"},
      {"rc.mdl", kWrite, -81, "cannot write rc.mdl: No space left on device"},
      {"rc.mdl", kClose, -81, "cannot write rc.mdl: Input/output error"},
  };
  // The job's files under their bare names, so that messages name rc.lst.
  std::map<std::string, std::string> job;
  for (const auto& e : fs::directory_iterator(make_job("rc_memory")))
    job[e.path().filename().string()] = read_file(e.path());
  char line[64];
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + (c.failure == kCreate  ? " cannot be created"
                                        : c.failure == kWrite ? " cannot be written"
                                                              : " cannot be closed"));
    MemoryDisk disk;
    disk.files = job;
    (c.failure == kCreate  ? disk.read_only
     : c.failure == kWrite ? disk.fail_write
                           : disk.fail_close) = {c.file};
    MemoryConsole console;
    FixedClock clock;
    std::vector<std::string> args = {"rc"};
    Platform p{disk, console, clock, args};
    auto run = std::make_unique<RunData>();
    GlpkSolver solver;
    int rc = 0;
    {
      Io io(p);
      rc = KAVIR(*run, io, solver);
    }
    EXPECT_EQ(rc, c.rc);
    EXPECT_EQ(console.messages, std::vector<std::string>{c.message});
    std::snprintf(line, sizeof line, " ( Rueckkehrcode : %6d  )", c.rc);
    const std::string file(c.file);
    if (file != "rc.err") {
      EXPECT_EQ(disk.files["rc.err"], " " + std::to_string(c.rc) + "\n");
    }
    if (file != "rc.lst") {
      const std::string& lst = disk.files["rc.lst"];
      EXPECT_EQ(lst.substr(lst.rfind('\n', lst.size() - 2) + 1), line + std::string("\n"));
    } else if (c.failure == kCreate) {
      ASSERT_FALSE(console.screen.empty());
      EXPECT_EQ(console.screen.back(), line);
    }
    // A file that cannot be created is not there; one that cannot be written
    // holds none of its lines.
    if (c.failure == kCreate) {
      EXPECT_EQ(disk.files.count(file), 0u);
    }
    if (c.failure == kWrite) {
      EXPECT_EQ(disk.files[file], "");
    }
  }
}

}  // namespace
}  // namespace kavir::testing
