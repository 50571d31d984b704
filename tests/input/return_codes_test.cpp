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
#include <nlohmann/json.hpp>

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

// The stderr line of a row: "rc: WHAT (return code N)", with {D} for the
// job's directory and {m}, {n}, {e} for the number of lines of the changed
// first, second and third listing.
std::string expected_line(const std::string& pattern, const fs::path& dir, int rc) {
  std::string s = "rc: " + pattern + " (return code " + std::to_string(rc) + ")";
  const auto put = [&s](const std::string& key, const std::string& value) {
    for (size_t at; (at = s.find(key)) != std::string::npos;) s.replace(at, key.size(), value);
  };
  put("{D}", (dir / "").string());
  put("{m}", std::to_string(read_lines(dir / "rc_m.lis").size()));
  put("{n}", std::to_string(read_lines(dir / "rc_n.lis").size()));
  put("{e}", std::to_string(read_lines(dir / "rc_e.lis").size()));
  return s;
}

// The failure's German text per return code, as the README's table says it
// (codes above 10 not listed: "Zu viele Koerper oder Frequenzen").
const std::map<int, std::string> kFailureText = {
    {1, "Steuerdatei: kein lesbarer Steuersatz, oder Datei zu Ende vor den Listennamen"},
    {2, "erste FE-Liste: Datei zu Ende, bevor die Daten vollstaendig sind"},
    {3, "zweite FE-Liste: Datei zu Ende, bevor die Daten vollstaendig sind"},
    {4, "dritte FE-Liste: Datei zu Ende, bevor die Daten vollstaendig sind"},
    {-1, "Steuerdatei: weder als .fms noch als .oma zu oeffnen"},
    {-2, "erste oder zweite FE-Liste oder Matrixdatei: kein Dateiname bildbar"},
    {-3, "dritte FE-Liste: kein Dateiname bildbar"},
    {-4, "erste FE-Liste nicht zu oeffnen oder Matrixdatei nicht anzulegen"},
    {-9, "zweite FE-Liste nicht zu oeffnen"},
    {-16, "dritte FE-Liste nicht zu oeffnen"},
    {-81, "MBS-Datei nicht anzulegen"},
    {-100,
     "Optimierung nicht startbar: keine Koerper, oder das lineare Programm ueber den "
     "Grenzen"},
};

