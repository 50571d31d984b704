#include "input/kninp.h"

#include "run/fnme.h"

namespace kavir {

void KNINP(ModelStore& S, CommonArea& C, Io& io) {
  // 1.
  S.STATUS = 0;
  C.MODPAR = 0;
  // 2. Control-file name; an unusable job name ends the stage with -1 and
  // IOUNIT left as the job-name stage set it (6 or 7).
  FNME(S.DIRNAME, S.FILENAME, "fms", S.STATUS);
  if (S.STATUS < 0) return;
  // 3. Open the control file, "fms" first, else "oma".
  S.IOUNIT = kUnitControl;
  if (!io.open_existing(kUnitControl, S.FILENAME)) {
    FNME(S.DIRNAME, S.FILENAME, "oma", S.STATUS);
    if (S.STATUS < 0) return;
    S.IOUNIT = kUnitControl;
    if (!io.open_existing(kUnitControl, S.FILENAME)) {
      S.STATUS = -S.IOUNIT;
      return;
    }
  }
  // The reading of the control record and the FE data follows here.
  io.close_in(kUnitControl);
}

}  // namespace kavir
