/*
 * Builds the result page by appending strings: html_page writes the head, then either the failure
 * block or the sections one after the other, and each section reads its part of the JSON through
 * at. Number tables take two passes: column_format first looks at a whole column, then
 * number_cells writes each value in that shared format. The digits shown come from the decimal
 * text of number_text, cut up by decimal_of and rounded as text, not from binary arithmetic. No
 * call changes state that a later call depends on.
 */
#include "results/html_page.h"

#include <algorithm>
#include <cmath>

#include "results/code_meanings.h"
#include "results/svg_views.h"
#include "results/text_utf8.h"
#include "run/parameter_labels.h"

namespace kavir {

using nlohmann::json;

namespace {

// Numbers line up on the decimal point by standing in two cells: the whole
// part right-aligned in one, the point with the rest (and any exponent)
// left-aligned in the next, and the column heading spans both. The table
// lays the column pair out, so the point sits on the same vertical line in
// every row whatever the font, the number of decimals or the exponent;
// right-aligning one cell per number would line up only the last digits.
const char* const kStyle = R"(
body { font-family: "DejaVu Sans", Arial, sans-serif; font-size: 13px; color: #222; margin: 18px; }
h1 { font-size: 20px; letter-spacing: 0.2em; margin: 0 0 6px 0; }
h2 { font-size: 15px; border-bottom: 1px solid #888; margin: 22px 0 8px 0; }
table { border-collapse: collapse; }
td, th { padding: 2px 8px; text-align: right; border-bottom: 1px solid #ddd; white-space: nowrap; }
th { background: #f0f0f0; }
th.n { text-align: center; }
td.l, th.l { text-align: left; }
td.i, td.f { font-variant-numeric: tabular-nums; }
td.i { padding-right: 0; }
td.f { padding-left: 0; text-align: left; }
.warn { color: #b00000; font-weight: bold; }
.fail { border: 2px solid #b00000; padding: 8px; display: inline-block; }
.views { display: flex; flex-wrap: wrap; gap: 12px; }
.side { display: flex; flex-wrap: wrap; gap: 24px; align-items: flex-start; }
figure { margin: 0; }
figcaption { text-align: center; }
.frame { fill: #fbfbfb; stroke: #aaa; }
.axis { stroke: #555; stroke-width: 1; fill: none; }
.grid { stroke: #ddd; stroke-width: 1; }
.axislabel { font-size: 11px; fill: #555; }
.offset { stroke: #c05000; stroke-width: 1.5; }
.leader { stroke: #888; stroke-width: 0.6; }
.body { fill: #3a78c2; fill-opacity: 0.45; stroke: #1f4e8a; }
.node { fill: #000; }
.num { font-size: 10px; fill: #333; }
.mid { text-anchor: middle; }
.end { text-anchor: end; }
.light { fill: #fff; }
.band { fill: #cfe3cf; stroke: #6a9a6a; }
.target { stroke: #000; stroke-width: 2; }
.achieved { fill: #1f7a1f; }
.outside { fill: #c00000; }
.pass { fill: #3a78c2; }
.fe { fill: #fff; stroke: #1f4e8a; stroke-width: 2; }
.lumped { stroke: #c05000; stroke-width: 2.5; }
.pair { stroke: #999; stroke-width: 1; }
.note { color: #555; }
table.small td, table.small th { font-size: 11px; padding: 1px 6px; }
table.small td.i { padding-right: 0; }
table.small td.f { padding-left: 0; }
)";

std::string esc(const std::string& s) {
  return xml_escape(s);
}

// Strings come out escaped and without JSON quotes; other values, null included, go through
// number_text. The result is finished markup, so escaping it again would show the entities
// themselves.
std::string text_of(const json& v) {
  if (v.is_string()) return esc(v.get<std::string>());
  return esc(number_text(v));
}

// A row of a label and a text.
std::string row(const std::string& label, const std::string& value) {
  // Only the label is escaped here. The value goes in as markup, so the caller has to pass it
  // through text_of or esc first.
  return "<tr><td class=\"l\">" + esc(label) + "</td><td class=\"l\">" + value + "</td></tr>";
}

// A row of a label and a number (two cells), or of a label and a text in a
// table of such rows.
std::string number_row(const std::string& label, const json& v, const ColumnFormat& f) {
  return "<tr><td class=\"l\">" + esc(label) + "</td>" + number_cells(v, f) + "</tr>";
}
// The text spans two columns, so that this row is as wide as a number_row in the same table. As in
// row, value must already be escaped.
std::string text_row(const std::string& label, const std::string& value) {
  return "<tr><td class=\"l\">" + esc(label) + "</td><td class=\"l\" colspan=\"2\">" + value +
         "</td></tr>";
}

// The heading of a number column (it spans the column's two cells).
std::string number_head(const std::string& text) {
  return "<th class=\"n\" colspan=\"2\">" + esc(text) + "</th>";
}

// A missing key, or a j that is no object, gives a shared null that lives as long as the program.
// Calls can therefore be nested: at(at(r, "program"), "version") is null when either level is
// missing. A found member is returned by reference into j, so j has to outlive the result.
const json& at(const json& j, const char* key) {
  static const json kNull;
  return j.is_object() && j.contains(key) ? j[key] : kNull;
}

// The format of the column that pick takes from each row.
template <class Pick>
ColumnFormat format_of(const json& rows, Pick pick) {
  // The picked values are copied, because pick may build its result on the spot, as the null for a
  // missing band is.
  std::vector<json> values;
  // Anything but an array leaves the list empty, which gives the default format.
  if (rows.is_array())
    for (const json& r : rows) values.push_back(pick(r));
  return column_format(values);
}

std::string parameters(const json& p) {
  struct Label {
    const char* key;
    const char* text;
  };
  // The order here is the order of the rows on the page.
  static const Label kLabels[] = {
      {"NMASS", kLabelNMASS},     {"NEIG", kLabelNEIG},   {"KIND", kLabelKIND},
      {"NVAR", kLabelNVAR},       {"NSTEP", kLabelNSTEP}, {"FECODE", kLabelFECODE},
      {"MBSCODE", kLabelMBSCODE}, {"NORM", kLabelNORM},   {"OBJFUN", kLabelOBJFUN},
      {"MODPAR", kLabelMODPAR},   {"EPS0", kLabelEPS0},   {"MINMASS", kLabelMINMASS},
      {"SAMPLE", kLabelSAMPLE},   {"shape", kLabelShape}, {"stiffness", kLabelStiffness}};
  // All parameters stand in one column, so one format is worked out over all of them before the
  // first row is written.
  std::vector<json> values;
  for (const Label& l : kLabels) values.push_back(at(p, l.key));
  const ColumnFormat f = column_format(values);
  // Beside each coded parameter what its value means.
  std::string s = "<table>";
  for (const Label& l : kLabels)
    s += "<tr><td class=\"l\">" + esc(l.text) + "</td>" + number_cells(at(p, l.key), f) +
         "<td class=\"l note\">" + esc(parameter_meaning(l.key, at(p, l.key))) + "</td></tr>";
  return s + "</table>";
}

// What a quantity of the mass table measures, by its index. The program has
// no units of its own: every value is in the units of the FE model.
const char* dimension(int index) {
  // Index 0, which quantities uses for a missing index, falls through to the empty text.
  if (index == 1) return "Masse";
  if (index >= 2 && index <= 4) return "Masse \xC2\xB7 Laenge";
  if (index >= 5 && index <= 10) return "Masse \xC2\xB7 Laenge\xC2\xB2";
  if (index > 10) return "modale Masse";
  return "";
}

std::string quantities(const json& q) {
  std::string s = "<table><tr><th class=\"l\">Groesse</th><th class=\"l\">Dimension</th>" +
                  number_head("Vorgabe") + number_head("Ergebnis") + number_head("Band unten") +
                  number_head("Band oben") + "<th class=\"l\">Vorgabe | Band | Ergebnis</th></tr>";
  // The inner lambda captures e by value because it is used after the outer call has returned. A
  // band that is not a pair gives null, which column_format passes over.
  const auto band_end = [](size_t e) {
    return [e](const json& x) {
      const json& b = at(x, "band");
      return b.is_array() && b.size() == 2 ? b[e] : json();
    };
  };
  const ColumnFormat target = format_of(q, [](const json& x) { return at(x, "target"); });
  const ColumnFormat achieved = format_of(q, [](const json& x) { return at(x, "achieved"); });
  const ColumnFormat lower = format_of(q, band_end(0)), upper = format_of(q, band_end(1));
  for (const json& x : q) {
    const json& band = at(x, "band");
    // Only a boolean true counts as fitted; a missing entry is treated as not fitted.
    const bool fitted = at(x, "fitted").is_boolean() && at(x, "fitted").get<bool>();
    const bool has_band = band.is_array() && band.size() == 2;
    const int index = at(x, "index").is_number_integer() ? at(x, "index").get<int>() : 0;
    s += "<tr><td class=\"l\">" + text_of(at(x, "name")) + "</td><td class=\"l\">" +
         dimension(index) + "</td>" + number_cells(at(x, "target"), target) +
         number_cells(at(x, "achieved"), achieved);
    // The two band ends take two cells each. Without a band one cell of colspan 4 replaces them,
    // which keeps the bar in the last column; it stays empty when the quantity is marked as
    // fitted.
    if (has_band)
      s += number_cells(band[0], lower) + number_cells(band[1], upper);
    else
      s += "<td class=\"note\" colspan=\"4\">" + std::string(fitted ? "" : "nicht angepasst") +
           "</td>";
    s += "<td class=\"l\">" + band_bar(x) + "</td></tr>";
  }
  return s + "</table>";
}

// The smallest eps the bisection of a pass tries: EPS0 after NSTEP steps
// towards 0, each to mid + (hi - mid) * SAMPLE with mid = hi / 2; 0 when the
// parameters are not there.
double bisection_floor(const json& parameters) {
  const json &eps0 = at(parameters, "EPS0"), &nstep = at(parameters, "NSTEP"),
             &sample = at(parameters, "SAMPLE");
  if (!eps0.is_number() || !nstep.is_number_integer() || !sample.is_number()) return 0.0;
  // With SAMPLE 0 each step halves eps: EPS0 1 and NSTEP 3 give 0.125. With SAMPLE 0.5 the factor
  // per step is 0.75. A negative NSTEP counts as no step and gives EPS0 itself.
  return eps0.get<double>() *
         std::pow(0.5 * (1.0 + sample.get<double>()), std::max(0, nstep.get<int>()));
}

// A floor of 0 means that bisection_floor had no parameters to work with, so nothing is ever at
// it. The relative margin of 1e-9 absorbs rounding differences between the stored eps and the
// product computed with pow.
bool at_floor(double eps, double floor) {
  return floor > 0.0 && eps <= floor * (1.0 + 1e-9);
}

std::string eps_section(const json& j) {
  const json& eps = at(j, "eps");
  const double floor = bisection_floor(at(j, "parameters"));
  const json& end = at(eps, "end");
  const bool end_at_floor = end.is_number() && at_floor(end.get<double>(), floor);
  // Beside it eps* of the pass the result comes from (the last pass that
  // reached the end eps): how close the bisection came to the best band.
  const json &passes_end = at(eps, "passes"), &stars = at(eps, "star");
  json star_end;
  // The two lists can be matched by index only when they are equally long; otherwise eps* stays
  // null. The loop runs on after a match so that the last one wins: passes 0.25, 0.125, 0.125 with
  // end 0.125 take the third entry of star. The comparison is exact, without a margin.
  if (passes_end.is_array() && stars.is_array() && stars.size() == passes_end.size())
    for (size_t p = 0; p < passes_end.size(); ++p)
      if (passes_end[p] == end) star_end = stars[p];
  // The three values stand below each other in one column and therefore share a format.
  const ColumnFormat f = column_format({at(eps, "start"), end, star_end});
  std::string s = "<table>";
  s += number_row("Optimierungsparameter eps (Beginn)", at(eps, "start"), f);
  s += number_row("Optimierungsparameter eps (Ende  )", end, f);
  // An eps* the run did not determine says why.
  std::string star_note;
  // The order of the reasons matters: an end at the floor is reported first, even when
  // results_to_check is set as well. A missing results_to_check is null, which is not equal to
  // true, and so leads to the last reason.
  if (!star_end.is_number())
    star_note = end_at_floor
                    ? "nicht bestimmt: schon das kleinste eps der Halbierung ist erreichbar, "
                      "eps* liegt darunter"
                : at(j, "results_to_check") == true
                    ? "nicht bestimmt: der Durchlauf endet nach der ersten Loesung"
                    : "nicht bestimmt: eps (Ende) kommt aus der Halbierung allein";
  s += "<tr><td class=\"l\">kleinstes erreichbares eps* (Durchlauf des Ergebnisses)</td>" +
       number_cells(star_end, f) + "<td class=\"l note\">" + esc(star_note) + "</td></tr>";
  const json& cause = at(j, "termination_cause");
  if (cause.is_object()) {
    // An index above 10 names an eigenvector, so 12 is shown as "2. EF"; smaller ones, and the 0
    // used when there is no index, show the name from the document.
    const int k = cause.value("index", 0);
    s += text_row("Abbruchursache",
                  k > 10 ? std::to_string(k - 10) + ". EF" : text_of(at(cause, "name")));
  }
  s += "</table>";
  const json& passes = at(eps, "passes");
  // The test for an empty list comes before the subtraction because size() is unsigned and 0 - 1
  // would wrap to a huge number.
  s += "<p>eps je Durchlauf (Durchlauf 0 bis " +
       std::to_string(passes.is_array() && !passes.empty() ? passes.size() - 1 : 0) +
       "; eps ist dimensionslos)</p>";
  s += pass_chart(passes);
  // Bars all alike say why.
  if (passes.is_array() && passes.size() > 1 &&
      std::all_of(passes.begin(), passes.end(), [&](const json& p) { return p == passes[0]; }))
    s += std::string("<p class=\"note\">Alle Durchlaeufe gleich: ") +
         (end_at_floor ? "schon Durchlauf 0 erreicht das kleinste eps der Halbierung (eps "
                         "(Beginn) nach allen Schritten von eps), und kein Durchlauf kommt "
                         "darunter."
                       : "die Variationsdurchlaeufe finden kein kleineres eps.") +
         "</p>";
  // Up to 50 passes are also listed in a table; a longer run has the chart alone.
  if (passes.is_array() && passes.size() <= 50) {
    const ColumnFormat pf = format_of(passes, [](const json& p) { return p; });
    s += "<table><tr><th>Durchlauf</th>" + number_head("eps") + "</tr>";
    for (size_t p = 0; p < passes.size(); ++p)
      s += "<tr><td>" + std::to_string(p) + "</td>" + number_cells(passes[p], pf) + "</tr>";
    s += "</table>";
  }
  return s;
}

std::string bodies_table(const json& bodies) {
  std::string s = "<table class=\"small\"><tr><th>Koerper</th><th>Knoten</th>" +
                  number_head("Masse m") + number_head("J_xx") + number_head("J_yy") +
                  number_head("J_zz") + number_head("d_x") + number_head("d_y") +
                  number_head("d_z") + "</tr>";
  // The c-th of a body's three values under key.
  const auto part = [](const char* key, size_t c) {
    // Gives null unless the entry has exactly three values. The cells below read through the same
    // function as the formats, so both see the same null for an incomplete body.
    return [key, c](const json& b) {
      const json& v = at(b, key);
      return v.is_array() && v.size() == 3 ? v[c] : json();
    };
  };
  const ColumnFormat mass = format_of(bodies, [](const json& b) { return at(b, "mass"); });
  // Each component has its own format, so a tiny d_x does not push d_y or d_z into powers of ten.
  ColumnFormat moments[3], offsets[3];
  for (size_t c = 0; c < 3; ++c) {
    moments[c] = format_of(bodies, part("moments", c));
    offsets[c] = format_of(bodies, part("offset", c));
  }
  for (const json& b : bodies) {
    s += "<tr><td>" + text_of(at(b, "number")) + "</td><td>" + text_of(at(b, "node")) + "</td>";
    s += number_cells(at(b, "mass"), mass);
    for (size_t c = 0; c < 3; ++c) s += number_cells(part("moments", c)(b), moments[c]);
    for (size_t c = 0; c < 3; ++c) s += number_cells(part("offset", c)(b), offsets[c]);
    s += "</tr>";
  }
  return s + "</table>";
}

std::string dynamic_section(const json& d) {
  // Only "done" leads to the tables. "failed" is shown as a warning, and every other state, a
  // missing one included, as a plain note that no check was made.
  const std::string state = at(d, "state").is_string() ? at(d, "state").get<std::string>() : "";
  std::string s;
  if (state != "done") {
    s += "<p class=\"" + std::string(state == "failed" ? "warn" : "note") + "\">" +
         (state == "failed" ? "Kontrolle nicht moeglich: " : "Keine Kontrolle: ") +
         text_of(at(d, "reason")) + "</p>";
    return s;
  }
  // A finished check can carry a reason too; it then stands as a remark above the tables.
  if (at(d, "reason").is_string()) s += "<p class=\"note\">" + text_of(at(d, "reason")) + "</p>";
  const json& rigid = at(d, "rigid_body_modes");
  // A missing or non-integer count is treated like 0, so the page then says nothing about
  // rigid-body modes and leaves out the word "elastische" further down.
  const bool free = rigid.is_number_integer() && rigid.get<int>() > 0;
  s += "<p>Eigenfrequenzen des Ersatzmodells (" + text_of(at(d, "dof")) +
       " Freiheitsgrade) gegen die FE-Eigenfrequenzen</p>";
  if (free)
    s += "<p class=\"note\">Starrkoerpermoden ausgelassen: " + text_of(rigid) +
         " (die Steifigkeitsmatrix haelt das Modell nicht fest); verglichen werden die "
         "elastischen Eigenformen, gepaart nach dem MAC</p>";
  s += "<div class=\"side\"><table><tr><th>EF</th><th>EF Ersatzmodell</th>" +
       number_head("FE [Hz]") + number_head("Ersatzmodell [Hz]") +
       number_head("rel. Abweichung [\xE2\x80\x93]") + "<th class=\"l\">Hinweis</th></tr>";
  const json& modes = at(d, "modes");
  // The three columns are formatted separately, since a relative deviation is usually far smaller
  // than the frequencies beside it and would otherwise force them all into powers of ten.
  const ColumnFormat fe = format_of(modes, [](const json& m) { return at(m, "fe_hz"); });
  const ColumnFormat lumped = format_of(modes, [](const json& m) { return at(m, "lumped_hz"); });
  const ColumnFormat diff = format_of(modes, [](const json& m) { return at(m, "rel_diff"); });
  for (const json& m : modes)
    s += "<tr><td>" + text_of(at(m, "k")) + "</td><td>" + text_of(at(m, "lumped_mode")) + "</td>" +
         number_cells(at(m, "fe_hz"), fe) + number_cells(at(m, "lumped_hz"), lumped) +
         number_cells(at(m, "rel_diff"), diff) + "<td class=\"l note\">" +
         (at(m, "note").is_string() ? text_of(at(m, "note")) : std::string()) + "</td></tr>";
  s += "</table>" + frequency_plot(at(d, "modes")) + "</div>";
  s += std::string("<p>MAC-Matrix (massengewichtet): FE-Eigenvektor k (Zeilen) gegen ") +
       (free ? "elastische " : "") + "Eigenform j des Ersatzmodells (Spalten)</p>";
  s += mac_map(at(d, "mac"));
  return s;
}

// The decimal digits of a finite, non-zero value as JOB.json writes it:
// value = (negative ? -1 : 1) * d1.d2d3... * 10^exp, digits without leading
// zeros.
struct Decimal {
  bool negative = false;
  // Empty in a default Decimal, which page_number uses to mark a value below the last decimal of
  // its column.
  std::string digits;
  int exp = 0;
};

// Collects the digits without the point and remembers where the point stood. "0.0304" gives the
// digits 00304 with the point after 1; dropping the 2 leading zeros leaves 304 and the exponent 1
// - 2 - 1 = -2, that is 3.04e-2. The characters are not checked, so the text must be a plain
// decimal number with an optional exponent.
Decimal decimal_of(const std::string& text) {
  Decimal d;
  size_t i = 0;
  if (i < text.size() && text[i] == '-') {
    d.negative = true;
    ++i;
  }
  std::string all;
  int before_point = -1;
  for (; i < text.size() && text[i] != 'e' && text[i] != 'E'; ++i) {
    if (text[i] == '.')
      before_point = static_cast<int>(all.size());
    else
      all += text[i];
  }
  // Without a point the number ends where the point would be: "42" has it after 2 digits, which
  // gives the exponent 1.
  if (before_point < 0) before_point = static_cast<int>(all.size());
  int e10 = 0;
  if (i < text.size()) {
    ++i;
    // The sign is noted before it is skipped, because the digit loop that follows accepts digits
    // only.
    const bool minus = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    for (; i < text.size(); ++i) e10 = 10 * e10 + (text[i] - '0');
    if (minus) e10 = -e10;
  }
  // For a text of zeros alone find_first_not_of returns npos, and substr would throw on it. Taking
  // the minimum with the size gives empty digits instead.
  const size_t zeros = std::min(all.find_first_not_of('0'), all.size());
  d.digits = all.substr(zeros);
  d.exp = before_point - static_cast<int>(zeros) - 1 + e10;
  return d;
}

// "×10" and the exponent in superscript digits.
std::string power_of_ten(int e) {
  static const char* const kDigit[10] = {
      "\xE2\x81\xB0", "\xC2\xB9",     "\xC2\xB2",     "\xC2\xB3",     "\xE2\x81\xB4",
      "\xE2\x81\xB5", "\xE2\x81\xB6", "\xE2\x81\xB7", "\xE2\x81\xB8", "\xE2\x81\xB9"};
  // The literal is kept in two pieces because a hex escape takes in every hex digit that follows;
  // written as one, the 1 and 0 would become part of the escape.
  std::string s = std::string("\xC3\x97") + "10";
  if (e < 0) s += "\xE2\x81\xBB";
  // The digits are taken from the absolute value, since the superscript minus is already written
  // and '-' has no entry in the table.
  for (char c : std::to_string(e < 0 ? -e : e)) s += kDigit[c - '0'];
  return s;
}

// d rounded half away from zero to n significant digits (n >= 1), a carry
// raising the exponent; then padded with zeros to n digits.
Decimal rounded(Decimal d, size_t n) {
  if (d.digits.size() > n) {
    // The first dropped digit decides alone; for rounding half away from zero the digits behind it
    // make no difference.
    const bool up = d.digits[n] >= '5';
    d.digits.resize(n);
    if (up) {
      // Trailing nines turn into zeros until a digit can be raised: 1996 cut to three digits goes
      // from 199 to 200. If all are nines, k reaches 0 and a 1 moves in front: 9999995 cut to six
      // digits becomes 100000 with the exponent one higher.
      size_t k = n;
      while (k > 0 && d.digits[k - 1] == '9') d.digits[--k] = '0';
      if (k == 0) {
        d.digits = "1" + d.digits.substr(0, n - 1);
        ++d.exp;
      } else {
        ++d.digits[k - 1];
      }
    }
  }
  // Pads short numbers: 15 becomes 150000 for n = 6. After a cut the length is already n and
  // nothing changes.
  d.digits.resize(n, '0');
  return d;
}

constexpr size_t kDigits = 6;  // significant digits of every number shown

}  // namespace

ColumnFormat column_format(const std::vector<json>& values) {
  int lo = 0, hi = 0;
  bool any = false;
  for (const json& v : values) {
    // Skips integers as well as null and text, since number_cells writes integers without a
    // format.
    if (!v.is_number_float()) continue;
    const double x = v.get<double>();
    if (!std::isfinite(x) || x == 0.0) continue;
    // The exponent is taken after rounding, because rounding can move a value into the next
    // decade: 999999.5 shows as 1.00000 times 10 to the 6th and must count as exponent 6, not 5.
    const int e = rounded(decimal_of(number_text(v)), kDigits).exp;
    lo = any ? std::min(lo, e) : e;
    hi = any ? std::max(hi, e) : e;
    any = true;
  }
  if (!any) return {};
  // The smallest value sets the decimals. With 0.0821381 beside 23.2691 lo is -2 and the column
  // gets 5 + 2 = 7 decimals, so they read 0.0821381 and 23.2691000. Since lo lies between -3 and 5
  // here, decimals stays between 0 and 8. The cast keeps the subtraction signed.
  if (lo >= -3 && hi <= 5 && hi - lo <= 3) return {true, static_cast<int>(kDigits) - 1 - lo};
  return {false, 0};
}

PageNumber page_number(double v) {
  return page_number(v, column_format({json(v)}));
}

PageNumber page_number(double v, const ColumnFormat& f) {
  // NaN and the infinities have no decimal digits, so they must be dealt with before decimal_of
  // sees a text. Negative zero also compares equal to 0.0 and loses its sign.
  if (std::isnan(v)) return {"\xE2\x80\x93", ""};
  if (std::isinf(v)) return {v < 0 ? "-\xE2\x88\x9E" : "\xE2\x88\x9E", ""};
  if (v == 0.0) return {"0", ""};
  const Decimal exact = decimal_of(number_text(json(v)));
  const std::string sign = exact.negative ? "-" : "";
  if (!f.fixed) {
    const Decimal d = rounded(exact, kDigits);
    return {sign + d.digits.substr(0, 1), "." + d.digits.substr(1) + power_of_ten(d.exp)};
  }
  // Fixed: as many significant digits as reach the column's last decimal. A
  // value too small for the column's decimals shows as 0 with them.
  const int wanted = exact.exp + 1 + f.decimals;
  Decimal d = wanted >= 1 ? rounded(exact, static_cast<size_t>(wanted)) : Decimal{};
  // A carry adds a digit before the point, while rounded still returns only the wanted number.
  // 9.9999996 with 5 decimals becomes 100000 with exponent 1; the extra zero completes it to
  // 10.00000.
  if (wanted >= 1 && d.exp + 1 + f.decimals > wanted) d.digits += '0';  // a carry
  const std::string fraction_zeros = f.decimals > 0 ? "." + std::string(f.decimals, '0') : "";
  if (d.digits.empty()) return {sign + "0", fraction_zeros};
  // The digits before the point number one more than the exponent. With no decimals the point is
  // left out as well.
  if (d.exp >= 0) {
    const size_t w = static_cast<size_t>(d.exp) + 1;
    return {sign + d.digits.substr(0, w), f.decimals > 0 ? "." + d.digits.substr(w) : ""};
  }
  // Below 1 the zeros between the point and the first digit are put back: exponent -3 needs two,
  // so 304040 becomes .00304040.
  return {sign + "0", "." + std::string(static_cast<size_t>(-d.exp - 1), '0') + d.digits};
}

std::string number_cells(const json& v) {
  return number_cells(v, column_format({v}));
}

std::string number_cells(const json& v, const ColumnFormat& f) {
  // The dash stays for everything that is not a number: null, text and booleans.
  PageNumber n{"\xE2\x80\x93", ""};
  std::string title;
  if (v.is_number_integer()) {
    n = {v.dump(), ""};
    title = v.dump();
  } else if (v.is_number_float()) {
    const double x = v.get<double>();
    n = page_number(x, f);
    // NaN and the infinities get no title.
    if (std::isfinite(x)) title = number_text(v);
  }
  // Both cells carry the same title, so the full value appears whichever half is pointed at.
  const std::string t = title.empty() ? "" : " title=\"" + esc(title) + "\"";
  return "<td class=\"i\"" + t + ">" + esc(n.whole) + "</td><td class=\"f\"" + t + ">" +
         esc(n.fraction) + "</td>";
}

std::string html_page(const json& r) {
  // Already escaped by text_of, and therefore put into the title and the row below without esc.
  const std::string job = text_of(at(r, "job"));
  std::string s =
      "<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"de\">\n<head>\n"
      "<meta charset=\"utf-8\"/>\n<title>kavir: " +
      job + "</title>\n<style>" + kStyle + "</style>\n</head>\n<body>\n";
  s += "<h1>k a v i r - Rechnung</h1>\n<table>";
  s += row("Programmversion", text_of(at(at(r, "program"), "version")));
  s += row("Job", job);
  const std::string code_meaning = return_code_meaning(at(r, "return_code"));
  s += row("Rueckkehrcode", text_of(at(r, "return_code")) +
                                (code_meaning.empty() ? "" : " (" + esc(code_meaning) + ")"));
  // The MuJoCo model beside the MBS files, or why there is none.
  const json& mujoco = at(r, "mujoco");
  // The file name has precedence over the fault. When neither is a string, the row is left out.
  if (at(mujoco, "file").is_string())
    s += row("MuJoCo-Modell", text_of(at(mujoco, "file")));
  else if (at(mujoco, "fault").is_string())
    s += row("MuJoCo-Modell", "nicht geschrieben: " + text_of(at(mujoco, "fault")));
  s += "</table>\n";
  const json& failure = at(r, "failure");
  if (failure.is_object()) {
    s += "<p class=\"fail\">Abbruch in der Stufe " + text_of(at(failure, "stage")) + ": " +
         text_of(at(failure, "text")) + " (Rueckkehrcode " + text_of(at(r, "return_code")) +
         ", Status " + text_of(at(failure, "status")) + ", Einheit " +
         text_of(at(failure, "unit")) + ")</p>\n";
    // The file at fault, the line it ended at and the system's reason, as
    // the result file holds them.
    s += "<table>";
    if (at(failure, "file").is_string()) s += row("Datei", text_of(at(failure, "file")));
    if (at(failure, "line").is_number()) s += row("Zeile", text_of(at(failure, "line")));
    if (at(failure, "reason").is_string()) s += row("Grund", text_of(at(failure, "reason")));
    s += row("Meldung", text_of(at(failure, "message")));
    s += "</table>\n";
    // A failed run ends here, so the sections below never see a document without results. This
    // return has to close body and html itself, just as the last one does.
    return s + "</body>\n</html>\n";
  }
  // The literal is split after the escape because the letters f and e are hex digits and would
  // otherwise be read as part of it.
  if (at(r, "results_to_check").is_boolean() && at(r, "results_to_check").get<bool>())
    s += "<p class=\"warn\">E r g e b n i s s e : WARNUNG: Pr\xC3\xBC"
         "fe Resultate !</p>\n";
  s += "<h2>Parameter</h2>\n" + parameters(at(r, "parameters")) + "\n";
  s += "<h2>Koerper und Knoten</h2>\n<div class=\"views\">";
  const json& bodies = at(r, "bodies");
  // The two numbers pick the coordinates to draw across and up: 0 is x, 1 is y and 2 is z.
  s += body_view(bodies, 0, 1, "x-y-Ebene (Blick in -z)");
  s += body_view(bodies, 0, 2, "x-z-Ebene (Blick in +y)");
  s += body_view(bodies, 1, 2, "y-z-Ebene (Blick in -x)");
  s += "</div>\n<p class=\"note\">Kreisflaeche proportional zur Masse, am Schwerpunkt; Punkt: "
       "Knoten; Linie: Versatz d des Schwerpunkts.</p>\n";
  s += bodies_table(bodies) + "\n";
  s += "<p class=\"note\">Masse m, Eigentraegheitsmomente J um den Schwerpunkt und Versatz d "
       "(Schwerpunkt minus Knoten) in den Einheiten des FE-Modells. Zahlen mit sechs "
       "geltenden Ziffern; der volle Wert erscheint beim Zeigen auf die Zahl.</p>\n";
  s += "<h2>Globale und modale Massen: Vorgabe, Band bei eps (Ende) und Ergebnis</h2>\n";
  s += quantities(at(r, "quantities")) + "\n";
  s += "<h2>Optimierungsparameter eps</h2>\n" + eps_section(r) + "\n";
  s += "<h2>Dynamische Kontrolle</h2>\n" + dynamic_section(at(r, "dynamic_check")) + "\n";
  return s + "</body>\n</html>\n";
}

}  // namespace kavir
