#include "output/report.h"

#include <algorithm>
#include <vector>

#include "kavir_version.h"
#include "output/file_out.h"
#include "records/free_format.h"
#include "records/layout.h"
#include "run/parameter_labels.h"
#include "run/quantity_names.h"

namespace kavir {
namespace {

// The version cell of the header: the version and one blank.
const char* const kProgramVersion = KAVIR_VERSION " ";

// A text cut to 22 characters or blank-padded to them.
std::string code_field(std::string_view s) {
  std::string t(s.substr(0, std::min<size_t>(s.size(), 22)));
  t.resize(22, ' ');
  return t;
}

// A header label: the text blank-padded to 35 characters, then ": ".
std::string label(std::string_view text) {
  std::string t(text);
  if (t.size() < 35) t.resize(35, ' ');
  return t + ": ";
}

void put(FileOut& out, const FreeLine& line) {
  out.put(line);
}

void header_block(const ModelStore& S, const CommonArea& C, const DateTime& now, FileOut& out) {
  put(out, FreeLine().text("k a v i r - Rechnung    vom        : ").text(stamp_text(now)));
  put(out, FreeLine());
  put(out, FreeLine().text("Programmversion                    : ").text(kProgramVersion));
  put(out, FreeLine().text("Inputfilename                      : ").text(S.FILENAME.all()));
  put(out, FreeLine().text(label(kLabelNMASS)).num(S.NMASS));
  put(out, FreeLine().text(label(kLabelNEIG)).num(S.NEIG));
  put(out, FreeLine().text(label(kLabelKIND)).num(S.KIND));
  put(out, FreeLine().text(label(kLabelFECODE)).text(fe_code_text(C.FECODE)));
  put(out, FreeLine().text(label(kLabelMBSCODE)).text(mbs_code_text(C.MBSCODE)));
  put(out, FreeLine().text(label(kLabelNORM)).num(C.NORM));
  put(out, FreeLine().text(label(kLabelOBJFUN)).num(C.OBJFUN));
  put(out, FreeLine().text(label(kLabelMODPAR)).num(C.MODPAR));
  put(out, FreeLine().text(label(kLabelEPS0)).num(S.EPS0));
  put(out, FreeLine().text(label(kLabelMINMASS)).num(S.MINMASS));
  put(out, FreeLine().text(label(kLabelSAMPLE)).num(C.SAMPLE));
  put(out, FreeLine().text(label(kLabelShape)).num(from_stored_inverse(C.FORMINV)));
  put(out, FreeLine().text(label(kLabelStiffness)).num(from_stored_inverse(C.STIFFINV)));
  put(out, FreeLine());
  put(out, FreeLine().text("Optimierungsparameter eps (Ende  ) : ").num(S.EPSEND));
  if (S.CAUSE >= 1 && S.CAUSE <= 10) {
    put(out, FreeLine()
                 .text("Abbruchursache                     : ")
                 .text(kGlobalQuantityCell[S.CAUSE - 1]));
  } else if (S.CAUSE >= 11 && S.CAUSE <= S.NEIG + 10) {
    put(out,
        FreeLine().text("Abbruchursache                     : ").num(S.CAUSE - 10).text(". EF"));
  }
  put(out, FreeLine());
}

// What the mass table's values of quantity k measure, for a field too wide.
const char* remedy_of_quantity(int k) {
  return k == 1 ? kRemedyMass : kRemedyInertia;
}

void mass_table(const ModelStore& S, FileOut& out) {
  static const Layout kGlobalRow = must_parse("(A4,A1,2(2X,F10.4))");
  static const Layout kBothRow = must_parse("(A4,A1,2(2X,F10.4),A2,A4,I2,A2,2(F10.4))");
  put(out, FreeLine().text("          globale Massen    |              modale Massen "));
  put(out, FreeLine().text("     Vorgabe    | Ergebnis  |         Vorgabe   | Ergebnis"));
  put(out, FreeLine().text("________________|___________|___________________|__________"));
  for (int j = 1; j <= 10; ++j) {
    // Value 2 and 3 are the target and the achieved value of quantity j,
    // 8 and 9 those of the modal mass of eigenvector j.
    const auto name = [j](size_t k) {
      const int q = k < 8 ? j : 10 + j;
      return FieldName{
          std::string(k % 2 == 0 ? "target" : "achieved") + " value of " + quantity_name(q),
          remedy_of_quantity(q)};
    };
    if (j > S.NEIG || S.KIND == 0) {
      out.put(kGlobalRow, {kGlobalQuantityCell[j - 1], "|", S.TARGET(j), S.ACHIEVED(j)}, name);
    } else {
      out.put(kBothRow,
              {kGlobalQuantityCell[j - 1], "|", S.TARGET(j), S.ACHIEVED(j), "| ",
               kModalQuantityOpen, j, ")|", S.TARGET(10 + j), S.ACHIEVED(10 + j)},
              name);
    }
  }
  put(out, FreeLine());
}

void result_heading(const CommonArea& C, FileOut& out) {
  if (C.RETCODE == kRetcodeReview)
    put(out, FreeLine().text(" E r g e b n i s s e : WARNUNG:  Pr\xFC"
                             "fe Resultate !"));
  else
    put(out, FreeLine().text(" E   r   g   e   b   n   i   s   s   e   : "));
}

void body_table(const ModelStore& S, const BodyPositions& P, FileOut& out) {
  static const Layout kNumberRow = must_parse("(2A4,I5,5(6X,I4))");
  static const Layout kValueRow = must_parse("(A4,6(F10.6))");
  struct Row {
    const char* label;
    const char* what;  // what the row's values are, for a field too wide
    const char* remedy;
    double (*value)(const ModelStore&, const BodyPositions&, int);
  };
  static const Row kRows[13] = {
      {" m  ", "mass m", kRemedyMass,
       [](const ModelStore& s, const BodyPositions&, int i) { return s.BODYPROP(4 * i - 3); }},
      {"J_xx", "moment of inertia J_xx", kRemedyInertia,
       [](const ModelStore& s, const BodyPositions&, int i) { return s.BODYPROP(4 * i - 2); }},
      {"J_yy", "moment of inertia J_yy", kRemedyInertia,
       [](const ModelStore& s, const BodyPositions&, int i) { return s.BODYPROP(4 * i - 1); }},
      {"J_zz", "moment of inertia J_zz", kRemedyInertia,
       [](const ModelStore& s, const BodyPositions&, int i) { return s.BODYPROP(4 * i); }},
      {"x_0 ", "node position x_0", kRemedyLength,
       [](const ModelStore&, const BodyPositions& p, int i) { return p.POSX(i); }},
      {"y_0 ", "node position y_0", kRemedyLength,
       [](const ModelStore&, const BodyPositions& p, int i) { return p.POSY(i); }},
      {"z_0 ", "node position z_0", kRemedyLength,
       [](const ModelStore&, const BodyPositions& p, int i) { return p.POSZ(i); }},
      {" x  ", "centre of mass x", kRemedyLength,
       [](const ModelStore&, const BodyPositions& p, int i) { return p.CGX(i); }},
      {" y  ", "centre of mass y", kRemedyLength,
       [](const ModelStore&, const BodyPositions& p, int i) { return p.CGY(i); }},
      {" z  ", "centre of mass z", kRemedyLength,
       [](const ModelStore&, const BodyPositions& p, int i) { return p.CGZ(i); }},
      {"d_x ", "offset d_x", kRemedyLength,
       [](const ModelStore& s, const BodyPositions&, int i) { return s.OFFX(i); }},
      {"d_y ", "offset d_y", kRemedyLength,
       [](const ModelStore& s, const BodyPositions&, int i) { return s.OFFY(i); }},
      {"d_z ", "offset d_z", kRemedyLength,
       [](const ModelStore& s, const BodyPositions&, int i) { return s.OFFZ(i); }},
  };
  const int n = bodies_in_store(S.NMASS);
  for (int first = 1; first <= n; first += 6) {
    const int last = std::min(first + 5, n);
    std::vector<Field> numbers = {"Koer", "per "};
    std::vector<Field> nodes = {"Knot", "en  "};
    for (int i = first; i <= last; ++i) {
      numbers.emplace_back(i);
      nodes.emplace_back(S.NODENO(i));
    }
    // Value k >= 2 of the number rows, and k >= 1 of the value rows, is
    // body first + k - 2, first + k - 1.
    const auto body = [first](size_t k, size_t at) {
      return " of body " + std::to_string(first + static_cast<int>(k - at));
    };
    put(out, FreeLine());
    out.put(kNumberRow, numbers, [&](size_t k) {
      return FieldName{"body number" + body(k, 2), ""};
    });
    out.put(kNumberRow, nodes, [&](size_t k) {
      return FieldName{"node number" + body(k, 2), kRemedyNode};
    });
    put(out, FreeLine());
    for (const Row& row : kRows) {
      std::vector<Field> values = {row.label};
      for (int i = first; i <= last; ++i) values.emplace_back(row.value(S, P, i));
      out.put(kValueRow, values, [&](size_t k) {
        return FieldName{row.what + body(k, 1), row.remedy};
      });
    }
  }
}

}  // namespace

std::string fe_code_text(int FECODE) {
  return code_field(FECODE == 0 ? " Ansys 5.4  " : "");
}

std::string mbs_code_text(int MBSCODE) {
  switch (MBSCODE) {
    case 0:
      return code_field(" vorsla 3.0 ");
    case 1:
      return code_field(" vorsla 4.0 ");
    case -1:
      return code_field(" vorsla 3 und vorsla 4 ");
    default:
      return code_field("");
  }
}

void write_report(const ModelStore& S, const CommonArea& C, const BodyPositions& P,
                  const DateTime& now, LineWriter& listing, AsteriskFields* asterisks) {
  FileOut out(listing);
  header_block(S, C, now, out);
  mass_table(S, out);
  result_heading(C, out);
  body_table(S, P, out);
  if (asterisks) *asterisks = out.asterisks();
}

}  // namespace kavir
