/*
 * Tests the page, its number cells and the frequency plot as text: a store or a JSON document is
 * rendered and the string is searched or compared piece by piece. xml_fault stands in for an XML
 * parser, small_store and small_check supply a run that a test then alters, and visible_text
 * reduces a page to what a person reads. Exact markup and rounding are pinned, so a changed
 * attribute, label or number of decimals shows up here.
 */
#include "results/html_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "results/json_result.h"
#include "results/svg_views.h"

namespace kavir {
namespace {

// A small XML well-formedness check: balanced elements, quoted attributes
// without '<', no repeated attribute, only the five XML entities and
// character references. Empty when the text is well-formed.
std::string xml_fault(std::string_view s) {
  const auto name_char = [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == ':' || c == '-' ||
           c == '.';
  };
  // Takes the position of an '&' and looks at what lies between it and the next ';'. Names outside
  // the five known ones fail, "&nbsp;" among them, because XML does not define them without a DTD.
  const auto entity_ok = [&](size_t at) {
    const size_t end = s.find(';', at);
    if (end == std::string_view::npos) return false;
    const std::string_view e = s.substr(at + 1, end - at - 1);
    static const std::set<std::string_view> kNamed = {"amp", "lt", "gt", "quot", "apos"};
    if (kNamed.count(e)) return true;
    // Only decimal references pass: the x of a hexadecimal one is not a digit. The size test
    // rejects "&#;", which has no number at all.
    if (e.size() >= 2 && e[0] == '#') {
      for (size_t k = 1; k < e.size(); ++k)
        if (!std::isdigit(static_cast<unsigned char>(e[k]))) return false;
      return true;
    }
    return false;
  };
  // Elements opened and not yet closed, the innermost last.
  std::vector<std::string> open;
  size_t i = 0;
  while (i < s.size()) {
    if (s[i] == '&') {
      if (!entity_ok(i)) return "bad entity at " + std::to_string(i);
      // Steps over the '&' alone; the rest of the entity is then read as ordinary text.
      ++i;
      continue;
    }
    // Text is passed over character by character. The contents of the style element are treated
    // the same way, so a '<' or a bare '&' in the style sheet would be reported.
    if (s[i] != '<') {
      ++i;
      continue;
    }
    // Comments, the doctype and processing instructions are skipped up to the next '>' without a
    // look at their contents.
    if (s.substr(i, 4) == "<!--" || s.substr(i, 2) == "<!" || s.substr(i, 2) == "<?") {
      const size_t e = s.find('>', i);
      if (e == std::string_view::npos) return "unclosed declaration";
      i = e + 1;
      continue;
    }
    size_t p = i + 1;
    const bool closing = p < s.size() && s[p] == '/';
    if (closing) ++p;
    const size_t n0 = p;
    while (p < s.size() && name_char(s[p])) ++p;
    const std::string name(s.substr(n0, p - n0));
    if (name.empty()) return "tag without name at " + std::to_string(i);
    if (closing) {
      if (p >= s.size() || s[p] != '>') return "bad end tag " + name;
      // An end tag has to close the innermost open element. In "<a><b></a></b>" the first end tag
      // finds b on top and fails, although both elements are closed in the end.
      if (open.empty() || open.back() != name) return "end tag " + name + " does not match";
      open.pop_back();
      i = p + 1;
      continue;
    }
    std::set<std::string> attrs;
    while (true) {
      while (p < s.size() && std::isspace(static_cast<unsigned char>(s[p]))) ++p;
      if (p >= s.size()) return "unclosed tag " + name;
      if (s[p] == '>') {
        // Only a tag that ends in a plain '>' opens an element. One that ends in "/>" is complete
        // and never goes on the stack.
        open.push_back(name);
        ++p;
        break;
      }
      if (s.substr(p, 2) == "/>") {
        p += 2;
        break;
      }
      const size_t a0 = p;
      while (p < s.size() && name_char(s[p])) ++p;
      const std::string attr(s.substr(a0, p - a0));
      // The length is tested before s[p + 1] is read. An attribute without a value or without
      // quotes ends here.
      if (attr.empty() || p + 1 >= s.size() || s[p] != '=' || (s[p + 1] != '"' && s[p + 1] != '\''))
        return "bad attribute in " + name;
      // insert reports false when the name is already in the set, which is started afresh for each
      // tag.
      if (!attrs.insert(attr).second) return "repeated attribute " + attr;
      const char q = s[p + 1];
      // The value ends at the same kind of quote that opened it, so the other kind may occur
      // inside.
      const size_t end = s.find(q, p + 2);
      if (end == std::string_view::npos) return "unclosed attribute " + attr;
      for (size_t k = p + 2; k < end; ++k) {
        if (s[k] == '<') return "'<' in attribute " + attr;
        if (s[k] == '&' && !entity_ok(k)) return "bad entity in attribute " + attr;
      }
      p = end + 1;
    }
    i = p;
  }
  if (!open.empty()) return "unclosed element " + open.back();
  return {};
}

TEST(XmlFault, TellsWellFormedFromBroken) {
  struct Case {
    const char* text;
    bool ok;
  };
  // The first row puts an attribute, an empty element and both kinds of entity together; each of
  // the others breaks one rule.
  const Case cases[] = {
      {"<a x=\"1\"><b/>t &amp; &#39;</a>", true},
      {"<a><b></a></b>", false},
      {"<a>x & y</a>", false},
      {"<a x=1></a>", false},
      {"<a x=\"<\"></a>", false},
      {"<a x=\"1\" x=\"2\"></a>", false},
      {"<a>", false},
      {"<a>&nbsp;</a>", false},
  };
  for (const Case& c : cases) EXPECT_EQ(xml_fault(c.text).empty(), c.ok) << c.text;
}

// A successful run of three bodies with a done dynamic check, one value of
// the MAC matrix missing, and a body whose values are not finite.
std::unique_ptr<ModelStore> small_store() {
  auto S = std::make_unique<ModelStore>();
  S->NMASS = 3;
  S->NEIG = 2;
  S->KIND = 2;
  S->EPS0 = 1.0;
  S->EPSEND = 0.125;
  // Shown on the page as "2. EF", since causes above 10 count eigenvectors.
  S->CAUSE = 12;
  for (int i = 1; i <= 3; ++i) {
    S->NODENO(i) = 100 + i;
    S->NODEX(i) = i;
    S->NODEY(i) = -0.5 * i;
    // BODYPROP holds four values per body, counted from 1: the mass at 4i - 3 and the three
    // moments after it. The mass of body 2 is therefore entry 5.
    S->BODYPROP(4 * i - 3) = 10.0 * i;
    S->BODYPROP(4 * i - 2) = S->BODYPROP(4 * i - 1) = S->BODYPROP(4 * i) = 0.1;
    S->OFFZ(i) = 0.05;
  }
  for (int k = 1; k <= 12; ++k) {
    // Entries 1 to 10 are the global quantities; 11 and 12 are the modal masses of the two
    // eigenvectors, with a target of 1. Every result lies one percent above its target.
    S->TARGET(k) = k == 11 || k == 12 ? 1.0 : 2.0 * k;
    S->ACHIEVED(k) = S->TARGET(k) * 1.01;
  }
  return S;
}

DynamicCheck small_check() {
  DynamicCheck d;
  d.state = CheckState::kDone;
  d.order = 18;
  // The second mode has no counterpart in the lumped model, so its frequency and deviation are
  // missing and a note gives the reason.
  d.modes = {{1, 10.0, 10.1, 0.01, ""},
             {2, 20.0, std::nullopt, std::nullopt, "Eigenwert des Ersatzmodells negativ"}};
  d.mac = {{0.999, 0.001}, {0.002, std::nullopt}};
  return d;
}

TEST(HtmlPage, SuccessfulRunIsWellFormedAndComplete) {
  auto S = small_store();
  auto C = std::make_unique<CommonArea>();
  C->FORMINV = 2.0;
  C->STIFFINV = 100.0;
  C->NPASS = 2;
  C->PASSEPS(1) = 0.25;
  // The last pass reaches the same eps as EPSEND, as in a run whose result comes from that pass.
  C->PASSEPS(2) = 0.125;
  S->BODYPROP(5) = std::numeric_limits<double>::quiet_NaN();  // body 2's mass
  const nlohmann::json j =
      success_result(*S, *C, quantity_bands(*S, *C, S->EPSEND), small_check(), "beam", 0, true);
  EXPECT_EQ(j["null_values"].size(), 1u);
  // The path counts from 0, so body 2 is found under 1. JSON has no NaN; the value is stored as
  // null and its place is listed here.
  EXPECT_EQ(j["null_values"][0]["path"], "/bodies/1/mass");
  const std::string page = html_page(j);
  EXPECT_EQ(xml_fault(page), "");
  for (const char* part : {"Koerper und Knoten", "Dynamische Kontrolle", "MAC-Matrix", "x-y-Ebene",
                           "x-z-Ebene", "y-z-Ebene", "WARNUNG", "0.125", "Abbruchursache", "2. EF"})
    EXPECT_NE(page.find(part), std::string::npos) << part;
  size_t svgs = 0;
  for (size_t p = page.find("<svg"); p != std::string::npos; p = page.find("<svg", p + 1)) ++svgs;
  // Twelve bars, because the store has twelve quantities and each row of the mass table draws one.
  EXPECT_EQ(svgs, 3u + 12u + 1u + 1u + 1u);  // views, quantity bars, passes, frequencies, MAC
  // The whole page is searched, so a label that happens to contain these three letters would fail
  // here too.
  EXPECT_EQ(page.find("nan"), std::string::npos);
}

// A free structure: the JSON and the page say how many rigid-body modes were
// left out and which lumped mode each FE mode was paired with; a supported
// one says nothing about rigid-body modes on the page.
TEST(HtmlPage, RigidBodyModesLeftOutAndPairedModes) {
  auto S = small_store();
  auto C = std::make_unique<CommonArea>();
  for (int rigid : {0, 6}) {
    DynamicCheck d = small_check();
    d.rigid_modes = rigid;
    // Only the first mode is paired. The second keeps no lumped mode, which has to come out as
    // null and not as a number.
    d.modes[0].lumped_mode = 2;
    const nlohmann::json j =
        success_result(*S, *C, quantity_bands(*S, *C, S->EPSEND), d, "beam", 0, false);
    const nlohmann::json& dj = j["dynamic_check"];
    EXPECT_EQ(dj["rigid_body_modes"], rigid);
    EXPECT_EQ(dj["modes"][0]["lumped_mode"], 2);
    EXPECT_TRUE(dj["modes"][1]["lumped_mode"].is_null());
    const std::string page = html_page(j);
    EXPECT_EQ(xml_fault(page), "");
    // Compares the finding with the expectation, so the sentence must be there for 6 and must be
    // absent for 0.
    EXPECT_EQ(page.find("Starrkoerpermoden ausgelassen: 6") != std::string::npos, rigid == 6);
    EXPECT_EQ(page.find("elastische Eigenform j") != std::string::npos, rigid == 6);
    EXPECT_NE(page.find("<th>EF Ersatzmodell</th>"), std::string::npos);
    EXPECT_NE(page.find("<tr><td>1</td><td>2</td>"), std::string::npos);
  }
}

// The page's text without its markup (tags, with their attributes, and the
// style sheet left out).
std::string visible_text(const std::string& page) {
  std::string out;
  // Starting at the body leaves the style sheet out. A text without a body tag is read from its
  // beginning.
  const size_t body = page.find("<body>");
  bool in_tag = false;
  for (size_t i = body == std::string::npos ? 0 : body; i < page.size(); ++i) {
    if (page[i] == '<') in_tag = true;
    if (!in_tag) out += page[i];
    if (page[i] == '>') {
      in_tag = false;
      // The space keeps the contents of neighbouring cells apart; without it the digits of two
      // numbers could run together into one long number.
      out += ' ';
    }
  }
  return out;
}

TEST(HtmlPage, NumbersReadWithSixDigitsAndKeepTheFullValueInTheirTitle) {
  auto S = small_store();
  // The three values go into different columns so that each shows another case: a mass beside 20
  // and 30 gets four decimals, the tiny offset a power of ten, and the negative third a whole part
  // of "-0".
  S->BODYPROP(1) = 23.377274623827592;
  S->OFFX(1) = 3.0404041065603593e-06;
  S->OFFY(2) = -1.0 / 3.0;
  auto C = std::make_unique<CommonArea>();
  const nlohmann::json j =
      success_result(*S, *C, quantity_bands(*S, *C, S->EPSEND), small_check(), "beam", 0, false);
  const std::string page = html_page(j);
  EXPECT_EQ(xml_fault(page), "");
  // The cells of a number: whole part, fraction, the full value on both.
  for (const char* cells :
       {"<td class=\"i\" title=\"23.377274623827592\">23</td>"
        "<td class=\"f\" title=\"23.377274623827592\">.3773</td>",
        "<td class=\"i\" title=\"3.0404041065603593e-06\">3</td>"
        "<td class=\"f\" title=\"3.0404041065603593e-06\">.04040\u00D710\u207B\u2076</td>",
        "<td class=\"i\" title=\"-0.3333333333333333\">-0</td>"
        "<td class=\"f\" title=\"-0.3333333333333333\">.333333</td>"})
    EXPECT_NE(page.find(cells), std::string::npos) << cells;
  // No number that a person reads has more than six digits in a row, the
  // zeros in front of the first digit that is not zero not counted.
  const std::string text = visible_text(page);
  std::string run, longest;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) {
      run.clear();
      continue;
    }
    // A zero starts no run, so the .00304040 of a small number counts as the six digits 304040.
    // The point and the tags end a run.
    if (!run.empty() || c != '0') run += c;
    if (run.size() > longest.size()) longest = run;
  }
  EXPECT_LE(longest.size(), 6u) << longest;
  // Every column heading over numbers spans their two cells, so that each row
  // has as many cells as the heading row.
  const size_t table = page.find("<th>Koerper</th>");
  ASSERT_NE(table, std::string::npos);
  const size_t head_end = page.find("</tr>", table);
  // The 5 is the length of "</tr>", so the search goes on behind the end of the heading row.
  const size_t row_end = page.find("</tr>", head_end + 5);
  const auto cells = [&](size_t from, size_t to, const std::string& tag) {
    const std::string head = "<" + tag + " class=\"n\" colspan=\"2\"";
    size_t n = 0;
    // A heading that spans two columns counts as 2 and every other tag as 1. The body cells have
    // no such heading form and count singly.
    for (size_t p = page.find("<" + tag, from); p < to; p = page.find("<" + tag, p + 1))
      n += page.compare(p, head.size(), head) == 0 ? 2 : 1;
    return n;
  };
  // Body and node take one cell each; the mass, three moments and three offsets take two each,
  // which makes 16.
  EXPECT_EQ(cells(table, head_end, "th"), 2u + 7u * 2u);
  EXPECT_EQ(cells(head_end, row_end, "td"), 2u + 7u * 2u);
}

