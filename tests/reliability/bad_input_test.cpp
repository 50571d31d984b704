// The built program on damaged job files: truncated listings, foreign line
// ends, very long lines, NUL bytes, numbers that are no numbers, parameters
// out of range, empty files, directories where files belong. Every run must
// end with exit status 0, the expected return code in the return-code file
// and as the listing's last line, and no NaN or infinity in any file written.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "files.h"
#include "genjob.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

using kavir::testing::read_file;
using kavir::testing::split_lines;
using kavir::testing::TempDir;
using kavir::testing::write_file;

std::string join(const std::vector<std::string>& lines, size_t count, const char* end = "\n") {
  std::string s;
  for (size_t i = 0; i < count && i < lines.size(); ++i) s += lines[i] + end;
  return s;
}

// A small generated job "job" in dir: 2 bodies, 2 eigenvectors, both kinds of
// fit, both MBS languages (so the matrix file and every MBS file are written).
genjob::JobPlan small_job(bool noise) {
  const genjob::JobPlan plan{.name = "job",
                             .nmass = 2,
                             .neig = 2,
                             .seed = 11,
                             .kind = 2,
                             .nstep = 4,
                             .norm = 1,
                             .mbscode = -1,
                             .noise = noise};
  return plan;
}

void make_job(const fs::path& dir, const genjob::JobPlan& plan) {
  std::string error;
  ASSERT_TRUE(genjob::generate_job(plan, dir.string(), &error)) << error;
  fs::remove(dir / (plan.name + ".truth"));
}

// True when a word of the text is a NaN or an infinity as a formatter writes it.
bool holds_non_finite(const std::string& text) {
  std::istringstream in(text);
  for (std::string w; in >> w;) {
    if (!w.empty() && (w[0] == '-' || w[0] == '+')) w.erase(0, 1);
    for (char& c : w) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (w == "nan" || w == "inf" || w == "infinity" || w.rfind("nan(", 0) == 0) return true;
  }
  return false;
}

struct Outcome {
  int exit_status = -1;
  int rc = 99999;       // from the return-code file; 99999 when it is missing
  std::string listing;  // job.lst
  std::string screen;   // standard output
  std::string errors;   // standard error
};

// Runs "kavir job" in dir and checks what every run must hold.
Outcome run_job(const fs::path& dir) {
  Outcome o;
  // Standard error goes to a file beside the job's folder, which may be
  // read-only.
  const fs::path errors = dir.string() + ".stderr";
  const std::string cmd = "cd '" + dir.string() + "' && SOURCE_DATE_EPOCH=0 " + KAVIR_EXE +
                          " job 2>'" + errors.string() + "'";
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return o;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) o.screen.append(buf, n);
  const int st = ::pclose(p);
  o.exit_status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  o.errors = read_file(errors);
  fs::remove(errors);
  if (fs::is_regular_file(dir / "job.err")) {
    const std::string err = read_file(dir / "job.err");
    std::sscanf(err.c_str(), "%d", &o.rc);
    EXPECT_EQ(err, " " + std::to_string(o.rc) + "\n");
  }
  if (fs::is_regular_file(dir / "job.lst")) o.listing = read_file(dir / "job.lst");
  if (fs::is_regular_file(dir / "job_m._c_")) {
    EXPECT_FALSE(holds_non_finite(read_file(dir / "job_m._c_")));
  }
  for (const char* ext : {"lst", "err", "dat", "vpr", "mdl"}) {
    const fs::path f = dir / (std::string("job.") + ext);
    if (fs::is_regular_file(f)) {
      EXPECT_FALSE(holds_non_finite(read_file(f))) << f;
    }
  }
  EXPECT_FALSE(holds_non_finite(o.screen));
  EXPECT_EQ(o.exit_status, 0);
  return o;
}

std::string return_code_line(int rc) {
  char buf[64];
  std::snprintf(buf, sizeof buf, " ( Rueckkehrcode : %6d  )\n", rc);
  return buf;
}

bool ends_with(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The control record of the job, with the given fields (10 integers, then
// five reals as text of at most 8 columns).
std::string record(const std::vector<int>& ints, const std::vector<std::string>& reals) {
  std::string s;
  char buf[16];
  for (int v : ints) {
    std::snprintf(buf, sizeof buf, "%4d", v);
    s += buf;
  }
  for (const std::string& r : reals) {
    std::snprintf(buf, sizeof buf, "%8s", r.c_str());
    s += buf;
  }
  return s;
}

// Index of the control record in the lines of a control file: the first line
// whose first 40 columns hold only digits, signs, points and blanks.
size_t record_index(const std::vector<std::string>& lines) {
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].size() >= 40 && lines[i].find_first_not_of(" -0123456789.") >= 40) return i;
  ADD_FAILURE() << "no control record";
  return 0;
}

void set_record(const fs::path& dir, const std::string& rec) {
  auto lines = split_lines(read_file(dir / "job.fms"));
  lines[record_index(lines)] = rec;
  write_file(dir / "job.fms", join(lines, lines.size()));
}