TEST(ReturnCodes, EachFromARealFileSituation) {
  struct Case {
    const char* what;
    int rc;
    std::function<void(const fs::path&)> change;
    std::string line;  // the stderr line (pattern of expected_line); none for 0
  };
  const auto control = [](const fs::path& d) { return d / "rc.fms"; };
  const std::string ctl = "the control file {D}rc.fms";
  const Case cases[] = {
      {"complete job", 0, [](const fs::path&) {}, ""},
      {"control file of titles only", 1,
       [&](const fs::path& d) { write_file(control(d), "Job rc\nNo record here\n"); },
       ctl + " ended at line 2 before a readable control record (10I4,5E8.0)"},
      {"empty control file", 1, [&](const fs::path& d) { write_file(control(d), ""); },
       ctl + " is empty"},
      {"control file ends after the record", 1,
       [&](const fs::path& d) { edit_lines(control(d), [](auto& l) { l.resize(2); }); },
       ctl + " ended at line 2 before the name of the first FE listing"},
      {"third name line missing", 1,
       [&](const fs::path& d) { edit_lines(control(d), [](auto& l) { l.resize(4); }); },
       ctl + " ended at line 4 before the name of the third FE listing"},
      {"first listing ends early", 2,
       [](const fs::path& d) { edit_lines(d / "rc_m.lis", [](auto& l) { l.pop_back(); }); },
       "the first FE listing {D}rc_m.lis ended at line {m} while reading row 12 of 12 of the "
       "stiffness matrix"},
      {"first listing cut in the mass summary", 2,
       [](const fs::path& d) { edit_lines(d / "rc_m.lis", [](auto& l) { l.resize(3); }); },
       "the first FE listing {D}rc_m.lis ended at line 3 while reading the mass summary"},
      // A complete listing whose total mass is 0: not a listing cut short.
      {"first listing with a total mass of 0", 2,
       [](const fs::path& d) {
         edit_lines(d / "rc_m.lis", [](auto& l) {
           for (auto& line : l)
             if (line.find("TOTAL MASS") != std::string::npos)
               line = line.substr(0, line.find('=') + 1) + "  0.00000E+00";
         });
       },
       "the first FE listing {D}rc_m.lis ended at line {m} without a nonzero total mass (its "
       "TOTAL MASS is 0 or missing)"},
      {"second listing ends early", 3,
       [](const fs::path& d) { edit_lines(d / "rc_n.lis", [](auto& l) { l.pop_back(); }); },
       "the second FE listing {D}rc_n.lis ended at line {n} while reading node 2 of 2"},
      {"third listing without the line after the last vector", 4,
       [](const fs::path& d) { edit_lines(d / "rc_e.lis", [](auto& l) { l.pop_back(); }); },
       "the third FE listing {D}rc_e.lis ended at line {e} while reading eigenvector 2 of 2"},
      {"third listing cut after five lines", 4,
       [](const fs::path& d) { edit_lines(d / "rc_e.lis", [](auto& l) { l.resize(5); }); },
       "the third FE listing {D}rc_e.lis ended at line 5 while reading eigenvector 1 of 2"},
      {"no control file", -1, [&](const fs::path& d) { fs::remove(control(d)); },
       "cannot open the control file {D}rc.fms or {D}rc.oma: No such file or directory"},
      {"first name line blank", -2,
       [&](const fs::path& d) { edit_lines(control(d), [](auto& l) { l[2] = "   "; }); },
       "no file name can be built from the name of the first FE listing in line 3 of " + ctl +
           ": the name is blank"},
      {"second name line ends with a backslash", -2,
       [&](const fs::path& d) { edit_lines(control(d), [](auto& l) { l[3] = "D:\\fe\\"; }); },
       "no file name can be built from the name of the second FE listing in line 4 of " + ctl +
           ": \"D:\\fe\\\" ends with a directory separator"},
      {"third name line blank", -3,
       [&](const fs::path& d) { edit_lines(control(d), [](auto& l) { l[4] = ""; }); },
       "no file name can be built from the name of the third FE listing in line 5 of " + ctl +
           ": the name is blank"},
      {"first listing missing", -4, [](const fs::path& d) { fs::remove(d / "rc_m.lis"); },
       "cannot open the first FE listing {D}rc_m.lis: No such file or directory"},
      {"first listing is a folder", -4,
       [](const fs::path& d) {
         fs::remove(d / "rc_m.lis");
         fs::create_directory(d / "rc_m.lis");
       },
       "cannot open the first FE listing {D}rc_m.lis: not a regular file"},
      {"matrix file cannot be created", -4,
       [](const fs::path& d) { fs::create_directory(d / "rc_m._c_"); },
       "cannot create the matrix file {D}rc_m._c_: is a directory"},
      {"second listing missing", -9, [](const fs::path& d) { fs::remove(d / "rc_n.lis"); },
       "cannot open the second FE listing {D}rc_n.lis: No such file or directory"},
      {"third listing missing", -16, [](const fs::path& d) { fs::remove(d / "rc_e.lis"); },
       "cannot open the third FE listing {D}rc_e.lis: No such file or directory"},
      {"data file cannot be created", -81,
       [](const fs::path& d) { fs::create_directory(d / "rc.dat"); },
       "cannot create the MBS data file {D}rc.dat: is a directory"},
      {"no bodies", -100,
       [&](const fs::path& d) {
         edit_lines(control(d), [](auto& l) { l[1].replace(0, 4, "   0"); });
       },
       "the optimization cannot start: the job has no bodies, or its linear program is out of "
       "the limits (200 variables, 720 rows)"},
      {"51 bodies", 51,
       [&](const fs::path& d) {
         edit_lines(control(d), [](auto& l) { l[1].replace(0, 4, "  51"); });
       },
       "the control record in line 2 of " + ctl + " asks for 51 bodies (at most 50)"},
      {"11 eigenvectors", 11,
       [&](const fs::path& d) {
         edit_lines(control(d), [](auto& l) { l[1].replace(4, 4, "  11"); });
       },
       "the control record in line 2 of " + ctl + " asks for 11 eigenvectors (at most 10)"},
      {"60 bodies and 12 eigenvectors", 60,
       [&](const fs::path& d) {
         edit_lines(control(d), [](auto& l) { l[1].replace(0, 8, "  60  12"); });
       },
       "the control record in line 2 of " + ctl +
           " asks for 60 bodies (at most 50) and 12 eigenvectors (at most 10)"},
      {"20 bodies (allowed) and 12 eigenvectors", 12,
       [&](const fs::path& d) {
         edit_lines(control(d), [](auto& l) { l[1].replace(0, 8, "  20  12"); });
       },
       "the control record in line 2 of " + ctl + " asks for 12 eigenvectors (at most 10)"},
      {"60 bodies and 5 eigenvectors (allowed)", 60,
       [&](const fs::path& d) {
         edit_lines(control(d), [](auto& l) { l[1].replace(0, 8, "  60   5"); });
       },
       "the control record in line 2 of " + ctl + " asks for 60 bodies (at most 50)"},
      {"51 bodies and 99 eigenvectors", 99,
       [&](const fs::path& d) {
         edit_lines(control(d), [](auto& l) { l[1].replace(0, 8, "  51  99"); });
       },
       "the control record in line 2 of " + ctl +
           " asks for 51 bodies (at most 50) and 99 eigenvectors (at most 10)"},
  };
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path dir = make_job("rc" + std::to_string(i++));
    c.change(dir);
    JobRun r;
    EXPECT_EQ(r.go(dir, "rc"), c.rc);
    EXPECT_EQ(read_file(dir / "rc.err"), " " + std::to_string(c.rc) + "\n");
    const std::vector<std::string> listing = read_lines(dir / "rc.lst");
    ASSERT_FALSE(listing.empty());
    char want[64];
    std::snprintf(want, sizeof want, " ( Rueckkehrcode : %6d  )", c.rc);
    EXPECT_EQ(listing.back(), want);
    // The messages of a screen listing never go to the listing file.
    for (const std::string& l : listing) EXPECT_EQ(l.find("Zu viele"), std::string::npos);
    // One line tells the failure, the last one (the optimization tells its
    // pass before it); a successful run says nothing.
    if (c.rc == 0) {
      EXPECT_TRUE(r.console.messages.empty());
    } else {
      ASSERT_FALSE(r.console.messages.empty());
      EXPECT_EQ(r.console.messages.back(), expected_line(c.line, dir, c.rc));
      int told = 0;
      for (const std::string& m : r.console.messages)
        told += m.find("(return code ") != std::string::npos;
      EXPECT_EQ(told, 1);
      // The same facts in the result file, with the English message.
      const auto json = nlohmann::json::parse(read_file(dir / "rc.json"));
      const std::string line = expected_line(c.line, dir, c.rc);
      EXPECT_EQ(json["failure"]["message"], line.substr(4, line.rfind(" (return code") - 4));
      // The German text says what the return code means, whatever the
      // status; the page shows it with the return code, the file and the
      // system's reason.
      const auto text = kFailureText.find(c.rc);
      const std::string want_text =
          text != kFailureText.end() ? text->second : "Zu viele Koerper oder Frequenzen";
      EXPECT_EQ(json["failure"]["text"], want_text);
      const std::string page = read_file(dir / "rc.html");
      EXPECT_NE(page.find(want_text + " (Rueckkehrcode " + std::to_string(c.rc) + ","),
                std::string::npos);
      for (const char* field : {"file", "reason"}) {
        if (json["failure"][field].is_string()) {
          EXPECT_NE(page.find(json["failure"][field].get<std::string>()), std::string::npos)
              << field;
        }
      }
    }
  }
}

