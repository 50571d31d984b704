"""One deck through ccx, kavir-ccx and kavir, with its checks."""

import hashlib
import json
import os
import re
import subprocess

from eigen_table import read_eigen_table, rigid_count
from job_deck import job_steps, reference_steps, write_deck
from masters import choose_patches

# ccx prints frequencies to 7 digits (half a unit: 5e-7) from an iteration of
# its own; beyond that, a frequency is as uncertain as the rounding of the
# stiffness terms leaves it (kavir-ccx's "uncertainty" of the mode, relative).
FREQUENCY_TOL = 2e-6
STIFFENING_TOL = 1e-9  # condensation never lowers a frequency beyond rounding


def mode_tolerance(mode, base):
    """The tolerance base widened by three times the mode's uncertainty."""
    return max(base, 3.0 * (mode.get("uncertainty") or 0.0))
RIGID_MODES_FREE = 6


class Result:
    def __init__(self, deck, masters):
        self.deck = deck
        self.masters = masters
        self.dofs = None
        self.rigid_import = "-"
        self.rigid_ccx = "-"
        self.worst_error = None
        self.seconds = 0.0
        self.failures = []
        # Masters chosen by kavir-ccx on the deck without masters: the worst
        # deviation of the first ten elastic frequencies with as many masters
        # as the sampled ones, the sampled masters' own, and the fewest
        # masters that keep them within 2 % (None: not met with 50).
        self.auto_worst = None
        self.sampled_worst = None
        self.fewest = None
        self.auto_note = ""


def run(command, folder, log, timeout=300):
    """Runs COMMAND in FOLDER, its output into the file LOG; returns the exit
    status (None when it timed out), stdout and stderr."""
    try:
        done = subprocess.run(command, cwd=folder, stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=timeout)
    except subprocess.TimeoutExpired as e:
        out, err, status = e.stdout or b"", e.stderr or b"", None
    else:
        out, err, status = done.stdout, done.stderr, done.returncode
    with open(log, "wb") as f:
        f.write(out + b"\n--- stderr ---\n" + err)
    return status, out.decode("latin-1"), err.decode("latin-1")


def first_line(text):
    lines = [line.strip() for line in text.splitlines() if line.strip()]
    return lines[0] if lines else "(no message)"


def last_lines(text, count=3):
    lines = [line.strip() for line in text.splitlines() if line.strip()]
    return " | ".join(lines[-count:])


def checksums(folder):
    sums = {}
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        if os.path.isfile(path):
            with open(path, "rb") as f:
                sums[name] = hashlib.sha256(f.read()).hexdigest()
    return sums


def run_ccx(programs, folder, job, log, wanted):
    """ccx -i JOB; a failure text when it did not write the files WANTED."""
    status, out, err = run([programs["ccx"], "-i", job], folder, log)
    missing = [ext for ext in wanted if not os.path.isfile(os.path.join(folder, job + ext))]
    if status != 0 or missing or "*ERROR" in out:
        return (f"ccx -i {job} in {folder}: exit status {status}, "
                f"missing {' '.join(missing) or 'nothing'}: {last_lines(out + err)}")
    return None


def kavir_return_code(folder, name):
    """kavir's return code as the last line of NAME.lst and NAME.err tell it;
    None for a file missing or without a number."""
    codes = []
    for ext in (".lst", ".err"):
        try:
            with open(os.path.join(folder, name + ext), "rb") as f:
                lines = [line for line in f.read().decode("latin-1").splitlines() if line.strip()]
        except OSError:
            return None
        numbers = re.findall(r"-?\d+", lines[-1]) if lines else []
        if not numbers:
            return None
        codes.append(int(numbers[-1]))
    return codes


def import_job(programs, folder, logs, job, options, log, failures):
    """kavir-ccx [OPTIONS] JOB: the job name it tells ('Next: kavir NAME') and
    its summary JSON, each None when missing."""
    command = " ".join(["kavir-ccx", *options, job])
    status, out, err = run([programs["kavir-ccx"], *options, job], folder,
                           os.path.join(logs, f"kavir-ccx{log}.log"))
    if status != 0:
        failures.append(f"{command}: exit status {status}: {first_line(err)}")
        return None, None
    lines = [line.strip() for line in out.splitlines() if line.strip()]
    match = re.fullmatch(r"Next: kavir (.+)", lines[-1]) if lines else None
    if not match:
        failures.append(f"{command}: the last line of stdout is not 'Next: kavir NAME' but "
                        f"'{lines[-1] if lines else ''}'")
        return None, None
    name = match.group(1)
    written = [line for line in lines if line.endswith("_ccx.json")]
    for candidate in written + [name + "_ccx.json", job + "_ccx.json"]:
        path = os.path.join(folder, candidate)
        if os.path.isfile(path):
            with open(path, encoding="utf-8") as f:
                return name, json.load(f)
    failures.append(f"{command}: no summary JSON")
    return name, None


