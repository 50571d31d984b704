// The result report on the listing, written by KNOUT on hand-filled stores.
#include "output/report.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "output_fixture.h"
#include "records/layout.h"

namespace kavir {
namespace {

using testing::index_of;
using testing::OutputRun;
using testing::starting_with;

// The report of a run without MBS files, as lines on the screen.
std::vector<std::string> report_of(OutputRun& r) {
  r.C->MBSCODE = 2;
  r.run(false);
  return r.console.screen;
}

TEST(Report, HeaderBlockAndMassTableOfADefaultRun) {
  OutputRun r(2);
  r.S->CAUSE = 6;
  r.S->TARGET(8) = -9999.5;     // the widest that fits F10.4
  r.S->ACHIEVED(8) = 123456.0;  // too wide for F10.4
  const auto lines = report_of(r);
  const std::vector<std::string> expected = {
      " k a v i r - Rechnung    vom        : 07.03.2024  um 09:05:01 Uhr",
      "",
      " Programmversion                    : 1.1 ",
      " Inputfilename                      : C:\\w\\beam.fms" + std::string(120 - 13, ' '),
      " Anzahl Massen                      : 2",
      " Anzahl Eigenvektoren               : 0",
      " Art der Rechnung                   : 0",
      " FEM-Code                           :  Ansys 5.4            ",
      " MBS-Code                           : " + std::string(22, ' '),
      " Normierung der Modalmatrix         : 0",
      " Zielfunktion                       : 0",
      " Modifikationsparameter             : 0",
      " Optimierungsparameter eps (Beginn) : 1.0",
      " Wert der kleinsten Masse (%)       : 1.0",
      " Abtastparameter                    : 0.0",
      " Formparameter                      : 0.5",
      " Steifheitsparameter                : 0.01",
      "",
      " Optimierungsparameter eps (Ende  ) : 0.125",
      " Abbruchursache                     : J_yy",
      "",
      "           globale Massen    |              modale Massen ",
      "      Vorgabe    | Ergebnis  |         Vorgabe   | Ergebnis",
      " ________________|___________|___________________|__________",
      " M  |     24.0000     24.0000",
      "S_x |      0.0000      0.0000",
      "S_y |      0.0000      0.0000",
      "S_z |      0.0000      0.0000",
      "J_xx|     50.0000     50.0000",
      "J_yy|     60.0000     60.0000",
      "J_zz|     70.0000     70.0000",
      "J_xy|  -9999.5000  **********",
      "J_xz|      0.0000      0.0000",
      "J_yz|      0.0000      0.0000",
      "",
      "  E   r   g   e   b   n   i   s   s   e   : ",
      "",
      "Koerper     1         2",
      "Knoten    101       102",
      "",
      " m    8.000000 16.000000",
      "J_xx  0.500000  0.500000",
      "J_yy  0.250000  0.250000",
      "J_zz  0.125000  0.125000",
      "x_0   1.500000  2.000000",
      "y_0   1.750000  1.500000",
      "z_0   3.000000  3.000000",
      " x    1.510000  2.020000",
      " y    1.750000  1.500000",
      " z    2.980000  2.980000",
      "d_x   0.010000  0.020000",
      "d_y   0.000000  0.000000",
      "d_z  -0.020000 -0.020000",
  };
  EXPECT_EQ(lines, expected);
}

TEST(Report, MassTableRowsWithAndWithoutTheModalPart) {
  struct Case {
    int kind, neig;
    int modal_rows;  // rows 1..modal_rows carry the modal part
  };
  const Case cases[] = {{0, 3, 0}, {2, 3, 3}, {-1, 10, 10}, {1, 0, 0}};
  for (const Case& c : cases) {
    OutputRun r(1);
    r.S->KIND = c.kind;
    r.S->NEIG = c.neig;
    for (int k = 1; k <= 10; ++k) {
      r.S->TARGET(10 + k) = 1.0;
      r.S->ACHIEVED(10 + k) = 0.5 + 0.0625 * k;
    }
    const auto lines = report_of(r);
    const int first =
        index_of(lines, " ________________|___________|___________________|__________");
    ASSERT_GE(first, 0);
    for (int j = 1; j <= 10; ++j) {
      const std::string& row = lines[static_cast<size_t>(first + j)];
      SCOPED_TRACE("KIND " + std::to_string(c.kind) + " row " + std::to_string(j));
      if (j <= c.modal_rows) {
        ASSERT_EQ(row.size(), 59u);
        EXPECT_EQ(row.substr(29, 6), "| mue(");
        EXPECT_EQ(row.substr(35, 2), j < 10 ? " " + std::to_string(j) : "10");
        EXPECT_EQ(row.substr(37, 2), ")|");
        EXPECT_EQ(row.substr(39, 10), "    1.0000");
      } else {
        EXPECT_EQ(row.size(), 29u);
      }
    }
    EXPECT_EQ(lines[static_cast<size_t>(first + 11)], "");
  }
  // One modal row in full: columns 30-59.
  OutputRun r(1);
  r.S->KIND = 2;
  r.S->NEIG = 3;
  r.S->TARGET(12) = 1.0;
  r.S->ACHIEVED(12) = 0.98765;
  const auto lines = report_of(r);
  EXPECT_NE(index_of(lines, "S_x |      0.0000      0.0000| mue( 2)|    1.0000    0.9877"), -1);
}

TEST(Report, TerminationCause) {
  struct Case {
    int cause, neig;
    const char* line;  // nullptr: no line
    int cause_after;
  };
  const Case cases[] = {
      {6, 3, " Abbruchursache                     : J_yy", 6},
      {1, 0, " Abbruchursache                     :  M  ", 1},
      {10, 0, " Abbruchursache                     : J_yz", 10},
      {13, 3, " Abbruchursache                     : 3 . EF", 13},
      {20, 10, " Abbruchursache                     : 10 . EF", 20},
      {14, 3, nullptr, 0},
      {11, 0, nullptr, 0},
      {-2, 3, nullptr, 0},
      {0, 3, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("CAUSE " + std::to_string(c.cause));
    OutputRun r(1);
    r.S->KIND = 2;
    r.S->NEIG = c.neig;
    r.S->CAUSE = c.cause;
    const auto lines = report_of(r);
    const int eps = index_of(lines, " Optimierungsparameter eps (Ende  ) : 0.125");
    ASSERT_GE(eps, 0);
    if (c.line) {
      EXPECT_EQ(lines[static_cast<size_t>(eps + 1)], c.line);
      EXPECT_EQ(lines[static_cast<size_t>(eps + 2)], "");
    } else {
      EXPECT_EQ(lines[static_cast<size_t>(eps + 1)], "");
      EXPECT_EQ(lines[static_cast<size_t>(eps + 2)].substr(0, 20), "           globale M");
    }
    EXPECT_EQ(r.S->CAUSE, c.cause_after);
  }
}

TEST(Report, WarningHeadingClearsReturnCodeFive) {
  struct Case {
    int retcode;
    const char* heading;
    int retcode_after;
  };
  const Case cases[] = {
      {5,
       "  E r g e b n i s s e : WARNUNG:  Pr\xFC"
       "fe Resultate !",
       0},
      {0, "  E   r   g   e   b   n   i   s   s   e   : ", 0},
      {7, "  E   r   g   e   b   n   i   s   s   e   : ", 7},
  };
  for (const Case& c : cases) {
    OutputRun r(1);
    r.C->RETCODE = c.retcode;
    const auto lines = report_of(r);
    EXPECT_NE(index_of(lines, c.heading), -1) << c.retcode;
    EXPECT_EQ(r.C->RETCODE, c.retcode_after);
  }
}

TEST(Report, BodiesInBlocksOfSix) {
  struct Case {
    int n, blocks, last_block;
  };
  const Case cases[] = {{1, 1, 1}, {6, 1, 6}, {7, 2, 1}, {12, 2, 6}, {50, 9, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE("N " + std::to_string(c.n));
    OutputRun r(c.n);
    const auto lines = report_of(r);
    std::vector<int> heads;
    for (size_t k = 0; k < lines.size(); ++k)
      if (lines[k].rfind("Koerper", 0) == 0) heads.push_back(static_cast<int>(k));
    ASSERT_EQ(static_cast<int>(heads.size()), c.blocks);
    // Each block: empty line, bodies, nodes, empty line, thirteen rows; the
    // report ends with the last block.
    EXPECT_EQ(static_cast<int>(lines.size()), heads.front() - 1 + 17 * c.blocks);
    for (int b = 0; b < c.blocks; ++b) {
      const int h = heads[static_cast<size_t>(b)];
      const int count = b + 1 < c.blocks ? 6 : c.last_block;
      EXPECT_EQ(lines[static_cast<size_t>(h - 1)], "");
      EXPECT_EQ(lines[static_cast<size_t>(h + 2)], "");
      const std::string& bodies = lines[static_cast<size_t>(h)];
      const std::string& nodes = lines[static_cast<size_t>(h + 1)];
      ASSERT_EQ(static_cast<int>(bodies.size()), 13 + 10 * (count - 1));
      ASSERT_EQ(nodes.size(), bodies.size());
      EXPECT_EQ(nodes.substr(0, 8), "Knoten  ");
      // The last body of the block ends in the last column.
      const int last = 6 * b + count;
      EXPECT_EQ(bodies.substr(bodies.size() - 4), format_int(last, 4));
      EXPECT_EQ(nodes.substr(nodes.size() - 4), format_int(100 + last, 4));
      for (int row = 0; row < 13; ++row)
        EXPECT_EQ(static_cast<int>(lines[static_cast<size_t>(h + 3 + row)].size()), 4 + 10 * count);
      EXPECT_EQ(lines[static_cast<size_t>(h + 3)].substr(4, 10),
                format_fixed(8.0 * (6 * b + 1), 10, 6));
    }
  }
}

TEST(Report, NumbersTooWideBecomeAsterisks) {
  OutputRun r(2);
  r.S->NODENO(1) = 100000;  // I5
  r.S->NODENO(2) = 10000;   // I4
  r.S->BODYPROP(1) = 1000.0;
  r.S->BODYPROP(5) = 999.9999994;
  r.S->OFFX(1) = -100.0;
  r.S->OFFX(2) = -99.9999994;
  const auto lines = report_of(r);
  EXPECT_NE(index_of(lines, "Knoten  *****      ****"), -1);
  EXPECT_NE(index_of(lines, " m  **********999.999999"), -1);
  EXPECT_NE(index_of(lines, "d_x **********-99.999999"), -1);
}

TEST(Report, CodeTextsAndInverseParameters) {
  EXPECT_EQ(mbs_code_text(0), " vorsla 3.0           ");
  EXPECT_EQ(mbs_code_text(1), " vorsla 4.0           ");
  EXPECT_EQ(mbs_code_text(-1), " vorsla 3 und vorsla 4");
  EXPECT_EQ(mbs_code_text(2), std::string(22, ' '));
  EXPECT_EQ(fe_code_text(0), " Ansys 5.4            ");
  EXPECT_EQ(fe_code_text(3), std::string(22, ' '));

  struct Case {
    double forminv, stiffinv;
    const char *form, *stiff;
  };
  const Case cases[] = {
      {4.0, 1.0, " Formparameter                      : 0.25",
       " Steifheitsparameter                : 1.0"},
      // A store that never saw a control record: no infinite value.
      {0.0, 0.0, " Formparameter                      : 0.0",
       " Steifheitsparameter                : 0.0"},
  };
  for (const Case& c : cases) {
    OutputRun r(1);
    r.C->FORMINV = c.forminv;
    r.C->STIFFINV = c.stiffinv;
    const auto lines = report_of(r);
    EXPECT_NE(index_of(lines, c.form), -1);
    EXPECT_NE(index_of(lines, c.stiff), -1);
  }
}

TEST(Report, RedistributedInertiaInBodyTableButFittedValuesInMassTable) {
  OutputRun r(2);
  r.C->MODPAR = 1;
  r.S->BODYPROP(1) = 1.0;
  r.S->BODYPROP(5) = 3.0;
  r.S->BODYPROP(2) = 2.0;
  r.S->BODYPROP(6) = 2.0;
  r.S->ACHIEVED(1) = 4.0;
  r.S->TARGET(5) = r.S->TARGET(6) = r.S->TARGET(7) = 10.0;
  r.S->ACHIEVED(5) = 7.5;
  const auto lines = report_of(r);
  EXPECT_NE(index_of(lines, "J_xx|     10.0000      7.5000"), -1);
  EXPECT_NE(index_of(lines, "J_xx  1.000000  3.000000"), -1);
  EXPECT_NE(index_of(lines, " Modifikationsparameter             : 1"), -1);
}

}  // namespace
}  // namespace kavir