// The stderr line names the file, its line and the reason; the result file
// has them as fields.
TEST(ReturnCodes, ResultFileHoldsTheFactsOfTheFailure) {
  const fs::path dir = make_job("rc_facts");
  edit_lines(dir / "rc_e.lis", [](auto& l) { l.resize(5); });
  JobRun r;
  EXPECT_EQ(r.go(dir, "rc"), 4);
  auto f = nlohmann::json::parse(read_file(dir / "rc.json"))["failure"];
  EXPECT_EQ(f["file"], (dir / "rc_e.lis").string());
  EXPECT_EQ(f["line"], 5);
  EXPECT_TRUE(f["reason"].is_null());
  EXPECT_EQ(f["earlier_files"], nlohmann::json::array());
  fs::remove(dir / "rc_e.lis");
  EXPECT_EQ(r.go(dir, "rc"), -16);
  f = nlohmann::json::parse(read_file(dir / "rc.json"))["failure"];
  EXPECT_EQ(f["file"], (dir / "rc_e.lis").string());
  EXPECT_TRUE(f["line"].is_null());
  EXPECT_EQ(f["reason"], "No such file or directory");
}

// A failed run after a good one: the MBS files and the matrix file stay
// those of the good run, and the stderr line and the result file say so.
TEST(ReturnCodes, FailedRunLeavesTheFilesOfTheEarlierRun) {
  const fs::path dir = make_job("rc_earlier");
  JobRun good;
  ASSERT_EQ(good.go(dir, "rc"), 0);
  std::map<std::string, std::string> before;
  for (const char* f : {"rc.dat", "rc.vpr", "rc.mdl", "rc_mujoco.xml", "rc_m._c_"})
    before[f] = read_file(dir / f);
  // The third listing ends after its matrix file was written anew.
  edit_lines(dir / "rc_e.lis", [](auto& l) { l.pop_back(); });
  JobRun failed;
  EXPECT_EQ(failed.go(dir, "rc"), 4);
  for (const auto& [f, bytes] : before) EXPECT_EQ(read_file(dir / f), bytes) << f;
  const std::string d = (dir / "").string();
  const std::string earlier =
      d + "rc.dat, " + d + "rc.vpr, " + d + "rc.mdl, " + d + "rc_mujoco.xml, " + d + "rc_m._c_";
  ASSERT_FALSE(failed.console.messages.empty());
  const std::string& line = failed.console.messages.back();
  EXPECT_NE(line.find("; " + earlier + " are from an earlier run (return code 4)"),
            std::string::npos)
      << line;
  const auto json = nlohmann::json::parse(read_file(dir / "rc.json"));
  EXPECT_EQ(json["failure"]["earlier_files"],
            (nlohmann::json{d + "rc.dat", d + "rc.vpr", d + "rc.mdl", d + "rc_mujoco.xml",
                            d + "rc_m._c_"}));
  for (const auto& e : fs::directory_iterator(dir))
    EXPECT_EQ(e.path().string().find(".kavir-tmp-"), std::string::npos) << e.path();
}

