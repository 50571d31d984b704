#include "output/knout.h"

namespace kavir {

void KNOUT(ModelStore&, CommonArea&, Io&) {}

}  // namespace kavir
