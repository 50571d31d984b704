#include "check/html_page.h"

#include "check/svg_views.h"
#include "check/text_utf8.h"

namespace kavir {

using nlohmann::json;

namespace {

const char* const kStyle = R"(
body { font-family: "DejaVu Sans", Arial, sans-serif; font-size: 13px; color: #222; margin: 18px; }
h1 { font-size: 20px; letter-spacing: 0.2em; margin: 0 0 6px 0; }
h2 { font-size: 15px; border-bottom: 1px solid #888; margin: 22px 0 8px 0; }
table { border-collapse: collapse; }
td, th { padding: 2px 8px; text-align: right; border-bottom: 1px solid #ddd; white-space: nowrap; }
th { background: #f0f0f0; }
td.l, th.l { text-align: left; }
.warn { color: #b00000; font-weight: bold; }
.fail { border: 2px solid #b00000; padding: 8px; display: inline-block; }
.views { display: flex; flex-wrap: wrap; gap: 12px; }
figure { margin: 0; }
figcaption { text-align: center; }
.frame { fill: #fbfbfb; stroke: #aaa; }
.axis { stroke: #555; stroke-width: 1; fill: none; }
.axislabel { font-size: 11px; fill: #555; }
.offset { stroke: #c05000; stroke-width: 1.5; }
.body { fill: #3a78c2; fill-opacity: 0.45; stroke: #1f4e8a; }
.node { fill: #000; }
.num { font-size: 10px; fill: #333; }
.mid { text-anchor: middle; }
.light { fill: #fff; }
.band { fill: #cfe3cf; stroke: #6a9a6a; }
.target { stroke: #000; stroke-width: 2; }
.achieved { fill: #1f7a1f; }
.outside { fill: #c00000; }
.pass { fill: #3a78c2; }
.note { color: #555; }
table.small td, table.small th { font-size: 11px; padding: 1px 6px; }
)";

std::string esc(const std::string& s) {
  return xml_escape(s);
}

std::string text_of(const json& v) {
  if (v.is_string()) return esc(v.get<std::string>());
  return esc(number_text(v));
}

std::string row(const std::string& label, const std::string& value) {
  return "<tr><td class=\"l\">" + esc(label) + "</td><td class=\"l\">" + value + "</td></tr>";
}

const json& at(const json& j, const char* key) {
  static const json kNull;
  return j.is_object() && j.contains(key) ? j[key] : kNull;
}

std::string parameters(const json& p) {
  struct Label {
    const char* key;
    const char* text;
  };
  static const Label kLabels[] = {{"NMASS", "Anzahl Massen"},
                                  {"NEIG", "Anzahl Eigenvektoren"},
                                  {"KIND", "Art der Rechnung"},
                                  {"NVAR", "Variationsdurchlaeufe (NVAR)"},
                                  {"NSTEP", "Schritte von eps (NSTEP)"},
                                  {"FECODE", "FEM-Code"},
                                  {"MBSCODE", "MBS-Code"},
                                  {"NORM", "Normierung der Modalmatrix"},
                                  {"OBJFUN", "Zielfunktion"},
                                  {"MODPAR", "Modifikationsparameter"},
                                  {"EPS0", "Optimierungsparameter eps (Beginn)"},
                                  {"MINMASS", "Wert der kleinsten Masse (%)"},
                                  {"SAMPLE", "Abtastparameter"},
                                  {"shape", "Formparameter"},
                                  {"stiffness", "Steifheitsparameter"}};
  std::string s = "<table>";
  for (const Label& l : kLabels) s += row(l.text, text_of(at(p, l.key)));
  return s + "</table>";
}

std::string quantities(const json& q) {
  std::string s =
      "<table><tr><th class=\"l\">Groesse</th><th>Vorgabe</th><th>Ergebnis</th>"
      "<th>Band unten</th><th>Band oben</th><th class=\"l\">Vorgabe | Band | Ergebnis</th></tr>";
  for (const json& x : q) {
    const json& band = at(x, "band");
    const bool fitted = at(x, "fitted").is_boolean() && at(x, "fitted").get<bool>();
    const bool has_band = band.is_array() && band.size() == 2;
    s += "<tr><td class=\"l\">" + text_of(at(x, "name")) + "</td><td>" + text_of(at(x, "target")) +
         "</td><td>" + text_of(at(x, "achieved")) + "</td>";
    if (has_band)
      s += "<td>" + text_of(band[0]) + "</td><td>" + text_of(band[1]) + "</td>";
    else
      s += "<td class=\"note\" colspan=\"2\">" + std::string(fitted ? "" : "nicht angepasst") +
           "</td>";
    s += "<td class=\"l\">" + band_bar(x) + "</td></tr>";
  }
  return s + "</table>";
}

std::string eps_section(const json& j) {
  const json& eps = at(j, "eps");
  std::string s = "<table>";
  s += row("Optimierungsparameter eps (Beginn)", text_of(at(eps, "start")));
  s += row("Optimierungsparameter eps (Ende  )", text_of(at(eps, "end")));
  const json& cause = at(j, "termination_cause");
  if (cause.is_object()) {
    const int k = cause.value("index", 0);
    s += row("Abbruchursache",
             k > 10 ? std::to_string(k - 10) + ". EF" : text_of(at(cause, "name")));
  }
  s += "</table>";
  const json& passes = at(eps, "passes");
  s += "<p>eps je Durchlauf (Durchlauf 0 bis " +
       std::to_string(passes.is_array() && !passes.empty() ? passes.size() - 1 : 0) + ")</p>";
  s += pass_chart(passes);
  if (passes.is_array() && passes.size() <= 50) {
    s += "<table><tr><th>Durchlauf</th><th>eps</th></tr>";
    for (size_t p = 0; p < passes.size(); ++p)
      s += "<tr><td>" + std::to_string(p) + "</td><td>" + text_of(passes[p]) + "</td></tr>";
    s += "</table>";
  }
  return s;
}

std::string bodies_table(const json& bodies) {
  std::string s =
      "<table class=\"small\"><tr><th>Koerper</th><th>Knoten</th><th>m</th><th>J_xx</th>"
      "<th>J_yy</th><th>J_zz</th><th>d_x</th><th>d_y</th><th>d_z</th></tr>";
  for (const json& b : bodies) {
    s += "<tr><td>" + text_of(at(b, "number")) + "</td><td>" + text_of(at(b, "node")) + "</td>";
    s += "<td>" + text_of(at(b, "mass")) + "</td>";
    for (const char* key : {"moments", "offset"}) {
      const json& v = at(b, key);
      for (size_t c = 0; c < 3; ++c)
        s += "<td>" + (v.is_array() && v.size() == 3 ? text_of(v[c]) : text_of(json())) + "</td>";
    }
    s += "</tr>";
  }
  return s + "</table>";
}

std::string dynamic_section(const json& d) {
  const std::string state = at(d, "state").is_string() ? at(d, "state").get<std::string>() : "";
  std::string s;
  if (state != "done") {
    s += "<p class=\"" + std::string(state == "failed" ? "warn" : "note") + "\">" +
         (state == "failed" ? "Kontrolle nicht moeglich: " : "Keine Kontrolle: ") +
         text_of(at(d, "reason")) + "</p>";
    return s;
  }
  if (at(d, "reason").is_string()) s += "<p class=\"note\">" + text_of(at(d, "reason")) + "</p>";
  s += "<p>Eigenfrequenzen des Ersatzmodells (" + text_of(at(d, "dof")) +
       " Freiheitsgrade) gegen die FE-Eigenfrequenzen</p>";
  s += "<table><tr><th>EF</th><th>FE [Hz]</th><th>Ersatzmodell [Hz]</th>"
       "<th>rel. Abweichung</th><th class=\"l\">Hinweis</th></tr>";
  for (const json& m : at(d, "modes"))
    s += "<tr><td>" + text_of(at(m, "k")) + "</td><td>" + text_of(at(m, "fe_hz")) + "</td><td>" +
         text_of(at(m, "lumped_hz")) + "</td><td>" + text_of(at(m, "rel_diff")) +
         "</td><td class=\"l note\">" +
         (at(m, "note").is_string() ? text_of(at(m, "note")) : std::string()) + "</td></tr>";
  s += "</table>";
  s += "<p>MAC-Matrix (massengewichtet): FE-Eigenvektor k (Zeilen) gegen Eigenform j des "
       "Ersatzmodells (Spalten)</p>";
  s += mac_map(at(d, "mac"));
  return s;
}

}  // namespace

std::string html_page(const json& r) {
  const std::string job = text_of(at(r, "job"));
  std::string s =
      "<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"de\">\n<head>\n"
      "<meta charset=\"utf-8\"/>\n<title>kavir: " +
      job + "</title>\n<style>" + kStyle + "</style>\n</head>\n<body>\n";
  s += "<h1>k a v i r - Rechnung</h1>\n<table>";
  s += row("Programmversion", text_of(at(at(r, "program"), "version")));
  s += row("Job", job);
  s += row("Rueckkehrcode", text_of(at(r, "return_code")));
  s += "</table>\n";
  const json& failure = at(r, "failure");
  if (failure.is_object()) {
    s += "<p class=\"fail\">Abbruch in der Stufe " + text_of(at(failure, "stage")) + ": " +
         text_of(at(failure, "text")) + " (Status " + text_of(at(failure, "status")) +
         ", Einheit " + text_of(at(failure, "unit")) + ")</p>\n";
    return s + "</body>\n</html>\n";
  }
  if (at(r, "results_to_check").is_boolean() && at(r, "results_to_check").get<bool>())
    s += "<p class=\"warn\">E r g e b n i s s e : WARNUNG: Pr\xC3\xBC"
         "fe Resultate !</p>\n";
  s += "<h2>Parameter</h2>\n" + parameters(at(r, "parameters")) + "\n";
  s += "<h2>Koerper und Knoten</h2>\n<div class=\"views\">";
  const json& bodies = at(r, "bodies");
  s += body_view(bodies, 0, 1, "x-y-Ebene (Blick in -z)");
  s += body_view(bodies, 0, 2, "x-z-Ebene (Blick in +y)");
  s += body_view(bodies, 1, 2, "y-z-Ebene (Blick in -x)");
  s += "</div>\n<p class=\"note\">Kreisflaeche proportional zur Masse, am Schwerpunkt; Punkt: "
       "Knoten; Linie: Versatz d des Schwerpunkts.</p>\n";
  s += bodies_table(bodies) + "\n";
  s += "<h2>Globale und modale Massen: Vorgabe, Band bei eps (Ende) und Ergebnis</h2>\n";
  s += quantities(at(r, "quantities")) + "\n";
  s += "<h2>Optimierungsparameter eps</h2>\n" + eps_section(r) + "\n";
  s += "<h2>Dynamische Kontrolle</h2>\n" + dynamic_section(at(r, "dynamic_check")) + "\n";
  return s + "</body>\n</html>\n";
}

}  // namespace kavir
