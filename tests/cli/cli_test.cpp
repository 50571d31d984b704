// The built kavir run in a temporary directory: with the job name as argument
// (listing file) and at the prompt with stdin piped (listing on stdout).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "files.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

using kavir::testing::read_file;
using kavir::testing::TempDir;
using kavir::testing::write_file;

struct Result {
  int exit_status = -1;
  std::string out;
};

// Runs a shell command, capturing stdout; stderr is discarded.
Result run(const std::string& cmd) {
  Result r;
  FILE* p = ::popen((cmd + " 2>/dev/null").c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  int st = ::pclose(p);
  r.exit_status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

std::string last_line(const std::string& text) {
  std::string t = text;
  if (!t.empty() && t.back() == '\n') t.pop_back();
  return t.substr(t.rfind('\n') + 1);
}

TEST(Cli, MissingControlFileWithJobArgument) {
  TempDir d;
  Result r = run(std::string("cd ") + d.path.string() + " && " + KAVIR_EXE + " nojob");
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(read_file(d.path / "nojob.lst"), "\n ( Rueckkehrcode :     -1  )\n");
  EXPECT_EQ(read_file(d.path / "nojob.err"), " -1\n");
}

// The exit status tells failure only when the environment asks for it.
TEST(Cli, ExitStatusOnRequest) {
  TempDir d;
  struct Case {
    const char* env;
    int status;
  };
  const Case cases[] = {{"", 0}, {"KAVIR_EXIT_STATUS=0 ", 0}, {"KAVIR_EXIT_STATUS=1 ", 2}};
  for (const Case& c : cases) {
    Result r = run(std::string("cd ") + d.path.string() + " && " + c.env + KAVIR_EXE + " nojob");
    EXPECT_EQ(r.exit_status, c.status) << c.env;
    EXPECT_EQ(read_file(d.path / "nojob.err"), " -1\n");
  }
}

TEST(Cli, JobInAnotherDirectoryKeepsItsFilesThere) {
  TempDir d;
  fs::create_directory(d.path / "jobs");
  Result r = run(std::string(KAVIR_EXE) + " " + (d.path / "jobs" / "beam").string());
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(read_file(d.path / "jobs" / "beam.err"), " -1\n");
  EXPECT_TRUE(fs::exists(d.path / "jobs" / "beam.lst"));
}

TEST(Cli, PromptWithPipedInputListsOnStdout) {
  TempDir d;
  Result r = run(std::string("cd ") + d.path.string() + " && printf ' no job \\n' | " + KAVIR_EXE);
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.out, " k a v i r  1.1 :  Eingabedateiname : \n\n ( Rueckkehrcode :     -1  )\n");
  EXPECT_EQ(read_file(d.path / "nojob.err"), " -1\n");
  EXPECT_FALSE(fs::exists(d.path / "nojob.lst"));
}

TEST(Cli, EmptyStandardInputGivesMinusSix) {
  TempDir d;
  Result r = run(std::string("cd ") + d.path.string() + " && " + KAVIR_EXE + " </dev/null");
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(last_line(r.out), " ( Rueckkehrcode :     -6  )");
  EXPECT_TRUE(fs::is_empty(d.path));  // no file can be named
}

TEST(Cli, HelpAndVersionTouchNoFile) {
  TempDir d;
  for (const char* arg : {"--help", "-h", "--version"}) {
    Result r = run(std::string("cd ") + d.path.string() + " && " + KAVIR_EXE + " " + arg);
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_FALSE(r.out.empty());
  }
  EXPECT_TRUE(fs::is_empty(d.path));
}

TEST(Cli, ExampleJobRunsToReturnCodeZero) {
  if (!fs::exists(fs::path(KAVIR_EXAMPLES) / "beam.fms")) GTEST_SKIP() << "no example job";
  TempDir d;
  for (const auto& e : fs::directory_iterator(KAVIR_EXAMPLES))
    if (e.is_regular_file()) fs::copy_file(e.path(), d.path / e.path().filename());
  Result r =
      run(std::string("cd ") + d.path.string() + " && SOURCE_DATE_EPOCH=0 " + KAVIR_EXE + " beam");
  EXPECT_EQ(r.exit_status, 0);
  std::string listing = read_file(d.path / "beam.lst");
  EXPECT_EQ(last_line(listing), " ( Rueckkehrcode :      0  )");
  EXPECT_EQ(read_file(d.path / "beam.err"), " 0\n");
}

// Every file under the directory, by its path relative to it, with its bytes.
using Files = std::map<std::string, std::string>;
Files snapshot(const fs::path& dir) {
  Files files;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file()) files[fs::relative(e.path(), dir).string()] = read_file(e.path());
  return files;
}