def fit(programs, folder, logs, name, log, said, failures):
    """kavir NAME, which must end with return code 0."""
    status, _, err = run([programs["kavir"], name], folder, os.path.join(logs, f"kavir{log}.log"))
    if status != 0:
        failures.append(f"kavir {name}{said}: exit status {status}: {first_line(err)}")
    codes = kavir_return_code(folder, name)
    if codes != [0, 0]:
        failures.append(f"kavir {name}{said}: return code {codes} in {name}.lst, {name}.err, "
                        f"not 0: {first_line(err)}")


def check_unchanged(folder, before, reported, culprit, failures):
    """Every file of the CalculiX run as it was; each changed one told once."""
    after = checksums(folder)
    for name, digest in before.items():
        if after.get(name) != digest and name not in reported:
            reported.add(name)
            how = "changed" if name in after else "removed"
            failures.append(f"CalculiX file {name} {how} by {culprit}")


def relative(a, b):
    return abs(a - b) / abs(b) if b else float("inf")


def check_modes(summary, reference, result):
    """The import's frequencies and rigid-body count against ccx's own."""
    failures = result.failures
    ccx_rigid = rigid_count(reference)
    elastic = reference[ccx_rigid:]
    result.rigid_import = summary.get("rigid_body_modes")
    if result.rigid_import != ccx_rigid:
        failures.append(f"rigid-body modes: kavir-ccx counts {result.rigid_import}, "
                        f"ccx's own eigenvalues have {ccx_rigid} near zero")
    modes = summary.get("modes") or []
    if summary.get("full_model") != "computed":
        failures.append(f"whole-model frequencies: {summary.get('full_model')}")
        return
    if not modes or not elastic:
        failures.append(f"no elastic modes to compare: {len(modes)} listed by kavir-ccx, "
                        f"{len(elastic)} by ccx")
        return
    first = modes[0]
    # The whole model's mode each listed one is compared with: the same
    # number, unless the condensed model misses lower ones (full_missed).
    first_whole = first.get("full_mode") or 1
    if (first.get("k") != 1 or first.get("full_hz") is None or first_whole > len(elastic) or
            relative(first["full_hz"], elastic[first_whole - 1].hz) >
            mode_tolerance(first, FREQUENCY_TOL)):
        failures.append(f"elastic mode lost: the first listed is {first.get('full_hz')} Hz "
                        f"(reduced {first.get('reduced_hz')} Hz), ccx's first non-rigid one "
                        f"{elastic[0].hz} Hz")
    worst = None
    for mode in modes:
        k, full, reduced = mode.get("k"), mode.get("full_hz"), mode.get("reduced_hz")
        if full is None or reduced is None or k is None:
            failures.append(f"mode {k}: a frequency missing: {mode}")
            continue
        if reduced < full * (1.0 - mode_tolerance(mode, STIFFENING_TOL)):
            failures.append(f"mode {k}: reduced {reduced} Hz below the whole model's {full} Hz")
        w = mode.get("full_mode") or k
        if not 1 <= w <= len(elastic):
            continue
        error = relative(full, elastic[w - 1].hz)
        worst = error if worst is None else max(worst, error)
        if error > mode_tolerance(mode, FREQUENCY_TOL):
            failures.append(f"mode {k}: whole-model {full} Hz, ccx {elastic[w - 1].hz} Hz "
                            f"(relative error {error:.2e})")
    # Modes the condensed model misses are the whole model's too.
    for missed in summary.get("full_missed", []):
        w = missed["k"]
        if 1 <= w <= len(elastic) and relative(missed["hz"], elastic[w - 1].hz) > FREQUENCY_TOL:
            failures.append(f"whole-model mode {w}, missed by the masters: {missed['hz']} Hz, "
                            f"ccx {elastic[w - 1].hz} Hz")
    result.worst_error = worst