TEST(PageNumber, SixSignificantDigitsSplitAtThePoint) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double v;
    const char* whole;
    const char* fraction;
  };
  // The rows near 1e-3 and 1e6 show that the notation is chosen after rounding: 999999.4 stays
  // 999999, while 999999.5 rounds up to a million and takes a power of ten. 0.000999999 has
  // exactly six digits, is not rounded and so stays below the fixed range.
  const Case cases[] = {
      {0.0, "0", ""},
      {-0.0, "0", ""},
      {1.0, "1", ".00000"},
      {-23.377274623827592, "-23", ".3773"},
      {0.30000000000000004, "0", ".300000"},
      {123456.7, "123457", ""},
      {99999.95, "100000", ""},  // from the text 99999.95, not the double below it
      {99999.94, "99999", ".9"},
      {0.001, "0", ".00100000"},
      {0.00099999995, "0", ".00100000"},  // rounds up into fixed notation
      {0.000999999, "9", ".99999\u00D710\u207B\u2074"},
      {1e-7, "1", ".00000\u00D710\u207B\u2077"},
      {-3.0404041065603593e-06, "-3", ".04040\u00D710\u207B\u2076"},
      {999999.4, "999999", ""},
      {999999.5, "1", ".00000\u00D710\u2076"},
      {1e6, "1", ".00000\u00D710\u2076"},
      {-2.5e20, "-2", ".50000\u00D710\u00B2\u2070"},
      {1.7976931348623157e308, "1", ".79769\u00D710\u00B3\u2070\u2078"},
      {5e-324, "5", ".00000\u00D710\u207B\u00B3\u00B2\u2074"},
      {std::numeric_limits<double>::quiet_NaN(), "\u2013", ""},
      {inf, "\u221E", ""},
      {-inf, "-\u221E", ""},
  };
  for (const Case& c : cases) {
    const PageNumber n = page_number(c.v);
    EXPECT_EQ(n.whole, c.whole) << c.v;
    EXPECT_EQ(n.fraction, c.fraction) << c.v;
  }
}

