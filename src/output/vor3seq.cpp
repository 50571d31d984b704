#include "output/vor3seq.h"

#include <cmath>
#include <string>
#include <vector>

#include "output/file_out.h"
#include "output/line_out.h"
#include "records/free_format.h"
#include "records/layout.h"
#include "run/fnme.h"
#include "run/job_file.h"

namespace kavir {
namespace {

void put(FileOut& out, const FreeLine& line) {
  out.put(line);
}

void comment(FileOut& out) {
  put(out, FreeLine().text("!"));
}

// What a value of a line about mass i holds, for a field too wide.
FieldName of_body(std::string_view what, int i, const char* remedy) {
  return {std::string(what) + " of body " + std::to_string(i), remedy};
}

// The names of three coordinates, as the report's rows have them.
using Axes = const char* const[3];
constexpr Axes kOffsets = {"offset d_x", "offset d_y", "offset d_z"};
constexpr Axes kNodePositions = {"node position x_0", "node position y_0", "node position z_0"};

// Writes the whole data file; n bodies of mass, bodies 2..n+1.
AsteriskFields data_file(const BodyProps& BP, const BodyVec& POSX, const BodyVec& POSY,
                         const BodyVec& POSZ, const BodyVec& CGX, const BodyVec& CGY,
                         const BodyVec& CGZ, const NodeNumbers& NODENO, int n, const CommonArea& C,
                         const DateTime& now, LineWriter& file) {
  FileOut out(file);
  static const Layout kCentre = must_parse("(A6,I4,A5,I4,A5,3F10.5)");
  static const Layout kNode = must_parse("(A2,3(F10.5),A21,I4)");
  static const Layout kMatrix = must_parse("(A2,5(F20.8))");
  static const Layout kJoint = must_parse("(A4,I4,A6,6I4,A10,I4)");
  static const Layout kStartX = must_parse("(A6,I4,A1,F10.5,A13,I4)");
  static const Layout kStart = must_parse("(A6,I4,A1,F10.5)");
  static const Layout kBody1 = must_parse("(A8,I1,I4,1X,F12.6,3(1X,E14.6),A12,I4)");
  static const Layout kBody2 = must_parse("(A8,I2,I4,1X,F12.6,3(1X,E14.6),A12,I4)");
  static const Layout kBox = must_parse("(A5,I3,A8,I4,A1,3F10.5,A3)");

  // Header.
  comment(out);
  // "V1.0" is part of the fixed record text of the data file, not the program version.
  put(out, FreeLine().text("!  k a v i r V1.0-Ergebnisse vom   : ").text(stamp_text(now)));
  comment(out);
  // Body origins.
  put(out, FreeLine().text("PUNKT 1 AUF 1 KON 0.0   0.0   0.0 "));
  for (int j = 2; j <= n + 1; ++j)
    put(out, FreeLine().text("PUNKT ").num(j).text(" AUF ").num(j).text(" KON  0.0   0.0   0.0 "));
  // Centres of mass, relative to the body's node.
  comment(out);
  for (int j = 2; j <= n + 1; ++j) {
    const int i = j - 1;
    out.put(kCentre,
            {"PUNKT ", 100 + j, " AUF ", j, " KON ", CGX(i) - POSX(i), CGY(i) - POSY(i),
             CGZ(i) - POSZ(i)},
            [i](size_t k) {
              return k < 5 ? of_body("point number", i, "")
                           : of_body(kOffsets[k - 5], i, kRemedyLength);
            });
  }
  // Coordinate systems.
  comment(out);
  for (int j = 1; j <= n + 1; ++j)
    put(out, FreeLine().text("KSYS ").num(j).text(" AUF ").num(j).num(j));
  for (int j = 2; j <= n + 1; ++j)
    put(out, FreeLine().text("KSYS ").num(100 + j).text(" AUF ").num(j).num(100 + j));
  // The stiffness element and its frames 1..n+1, ten to a line.
  comment(out);
  put(out, FreeLine().text("KR3D 1 BEL 1 2 KSYS"));
  for (int first = 1; first <= n + 1; first += 10) {
    FreeLine line;
    line.text("##");
    for (int s = first; s <= n + 1 && s < first + 10; ++s) line.num(s);
    put(out, line);
  }
  // Field 1: the node positions.
  const int ndof = 6 * n;
  comment(out);
  comment(out);
  put(out, FreeLine().text("FELD 1 ORDNUNG ").num(ndof).text(" TYP 1 KONST"));
  for (int i = 1; i <= n; ++i)
    out.put(kNode, {"##", POSX(i), POSY(i), POSZ(i), " 0.0 0.0 0.0 ! Knoten", NODENO(i)},
            [i](size_t k) {
              return k <= 3 ? of_body(kNodePositions[k - 1], i, kRemedyLength)
                            : of_body("node number", i, kRemedyNode);
            });
  // Field 2: the stiffness matrix.
  comment(out);
  put(out, FreeLine().text("!                  STEIFIGKEITSMATRIX "));
  comment(out);
  put(out, FreeLine().text("FELD 2 ORDNUNG ").num(ndof).text("TYP 3 KONST"));
  comment(out);
  // Each row of the packed upper triangle, from its diagonal on, five
  // values to a line; every row starts a line of its own.
  for (int r = 1; r <= ndof; ++r) {
    std::vector<Field> values = {"##"};
    for (int c = r; c <= ndof; ++c) {
      values.emplace_back(C.KMAT(packed_index(ndof, r, c)));
      if (values.size() == 6 || c == ndof) {
        // Value k of the line (from 1) is column first + k - 1 of row r.
        const int first = c - static_cast<int>(values.size()) + 2;
        out.put(kMatrix, values, [r, first](size_t k) {
          return FieldName{"stiffness matrix row " + std::to_string(r) + ", column " +
                               std::to_string(first + static_cast<int>(k) - 1),
                           kRemedyStiffness};
        });
        values = {"##"};
      }
    }
  }
  // The ground point and system.
  comment(out);
  put(out, FreeLine().text("PUNKT 999   0   0.0   0.0    0.0"));
  put(out, FreeLine().text("KSYSTEM 999 AUF 0 999"));
  // The joints: six coordinates per body, from system 999 to the
  // reference body's origin or a mass body's centre of mass.
  for (int j = 1; j <= n + 1; ++j) {
    const int g = 10 * (j - 1);
    out.put(kJoint,
            {"GEL ", j, " GVAR ", g + 1, g + 2, g + 3, g + 4, g + 5, g + 6, " BFREI 999",
             j == 1 ? 1 : 100 + j},
            [j](size_t) { return of_body("joint numbers", j - 1, ""); });
  }
  // The reference body's coordinates.
  for (int k = 1; k <= 6; ++k) put(out, FreeLine().text("ZKIN " + std::to_string(k) + " 0.0"));
  comment(out);
  // Initial values: x to the second coordinate of body i+1, y to its
  // third, z to its first.
  for (int i = 1; i <= n; ++i) {
    const auto start = [i](char axis) {
      return [i, axis](size_t k) {
        return k == 1   ? of_body("coordinate number", i, "")
               : k == 3 ? of_body(std::string("centre of mass ") + axis, i, kRemedyLength)
                        : of_body("node number", i, kRemedyNode);
      };
    };
    out.put(kStartX, {"START ", 10 * i + 2, " ", CGX(i), "    ! Knoten ", NODENO(i)}, start('x'));
    out.put(kStart, {"START ", 10 * i + 3, " ", CGY(i)}, start('y'));
    out.put(kStart, {"START ", 10 * i + 1, " ", CGZ(i)}, start('z'));
  }
  comment(out);
  // Mass properties; the body number takes exactly its own digits.
  put(out, FreeLine().text("KOERPER 1  1  1.0 1.0 1.0 1.0    !Referenzkoerper"));
  for (int j = 2; j <= n + 1; ++j) {
    const int i = j - 1;
    out.put(j <= 9 ? kBody1 : kBody2,
            {"KOERPER ", j, 100 + j, BP(4 * i - 3), BP(4 * i - 2), BP(4 * i - 1), BP(4 * i),
             "   ! Knoten ", NODENO(i)},
            [i](size_t k) {
              static const char* const kInertia[3] = {"J_xx", "J_yy", "J_zz"};
              return k <= 2   ? of_body("body number", i, "")
                     : k == 3 ? of_body("mass", i, kRemedyMass)
                     : k <= 6 ? of_body(std::string("moment of inertia ") + kInertia[k - 4], i,
                                        kRemedyInertia)
                              : of_body("node number", i, kRemedyNode);
            });
  }
  comment(out);
  // Boxes.
  put(out, FreeLine().text("GEOM 1 QUADER 1 0.04 0.04 0.04 4"));
  for (int j = 2; j <= n + 1; ++j) {
    const double a = cube_edge(BP(4 * (j - 1) - 3));
    out.put(kBox, {"GEOM ", j, " QUADER ", 100 + j, " ", a, a, a, " 10"}, [j](size_t k) {
      // The edge grows with the cube root of the mass.
      return k < 5 ? of_body("geometry number", j - 1, "")
                   : of_body("box edge", j - 1, kRemedyMass);
    });
  }
  comment(out);
  // Cones from the node to the centre of mass.
  for (int j = 2; j <= n + 1; ++j)
    put(out, FreeLine().text("GEOM ").num(100 + j).text(" KEGEL ").num(j).num(100 + j).text(
                 " 0.005 0.005 0"));
  comment(out);
  // Springs: the reference spring, then one per pair of mass bodies.
  put(out, FreeLine().text("GEOM 201 FEDER 1  2 0.005 4 3 10"));
  int number = 202;
  for (int j = 2; j <= n; ++j)
    for (int k = j + 1; k <= n + 1; ++k)
      put(out, FreeLine().text("GEOM ").num(number++).text(" FEDER ").num(j).num(k).text(
                   " 0.005 1 3 10"));
  // Labels with the FE node numbers.
  for (int j = 2; j <= n + 1; ++j)
    put(out, FreeLine()
                 .text("GEOM ")
                 .num(1300 + j)
                 .text(" TEXT 5 1 0 ")
                 .num(100 + j)
                 .num(NODENO(j - 1)));
  return out.asterisks();
}

}  // namespace

double cube_edge(double m) {
  // A negative mass (never the result of a fit, whose masses are bounded
  // from below by a positive share of the total) has no real power 0.33333;
  // its cube is drawn with edge 0 instead of a NaN.
  if (!(m > 0.0)) return 0.0;
  return static_cast<double>(0.08f) * std::pow(m, static_cast<double>(0.33333f));
}

void VOR3SEQ(const BodyProps& BODYPROP, const BodyVec& POSX, const BodyVec& POSY,
             const BodyVec& POSZ, const BodyVec& CGX, const BodyVec& CGY, const BodyVec& CGZ,
             const NodeNumbers& NODENO, const int& NMASS, Text120& DIRNAME, Text120& FILENAME,
             const CommonArea& C, Io& io, int& RESULT) {
  RESULT = 0;
  const int n = bodies_in_store(NMASS);

  // The data file was created by the input stage. When it is not open (a
  // caller that skipped the input stage), it is created here under the name
  // the input stage would have given it.
  if (!io.out[kUnitMbs]) {
    Text120 name = FILENAME;
    if (create_job_file(io, kUnitMbs, DIRNAME, name, "dat", "MBS data file") != 0) RESULT = -9;
  }
  if (io.out[kUnitMbs]) {
    AsteriskFields found = data_file(BODYPROP, POSX, POSY, POSZ, CGX, CGY, CGZ, NODENO, n, C,
                                     io.platform.clock.now(), *io.out[kUnitMbs]);
    if (found.fields > 0) {
      found.file = io.out_name[kUnitMbs];
      io.asterisks.push_back(found);
    }
    if (!io.close_out(kUnitMbs)) RESULT = -9;
  }

  // The project file: its own name, then the data file's full name inside.
  int built = 0;
  if (create_job_file(io, kUnitMbs, DIRNAME, FILENAME, "vpr", "MBS project file") != 0) {
    RESULT = -9;
    FNME(DIRNAME, FILENAME, "dat", built);
    return;
  }
  FNME(DIRNAME, FILENAME, "dat", built);
  static const Layout kA6 = must_parse("(A6)");
  static const Layout kA12 = must_parse("(A12)");
  static const Layout kA3 = must_parse("(A3)");
  LineWriter& out = *io.out[kUnitMbs];
  put(out, write_layout(kA6, {"[OBJ2]"}));
  put(out, FreeLine().text(FILENAME.trimmed()));
  put(out, write_layout(kA6, {"[TASK]"}));
  put(out, write_layout(kA12, {"Modalanalyse"}));
  put(out, write_layout(kA3, {"EOF"}));
  if (!io.close_out(kUnitMbs)) RESULT = -9;
}

}  // namespace kavir
