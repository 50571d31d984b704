/*
 * Checks the German phrases that parameter_meaning and return_code_meaning give for coded values,
 * by walking one table of key, value and expected text and then trying two return codes. The
 * comparison is exact, so a change of wording has to be made here as well. An empty text is a
 * valid answer and means that there is nothing to say about the value.
 */
#include "results/code_meanings.h"

#include <gtest/gtest.h>

namespace kavir {
namespace {

TEST(CodeMeanings, EachCodedParameterSaysWhatItsValueDoes) {
  using nlohmann::json;
  struct Case {
    const char* key;
    json value;
    const char* meaning;
  };
  // KIND 3 and OBJFUN 8 lie just past the listed codes; null and a string stand in for numbers.
  // They must give an empty text.
  const Case cases[] = {
      {"KIND", 0, "nur globale Massen"},
      {"KIND", 2, "globale und modale Massen, modale Massenmatrix ganz (mit Nebendiagonale)"},
      {"KIND", -1, "nur modale Massen, nur Diagonale der modalen Massenmatrix"},
      {"KIND", 3, ""},
      {"NORM", 0, "Eigenvektoren auf modale Masse 1 normiert"},
      {"NORM", 7, "modale Massen aus der Steifigkeitsmatrix berechnet"},
      {"FECODE", 0, "FE-Listen gelesen"},
      {"FECODE", 2, "keine FE-Daten gelesen"},
      {"MBSCODE", -1, "Generation 3 und 4"},
      {"MBSCODE", 0, "Generation 3"},
      {"MBSCODE", 1, "Generation 4"},
      {"MBSCODE", 5, "keine MBS-Dateien"},
      {"OBJFUN", 0, "gewichtete Summe aller Massen und Momente minimal"},
      {"OBJFUN", 7, "nur Momente minimal"},
      {"OBJFUN", 8, ""},
      {"MODPAR", 1, "Eigentraegheitsmomente massenproportional umverteilt"},
      {"MODPAR", 0, "Eigentraegheitsmomente wie angepasst"},
      {"SAMPLE", 0.0, "neues eps in der Mitte des Intervalls"},
      {"SAMPLE", 0.5, "neues eps naeher am erreichbaren Ende des Intervalls"},
      {"NMASS", 12, ""},
      {"KIND", nullptr, ""},
      {"MBSCODE", "x", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(parameter_meaning(c.key, c.value), c.meaning) << c.key << " " << c.value.dump();
  EXPECT_EQ(return_code_meaning(0), "Rechnung ohne Fehler");
  EXPECT_EQ(return_code_meaning(-9), "");
}

}  // namespace
}  // namespace kavir
