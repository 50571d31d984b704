// kavir-genjob: writes one test job (control file, three FE listings, truth
// file) into a directory.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>

#include "genjob.h"

namespace {

// Help goes to stdout and some usage errors append it on stderr, in both cases as plain text
// rather than as a format string. The defaults quoted here repeat those of JobPlan and have to be
// kept in step by hand.
const char* const kUsage =
    "usage: kavir-genjob --out DIR [options]\n"
    "Writes NAME.fms (or .oma), NAME_m.lis, NAME_n.lis, NAME_e.lis and NAME.truth into DIR.\n"
    "\n"
    "  --out DIR          directory for the files (created when missing)\n"
    "  --name NAME        job name (default job)\n"
    "  --n N              bodies, 1..50 (default 12)\n"
    "  --neig K           eigenpairs, 0..10, at most 6 x N (default 4)\n"
    "  --seed S           random seed of geometry, masses and noise (default 1)\n"
    "  --record-n N       body count written into the control record instead of --n\n"
    "  --record-neig K    eigenvector count written into the control record instead of --neig\n"
    "  --kind I           kind of computation (default 2)\n"
    "  --nvar I           variation passes (default 0)\n"
    "  --nstep I          steps of eps (default 10)\n"
    "  --norm I           0: unit modal mass; else eigenvectors scaled to largest component 1 "
    "(default 0)\n"
    "  --fecode I         (default 0)\n"
    "  --mbscode I        (default -1)\n"
    "  --objfun I         (default 0)\n"
    "  --modpar I         (default 0)\n"
    "  --eps0 X           (default 1.0)\n"
    "  --minmass X        smallest mass in percent (default 1.0)\n"
    "  --sample X         (default 0.0)\n"
    "  --shape X          shape parameter v (default 0.5)\n"
    "  --stiff X          stiffness parameter v (default 0.01)\n"
    "  --mass-factor A    masses times A: 1e-3 with --length-factor 1e3 writes\n"
    "                     millimetre-tonne-second (default 1, kilogram)\n"
    "  --length-factor B  lengths times B (default 1, metre)\n"
    "  --moment-factor C  own moments times C, the model's physics kept (default 1)\n"
    "  --ext fms|oma      control-file extension (default fms)\n"
    "  --no-noise         only the lines the reader takes, no titles, headers or decoys\n"
    "  --windows-names    name lines as D:\\ansys\\work\\NAME_m.out\n"
    "  --help             this text\n";

// Takes a whole decimal number and nothing else: an empty string fails because end equals s, and
// "12x" because *end is 'x'. errno is cleared first since strtol sets it on overflow but does not
// reset it on success. On failure out keeps its old value.
bool to_int(const char* s, int& out) {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(s, &end, 10);
  if (errno != 0 || end == s || *end != '\0' || v < -1000000 || v > 1000000) return false;
  out = static_cast<int>(v);
  return true;
}

// Here out is overwritten even when the text is refused, after which main exits. strtod also
// accepts "nan" and "inf"; for the reals of the control record check_plan turns these down later.
bool to_real(const char* s, double& out) {
  char* end = nullptr;
  out = std::strtod(s, &end);
  return end != s && *end == '\0';
}

}  // namespace

// The exit code is 0 for a job written or the help text, 1 when generation fails and 2 for a wrong
// command line. Options are applied in the order given, so a repeated one takes its last value,
// and --help ends the run only when it is reached before a faulty option.
int main(int argc, char** argv) {
  genjob::JobPlan plan;
  std::string out;
  // Each handler stores straight into plan or out, captured by reference, and returns false for
  // text it cannot parse. Ranges are left to check_plan: --n 51 is parsed here and refused there.
  std::map<std::string, std::function<bool(const char*)>> with_value = {
      {"--out",
       [&](const char* v) {
         out = v;
         return true;
       }},
      {"--name",
       [&](const char* v) {
         plan.name = v;
         return true;
       }},
      {"--n", [&](const char* v) { return to_int(v, plan.nmass); }},
      {"--neig", [&](const char* v) { return to_int(v, plan.neig); }},
      {"--seed",
       [&](const char* v) {
         // Seeds use the full unsigned 64-bit type, beyond the limit of a million in to_int.
         char* end = nullptr;
         plan.seed = std::strtoull(v, &end, 10);
         return end != v && *end == '\0';
       }},
      {"--record-n",
       [&](const char* v) {
         int x;
         // The optional is set only after a successful parse, and the comma expression then yields
         // true. Left unset, the record carries the plan's own count.
         return to_int(v, x) && (plan.record_nmass = x, true);
       }},
      {"--record-neig",
       [&](const char* v) {
         int x;
         return to_int(v, x) && (plan.record_neig = x, true);
       }},
      {"--kind", [&](const char* v) { return to_int(v, plan.kind); }},
      {"--nvar", [&](const char* v) { return to_int(v, plan.nvar); }},
      {"--nstep", [&](const char* v) { return to_int(v, plan.nstep); }},
      {"--norm", [&](const char* v) { return to_int(v, plan.norm); }},
      {"--fecode", [&](const char* v) { return to_int(v, plan.fecode); }},
      {"--mbscode", [&](const char* v) { return to_int(v, plan.mbscode); }},
      {"--objfun", [&](const char* v) { return to_int(v, plan.objfun); }},
      {"--modpar", [&](const char* v) { return to_int(v, plan.modpar); }},
      {"--eps0", [&](const char* v) { return to_real(v, plan.eps0); }},
      {"--minmass", [&](const char* v) { return to_real(v, plan.minmass); }},
      {"--sample", [&](const char* v) { return to_real(v, plan.sample); }},
      {"--shape", [&](const char* v) { return to_real(v, plan.shape_v); }},
      {"--stiff", [&](const char* v) { return to_real(v, plan.stiff_v); }},
      {"--mass-factor", [&](const char* v) { return to_real(v, plan.mass_factor); }},
      {"--length-factor", [&](const char* v) { return to_real(v, plan.length_factor); }},
      {"--moment-factor", [&](const char* v) { return to_real(v, plan.moment_factor); }},
      {"--ext",
       [&](const char* v) {
         plan.control_ext = v;
         return true;
       }},
  };
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (a == "--no-noise") {
      plan.noise = false;
      continue;
    }
    if (a == "--windows-names") {
      plan.windows_names = true;
      continue;
    }
    auto it = with_value.find(a);
    if (it == with_value.end()) {
      std::fprintf(stderr, "kavir-genjob: unknown option %s\n%s", a.c_str(), kUsage);
      return 2;
    }
    // The argument count is tested first so that no handler is given a word past the last one. The
    // next word is taken as the value even when it looks like an option: in --out --help the
    // directory is named --help.
    if (i + 1 >= argc || !it->second(argv[i + 1])) {
      std::fprintf(stderr, "kavir-genjob: %s needs a valid value\n", a.c_str());
      return 2;
    }
    ++i;
  }
  // An empty value given to --out ends up here as well as a missing option.
  if (out.empty()) {
    std::fprintf(stderr, "kavir-genjob: --out DIR is required\n%s", kUsage);
    return 2;
  }
  std::string error;
  if (!genjob::generate_job(plan, out, &error)) {
    std::fprintf(stderr, "kavir-genjob: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
