#include "optimize/outopt.h"

namespace kavir {

void OUTOPT(ModelStore& S, CommonArea&, Io&) {
  S.STATUS = 0;
  S.EPSEND = S.EPS0;
}

}  // namespace kavir
