// The built kavir run in a temporary directory: with the job name as argument
// (listing file) and at the prompt with stdin piped (listing on stdout).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

struct TempDir {
  fs::path path;
  TempDir() {
    char tmpl[] = "/tmp/kavir-cli-XXXXXX";
    path = ::mkdtemp(tmpl);
  }
  ~TempDir() { fs::remove_all(path); }
};

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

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
  EXPECT_EQ(slurp(d.path / "nojob.lst"), "\n ( Rueckkehrcode :     -1  )\n");
  EXPECT_EQ(slurp(d.path / "nojob.err"), " -1\n");
}

TEST(Cli, JobInAnotherDirectoryKeepsItsFilesThere) {
  TempDir d;
  fs::create_directory(d.path / "jobs");
  Result r = run(std::string(KAVIR_EXE) + " " + (d.path / "jobs" / "beam").string());
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(slurp(d.path / "jobs" / "beam.err"), " -1\n");
  EXPECT_TRUE(fs::exists(d.path / "jobs" / "beam.lst"));
}

TEST(Cli, PromptWithPipedInputListsOnStdout) {
  TempDir d;
  Result r = run(std::string("cd ") + d.path.string() + " && printf ' no job \\n' | " + KAVIR_EXE);
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.out, " k a v i r  1.1 :  Eingabedateiname : \n\n ( Rueckkehrcode :     -1  )\n");
  EXPECT_EQ(slurp(d.path / "nojob.err"), " -1\n");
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
    fs::copy_file(e.path(), d.path / e.path().filename());
  Result r =
      run(std::string("cd ") + d.path.string() + " && SOURCE_DATE_EPOCH=0 " + KAVIR_EXE + " beam");
  EXPECT_EQ(r.exit_status, 0);
  std::string listing = slurp(d.path / "beam.lst");
  EXPECT_EQ(last_line(listing), " ( Rueckkehrcode :      0  )");
  EXPECT_EQ(slurp(d.path / "beam.err"), " 0\n");
}

}  // namespace