TEST(PageNumber, CellsCarryTheValueAsJobJsonWritesIt) {
  struct Case {
    nlohmann::json v;
    const char* cells;
  };
  // The title keeps the exponent as JSON writes it, "1e-07", while the cell shows a superscript 7
  // without the zero. An integer leaves the second cell empty but still gives it the title.
  const Case cases[] = {
      {0.1, "<td class=\"i\" title=\"0.1\">0</td><td class=\"f\" title=\"0.1\">.100000</td>"},
      {1e-7,
       "<td class=\"i\" title=\"1e-07\">1</td><td class=\"f\" title=\"1e-07\">"
       ".00000\u00D710\u207B\u2077</td>"},
      {42, "<td class=\"i\" title=\"42\">42</td><td class=\"f\" title=\"42\"></td>"},
      {-7, "<td class=\"i\" title=\"-7\">-7</td><td class=\"f\" title=\"-7\"></td>"},
      {nullptr, "<td class=\"i\">\u2013</td><td class=\"f\"></td>"},
      {"text", "<td class=\"i\">\u2013</td><td class=\"f\"></td>"},
      {std::numeric_limits<double>::infinity(), "<td class=\"i\">\u221E</td><td class=\"f\"></td>"},
  };
  for (const Case& c : cases) EXPECT_EQ(number_cells(c.v), c.cells) << c.v.dump();
}

