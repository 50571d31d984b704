#include "ccx/matrix_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "ccx/import_error.h"
#include "files.h"
#include "run/platform_memory.h"
#include "temp_dir.h"

namespace kavir::ccx {
namespace {

using kavir::testing::temp_dir;
using kavir::testing::write_file;

// The message of the ImportError that reading the file throws, "" when none.
template <typename Read>
std::string error_of(Read read, Disk& disk, const std::string& file) {
  try {
    read(disk, file);
  } catch (const ImportError& e) {
    return e.what();
  }
  return "";
}

// The same for a file of the text given.
template <typename Read>
std::string error_of(Read read, const std::string& file, const std::string& text) {
  MemoryDisk disk;
  disk.files[file] = text;
  return error_of(read, disk, file);
}

MatrixFile read_sti(Disk& disk, const std::string& file) {
  return read_matrix_file(disk, file);
}

std::vector<DofId> read_dof(Disk& disk, const std::string& file) {
  return read_dof_file(disk, file);
}

TEST(ReadMatrixFile, UpperTriangleColumnByColumn) {
  MemoryDisk disk;
  const std::string file = "run/job.sti";
  disk.files[file] =
      "1 1  5.1602564102564e+05\n"
      "1 2  0.0000000000000e+00\r\n"
      "\n"
      "   2 2 -1.25e-3   \n"
      "  \r\n"
      "1\t3\t+7\n"
      "3 3 1E300\n";
  const MatrixFile m = read_matrix_file(disk, file);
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
  EXPECT_EQ(error_of(read_sti, file, "1 1  5.1602564102564e+05\n\n2 2  3.4888888888889"),
            "run/job.sti line 3: the line has no line end: the file is cut off");
}

// A file cut off is told by its last line without its line end, with LF or
// with CR LF line ends; a whole file of both kinds is read.
TEST(ReadMatrixFiles, CutOffAndLineEnds) {
  struct Case {
    const char* name;
    std::string sti, dof;
    long cut_at;  // the line reported in both files, 0 when they are whole
  };
  const std::vector<Case> cases = {
      {"lf", "1 1 2.0\n1 2 1.0\n\n2 2 3.5\n", "5.1\n\n5.2\n", 0},
      {"crlf", "1 1 2.0\r\n1 2 1.0\r\n\r\n2 2 3.5\r\n", "5.1\r\n\r\n5.2\r\n", 0},
      {"both", "1 1 2.0\r\n1 2 1.0\n\r\n2 2 3.5\n", "5.1\r\n\n5.2\r\n", 0},
      {"cut_in_the_value", "1 1 2.0\n1 2 1.0\n\n2 2 3.", "5.1\n5.2\n\n5.", 4},
      {"cut_at_the_line_end", "1 1 2.0\n1 2 1.0\n\n2 2 3.5", "5.1\n5.2\n\n5.3", 4},
      {"crlf_cut_in_the_value", "1 1 2.0\r\n1 2 1.0\r\n\r\n2 2 3.", "5.1\r\n5.2\r\n\r\n5.", 4},
      {"crlf_cut_before_the_cr", "1 1 2.0\r\n1 2 1.0\r\n\r\n2 2 3.5", "5.1\r\n5.2\r\n\r\n5.3", 4},
      {"crlf_cut_after_the_cr", "1 1 2.0\r\n1 2 1.0\r\n\r\n2 2 3.5\r", "5.1\r\n5.2\r\n\r\n5.3\r",
       4},
      {"one_line", "1 1 2.0", "5.1", 1},
      {"blank_last_line", "1 1 2.0\n  ", "5.1\n  ", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string cut =
        " line " + std::to_string(c.cut_at) + ": the line has no line end: the file is cut off";
    EXPECT_EQ(error_of(read_sti, "job.sti", c.sti), c.cut_at == 0 ? "" : "job.sti" + cut);
    EXPECT_EQ(error_of(read_dof, "job.dof", c.dof), c.cut_at == 0 ? "" : "job.dof" + cut);
  }
}

// What the disk refuses or fails at, for both readers. A line over the bound
// (a file that is no matrix file) stops the reading as a malformed line.
TEST(ReadMatrixFiles, FilesTheDiskCannotRead) {
  struct Case {
    const char* name;
    void (*spoil)(MemoryDisk& disk, const std::string& file);
    std::string message;  // how it starts, "%" for the file's name
  };
  const std::vector<Case> cases = {
      {"missing", [](MemoryDisk& d, const std::string& f) { d.files.erase(f); },
       "cannot open %: No such file or directory"},
      {"unreadable", [](MemoryDisk& d, const std::string& f) { d.unreadable.insert(f); },
       "cannot open %: Permission denied"},
      {"a folder",
       [](MemoryDisk& d, const std::string& f) {
         d.files.erase(f);
         d.not_regular.insert(f);
       },
       "cannot open %: not a regular file"},
      {"read error", [](MemoryDisk& d, const std::string& f) { d.fail_read.insert(f); },
       "cannot read %: Input/output error"},
      {"line over the bound",
       [](MemoryDisk& d, const std::string& f) {
         d.files[f] += std::string((size_t{16} << 20) + 1, ' ') + "\n";
       },
       "% line 3: expected \""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryDisk disk;
    disk.files["job.sti"] = "1 1 2.0\n2 2 3.0\n";
    disk.files["job.dof"] = "1.1\n1.2\n";
    EXPECT_EQ(error_of(read_sti, disk, "job.sti"), "");
    EXPECT_EQ(error_of(read_dof, disk, "job.dof"), "");
    for (const std::string file : {"job.sti", "job.dof"}) {
      c.spoil(disk, file);
      const std::string msg =
          file == "job.sti" ? error_of(read_sti, disk, file) : error_of(read_dof, disk, file);
      std::string want = c.message;
      want.replace(want.find('%'), 1, file);
      EXPECT_EQ(msg.substr(0, want.size()), want) << msg;
    }
  }
}

TEST(ReadMatrixFile, LinesAcrossTheReadingBlocks) {
  // On the machine's disk, whose reader takes the file in blocks: a file of
  // many blocks (22 MB), lines of varying length so that block ends fall
  // inside lines, the numbers of the lines checkable.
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
  const std::string file = (temp_dir("matrix_blocks") / "job.sti").string();
  write_file(file, text);
  RealDisk disk;
  const MatrixFile m = read_matrix_file(disk, file);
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
  std::string bad = text;
  bad.replace(bad.rfind('\n', bad.size() - 2) + 1, 1, "x");
  write_file(file, bad);
  const std::string msg = error_of(read_sti, disk, file);
  EXPECT_NE(msg.find("job.sti line " + std::to_string(n)), std::string::npos) << msg;
  // Cut off in the last line.
  text.pop_back();
  write_file(file, text);
  EXPECT_EQ(error_of(read_sti, disk, file), file + " line " + std::to_string(n) +
                                                ": the line has no line end: the file is cut off");
  // Line ends CR LF, whole and cut off after the CR of the last line.
  write_file(file, "1 1 2.0\r\n2 2 3.0\r\n3 3 4.0\r\n");
  EXPECT_EQ(read_matrix_file(disk, file).entries.size(), 3u);
  write_file(file, "1 1 2.0\r\n2 2 3.0\r\n3 3 4.0\r");
  EXPECT_EQ(error_of(read_sti, disk, file),
            file + " line 3: the line has no line end: the file is cut off");
  // A folder given as the file.
  const std::string folder = std::filesystem::path(file).parent_path().string();
  EXPECT_EQ(error_of(read_sti, disk, folder), "cannot open " + folder + ": not a regular file");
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
    const std::string msg = error_of(read_sti, "job.sti", c.text);
    EXPECT_NE(msg.find(c.message), std::string::npos) << msg;
  }
}

TEST(ReadDofFile, NodeAndDirection) {
  MemoryDisk disk;
  disk.files["job.dof"] = "101.1\n101.3\r\n\n  7.2  \n101.2\n";
  const auto d = read_dof_file(disk, "job.dof");
  ASSERT_EQ(d.size(), 4u);
  EXPECT_EQ(d[0].node, 101);
  EXPECT_EQ(d[0].dir, 1);
  EXPECT_EQ(d[1].dir, 3);
  EXPECT_EQ(d[2].node, 7);
  EXPECT_EQ(d[2].dir, 2);
  EXPECT_EQ(d[3].dir, 2);
  // A last line without its end: the file is cut off.
  std::string msg = error_of(read_dof, "job.dof", "101.1\n101.3\r\n\n  7.2  \n101.");
  EXPECT_NE(msg.find("job.dof line 5: the line has no line end"), std::string::npos) << msg;
  // A file cut off explains a malformed line before it, and is told first.
  msg = error_of(read_dof, "job.dof", "101.1\n101.x\n\n  7.2  \n101.");
  EXPECT_NE(msg.find("job.dof line 5: the line has no line end"), std::string::npos) << msg;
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
    const std::string msg = error_of(read_dof, "job.dof", c.text);
    EXPECT_NE(msg.find(c.message), std::string::npos) << msg;
  }
}

}  // namespace
}  // namespace kavir::ccx
