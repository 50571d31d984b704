// Fields written as asterisks, told for a whole run: a job whose nodes lie
// 12345 length units from the origin has its positions written as asterisks
// in the listing (F10.6) and in the data file (F10.5). Each such file gets
// one line on stderr and an entry in JOB.json's "asterisks"; the files keep
// their asterisks, and the run its return code 0. A job whose fields fit
// gets neither.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <nlohmann/json.hpp>

#include "files.h"
#include "genjob.h"
#include "job_run.h"
#include "records/free_format.h"
#include "temp_dir.h"

namespace kavir::testing {
namespace {

// The job "ast" (two bodies, two eigenvectors, both MBS generations).
fs::path make_job(const std::string& tag) {
  const genjob::JobPlan s{
      .name = "ast", .nmass = 2, .neig = 2, .norm = 1, .mbscode = -1, .noise = false};
  const fs::path dir = temp_dir(tag);
  std::string error;
  EXPECT_TRUE(genjob::generate_job(s, dir.string(), &error)) << error;
  return dir;
}

// Adds 12345 to the number in the twelve columns from `at` of every line
// that `take` picks.
void shift(const fs::path& file, size_t at, const std::function<bool(const std::string&)>& take) {
  std::vector<std::string> lines = read_lines(file);
  for (std::string& l : lines) {
    if (!take(l)) continue;
    char field[32];
    std::snprintf(field, sizeof field, "%12.6f", std::stod(l.substr(at, 12)) + 12345.0);
    l.replace(at, 12, field);
  }
  write_lines(file, lines);
}

// The number of the first line of the file that holds an asterisk.
int first_line_with_asterisks(const fs::path& file) {
  const std::vector<std::string> lines = read_lines(file);
  for (size_t k = 0; k < lines.size(); ++k)
    if (lines[k].find('*') != std::string::npos) return static_cast<int>(k) + 1;
  return 0;
}

TEST(Asterisks, ToldPerFileOnStderrAndInTheResultFile) {
  const fs::path dir = make_job("ast_far");
  // The nodes (x in columns 11-22 of the node listing) and the centre of
  // mass of the structure (XC in columns 8-19 of the first listing) move
  // together: the bodies and their fit stay, their positions grow.
  shift(dir / "ast_n.lis", 10, [](const std::string& l) { return l.size() >= 22; });
  shift(dir / "ast_m.lis", 7, [](const std::string& l) { return l.rfind("  XC =", 0) == 0; });
  JobRun r;
  ASSERT_EQ(r.go(dir, "ast"), 0);
  const auto json = nlohmann::json::parse(read_file(dir / "ast.json"));
  const double x = json["bodies"][0]["node_position"][0].get<double>();
  ASSERT_GT(x, 12345.0);
  const std::string quantity = "node position x_0 of body 1";
  // Per file: the x positions and the centres of mass of both bodies in the
  // listing's body table; the node positions and the start values of the
  // centres of mass in the data file.
  struct Told {
    std::string file;
    int line, fields;
  };
  const Told told[] = {
      {(dir / "ast.lst").string(), first_line_with_asterisks(dir / "ast.lst"), 4},
      {(dir / "ast.dat").string(), first_line_with_asterisks(dir / "ast.dat"), 4},
  };
  std::vector<std::string> lines;
  nlohmann::json list = nlohmann::json::array();
  for (const Told& t : told) {
    lines.push_back("ast: " + t.file + ", line " + std::to_string(t.line) + ": " + quantity + " (" +
                    free_real(x) + ") is too wide for its field and written as asterisks (" +
                    std::to_string(t.fields) +
                    " fields in the file); use a larger length unit (e.g. m instead of mm)");
    list.push_back(
        {{"file", t.file}, {"first_line", t.line}, {"quantity", quantity}, {"fields", t.fields}});
  }
  EXPECT_EQ(r.console.messages, lines);
  EXPECT_EQ(json["asterisks"], list);
  // The files keep their layout: the row of the node positions is written
  // with its fields of asterisks.
  EXPECT_EQ(read_lines(dir / "ast.lst")[static_cast<size_t>(told[0].line - 1)],
            "x_0 ********************");
  EXPECT_EQ(read_lines(dir / "ast.dat")[static_cast<size_t>(told[1].line - 1)].substr(0, 12),
            "##**********");
  EXPECT_EQ(read_file(dir / "ast.err"), " 0\n");
}

TEST(Asterisks, NoneWhenEveryFieldFits) {
  const fs::path dir = make_job("ast_near");
  JobRun r;
  ASSERT_EQ(r.go(dir, "ast"), 0);
  EXPECT_TRUE(r.console.messages.empty());
  const auto json = nlohmann::json::parse(read_file(dir / "ast.json"));
  EXPECT_EQ(json["asterisks"], nlohmann::json::array());
  for (const char* f : {"ast.lst", "ast.dat", "ast.mdl"})
    EXPECT_EQ(first_line_with_asterisks(dir / f), 0) << f;
}

}  // namespace
}  // namespace kavir::testing