// A column shows its numbers in one format: fixed with one count of decimals
// when the values span few decades, else all with a power of ten.
TEST(PageNumber, OneFormatPerColumn) {
  using nlohmann::json;
  struct Case {
    const char* what;
    std::vector<json> column;
    std::vector<std::string> shown;  // whole + fraction of each value
  };
  // The first column spans the exponents -2 to 1, just within the limit, and gets 7 decimals. In
  // the sixth they run from -1 to 4, too far apart for fixed notation. A single value below 1e-3,
  // as in the fifth, puts its whole column into powers of ten.
  const Case cases[] = {
      {"masses of two decades",
       {23.2691, 0.0821381, 47.9271},
       {"23.2691000", "0.0821381", "47.9271000"}},
      {"frequencies", {9.87354, 14.6264}, {"9.87354", "14.62640"}},
      {"a zero among them", {0.0, 1.5, -2.25}, {"0", "1.50000", "-2.25000"}},
      {"a carry into the next decade", {9.9999996, 1.0}, {"10.00000", "1.00000"}},
      {"too small for fixed",
       {-8.61271e-4, -0.00702776},
       {"-8.61271\u00D710\u207B\u2074", "-7.02776\u00D710\u207B\u00B3"}},
      {"over four decades",
       {0.5, 12345.6},
       {"5.00000\u00D710\u207B\u00B9", "1.23456\u00D710\u2074"}},
      {"integers and nulls do not decide", {json(12), json(), 0.25}, {"12", "\u2013", "0.250000"}},
  };
  for (const Case& c : cases) {
    const ColumnFormat f = column_format(c.column);
    for (size_t i = 0; i < c.column.size(); ++i) {
      const json& v = c.column[i];
      std::string shown;
      // page_number takes doubles only. Other values are read back out of the first cell, between
      // its first '>' and the next '<'.
      if (v.is_number_float()) {
        const PageNumber n = page_number(v.get<double>(), f);
        shown = n.whole + n.fraction;
      } else {
        const std::string cells = number_cells(v, f);
        const size_t b = cells.find('>') + 1;
        shown = cells.substr(b, cells.find('<', b) - b);
      }
      EXPECT_EQ(shown, c.shown[i]) << c.what << ", value " << i;
    }
  }
}