// The names of the files added, removed or changed in any byte.
std::set<std::string> changes(const Files& before, const Files& after) {
  std::set<std::string> names;
  for (const auto& [name, bytes] : before) {
    const auto it = after.find(name);
    if (it == after.end() || it->second != bytes) names.insert(name);
  }
  for (const auto& [name, bytes] : after)
    if (!before.count(name)) names.insert(name);
  return names;
}

// "run 1/beam" is the job beam in "run 1/", never the one in "run1/": the
// blank of the directory is kept, from the command line and at the prompt,
// while a blank inside the name part is still dropped ("be am" is beam).
TEST(Cli, BlankInTheDirectoryReadsAndWritesOnlyThere) {
  if (!fs::exists(fs::path(KAVIR_EXAMPLES) / "beam.fms")) GTEST_SKIP() << "no example job";
  struct Case {
    const char* what;
    std::string command;  // run in the temporary directory
    bool listing_file;
  };
  const std::string exe = std::string("SOURCE_DATE_EPOCH=0 ") + KAVIR_EXE;
  const Case cases[] = {
      {"argument", exe + " 'run 1/beam'", true},
      {"typed at the prompt", "printf '  run 1/be am  \\n' | " + exe, false},
  };
  for (const Case& c : cases) {
    TempDir d;
    const fs::path spaced = d.path / "run 1", plain = d.path / "run1";
    for (const fs::path& dir : {spaced, plain}) {
      fs::create_directory(dir);
      for (const auto& e : fs::directory_iterator(KAVIR_EXAMPLES))
        if (e.is_regular_file()) fs::copy_file(e.path(), dir / e.path().filename());
    }
    // The job in run1/ writes only the generation-4 files (MBSCODE 1), so
    // that its control file, had it been read, would show in what is written.
    {
      std::string fms = read_file(plain / "beam.fms");
      const size_t at = fms.find("  -1   0   0     1.0");
      ASSERT_NE(at, std::string::npos);
      fms.replace(at, 4, "   1");
      write_file(plain / "beam.fms", fms);
    }
    const auto plain_before = snapshot(plain);
    const auto spaced_before = snapshot(spaced);

    Result r = run("cd '" + d.path.string() + "' && " + c.command);
    EXPECT_EQ(r.exit_status, 0) << c.what;

    EXPECT_EQ(changes(plain_before, snapshot(plain)), std::set<std::string>{})
        << c.what << ": run1/ was touched";
    std::set<std::string> top;
    for (const auto& e : fs::directory_iterator(d.path)) top.insert(e.path().filename().string());
    EXPECT_EQ(top, (std::set<std::string>{"run 1", "run1"})) << c.what;

    // In run 1/ the inputs are unchanged and the outputs of its job are new.
    std::set<std::string> expected = {"beam.err",   "beam.dat",  "beam.vpr",  "beam.mdl",
                                      "beam_m._c_", "beam.json", "beam.html", "beam_mujoco.xml"};
    if (c.listing_file) expected.insert("beam.lst");
    EXPECT_EQ(changes(spaced_before, snapshot(spaced)), expected) << c.what;
    EXPECT_EQ(read_file(spaced / "beam.err"), " 0\n") << c.what;
    const std::string listing = c.listing_file ? read_file(spaced / "beam.lst") : r.out;
    EXPECT_EQ(last_line(listing), " ( Rueckkehrcode :      0  )") << c.what;
  }
}

}  // namespace
