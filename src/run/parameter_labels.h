// German labels of the run parameters, the same in the report's header and
// on the result page.
#pragma once

namespace kavir {

inline constexpr const char* kLabelNMASS = "Anzahl Massen";
inline constexpr const char* kLabelNEIG = "Anzahl Eigenvektoren";
inline constexpr const char* kLabelKIND = "Art der Rechnung";
inline constexpr const char* kLabelNVAR = "Variationsdurchlaeufe (NVAR)";
inline constexpr const char* kLabelNSTEP = "Schritte von eps (NSTEP)";
inline constexpr const char* kLabelFECODE = "FEM-Code";
inline constexpr const char* kLabelMBSCODE = "MBS-Code";
inline constexpr const char* kLabelNORM = "Normierung der Modalmatrix";
inline constexpr const char* kLabelOBJFUN = "Zielfunktion";
inline constexpr const char* kLabelMODPAR = "Modifikationsparameter";
inline constexpr const char* kLabelEPS0 = "Optimierungsparameter eps (Beginn)";
inline constexpr const char* kLabelMINMASS = "Wert der kleinsten Masse (%)";
inline constexpr const char* kLabelSAMPLE = "Abtastparameter";
inline constexpr const char* kLabelShape = "Formparameter";
inline constexpr const char* kLabelStiffness = "Steifheitsparameter";

}  // namespace kavir