TEST(FrequencyPlot, OneMarkPerFrequencyOnASuitableAxis) {
  using nlohmann::json;
  struct Case {
    const char* what;
    json modes;
    size_t fe, lumped;
    bool log_axis;
  };
  const auto mode = [](int k, json fe, json lumped) {
    return json{{"k", k}, {"fe_hz", fe}, {"lumped_hz", lumped}};
  };
  // The range from 0.5 to 800 asks for a logarithmic axis. A zero rules it out even beside 300,
  // since 0 has no logarithm. Rows without values still have to give a well-formed drawing.
  const Case cases[] = {
      {"close frequencies", json::array({mode(1, 9.88, 9.87), mode(2, 14.67, 14.63)}), 2, 2, false},
      {"a missing value", json::array({mode(1, 10.0, 10.1), mode(2, 20.0, nullptr)}), 2, 1, false},
      {"three decades",
       json::array({mode(1, 0.5, 0.52), mode(2, 40.0, 41.0), mode(3, 800.0, 790.0)}), 3, 3, true},
      {"zero frequency", json::array({mode(1, 0.0, 1e-4), mode(2, 300.0, 290.0)}), 2, 2, false},
      {"no values", json::array({mode(1, nullptr, nullptr)}), 0, 0, false},
      {"no modes", json::array(), 0, 0, false},
  };
  for (const Case& c : cases) {
    const std::string svg = frequency_plot(c.modes);
    EXPECT_EQ(xml_fault(svg), "") << c.what;
    // The legend holds one mark of each kind.
    size_t fe = 0, lumped = 0;
    for (size_t p = svg.find("class=\"fe\""); p != std::string::npos;
         p = svg.find("class=\"fe\"", p + 1))
      ++fe;
    for (size_t p = svg.find("class=\"lumped\""); p != std::string::npos;
         p = svg.find("class=\"lumped\"", p + 1))
      ++lumped;
    // The added 1 is the mark in the legend, which is there even when no frequency is drawn.
    EXPECT_EQ(fe, c.fe + 1) << c.what;
    EXPECT_EQ(lumped, c.lumped + 1) << c.what;
    EXPECT_EQ(svg.find("logarithmisch") != std::string::npos, c.log_axis) << c.what;
    // A coordinate computed from a missing value or an empty range would show up as one of these
    // words.
    EXPECT_EQ(svg.find("nan"), std::string::npos) << c.what;
    EXPECT_EQ(svg.find("inf"), std::string::npos) << c.what;
  }
}

