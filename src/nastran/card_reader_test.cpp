#include "nastran/card_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "files.h"
#include "nastran/import_error.h"
#include "temp_dir.h"

namespace kavir::nastran {
namespace {

namespace fs = std::filesystem;
using kavir::testing::temp_dir;
using kavir::testing::write_file;

// Each card as "NAME@file:line f1|f2|...", the trailing blank fields left out.
std::vector<std::string> cards_of(const fs::path& file) {
  std::vector<std::string> out;
  read_cards(file, [&](const Card& c, const FileList& files) {
    size_t last = c.size();
    while (last > 1 && c.field(last - 1).empty()) --last;
    std::string s = c.name + (c.large ? "*" : "") + "@" +
                    fs::path(files[static_cast<size_t>(c.file)]).filename().string() + ":" +
                    std::to_string(c.first_line()) + " ";
    for (size_t i = 1; i < last; ++i) s += std::string(c.field(i)) + (i + 1 < last ? "|" : "");
    out.push_back(s);
  });
  return out;
}

struct CardCase {
  const char* name;
  const char* text;
  std::vector<std::string> cards;
};

TEST(ReadCards, Formats) {
  const CardCase cases[] = {
      {"small field, fields that touch",
       "GRID           7       060.250010.      -1.5-3\n",
       {"GRID@bulk.dat:1 7|0|60.25001|0.|-1.5-3"}},
      {"small field, continuation by marker and by blank first field",
       "CORD2R  5       0       0.      0.      0.      0.      0.      1.      +C1\n"
       "+C1     1.      0.      0.\n"
       "DMIG    KAAX    1       1               1       1       1.+6            \n"
       "        2       3       -2.5+3          3       1       4.\n",
       {"CORD2R@bulk.dat:1 5|0|0.|0.|0.|0.|0.|1.|1.|0.|0.",
        "DMIG@bulk.dat:3 KAAX|1|1||1|1|1.+6||2|3|-2.5+3||3|1|4."}},
      {"large field with '*' continuations",
       "GRID*                  7               0 1.000000000D+00 2.000000000D+00\n"
       "*        3.000000000D+00               0\n",
       {"GRID*@bulk.dat:1 7|0|1.000000000D+00|2.000000000D+00|3.000000000D+00|0"}},
      {"free field, small and large, with continuations",
       "GRID,7,,1.,2.,3.\n"
       "CORD2C , 3 , , 0.,0.,0., 0.,0.,1.,+\n"
       "+,1.,0.,0.\n"
       "GRID*,8,0,1.5,2.5\n"
       "*,3.5,4\n",
       {"GRID@bulk.dat:1 7||1.|2.|3.", "CORD2C@bulk.dat:2 3||0.|0.|0.|0.|0.|1.|1.|0.|0.",
        "GRID*@bulk.dat:4 8|0|1.5|2.5|3.5|4"}},
      {"comments, blank lines, lower case, tabs, a sequence number in field 10",
       "$ a comment\n"
       "grid    1       0       1.      2.      3.      $ after the data\n"
       "\n"
       "GRID\t2\t0\t1.\t2.\t3.\r\n"
       "GRID    3       0       1.      2.      3.                              00000012\n",
       {"GRID@bulk.dat:2 1|0|1.|2.|3.", "GRID@bulk.dat:4 2|0|1.|2.|3.",
        "GRID@bulk.dat:5 3|0|1.|2.|3."}},
      {"executive and case control before BEGIN BULK, nothing after ENDDATA",
       "SOL 103\nTIME 10\nCEND\n  DISP = ALL\nSUBCASE 1\nINCLUDE 'nowhere.dat'\n"
       "begin   bulk\n"
       "GRID    1               1.      2.      3.\n"
       "ENDDATA\n"
       "GRID    2               1.      2.      3.\n",
       {"GRID@bulk.dat:8 1||1.|2.|3."}},
  };
  for (const CardCase& c : cases) {
    const fs::path file = temp_dir("cards") / "bulk.dat";
    write_file(file, c.text);
    EXPECT_EQ(cards_of(file), c.cards) << c.name;
  }
}

TEST(ReadCards, IncludeRelativeToTheIncludingFile) {
  const fs::path dir = temp_dir("include");
  fs::create_directories(dir / "sub" / "deeper");
  write_file(dir / "main.dat",
             "BEGIN BULK\n"
             "GRID    1               1.      0.      0.\n"
             "INCLUDE 'sub/part.dat'\n"
             "GRID    4               4.      0.      0.\n"
             "ENDDATA\n");
  // A name continued over lines, relative to sub/.
  write_file(dir / "sub" / "part.dat",
             "GRID    2               2.      0.      0.\n"
             "include 'deeper/\n"
             "   last.dat'\n");
  write_file(dir / "sub" / "deeper" / "last.dat", "GRID    3               3.      0.      0.\n");
  EXPECT_EQ(
      cards_of(dir / "main.dat"),
      (std::vector<std::string>{"GRID@main.dat:2 1||1.|0.|0.", "GRID@part.dat:1 2||2.|0.|0.",
                                "GRID@last.dat:1 3||3.|0.|0.", "GRID@main.dat:4 4||4.|0.|0."}));
}

struct BadCase {
  const char* name;
  const char* text;
  const char* message;  // after "FILE line "
};

TEST(ReadCards, BadInput) {
  const BadCase cases[] = {
      {"a continuation with no card", "$ start\n+       1.\n",
       "2: a continuation line with no card before it"},
      {"field 10 calls for a continuation that does not come",
       "CORD2R  5       0       0.      0.      0.      0.      0.      1.      +C1\n"
       "GRID    1               1.      2.      3.\n",
       "1: CORD2R: field 10 (\"+C1\") calls for a continuation line, which does not follow"},
      {"the file ends before the continuation",
       "CORD2R  5       0       0.      0.      0.      0.      0.      1.      +C1\n",
       "1: CORD2R: field 10 (\"+C1\") calls for a continuation line, but the file ends"},
      {"text beyond column 80",
       "GRID    1               1.      2.      3.                                      x\n",
       "1: characters beyond column 80 of a fixed-field line"},
      {"a free-field line of eleven fields", "GRID,1,,1.,2.,3.,,,,,7\n",
       "1: a free-field line of more than 10 fields"},
      {"partitioned bulk data",
       "BEGIN BULK\nGRID    1               1.      2.      3.\nBEGIN SUPER=2\n",
       "3: \"BEGIN SUPER=2\": only the one bulk data section after BEGIN BULK in "},
      {"an INCLUDE without quotes", "INCLUDE part.dat\n", "1: INCLUDE without a quoted file name"},
      {"an INCLUDE whose quote is not closed", "INCLUDE 'part.dat\n",
       "1: INCLUDE: the closing quote of the file name is missing"},
      {"an INCLUDE of itself", "INCLUDE 'bulk.dat'\n", "1: INCLUDE of "},
  };
  for (const BadCase& c : cases) {
    const fs::path file = temp_dir("bad_cards") / "bulk.dat";
    write_file(file, c.text);
    std::string error;
    try {
      cards_of(file);
    } catch (const ImportError& e) {
      error = e.what();
    }
    EXPECT_EQ(error.rfind(file.string() + " line " + c.message, 0), 0u) << c.name << ": " << error;
  }
}

TEST(ReadCards, FilesThatAreNoBulkData) {
  const fs::path dir = temp_dir("no_bulk");
  // An INCLUDE of a folder, and of a file that is not there.
  write_file(dir / "folder.dat", "INCLUDE '.'\n");
  write_file(dir / "missing.dat",
             "GRID    1               1.      2.      3.\nINCLUDE 'gone.dat'\n");
  // A line of more than 1 MiB.
  write_file(dir / "long.dat", "$" + std::string(kMaxLine, 'x') + "\n");
  const std::pair<const char*, std::string> cases[] = {
      {"folder.dat", "cannot read " + (dir / ".").string() + ": not a regular file (included at " +
                         (dir / "folder.dat").string() + " line 1)"},
      {"missing.dat", "cannot open " + (dir / "gone.dat").string() +
                          ": No such file or directory (included at " +
                          (dir / "missing.dat").string() + " line 2)"},
      {"long.dat", (dir / "long.dat").string() +
                       " line 1: a line longer than 1048576 characters: not bulk data"},
  };
  for (const auto& [name, message] : cases) {
    std::string error;
    try {
      cards_of(dir / name);
    } catch (const ImportError& e) {
      error = e.what();
    }
    EXPECT_EQ(error, message) << name;
  }
}

}  // namespace
}  // namespace kavir::nastran