void make_dir(const fs::path& p) {
  fs::remove(p);
  fs::create_directory(p);
}

struct Case {
  const char* name;
  bool noise;
  std::function<void(const fs::path&)> damage;
  int rc;
};

TEST(BadInput, DamagedJobsEndWithTheirReturnCode) {
  const std::string long_text(10000, 'x');
  const Case cases[] = {
      {"intact", true, [](const fs::path&) {}, 0},
      {"CR LF line ends in every file", true,
       [](const fs::path& d) {
         for (const char* f : {"job.fms", "job_m.lis", "job_n.lis", "job_e.lis"})
           write_file(d / f, join(split_lines(read_file(d / f)), 100000, "\r\n"));
       },
       0},
      {"a title of 10000 characters", true,
       [&](const fs::path& d) {
         write_file(d / "job.fms", long_text + "\n" + read_file(d / "job.fms"));
       },
       0},
      {"lines of 10000 characters in every listing", true,
       [&](const fs::path& d) {
         for (const char* f : {"job_m.lis", "job_n.lis", "job_e.lis"})
           write_file(d / f, long_text + "\n" + read_file(d / f) + long_text + "\n");
       },
       0},
      {"a control record followed by 10000 blanks", false,
       [](const fs::path& d) {
         auto lines = split_lines(read_file(d / "job.fms"));
         lines[record_index(lines)] += std::string(10000, ' ');
         write_file(d / "job.fms", join(lines, lines.size()));
       },
       0},
      {"NUL bytes in a title", true,
       [](const fs::path& d) {
         write_file(d / "job.fms", std::string("ti\0tle\n", 7) + read_file(d / "job.fms"));
       },
       0},
      {"a NUL byte in the control record", false,
       [](const fs::path& d) {
         auto lines = split_lines(read_file(d / "job.fms"));
         lines[record_index(lines)][1] = '\0';
         write_file(d / "job.fms", join(lines, lines.size()));
       },
       1},
      {"NaN as a stiffness value", false,
       [](const fs::path& d) {
         auto lines = split_lines(read_file(d / "job_m.lis"));
         for (auto& l : lines)
           if (l.size() >= 80 && l.substr(0, 5) == "    1") {
             l.replace(5, 15, "            NaN");
             break;
           }
         write_file(d / "job_m.lis", join(lines, lines.size()));
       },
       2},
      {"Inf as a node coordinate", false,
       [](const fs::path& d) {
         auto lines = split_lines(read_file(d / "job_n.lis"));
         lines[0].replace(10, 12, "         Inf");
         write_file(d / "job_n.lis", join(lines, lines.size()));
       },
       3},
      {"1E999 as an eigenvector component", false,
       [](const fs::path& d) {
         // The last line of the last eigenvector, just before the line skipped after it.
         auto lines = split_lines(read_file(d / "job_e.lis"));
         lines[lines.size() - 2].replace(1, 14, "         1E999");
         write_file(d / "job_e.lis", join(lines, lines.size()));
       },
       4},
      {"every parameter out of range", true,
       [](const fs::path& d) {
         set_record(d,
                    record({2, 2, 7, -5, 0, 1, 0, -1, 99, 3}, {"0.0001", "100", "1", "0", "1.5"}));
       },
       0},
      {"no bodies", true,
       [](const fs::path& d) {
         set_record(d, record({0, 2, 2, 0, 4, 1, 0, -1, 0, 0}, {"1.0", "1.0", "0", "0.5", "0.01"}));
       },
       -100},
      {"a negative body count", true,
       [](const fs::path& d) {
         set_record(d, record({-3, 2, 2, 0, 4, 1, 0, -1, 0, 0}, {"1.0", "1.0", "0", "0.5", ".01"}));
       },
       -100},
      {"too many bodies", true,
       [](const fs::path& d) {
         set_record(d, record({51, 2, 2, 0, 4, 1, 0, -1, 0, 0}, {"1.0", "1.0", "0", "0.5", ".01"}));
       },
       51},
      {"an empty control file", true, [](const fs::path& d) { write_file(d / "job.fms", ""); }, 1},
      {"an empty first listing", true, [](const fs::path& d) { write_file(d / "job_m.lis", ""); },
       2},
      {"an empty second listing", true, [](const fs::path& d) { write_file(d / "job_n.lis", ""); },
       3},
      {"an empty third listing", true, [](const fs::path& d) { write_file(d / "job_e.lis", ""); },
       4},
      {"a directory as the control file", true, [](const fs::path& d) { make_dir(d / "job.fms"); },
       -1},
      {"a directory as the first listing", true,
       [](const fs::path& d) { make_dir(d / "job_m.lis"); }, -4},
      {"a directory as the second listing", true,
       [](const fs::path& d) { make_dir(d / "job_n.lis"); }, -9},
      {"a directory as the third listing", true,
       [](const fs::path& d) { make_dir(d / "job_e.lis"); }, -16},
      {"a directory as the matrix file", true, [](const fs::path& d) { make_dir(d / "job_m._c_"); },
       -4},
      {"a directory as the generation-3 data file", true,
       [](const fs::path& d) { make_dir(d / "job.dat"); }, -81},
      {"a directory as the project file", true, [](const fs::path& d) { make_dir(d / "job.vpr"); },
       -81},
      {"a directory as the model file", true, [](const fs::path& d) { make_dir(d / "job.mdl"); },
       -81},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir d;
    make_job(d.path, small_job(c.noise));
    c.damage(d.path);
    const Outcome o = run_job(d.path);
    EXPECT_EQ(o.rc, c.rc);
    EXPECT_TRUE(ends_with(o.listing, "\n" + return_code_line(c.rc))) << o.listing;
  }
}