TEST(HtmlPage, TextFromTheRunIsEscaped) {
  // Holds the characters that have an XML entity and a control character at the end. The expected
  // text stops before the control character, so what becomes of it is not pinned here.
  const std::string job = "a<script>&\"x'\x01";
  for (const nlohmann::json& j : {failure_result({"input", -1, 1}, job, -1),
                                  success_result(*small_store(), CommonArea{}, QuantityBands{},
                                                 DynamicCheck{}, job, 0, false)}) {
    const std::string page = html_page(j);
    EXPECT_EQ(xml_fault(page), "");
    EXPECT_EQ(page.find("<script"), std::string::npos);
    EXPECT_NE(page.find("a&lt;script&gt;&amp;&quot;x&#39;"), std::string::npos);
  }
}

TEST(HtmlPage, FailedRunShowsTheFailureOnly) {
  const std::string page = html_page(failure_result({"output", -9, 9}, "beam", -81));
  EXPECT_EQ(xml_fault(page), "");
  EXPECT_NE(page.find("-81"), std::string::npos);
  EXPECT_NE(page.find("MBS-Datei"), std::string::npos);
  // The heading belongs to the successful page, so its absence shows that the page ended after the
  // failure block.
  EXPECT_EQ(page.find("Dynamische Kontrolle"), std::string::npos);
}

TEST(HtmlPage, NamesTheMujocoModelOrWhyThereIsNone) {
  nlohmann::json j = success_result(*small_store(), CommonArea{}, QuantityBands{}, DynamicCheck{},
                                    "beam", 0, false);
  // Set directly in the document, so no model file has to be written. Exactly one of the two
  // entries is a string, and that is what the page goes by.
  j["mujoco"] = {{"file", "beam_mujoco.xml"}, {"fault", nullptr}};
  EXPECT_NE(html_page(j).find("MuJoCo-Modell</td><td class=\"l\">beam_mujoco.xml"),
            std::string::npos);
  j["mujoco"] = {{"file", nullptr}, {"fault", "body 2 (node 20) has ..."}};
  EXPECT_NE(html_page(j).find("nicht geschrieben: body 2 (node 20) has ..."), std::string::npos);
}

}  // namespace
}  // namespace kavir