def run_deck(case, model, programs, folder):
    result = Result(case.deck, case.masters)
    patches = choose_patches(model, case.masters, case.patch)
    if len(patches) < case.masters:
        result.failures.append(f"only {len(patches)} patches of {case.patch} free nodes found, "
                               f"{case.masters} wanted")
        return result
    supported = any(card.keyword == "*BOUNDARY" for card in model.cards)
    job = case.deck
    job_dir, ref_dir = os.path.join(folder, "job"), os.path.join(folder, "reference")
    extra, steps = job_steps(model, supported)
    write_deck(job_dir, job, model, patches, extra, steps)
    rigid_expected = 0 if supported else RIGID_MODES_FREE
    write_deck(ref_dir, job, model, patches, "", reference_steps(rigid_expected + 10))

    failure = run_ccx(programs, ref_dir, job, os.path.join(folder, "ccx-reference.log"),
                      [".dat"])
    if failure:
        result.failures.append(failure)
        return result
    reference = read_eigen_table(os.path.join(ref_dir, job + ".dat"))
    result.rigid_ccx = rigid_count(reference)
    if result.rigid_ccx != rigid_expected:
        result.failures.append(f"ccx's own solution has {result.rigid_ccx} rigid-body modes, "
                               f"the deck's {'supported' if supported else 'free'} model "
                               f"{rigid_expected}")

    failure = run_ccx(programs, job_dir, job, os.path.join(folder, "ccx-job.log"),
                      [".dat", ".sti", ".mas", ".dof"])
    if failure:
        result.failures.append(failure)
        return result
    before = checksums(job_dir)
    with open(os.path.join(job_dir, job + ".dof"), "rb") as f:
        result.dofs = sum(1 for line in f if line.strip())

    if case.refused:
        status, _, err = run([programs["kavir-ccx"], job], job_dir,
                             os.path.join(folder, "kavir-ccx.log"))
        if status != 1 or case.refused not in err:
            result.failures.append(f"kavir-ccx {job}: expected a refusal with "
                                   f"'{case.refused}', got exit status {status}: "
                                   f"{first_line(err)}")
        check_unchanged(job_dir, before, reported=set(), culprit=f"kavir-ccx {job}",
                        failures=result.failures)
        return result

    # The import as it comes, then again with --neig 4 over the first one's
    # files; the modes are checked on the first summary there is.
    reported = set()
    summary = None
    for options, log, said in (([], "", ""), (["--neig", "4"], "-neig4", " (after --neig 4)")):
        name, this_summary = import_job(programs, job_dir, folder, job, options, log,
                                        result.failures)
        summary = summary or this_summary
        check_unchanged(job_dir, before, reported, " ".join(["kavir-ccx", *options, job]),
                        result.failures)
        if name:
            fit(programs, job_dir, folder, name, log, said, result.failures)
            check_unchanged(job_dir, before, reported, f"kavir {name}{said}", result.failures)
    if summary is not None:
        check_modes(summary, reference, result)
        choose_masters(case, model, programs, folder, summary, supported, result)
    return result


def worst_against(reference_hz, hz):
    """The largest relative deviation of HZ from REFERENCE_HZ, pairwise; 1 for
    a mode missing."""
    if len(hz) < len(reference_hz):
        return 1.0
    return max(abs(h - r) / r for r, h in zip(reference_hz, hz))


def choose_masters(case, model, programs, folder, sampled, supported, result):
    """The deck without masters through ccx, then kavir-ccx --masters auto:N
    with N the sampled masters' count, and for some decks --masters auto (the
    fewest, which tries every count up to 50 where 2 % cannot be met); each
    job must fit with return code 0. How the choice of N does against the
    sampled masters (both against the whole model without patches) goes into
    the table."""
    job = case.deck
    auto_dir = os.path.join(folder, "auto")
    extra, steps = job_steps(model, supported)
    write_deck(auto_dir, job, model, [], extra, steps)
    failure = run_ccx(programs, auto_dir, job, os.path.join(folder, "ccx-auto.log"),
                      [".dat", ".sti", ".mas", ".dof"])
    if failure:
        result.failures.append(failure)
        return
    if case.auto_refused:
        status, _, err = run([programs["kavir-ccx"], "--masters", "auto", job], auto_dir,
                             os.path.join(folder, "kavir-ccx-auto.log"))
        if status != 1 or case.auto_refused not in err:
            result.failures.append(f"kavir-ccx --masters auto {job}: expected a refusal with "
                                   f"'{case.auto_refused}', got exit status {status}: "
                                   f"{first_line(err)}")
        return
    runs = [(["--masters", f"auto:{case.masters}"], "-auto-n")]
    if case.fewest:
        runs.append((["--masters", "auto"], "-auto"))
    for options, log in runs:
        name, summary = import_job(programs, auto_dir, folder, job, options, log,
                                   result.failures)
        if not name or summary is None:
            return
        fit(programs, auto_dir, folder, name, log, " (" + " ".join(options) + ")",
            result.failures)
        built = summary.get("masters_built") or {}
        reference_hz = built.get("reference_hz") or []
        if options[1] == "auto":
            result.fewest = len(summary.get("masters", [])) if built.get("met") else None
            continue
        result.auto_worst = built.get("worst_deviation")
        elastic = [m["reduced_hz"] for m in sampled.get("modes", [])
                   if m.get("reduced_hz") is not None]
        result.sampled_worst = worst_against(reference_hz, elastic[:len(reference_hz)])
        if result.auto_worst is None or not reference_hz:
            result.failures.append(f"kavir-ccx --masters auto:{case.masters}: no quality figures")
