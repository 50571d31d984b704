#include "nastran/dmig.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nastran/import_error.h"
#include "run/platform_memory.h"

namespace kavir::nastran {
namespace {

// The punch file's name: with a folder, which every message keeps.
const std::string kPunch = "job/model.pch";

DmigSet dmig_of(const std::string& text) {
  MemoryDisk disk;
  disk.files[kPunch] = text;
  return read_dmig(disk, kPunch, {"KAAX"});
}

// Entries as "row-comp col-comp value".
std::vector<std::string> entries_of(const DmigMatrix& m) {
  std::vector<std::string> out;
  for (const DmigEntry& e : m.entries) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%d-%d %d-%d %.10g", e.row_grid, e.row_comp, e.col_grid,
                  e.col_comp, e.value);
    out.push_back(buf);
  }
  return out;
}

struct DmigCase {
  const char* name;
  const char* text;
  int ifo;
  std::vector<std::string> k;  // the entries of KAAX
};

TEST(ReadDmig, FieldFormatsAndOtherMatricesPassedOver) {
  const DmigCase cases[] = {
      {"small field, implied exponents, a blank first field and a '+' continuation",
       "$ punched\n"
       "DMIG    VAX            0       9       2       0                       1\n"
       "DMIG    VAX     1       1               1       1       7.\n"
       "DMIG    KAAX           0       6       2       0\n"
       "DMIG    KAAX    1       1               1       1       1.5+3           +\n"
       "+       2       3       -2.+4           1       4       1.5-3\n"
       "DMIG    KAAX    2       3               2       3       .5\n"
       "DMIG    MUG1T          0       2       1       0\n",
       6,
       {"1-1 1-1 1500", "2-3 1-1 -20000", "1-4 1-1 0.0015", "2-3 2-3 0.5"}},
      {"large field with D exponents, the lower triangle",
       "DMIG    KAAX           0       6       2       0\n"
       "DMIG*   KAAX                           1               1\n"
       "*                      1               1 6.788227013D+06\n"
       "*                      2               5-1.234567890D-02\n"
       "DMIG*   KAAX                           2               5\n"
       "*                      2               5 4.000000000D+02\n",
       6,
       {"1-1 1-1 6788227.013", "2-5 1-1 -0.0123456789", "2-5 2-5 400"}},
      {"free field, a square matrix, lower-case names",
       "dmig,kaax,0,1,2,0\n"
       "DMIG,KAAX,1,2,,1,2,3.,,+\n"
       "+,1,6,-1.E-3,,7,1,2.5D0\n"
       "DMIG,KAAX,1,6,,1,2,-1.E-3\n",
       1,
       {"1-2 1-2 3", "1-6 1-2 -0.001", "7-1 1-2 2.5", "1-2 1-6 -0.001"}},
  };
  for (const DmigCase& c : cases) {
    const DmigSet set = dmig_of(c.text);
    ASSERT_EQ(set.matrices.size(), 1u);
    EXPECT_EQ(set.matrices[0].ifo, c.ifo) << c.name;
    EXPECT_EQ(entries_of(set.matrices[0]), c.k) << c.name;
  }
}

TEST(ReadDmig, LinesAndPrintedDigitsOfTheEntries) {
  const DmigSet set = dmig_of(
      "DMIG    KAAX           0       6       2       0\n"
      "DMIG*   KAAX                           1               1\n"
      "*                      1               1 6.788227013D+06\n"
      "*                      1               2            -2.5\n");
  const auto& e = set.matrices[0].entries;
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e[0].line, 3);
  EXPECT_EQ(e[0].last_digit, -3);
  EXPECT_EQ(e[1].line, 4);
  EXPECT_EQ(e[1].last_digit, kExactDigit);  // too few digits to have been rounded
  EXPECT_EQ(set.matrices[0].line, 1);
}

struct BadCase {
  const char* name;
  std::string text;
  const char* message;  // after "FILE"
};

TEST(ReadDmig, BadInput) {
  const std::string head = "DMIG    KAAX           0       6       2       0\n";
  const BadCase cases[] = {
      {"the matrix is not there", "DMIG    MAAX           0       6       2       0\n",
       ": no DMIG matrix KAAX in the file"},
      {"component 7", head + "DMIG    KAAX    1       1               1       7       1.\n",
       " line 2: DMIG KAAX: row grid 1 has component 7: components run from 1 to 6"},
      {"a scalar point", head + "DMIG    KAAX    5       0               1       1       1.\n",
       " line 2: DMIG KAAX: column grid 5 has component 0: a scalar or extra point, which has no "
       "place in the model; only grids with components 1 to 6 can be read"},
      {"a blank component", head + "DMIG    KAAX    5       1               1               1.\n",
       " line 2: DMIG KAAX: row grid 1 has component blank: a scalar or extra point, which has "
       "no place in the model; only grids with components 1 to 6 can be read"},
      {"NaN",
       head + "DMIG    KAAX    1       1               1       1       1.\n"
              "        1       2       NaN\n",
       " line 3: DMIG KAAX: value \"NaN\" (row 1-2, column 1-1) is not a finite number"},
      {"out of range",
       head + "DMIG*   KAAX                           1               1\n"
              "*                      1               1 1.00000000D+999\n",
       " line 3: DMIG KAAX: value \"1.00000000D+999\" (row 1-1, column 1-1) is not a finite "
       "number"},
      {"a value without its point",
       head + "DMIG    KAAX    1       1               1       1       7\n",
       " line 2: DMIG KAAX: value \"7\" is not a real number"},
      {"an entry cut short",
       head + "DMIG    KAAX    1       1               1       1       1.\n"
              "        1       2\n",
       " line 3: DMIG KAAX: the entry for row grid 1 of column 1-1 is cut short: no value"},
      {"a large-field entry cut short",
       head + "DMIG*   KAAX                           1               1\n"
              "*                      1\n",
       " line 3: DMIG KAAX: the entry for row grid 1 of column 1-1 is cut short: no component "
       "and no value"},
      {"rectangular", "DMIG    KAAX           0       9       2       0\n",
       " line 1: DMIG KAAX: form IFO 9: a stiffness or mass matrix must be symmetric (IFO 6) or "
       "square (IFO 1)"},
      {"complex", "DMIG    KAAX           0       6       3       0\n",
       " line 1: DMIG KAAX: TIN 3: a complex matrix"},
      {"an imaginary part",
       head + "DMIG    KAAX    1       1               1       1       1.      2.\n",
       " line 2: DMIG KAAX: a second value \"2.\" (an imaginary part) in a real matrix"},
      {"field 5 not blank", head + "DMIG    KAAX    1       1       1       1       1.\n",
       " line 2: DMIG KAAX: field 5 of a column card must be blank, not \"1\""},
      {"a second header", head + head, " line 2: DMIG KAAX: a second header card (the first at "},
  };
  for (const BadCase& c : cases) {
    std::string error;
    try {
      dmig_of(c.text);
    } catch (const ImportError& e) {
      error = e.what();
    }
    EXPECT_EQ(error.rfind(kPunch + c.message, 0), 0u) << c.name << ": " << error;
  }
  // Column cards with no header.
  try {
    dmig_of("DMIG    KAAX    1       1               1       1       1.\n");
    ADD_FAILURE() << "read";
  } catch (const ImportError& e) {
    EXPECT_EQ(std::string(e.what()),
              kPunch + " line 1: DMIG KAAX: column cards without the header card (field 3 \"0\")");
  }
}

}  // namespace
}  // namespace kavir::nastran
