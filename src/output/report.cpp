#include "output/report.h"

#include <algorithm>
#include <vector>

#include "kavir_version.h"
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

void put(LineWriter& out, const FreeLine& line) {
  out.write_line(line.str());
}

void put(LineWriter& out, const std::vector<std::string>& lines) {
  for (const auto& l : lines) out.write_line(l);
}

void header_block(const ModelStore& S, const CommonArea& C, const DateTime& now, LineWriter& out) {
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

void mass_table(const ModelStore& S, LineWriter& out) {
  static const Layout kGlobalRow = must_parse("(A4,A1,2(2X,F10.4))");
  static const Layout kBothRow = must_parse("(A4,A1,2(2X,F10.4),A2,A4,I2,A2,2(F10.4))");
  put(out, FreeLine().text("          globale Massen    |              modale Massen "));
  put(out, FreeLine().text("     Vorgabe    | Ergebnis  |         Vorgabe   | Ergebnis"));
  put(out, FreeLine().text("________________|___________|___________________|__________"));
  for (int j = 1; j <= 10; ++j) {
    if (j > S.NEIG || S.KIND == 0) {
      put(out,
          write_layout(kGlobalRow, {kGlobalQuantityCell[j - 1], "|", S.TARGET(j), S.ACHIEVED(j)}));
    } else {
      put(out, write_layout(kBothRow,
                            {kGlobalQuantityCell[j - 1], "|", S.TARGET(j), S.ACHIEVED(j), "| ",
                             kModalQuantityOpen, j, ")|", S.TARGET(10 + j), S.ACHIEVED(10 + j)}));
    }
  }
  put(out, FreeLine());
}

void result_heading(const CommonArea& C, LineWriter& out) {
  if (C.RETCODE == kRetcodeReview)
    put(out, FreeLine().text(" E r g e b n i s s e : WARNUNG:  Pr\xFC"
                             "fe Resultate !"));
  else
    put(out, FreeLine().text(" E   r   g   e   b   n   i   s   s   e   : "));
}

void body_table(const ModelStore& S, const BodyPositions& P, LineWriter& out) {
  static const Layout kNumberRow = must_parse("(2A4,I5,5(6X,I4))");
  static const Layout kValueRow = must_parse("(A4,6(F10.6))");
  struct Row {
    const char* label;
    double (*value)(const ModelStore&, const BodyPositions&, int);
  };
  static const Row kRows[13] = {
      {" m  ",
       [](const ModelStore& s, const BodyPositions&, int i) { return s.BODYPROP(4 * i - 3); }},
      {"J_xx",
       [](const ModelStore& s, const BodyPositions&, int i) { return s.BODYPROP(4 * i - 2); }},
      {"J_yy",
       [](const ModelStore& s, const BodyPositions&, int i) { return s.BODYPROP(4 * i - 1); }},
      {"J_zz", [](const ModelStore& s, const BodyPositions&, int i) { return s.BODYPROP(4 * i); }},
      {"x_0 ", [](const ModelStore&, const BodyPositions& p, int i) { return p.POSX(i); }},
      {"y_0 ", [](const ModelStore&, const BodyPositions& p, int i) { return p.POSY(i); }},
      {"z_0 ", [](const ModelStore&, const BodyPositions& p, int i) { return p.POSZ(i); }},
      {" x  ", [](const ModelStore&, const BodyPositions& p, int i) { return p.CGX(i); }},
      {" y  ", [](const ModelStore&, const BodyPositions& p, int i) { return p.CGY(i); }},
      {" z  ", [](const ModelStore&, const BodyPositions& p, int i) { return p.CGZ(i); }},
      {"d_x ", [](const ModelStore& s, const BodyPositions&, int i) { return s.OFFX(i); }},
      {"d_y ", [](const ModelStore& s, const BodyPositions&, int i) { return s.OFFY(i); }},
      {"d_z ", [](const ModelStore& s, const BodyPositions&, int i) { return s.OFFZ(i); }},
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
    put(out, FreeLine());
    put(out, write_layout(kNumberRow, numbers));
    put(out, write_layout(kNumberRow, nodes));
    put(out, FreeLine());
    for (const Row& row : kRows) {
      std::vector<Field> values = {row.label};
      for (int i = first; i <= last; ++i) values.emplace_back(row.value(S, P, i));
      put(out, write_layout(kValueRow, values));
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
                  const DateTime& now, LineWriter& out) {
  header_block(S, C, now, out);
  mass_table(S, out);
  result_heading(C, out);
  body_table(S, P, out);
}

}  // namespace kavir