// The job "rc" run on a memory disk that holds the files of an earlier run
// and fails one file the run writes: its creation, a write, the flush, or
// the rename that puts it in place. Every file the run writes is a row for
// each of the four failures. No file is ever left cut short or under a
// temporary name. A matrix or MBS file that fails fails the run (-4, -81):
// the stderr line names it, and the MBS files the run would have replaced
// stay those of the earlier run, named in the line. The listing and the
// result files (JOB.err, JOB.json, JOB.html) have no return code of their
// own; one that cannot be put in place leaves no file of its name, since an
// earlier one would contradict the files of this run.
TEST(ReturnCodes, EachFileTheRunWritesFailingInEachStep) {
  enum Failure { kCreate, kWrite, kFlush, kRename };
  const char* const kStep[] = {"created", "written", "flushed", "renamed"};
  const std::string kWhy[] = {"Permission denied", "No space left on device", "Input/output error",
                              "Device or resource busy"};
  struct File {
    const char* name;
    int rc;            // when the file fails
    const char* what;  // in the message, "" for a file named alone
  };
  const File files[] = {
      {"rc.lst", 0, "listing file"},
      {"rc.err", 0, "return-code file"},
      {"rc.json", 0, ""},
      {"rc.html", 0, ""},
      {"rc_m._c_", -4, "matrix file"},
      {"rc.dat", -81, "MBS data file"},
      {"rc.vpr", -81, "MBS project file"},
      {"rc.mdl", -81, "MBS model file"},
  };
  const std::vector<std::string> mbs = {"rc.dat", "rc.vpr", "rc.mdl", "rc_m._c_"};
  // The job's files under their bare names, so that messages name rc.lst,
  // and the files of an earlier run of it. The matrix and MBS files begin as
  // kavir writes them (kavir replaces no file of another program).
  std::map<std::string, std::string> job;
  for (const auto& e : fs::directory_iterator(make_job("rc_memory")))
    job[e.path().filename().string()] = read_file(e.path());
  const std::map<std::string, std::string> earlier_own = {
      {"rc.dat", " !\n !  k a v i r V1.0-Ergebnisse vom   : 01.01.2020  um 00:00:00 Uhr\n"},
      {"rc.vpr", "[OBJ2]\n earlier/rc.dat\n[TASK]\nModalanalyse\nEOF\n"},
      {"rc.mdl", " //\n //  k a v i r V1.1 - Ergebnisse vom   : 01.01.2020  um 00:00:00 Uhr\n"},
      {"rc_m._c_", " 1.0 2.0 3.0 4.0 5.0 6.0\n\n"}};
  for (const File& f : files)
    job[f.name] = earlier_own.count(f.name) ? earlier_own.at(f.name)
                                            : std::string("earlier ") + f.name + "\n";
  char line[64];
  for (const File& f : files) {
    for (Failure failure : {kCreate, kWrite, kFlush, kRename}) {
      const std::string file(f.name);
      SCOPED_TRACE(file + " cannot be " + kStep[failure]);
      MemoryDisk disk;
      disk.files = job;
      (failure == kCreate  ? disk.read_only
       : failure == kWrite ? disk.fail_write
       : failure == kFlush ? disk.fail_flush
                           : disk.fail_rename) = {file};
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
      EXPECT_EQ(rc, f.rc);
      EXPECT_FALSE(disk.holds_temporaries());
      // The message: what failed, and for a file of the return code the job,
      // the MBS files still of the earlier run and the return code.
      const std::string verb = failure == kCreate   ? "create"
                               : failure == kRename ? "replace"
                                                    : "write";
      // The file is said with what it is when it is created, and always for
      // a file of the return code.
      const bool named = f.what[0] != '\0' && (failure == kCreate || f.rc != 0);
      std::string told = "cannot " + verb + " " +
                         (named ? std::string("the ") + f.what + " " : "") + file + ": " +
                         kWhy[failure];
      if (failure == kCreate && file == "rc.lst") told += "; the listing goes to the screen";
      std::vector<std::string> earlier;
      if (f.rc != 0) {
        // A rename fails after the complete files of a good run: only the
        // file that failed is still the earlier one.
        earlier = failure == kRename ? std::vector<std::string>{file} : mbs;
        std::string names;
        for (const std::string& e : earlier) names += (names.empty() ? "" : ", ") + e;
        told = "rc: " + told + "; " + names + (earlier.size() == 1 ? " is" : " are") +
               " from an earlier run (return code " + std::to_string(f.rc) + ")";
      }
      EXPECT_EQ(console.messages, std::vector<std::string>{told});
      // The MBS files: the earlier ones where the run failed, else new ones.
      for (const std::string& m : mbs) {
        const bool kept = std::find(earlier.begin(), earlier.end(), m) != earlier.end();
        EXPECT_EQ(disk.files[m] == job[m], kept) << m;
        EXPECT_FALSE(disk.files[m].empty()) << m;
      }
      // The listing, the return-code file and the result file agree; the one
      // that failed is not there.
      std::snprintf(line, sizeof line, " ( Rueckkehrcode : %6d  )", f.rc);
      for (const char* r : {"rc.lst", "rc.err", "rc.json", "rc.html"})
        EXPECT_EQ(disk.files.count(r), file == r ? 0u : 1u) << r;
      if (file != "rc.err") {
        EXPECT_EQ(disk.files["rc.err"], " " + std::to_string(f.rc) + "\n");
      }
      if (file != "rc.lst") {
        const std::string& lst = disk.files["rc.lst"];
        EXPECT_EQ(lst.substr(lst.rfind('\n', lst.size() - 2) + 1), line + std::string("\n"));
      } else if (failure == kCreate) {
        ASSERT_FALSE(console.screen.empty());
        EXPECT_EQ(console.screen.back(), line);
      }
      if (file != "rc.json") {
        const auto json = nlohmann::json::parse(disk.files["rc.json"]);
        EXPECT_EQ(json["return_code"], f.rc);
        if (f.rc != 0) {
          EXPECT_EQ(json["failure"]["earlier_files"], nlohmann::json(earlier));
        }
      }
    }
  }
}

}  // namespace
}  // namespace kavir::testing
