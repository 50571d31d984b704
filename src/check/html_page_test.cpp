#include "check/html_page.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "check/json_result.h"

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
  const auto entity_ok = [&](size_t at) {
    const size_t end = s.find(';', at);
    if (end == std::string_view::npos) return false;
    const std::string_view e = s.substr(at + 1, end - at - 1);
    static const std::set<std::string_view> kNamed = {"amp", "lt", "gt", "quot", "apos"};
    if (kNamed.count(e)) return true;
    if (e.size() >= 2 && e[0] == '#') {
      for (size_t k = 1; k < e.size(); ++k)
        if (!std::isdigit(static_cast<unsigned char>(e[k]))) return false;
      return true;
    }
    return false;
  };
  std::vector<std::string> open;
  size_t i = 0;
  while (i < s.size()) {
    if (s[i] == '&') {
      if (!entity_ok(i)) return "bad entity at " + std::to_string(i);
      ++i;
      continue;
    }
    if (s[i] != '<') {
      ++i;
      continue;
    }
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
      if (attr.empty() || p + 1 >= s.size() || s[p] != '=' || (s[p + 1] != '"' && s[p + 1] != '\''))
        return "bad attribute in " + name;
      if (!attrs.insert(attr).second) return "repeated attribute " + attr;
      const char q = s[p + 1];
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
  S->CAUSE = 12;
  for (int i = 1; i <= 3; ++i) {
    S->NODENO(i) = 100 + i;
    S->NODEX(i) = i;
    S->NODEY(i) = -0.5 * i;
    S->BODYPROP(4 * i - 3) = 10.0 * i;
    S->BODYPROP(4 * i - 2) = S->BODYPROP(4 * i - 1) = S->BODYPROP(4 * i) = 0.1;
    S->OFFZ(i) = 0.05;
  }
  for (int k = 1; k <= 12; ++k) {
    S->TARGET(k) = k == 11 || k == 12 ? 1.0 : 2.0 * k;
    S->ACHIEVED(k) = S->TARGET(k) * 1.01;
  }
  return S;
}

DynamicCheck small_check() {
  DynamicCheck d;
  d.state = CheckState::kDone;
  d.order = 18;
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
  C->PASSEPS(2) = 0.125;
  S->BODYPROP(5) = std::numeric_limits<double>::quiet_NaN();  // body 2's mass
  const nlohmann::json j = success_result(*S, *C, small_check(), "beam", 0, true);
  EXPECT_EQ(j["null_values"].size(), 1u);
  EXPECT_EQ(j["null_values"][0]["path"], "/bodies/1/mass");
  const std::string page = html_page(j);
  EXPECT_EQ(xml_fault(page), "");
  for (const char* part : {"Koerper und Knoten", "Dynamische Kontrolle", "MAC-Matrix", "x-y-Ebene",
                           "x-z-Ebene", "y-z-Ebene", "WARNUNG", "0.125", "Abbruchursache", "2. EF"})
    EXPECT_NE(page.find(part), std::string::npos) << part;
  size_t svgs = 0;
  for (size_t p = page.find("<svg"); p != std::string::npos; p = page.find("<svg", p + 1)) ++svgs;
  EXPECT_EQ(svgs, 3u + 12u + 1u + 1u);  // views, quantity bars, passes, MAC
  EXPECT_EQ(page.find("nan"), std::string::npos);
}

TEST(HtmlPage, TextFromTheRunIsEscaped) {
  const std::string job = "a<script>&\"x'\x01";
  for (const nlohmann::json& j :
       {failure_result({"input", -1, 1}, job, -1),
        success_result(*small_store(), CommonArea{}, DynamicCheck{}, job, 0, false)}) {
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
  EXPECT_EQ(page.find("Dynamische Kontrolle"), std::string::npos);
}

}  // namespace
}  // namespace kavir
