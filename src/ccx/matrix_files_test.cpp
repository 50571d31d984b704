#include "ccx/matrix_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "ccx/import_error.h"
#include "files.h"
#include "temp_dir.h"

namespace kavir::ccx {
namespace {

using kavir::testing::temp_dir;
using kavir::testing::write_file;

template <typename Read>
std::string error_of(Read read, const std::string& tag, const std::string& file_name,
                     const std::string& text) {
  const auto file = temp_dir("bad_" + tag) / file_name;
  write_file(file, text);
  try {
    read(file);
  } catch (const ImportError& e) {
    return e.what();
  }
  return "";
}

TEST(ReadMatrixFile, UpperTriangleColumnByColumn) {
  const auto file = temp_dir("matrix_small") / "job.sti";
  write_file(file,
             "1 1  5.1602564102564e+05\n"
             "1 2  0.0000000000000e+00\r\n"
             "\n"
             "   2 2 -1.25e-3   \n"
             "  \r\n"
             "1\t3\t+7\n"
             "3 3 1E300\n");
  const MatrixFile m = read_matrix_file(file);
  EXPECT_EQ(m.order, 3);
  ASSERT_EQ(m.entries.size(), 5u);
  EXPECT_EQ(m.entries[0].value, 5.1602564102564e+05);
  EXPECT_EQ(m.entries[1].row, 1);
  EXPECT_EQ(m.entries[1].col, 2);
  EXPECT_EQ(m.entries[1].value, 0.0);
  EXPECT_EQ(m.entries[2].value, -1.25e-3);
  EXPECT_EQ(m.entries[3].col, 3);
  EXPECT_EQ(m.entries[3].value, 7.0);
  EXPECT_EQ(m.entries[4].value, 1e300);

  // ccx ends every line: a last line without its end is a file cut off,
  // perhaps inside its value.
  write_file(file, "1 1  5.1602564102564e+05\n\n2 2  3.4888888888889");
  try {
    read_matrix_file(file);
    ADD_FAILURE() << "a cut file read";
  } catch (const ImportError& e) {
    EXPECT_EQ(std::string(e.what()),
              file.string() + " line 3: the line has no line end: the file is cut off");
  }
}

TEST(ReadMatrixFile, LinesAcrossTheReadingBlocks) {
  // More than one block of the reader (16 MB), lines of varying length so
  // that block ends fall inside lines, the numbers of the lines checkable.
  const int n = 700000;
  std::string text;
  text.reserve(static_cast<size_t>(n) * 32);
  char line[64];
  int order = 0;
  for (int k = 1; k <= n; ++k) {
    order = std::max(order, k % 977 + 1 + k);
    const int len =
        std::snprintf(line, sizeof line, "%d %d  %.13e\n", k % 977 + 1, k % 977 + 1 + k, k * 0.5);
    text.append(line, static_cast<size_t>(len));
  }
  const auto file = temp_dir("matrix_blocks") / "job.sti";
  write_file(file, text);
  const MatrixFile m = read_matrix_file(file);
  ASSERT_EQ(m.entries.size(), static_cast<size_t>(n));
  EXPECT_EQ(m.order, order);
  for (int k = 1; k <= n; ++k) {
    const MatrixEntry& e = m.entries[static_cast<size_t>(k - 1)];
    if (e.row != k % 977 + 1 || e.col != k % 977 + 1 + k || e.value != k * 0.5) {
      ADD_FAILURE() << "entry " << k << ": " << e.row << " " << e.col << " " << e.value;
      break;
    }
  }
  // A bad line far into the file still gets its number.
  text.replace(text.rfind('\n', text.size() - 2) + 1, 1, "x");
  write_file(file, text);
  try {
    read_matrix_file(file);
    ADD_FAILURE();
  } catch (const ImportError& e) {
    EXPECT_NE(std::string(e.what()).find("job.sti line " + std::to_string(n)), std::string::npos)
        << e.what();
  }
}

TEST(ReadMatrixFile, BadFiles) {
  struct Case {
    std::string name, text, message;
  };
  const std::vector<Case> cases = {
      {"empty", "", "job.sti holds no matrix entries"},
      {"blank_only", "\n  \r\n", "job.sti holds no matrix entries"},
      {"two_fields", "1 1 1.0\n1 2\n", "job.sti line 2: expected \"row column value\""},
      {"four_fields", "1 1 1.0 2.0\n", "line 1: expected \"row column value\""},
      {"real_index", "1.0 1 1.0\n", "line 1: expected"},
      {"text_value", "1 1 one\n", "line 1: expected"},
      {"comma", "1,1,1.0\n", "line 1: expected"},
      {"huge_index", "1 99999999999 1.0\n", "line 1: expected"},
      {"index_zero", "1 1 1\n0 1 2.0\n", "line 2: index 0 is below 1"},
      {"index_negative", "-3 1 2.0\n", "line 1: index -3 is below 1"},
      {"lower", "1 1 1\n2 1 2.0\n",
       "line 2: entry (2, 1) lies below the diagonal: the file is "
       "not an upper triangle"},
      {"nan", "1 1 nan\n", "line 1: value \"nan\" is not finite"},
      {"inf", "\n1 1 -inf\n", "line 2: value \"-inf\" is not finite"},
      {"overflow", "1 1 1e400\n", "line 1: value \"1e400\" is out of range"},
      {"mid_cr", "1 1\r 1.0\n", "line 1: expected"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string msg = error_of(read_matrix_file, "sti_" + c.name, "job.sti", c.text);
    EXPECT_NE(msg.find(c.message), std::string::npos) << msg;
  }
  const auto missing = temp_dir("matrix_missing") / "job.sti";
  EXPECT_EQ(error_of([&](const auto&) { read_matrix_file(missing); }, "missing", "x", ""),
            "cannot open " + missing.string() + ": No such file or directory");
}

TEST(ReadDofFile, NodeAndDirection) {
  const auto file = temp_dir("dof_small") / "job.dof";
  write_file(file, "101.1\n101.3\r\n\n  7.2  \n101.2\n");
  const auto d = read_dof_file(file);
  ASSERT_EQ(d.size(), 4u);
  EXPECT_EQ(d[0].node, 101);
  EXPECT_EQ(d[0].dir, 1);
  EXPECT_EQ(d[1].dir, 3);
  EXPECT_EQ(d[2].node, 7);
  EXPECT_EQ(d[2].dir, 2);
  EXPECT_EQ(d[3].dir, 2);
  // A last line without its end: the file is cut off.
  write_file(file, "101.1\n101.3\r\n\n  7.2  \n101.");
  try {
    read_dof_file(file);
    ADD_FAILURE() << "a cut file read";
  } catch (const ImportError& e) {
    EXPECT_NE(std::string(e.what()).find("job.dof line 5: the line has no line end"),
              std::string::npos)
        << e.what();
  }
}

TEST(ReadDofFile, BadFiles) {
  struct Case {
    std::string name, text, message;
  };
  const std::vector<Case> cases = {
      {"empty", "\n", "job.dof lists no degrees of freedom"},
      {"direction_4", "1.1\n1.4\n", "job.dof line 2: expected \"node.direction\""},
      {"direction_0", "1.0\n", "line 1: expected \"node.direction\""},
      {"no_direction", "1.\n", "line 1: expected"},
      {"no_point", "1\n", "line 1: expected"},
      {"two_values", "1.1 2.1\n", "line 1: expected"},
      {"real", "1.15\n", "line 1: expected"},
      {"node_zero", "0.1\n", "line 1: node 0 is below 1"},
      {"node_negative", "\n-5.1\n", "line 2: node -5 is below 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string msg = error_of(read_dof_file, "dof_" + c.name, "job.dof", c.text);
    EXPECT_NE(msg.find(c.message), std::string::npos) << msg;
  }
  const auto missing = temp_dir("dof_missing") / "job.dof";
  EXPECT_EQ(error_of([&](const auto&) { read_dof_file(missing); }, "dof_missing", "x", ""),
            "cannot open " + missing.string() + ": No such file or directory");
}

}  // namespace
}  // namespace kavir::ccx
