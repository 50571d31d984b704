#include "output/knout.h"

#include "output/body_data.h"
#include "output/knmodi1.h"
#include "output/report.h"
#include "output/vor3seq.h"
#include "output/vor4seq.h"

namespace kavir {

void KNOUT(ModelStore& S, CommonArea& C, Io& io) {
  const int n = bodies_in_store(S.NMASS);
  // Node and centre of mass of every body in the FE model's frame.
  BodyPositions P;
  for (int i = 1; i <= n; ++i) {
    P.POSX(i) = S.NODEX(i) + S.REFX;
    P.POSY(i) = S.NODEY(i) + S.REFY;
    P.POSZ(i) = S.NODEZ(i) + S.REFZ;
    P.CGX(i) = P.POSX(i) + S.OFFX(i);
    P.CGY(i) = P.POSY(i) + S.OFFY(i);
    P.CGZ(i) = P.POSZ(i) + S.OFFZ(i);
  }
  // Moments of inertia in proportion to the masses.
  if (C.MODPAR == 1) KNMODI1(S.TARGET, S.ACHIEVED, S.BODYPROP, S.NMASS);
  // A termination cause outside the fitted quantities means none.
  if (S.CAUSE > S.NEIG + 10 || S.CAUSE < 1) S.CAUSE = 0;
  // The report, on the listing file or the screen.
  AsteriskFields listed;
  write_report(S, C, P, io.platform.clock.now(), io.listing(C), &listed);
  if (listed.fields > 0) {
    if (C.LISTUNIT == kUnitListing && io.out[kUnitListing]) listed.file = io.out_name[kUnitListing];
    io.asterisks.push_back(listed);
  }
  // A fit to be checked has been reported by the warning heading; the run
  // itself ends with success.
  if (C.RETCODE == kRetcodeReview) C.RETCODE = 0;

  // The MBS input. A file of unit 9 that cannot be created or written
  // leaves STATUS -9 and IOUNIT 9, which the run driver turns into return
  // code -81: missing MBS files are never taken for a success.
  int result3 = 0, result4 = 0;
  if (C.MBSCODE == 0 || C.MBSCODE == -1)
    VOR3SEQ(S.BODYPROP, P.POSX, P.POSY, P.POSZ, P.CGX, P.CGY, P.CGZ, S.NODENO, S.NMASS, S.DIRNAME,
            S.FILENAME, C, io, result3);
  if (C.MBSCODE == 1 || C.MBSCODE == -1)
    VOR4SEQ(S.BODYPROP, P.POSX, P.POSY, P.POSZ, P.CGX, P.CGY, P.CGZ, S.NMASS, S.DIRNAME, S.FILENAME,
            C, io, result4);
  if (result3 != 0 || result4 != 0) {
    S.STATUS = -9;
    S.IOUNIT = kUnitMbs;
  }
}

}  // namespace kavir
