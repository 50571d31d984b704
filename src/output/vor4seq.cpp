#include "output/vor4seq.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "kavir_version.h"
#include "output/line_out.h"
#include "records/free_format.h"
#include "records/layout.h"
#include "run/job_file.h"

namespace kavir {
namespace {

void put(LineWriter& out, std::string_view text) {
  put(out, FreeLine().text(text));
}

// Body numbers take exactly their own digits: the one-digit layout up to 9,
// the two-digit one from 10 on.
const Layout& pick(int j, const Layout& one, const Layout& two) {
  return j <= 9 ? one : two;
}

void task_batch(LineWriter& out) {
  static const char* const kLines[] = {
      "TBatch Batch1;",
      "Batch1 {",
      "TTaskAssembly Anfangslage;",
      "Anfangslage {",
      "\tOutState=\"InitState\";",
      "}",
      "TTaskIntegration Inte;",
      "Inte {",
      "\tInState=\"InitState\";",
      "\tStepTime=0.2;",
      "\tEndTime=10.0;",
      "}",
      "TTaskEquilibrium eqi;",
      "eqi {",
      "\tInState=\"InitState\";",
      "\tOutState=\"Equilibr\";",
      "\tRelativeError=1.e-5;",
      "\tAbsoluteError=1.e-5;",
      "\tDampingRatio=0.25;",
      "\tStrategy=\"Integration\";",
      "}",
      "TTaskEquilibrium TaskEquilibrium1;",
      "TaskEquilibrium1 {",
      "\tOutState=\"EquiN\";",
      "\tInState=\"Equilibr\";",
      "\tStartTime=0;",
      "\tStrategy=\"Newton\";",
      "}",
      "TTaskLinear Linear;",
      "Linear {",
      "\tInState=\"InitState\";",
      "\tStartTime=0;",
      "\tSteps=14;",
      "\tMode=1;",
      "}",
      "}",
  };
  for (const char* l : kLines) put(out, l);
}

void model_file(const BodyProps& BP, const BodyVec& POSX, const BodyVec& POSY, const BodyVec& POSZ,
                const BodyVec& CGX, const BodyVec& CGY, const BodyVec& CGZ, int NMASS,
                const std::string& B, const CommonArea& C, const DateTime& now, LineWriter& out) {
  static const Layout kBodyDecl1 = must_parse("(A15,I1,A1)");
  static const Layout kBodyDecl2 = must_parse("(A15,I2,A1)");
  static const Layout kBodyOpen1 = must_parse("(A9,I1,A2)");
  static const Layout kBodyOpen2 = must_parse("(A9,I2,A2)");
  static const Layout kFrame1 = must_parse("(A14,I1,A6)");
  static const Layout kFrame2 = must_parse("(A14,I2,A6)");
  static const Layout kBoxDecl1 = must_parse("(A15,I1,A6,I1,A11)");
  static const Layout kBoxDecl2 = must_parse("(A15,I2,A6,I2,A11)");
  static const Layout kBoxOpen1 = must_parse("(A8,I1,A2)");
  static const Layout kBoxOpen2 = must_parse("(A8,I2,A2)");
  static const Layout kConeDecl1 = must_parse("(A18,I1,A6,I1,A11,I1,A11)");
  static const Layout kConeDecl2 = must_parse("(A18,I2,A6,I2,A11,I2,A11)");
  static const Layout kSpringDecl11 = must_parse("(A20,I4,A6,I1,A11,I1,A6)");
  static const Layout kSpringDecl12 = must_parse("(A20,I4,A6,I1,A11,I2,A6)");
  static const Layout kSpringDecl22 = must_parse("(A20,I4,A6,I2,A11,I2,A6)");
  static const Layout kSpringOpen = must_parse("(A10,I4,A2)");

  const int n = bodies_in_store(NMASS);
  const DisplaySizes size = display_sizes(BP, POSX, POSY, POSZ, NMASS);
  const double r = size.radius;

  // Header.
  put(out, "//");
  put(out, "//  k a v i r V" KAVIR_VERSION " - Ergebnisse vom   : " + stamp_text(now));
  put(out, "//");
  // Imports.
  for (const char* lib :
       {"constants.def", "mbs.fun", "math.tpl", "geom.tpl", "mbs.tpl", "task.tpl"})
    put(out, std::string("IMPORT \"") + lib + "\";");
  // The task batch.
  task_batch(out);
  // Ground and container.
  put(out, "TBodyGround Fundament;");
  put(out, "TJointFixed Einspannung(Fundament.BFR," + B + ".Body_1.BFR);");
  put(out, "TContainer " + B + ";");
  put(out, B + " {");
  // The reference body.
  put(out, "   TBody Body_1;");
  put(out, "   Body_1 {");
  put(out, "           IC {");
  put(out, "               Pos={0, 0, 0};");
  put(out, "\t       }");
  put(out, "           COM={0, 0, 0};");
  put(out, "           Mass=0.001;");
  put(out, "           Inertia={{1e-006, 0, 0}, {0, 1e-006, 0},    {0,0, 1e-006}};");
  put(out, "              }");
  // The mass bodies.
  for (int i = 1; i <= n; ++i) {
    const int j = i + 1;
    put(out, write_layout(pick(j, kBodyDecl1, kBodyDecl2), {"    TBody Body_", j, ";"}));
    put(out, write_layout(pick(j, kBodyOpen1, kBodyOpen2), {"    Body_", j, " {"}));
    put(out, "           IC {");
    put(out, FreeLine()
                 .text("               Pos={")
                 .num(POSX(i))
                 .text(",")
                 .num(POSY(i))
                 .text(",")
                 .num(POSZ(i))
                 .text("};"));
    put(out, "              }");
    put(out, FreeLine()
                 .text("           COM={")
                 .num(CGX(i) - POSX(i))
                 .text(",")
                 .num(CGY(i) - POSY(i))
                 .text(",")
                 .num(CGZ(i) - POSZ(i))
                 .text("};"));
    put(out, FreeLine().text("           Mass=").num(BP(4 * i - 3)).text(";"));
    put(out, FreeLine()
                 .text("           Inertia=DiagMat3(")
                 .num(BP(4 * i - 2))
                 .text(",")
                 .num(BP(4 * i - 1))
                 .text(",")
                 .num(BP(4 * i))
                 .text(");"));
    put(out, "          }");
  }
  // The stiffness force over the frames Body_1 .. Body_(n+1).
  put(out, FreeLine().text("   TMultiFrameForce Stiffness(").num(n).text(",").text("Body_1.BFR,"));
  for (int i = 1; i <= n - 1; ++i)
    put(out, write_layout(pick(i + 1, kFrame1, kFrame2), {"         Body_", i + 1, ".BFR, "}));
  put(out, write_layout(pick(n + 1, kFrame1, kFrame2), {"         Body_", n + 1, ".BFR);"}));
  put(out, "\tStiffness {");
  put(out, "\t\tDampingSwitch=\"OFF\";");
  put(out, FreeLine().text("\t\tStiffness=ReadMatrix(\"").text(C.MATNAME.trimmed()).text("\");"));
  put(out, "\t\tNDisp={");
  for (int i = 1; i <= n; ++i) {
    put(out, FreeLine().num(POSX(i)).text(",").num(POSY(i)).text(",").num(POSZ(i)).text(
                 i < n ? ",0.0,0.0,0.0," : ",0.0,0.0,0.0 };"));
  }
  // Without a mass body (a count the optimization refuses) NDisp has no row
  // to close it; its closing brace stands alone so the block stays balanced.
  if (n < 1) put(out, " };");
  put(out, "                         }");
  // The boxes.
  for (int i = 1; i <= n; ++i) {
    const int j = i + 1;
    put(out, write_layout(pick(j, kBoxDecl1, kBoxDecl2),
                          {"    TIvBox Box_", j, "(Body_", j, ".COMFrame);"}));
    put(out, write_layout(pick(j, kBoxOpen1, kBoxOpen2), {"    Box_", j, " {"}));
    put(out, "          Mat {");
    put(out, "               DiffuseColor={0, 0, 1};");
    put(out, "              }");
    put(out, FreeLine().text("          R1=").num(size.edge(i)).text(";"));
    put(out, FreeLine().text("          R2=").num(size.edge(i)).text(";"));
    put(out, FreeLine().text("          R3=").num(size.edge(i)).text(";"));
    put(out, "         }");
  }
  // The cones from each node frame to its centre-of-mass frame.
  for (int i = 1; i <= n; ++i) {
    const int j = i + 1;
    put(out, write_layout(pick(j, kConeDecl1, kConeDecl2),
                          {"    TIvCone2 Cone_", j, "(Body_", j, ".BFR, Body_", j, ".COMFrame);"}));
    put(out, write_layout(pick(j, kBodyOpen1, kBodyOpen2), {"    Cone_", j, " {"}));
    put(out, "           Mat {");
    put(out, "                DiffuseColor={0, 0, 0};");
    put(out, "               }");
    put(out, FreeLine().text("           R1=").num(r).text(";"));
    put(out, FreeLine().text("           R2=").num(r).text(";"));
    put(out, "          }");
  }
  // The first spring.
  put(out, "   TIvSpring Spring_1(Body_1.BFR, Body_2.BFR);");
  put(out, "   Spring_1 {");
  put(out, "             Mat {");
  put(out, "                  DiffuseColor={1, 0, 0 };");
  put(out, "                 }");
  put(out, FreeLine().text("             Radius=").num(r).text(";"));
  put(out, "             LineWidth=1;");
  put(out, "            }");
  // The pair springs, numbered from 1001.
  int number = 1001;
  for (int j = 2; j <= n; ++j) {
    for (int k = j + 1; k <= n + 1; ++k) {
      const Layout& decl = k <= 9 ? kSpringDecl11 : (j <= 9 ? kSpringDecl12 : kSpringDecl22);
      put(out, write_layout(decl, {"   TIvSpring Spring_", number, "(Body_", j, ".BFR, Body_", k,
                                   ".BFR);"}));
      put(out, write_layout(kSpringOpen, {"   Spring_", number, " {"}));
      put(out, "               Mat {");
      put(out, "                    DiffuseColor={0, 1, 0};");
      put(out, "                   }");
      put(out, FreeLine().text("               Radius=").num(r).text(";"));
      put(out, "               LineWidth=2;");
      put(out, "              }");
      ++number;
    }
  }
  // The end.
  put(out, "}");
  put(out, "TTaskAssembly Assembly;");
  put(out, "TIvViewer view;");
}

}  // namespace

DisplaySizes display_sizes(const BodyProps& BP, const BodyVec& POSX, const BodyVec& POSY,
                           const BodyVec& POSZ, int NMASS) {
  DisplaySizes out;
  const int n = bodies_in_store(NMASS);
  // c_i = m_i^(1/3); a negative mass (never the result of a fit) counts as 0
  // rather than giving a NaN.
  BodyVec c;
  for (int i = 1; i <= n; ++i) {
    const double m = BP(4 * i - 3);
    c(i) = m > 0.0 ? std::pow(m, 1.0 / 3.0) : 0.0;
  }
  // The extremes start at +-1000 and 0 / 1000: bounds, not infinities.
  double xmax = -1000, ymax = -1000, zmax = -1000;
  double xmin = 1000, ymin = 1000, zmin = 1000;
  double cmax = 0, cmin = 1000;
  for (int i = 1; i <= n; ++i) {
    xmax = std::max(xmax, POSX(i));
    ymax = std::max(ymax, POSY(i));
    zmax = std::max(zmax, POSZ(i));
    xmin = std::min(xmin, POSX(i));
    ymin = std::min(ymin, POSY(i));
    zmin = std::min(zmin, POSZ(i));
    cmax = std::max(cmax, c(i));
    cmin = std::min(cmin, c(i));
  }
  const double L = std::max({xmax - xmin, ymax - ymin, zmax - zmin});
  // d = L / N and k = d / cmax. Without a body, or when every mass is 0
  // (cmax 0), there is nothing to scale: every edge and the radius stay 0.
  if (n < 1 || !(cmax > 0.0)) return out;
  const double d = L / n;
  const double k = d / cmax;
  for (int i = 1; i <= n; ++i) out.edge(i) = k * c(i);
  out.radius = 0.25 * k * cmin;
  return out;
}

std::string container_name(std::string_view model_file) {
  // The directory ends at the last separator: the backslash and, as for every
  // file name built on this host, the slash.
  const size_t slash = model_file.find_last_of("\\/");
  std::string_view base =
      slash == std::string_view::npos ? model_file : model_file.substr(slash + 1);
  const size_t dot = base.find_last_of('.');
  if (dot != std::string_view::npos) base = base.substr(0, dot);
  return std::string(base);
}

void VOR4SEQ(const BodyProps& BODYPROP, const BodyVec& POSX, const BodyVec& POSY,
             const BodyVec& POSZ, const BodyVec& CGX, const BodyVec& CGY, const BodyVec& CGZ,
             const int& NMASS, Text120& DIRNAME, Text120& FILENAME, const CommonArea& C, Io& io,
             int& RESULT) {
  RESULT = 0;
  if (create_job_file(io, kUnitMbs, DIRNAME, FILENAME, "mdl", "MBS model file") != 0) {
    RESULT = -9;
    return;
  }
  model_file(BODYPROP, POSX, POSY, POSZ, CGX, CGY, CGZ, NMASS, container_name(FILENAME.trimmed()),
             C, io.platform.clock.now(), *io.out[kUnitMbs]);
  if (!io.close_out(kUnitMbs)) RESULT = -9;
}

}  // namespace kavir
