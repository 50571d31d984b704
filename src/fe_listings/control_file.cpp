#include "fe_listings/fields.h"
#include "fe_listings/listings.h"

namespace listings {

std::vector<std::string> control_file(const std::string& job, const ControlRecord& rec,
                                      const std::vector<std::string>& name_lines, bool noise,
                                      Printed& out, const std::vector<std::string>& titles) {
  std::vector<std::string> lines = titles;
  if (titles.empty())
    lines.push_back("Test job " + job + ": steel frame condensed to " + std::to_string(rec.nmass) +
                    " master nodes");
  if (noise) {
    lines.push_back("Mass fit of the lumped model to the modal results");
    lines.push_back(
        "NMAS NEIG KIND NVAR NSTP NORM FECO MBSC OBJF MODP    EPS0 MINMASS  SAMPLE   SHAPE   "
        "STIFF");
  }
  const int ints[10] = {rec.nmass, rec.neig,   rec.kind,    rec.nvar,   rec.nstep,
                        rec.norm,  rec.fecode, rec.mbscode, rec.objfun, rec.modpar};
  const double reals[5] = {rec.eps0, rec.minmass, rec.sample, rec.shape_v, rec.stiff_v};
  std::string record;
  int read_ints[10];
  for (int i = 0; i < 10; ++i) {
    const std::string f = int_field(ints[i], 4);
    read_ints[i] = static_cast<int>(value_of(f));
    record += f;
  }
  double read_reals[5];
  for (int i = 0; i < 5; ++i) {
    const std::string f = record_real(reals[i], 8);
    read_reals[i] = value_of(f);
    record += f;
  }
  lines.push_back(record);
  for (const std::string& n : name_lines) lines.push_back(n);
  if (noise) lines.push_back("End of control file: the lines above name the three FE listings");

  ControlRecord& r = out.record;
  r.nmass = read_ints[0];
  r.neig = read_ints[1];
  r.kind = read_ints[2];
  r.nvar = read_ints[3];
  r.nstep = read_ints[4];
  r.norm = read_ints[5];
  r.fecode = read_ints[6];
  r.mbscode = read_ints[7];
  r.objfun = read_ints[8];
  r.modpar = read_ints[9];
  r.eps0 = read_reals[0];
  r.minmass = read_reals[1];
  r.sample = read_reals[2];
  r.shape_v = read_reals[3];
  r.stiff_v = read_reals[4];
  return lines;
}

}  // namespace listings