// Each listing cut after every line of its data: the reader must report the
// listing that ended (units 2, 3, 4), and the control file cut before its
// names are in gives 1. Jobs without noise hold only the lines the reader
// takes, so every cut removes data.
TEST(BadInput, EveryTruncationReportsTheListingThatEnded) {
  struct File {
    const char* name;
    int rc;
  };
  for (const File f :
       {File{"job.fms", 1}, File{"job_m.lis", 2}, File{"job_n.lis", 3}, File{"job_e.lis", 4}}) {
    TempDir d;
    make_job(d.path, small_job(false));
    const auto lines = split_lines(read_file(d.path / f.name));
    ASSERT_FALSE(lines.empty());
    for (size_t keep = 0; keep < lines.size(); ++keep) {
      SCOPED_TRACE(std::string(f.name) + " cut after line " + std::to_string(keep));
      write_file(d.path / f.name, join(lines, keep));
      const Outcome o = run_job(d.path);
      EXPECT_EQ(o.rc, f.rc);
    }
    write_file(d.path / f.name, join(lines, lines.size()));
    EXPECT_EQ(run_job(d.path).rc, 0);
  }
}

// A file that a run cannot create: the listing falls back to the screen and
// the return code file still tells; a return-code file that cannot be created
// leaves the listing intact.
TEST(BadInput, OutputFilesThatCannotBeCreated) {
  {
    TempDir d;
    make_job(d.path, small_job(true));
    make_dir(d.path / "job.lst");
    const Outcome o = run_job(d.path);
    EXPECT_EQ(o.rc, 0);
    EXPECT_TRUE(ends_with(o.screen, return_code_line(0))) << o.screen;
  }
  {
    TempDir d;
    make_job(d.path, small_job(true));
    make_dir(d.path / "job.err");
    const Outcome o = run_job(d.path);
    EXPECT_EQ(o.rc, 99999);
    EXPECT_TRUE(ends_with(o.listing, return_code_line(0)));
  }
}

// An output file on a full disk (a link to /dev/full): the file is created,
// its writing fails, and the person is told which file and why. A matrix or
// MBS file that cannot be written counts as one that cannot be created, and
// the line that tells the run's failure names it; the listing and the
// return-code file leave the return code as the run made it.
TEST(BadInput, OutputFileOnAFullDisk) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  struct Full {
    const char* file;
    int rc;            // 99999: no return-code file
    const char* what;  // how the message names the file
  };
  for (const Full f :
       {Full{"job_m._c_", -4, "job: cannot write the matrix file "},
        Full{"job.dat", -81, "job: cannot write the MBS data file "},
        Full{"job.vpr", -81, "job: cannot write the MBS project file "},
        Full{"job.mdl", -81, "job: cannot write the MBS model file "},
        Full{"job.lst", 0, "cannot write "}, Full{"job.err", 99999, "cannot write "}}) {
    SCOPED_TRACE(f.file);
    TempDir d;
    make_job(d.path, small_job(true));
    fs::create_symlink("/dev/full", d.path / f.file);
    const Outcome o = run_job(d.path);
    EXPECT_EQ(o.rc, f.rc);
    const std::string tail = f.rc == 0 || f.rc == 99999
                                 ? std::string("\n")
                                 : " (return code " + std::to_string(f.rc) + ")\n";
    EXPECT_NE(o.errors.find(std::string("kavir: ") + f.what + f.file + ": No space left on device" +
                            tail),
              std::string::npos)
        << o.errors;
    const int shown = f.rc == 99999 ? 0 : f.rc;
    if (std::string(f.file) != "job.lst") {
      EXPECT_TRUE(ends_with(o.listing, "\n" + return_code_line(shown))) << o.listing;
    }
  }
}

// A read-only job directory: nothing can be created, the listing goes to the
// screen and tells the return code of the first file that could not be made,
// the matrix file (-4).
TEST(BadInput, ReadOnlyJobDirectory) {
  if (::geteuid() == 0) GTEST_SKIP() << "a read-only directory does not stop root";
  TempDir d;
  make_job(d.path, small_job(true));
  fs::remove(d.path / "job.lst");
  fs::permissions(d.path, fs::perms::owner_read | fs::perms::owner_exec);
  const Outcome o = run_job(d.path);
  EXPECT_EQ(o.rc, 99999);  // no return-code file can be written either
  EXPECT_TRUE(ends_with(o.screen, return_code_line(-4))) << o.screen;
}

}  // namespace
