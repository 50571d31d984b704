/*
 * Turns a key and its JSON value into a German phrase through a chain of comparisons, with an
 * empty string as the answer when no phrase applies. The JSON type is tested before each
 * conversion, so a null or a string gives an empty result instead of an exception.
 */
#include "results/code_meanings.h"

#include <cmath>

namespace kavir {

namespace {

// The objective of the linear program by its code (0..7).
const char* const kObjective[8] = {
    "gewichtete Summe aller Massen und Momente minimal",
    "Summe aller Massen und Momente, je durch ihr Gewicht, maximal",
    "Massen minimal, Momente maximal",
    "Massen maximal, Momente minimal",
    "nur Massen minimal",
    "nur Massen maximal",
    "nur Momente maximal",
    "nur Momente minimal",
};

// The magnitude of k picks which masses and its sign the form of the modal matrix: -2 gives global
// and modal masses, diagonal only.
std::string kind_meaning(long k) {
  if (k == 0) return "nur globale Massen";
  if (std::labs(k) > 2) return "";
  const std::string what = std::labs(k) == 1 ? "nur modale Massen" : "globale und modale Massen";
  return what + (k > 0 ? ", modale Massenmatrix ganz (mit Nebendiagonale)"
                       : ", nur Diagonale der modalen Massenmatrix");
}

}  // namespace

std::string parameter_meaning(const std::string& key, const nlohmann::json& v) {
  if (key == "SAMPLE") {
    // Handled ahead of the integer test below, because SAMPLE may be a fraction such as 0.5.
    if (!v.is_number() || !std::isfinite(v.get<double>())) return "";
    return v.get<double>() == 0.0 ? "neues eps in der Mitte des Intervalls"
                                  : "neues eps naeher am erreichbaren Ende des Intervalls";
  }
  // A float is refused even when whole: 2.0 gives an empty string.
  if (!v.is_number_integer()) return "";
  const long c = v.get<long>();
  if (key == "KIND") return kind_meaning(c);
  if (key == "NORM")
    return c == 0 ? "Eigenvektoren auf modale Masse 1 normiert"
                  : "modale Massen aus der Steifigkeitsmatrix berechnet";
  if (key == "FECODE") return c == 0 ? "FE-Listen gelesen" : "keine FE-Daten gelesen";
  if (key == "MBSCODE") {
    if (c == 0) return "Generation 3";
    if (c == 1) return "Generation 4";
    if (c == -1) return "Generation 3 und 4";
    return "keine MBS-Dateien";
  }
  // The range test keeps the index within the eight entries of kObjective.
  if (key == "OBJFUN") return c >= 0 && c <= 7 ? kObjective[c] : "";
  if (key == "MODPAR")
    return c == 1 ? "Eigentraegheitsmomente massenproportional umverteilt"
                  : "Eigentraegheitsmomente wie angepasst";
  return "";
}

std::string return_code_meaning(const nlohmann::json& code) {
  if (code.is_number_integer() && code.get<long>() == 0) return "Rechnung ohne Fehler";
  return "";
}

}  // namespace kavir
