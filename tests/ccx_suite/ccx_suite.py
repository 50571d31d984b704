#!/usr/bin/env python3
"""kavir-ccx and kavir on models from CalculiX's own test decks.

For each deck of the selection: the model part is kept, masters (rigid
bodies on patches of nodes) are added with the steps kavir-ccx reads, and
the job goes through ccx, kavir-ccx and kavir, then again with --neig 4.
The deck without masters goes through kavir-ccx --masters auto:N (N as
many as the sampled masters), for some decks --masters auto, and kavir. A
reference deck with the same masters has ccx solve the eigenproblem itself.
The import must give ccx's frequencies, its count of rigid-body modes and
every elastic mode; kavir must end with return code 0; and no file of the
CalculiX run may change. Exit status 0 when every deck passes, 1 when one
fails, 77 (skipped) without ccx or the decks.
"""

import argparse
import concurrent.futures
import os
import shutil
import sys
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree

from deck_model import deck_source, read_model
from deck_run import run_deck

DECK_FOLDER = "/usr/share/doc/calculix-ccx-test/examples/test"


class Case:
    def __init__(self, deck, masters, patch, about, refused=None, auto_refused=None,
                 fewest=False):
        self.deck = deck  # file name without .inp(.gz)
        self.masters = masters  # rigid bodies to add
        self.patch = patch  # nodes per patch
        self.about = about
        # Part of the message with which kavir-ccx must refuse the model
        # (exit status 1), None when it must import it.
        self.refused = refused
        # The same for --masters auto on the deck without masters.
        self.auto_refused = auto_refused
        # Whether --masters auto (the fewest masters within 2 %) runs too:
        # for decks where it is met, since a deck where it is not tries every
        # count up to 50.
        self.fewest = fewest


# The selection: solids of every element family the decks have, shells, a
# shell joined to a solid, tied parts, free and supported models. All run
# through ccx in a few seconds.
CASES = [
    Case("segmenttet", 10, 8, "C3D10 disk segment, free (cyclic symmetry left out)"),
    Case("fullseg", 8, 8, "C3D20 disk segment, free (cyclic symmetry left out)", fewest=True),
    Case("beamdy7", 6, 8, "C3D20R beam, free", fewest=True),
    # ccx expands every shell node into nodes of its own: no node of the
    # deck is a row of the matrices, and masters cannot be chosen.
    Case("shellf", 4, 4, "S8 cantilever shell with nodal thickness",
         auto_refused="no node can be a master"),
    Case("cubef2f3", 8, 8, "C3D10 cube tied to a C3D20 cube"),
    Case("dloadlinIf", 6, 8, "C3D8I plate 300 x 30 x 1, clamped at one end"),
    # ccx's stored stiffness matrix of this model is singular in the rows of
    # the shell nodes joined to the solid (three zero eigenvalues with mass):
    # refused as a mechanism, naming the expanded shell node's row.
    Case("beamfsh1", 6, 6, "S8R shells joined to a C3D20R beam",
         refused="rows labelled so: the label of a shell or beam node"),
    Case("beam8f", 6, 8, "C3D8 cantilever"),
    Case("beamf", 5, 8, "C3D20R cantilever"),
    Case("beamptied7", 6, 8, "C3D20R beam of two tied parts"),
    Case("achtelc", 4, 6, "C3D20R eighth of a cylinder"),
    Case("rotor", 12, 10, "C3D20R rotor disk", fewest=True),
    Case("beamnlmpc", 6, 8, "C3D20R cantilever with *EQUATION ties"),
    Case("beampsensfreq", 6, 8, "C3D8 cantilever"),
]


# Model cards dropped from the decks: cyclic symmetry needs per-step
# selections of nodal diameters that the kavir job does not have; without it
# a segment is a model of its own.
def is_cyclic_symmetry_card(card):
    return card.keyword == "*CYCLIC SYMMETRY MODEL" or (card.keyword == "*TIE" and
                                                         "CYCLIC SYMMETRY" in card.params)


def report(line=""):
    print(line, file=sys.stderr, flush=True)


def print_table(results):
    report()
    head = (f"{'deck':<12} {'model DOFs':>10} {'masters':>7} {'rigid':>9} "
            f"{'worst rel err':>13} {'auto dev':>8} {'sampled':>8} {'fewest':>6} "
            f"{'time s':>7}  result")
    report(head)
    report("-" * len(head))
    for r in results:
        rigid = f"{r.rigid_import}/{r.rigid_ccx}"
        worst = f"{r.worst_error:.2e}" if r.worst_error is not None else "-"
        dofs = str(r.dofs) if r.dofs is not None else "-"
        result = "pass" if not r.failures else f"FAIL ({len(r.failures)})"
        auto = f"{100 * r.auto_worst:.2f}%" if r.auto_worst is not None else "-"
        sampled = f"{100 * r.sampled_worst:.2f}%" if r.sampled_worst is not None else "-"
        fewest = str(r.fewest) if r.fewest is not None else "-"
        report(f"{r.deck:<12} {dofs:>10} {r.masters:>7} {rigid:>9} {worst:>13} "
               f"{auto:>8} {sampled:>8} {fewest:>6} {r.seconds:>7.1f}  {result}")
    report("(rigid: kavir-ccx's count / ccx's; worst rel err: whole-model frequencies of "
           "kavir-ccx against ccx's; auto dev, sampled: worst deviation of the first 10 "
           "elastic frequencies from the whole model without patches, with masters chosen "
           "by kavir-ccx and with the sampled ones, as many; fewest: masters chosen to keep "
           "them within 2 %, - when 50 cannot)")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--kavir", required=True)
    parser.add_argument("--kavir-ccx", required=True)
    parser.add_argument("--ccx", default="ccx")
    parser.add_argument("--decks", default=DECK_FOLDER, help="folder of the test decks")
    parser.add_argument("--work", required=True,
                        help="folder for the runs (emptied first; a failed deck's files stay)")
    parser.add_argument("--keep", action="store_true", help="keep the files of passed decks too")
    parser.add_argument("--only", default="", help="comma-separated decks of the selection")
    parser.add_argument("--parallel", type=int, default=2, help="decks run at once")
    args = parser.parse_args()

    ccx = shutil.which(args.ccx)
    if not ccx:
        report(f"skipped: no {args.ccx} (Debian package calculix-ccx)")
        return 77
    cases = [c for c in CASES if not args.only or c.deck in args.only.split(",")]
    missing = [c.deck for c in cases if not deck_source(args.decks, c.deck)]
    if missing:
        report(f"skipped: no decks {', '.join(missing)} in {args.decks} "
               "(Debian package calculix-ccx-test)")
        return 77

    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    programs = {"ccx": ccx, "kavir": os.path.abspath(args.kavir),
                "kavir-ccx": os.path.abspath(args.kavir_ccx)}

    def one(case):
        start = time.monotonic()
        model = read_model(deck_source(args.decks, case.deck), drop=is_cyclic_symmetry_card)
        result = run_deck(case, model, programs, os.path.join(args.work, case.deck))
        result.seconds = time.monotonic() - start
        if not result.failures and not args.keep:
            shutil.rmtree(os.path.join(args.work, case.deck), ignore_errors=True)
        return result

    results = []
    with concurrent.futures.ThreadPoolExecutor(max(1, args.parallel)) as pool:
        for result in pool.map(one, cases):
            for failure in result.failures:
                report(f"FAIL {result.deck}: {failure}")
            results.append(result)
    print_table(results)
    failed = [r.deck for r in results if r.failures]
    if failed:
        report(f"{len(failed)} of {len(results)} decks failed: {', '.join(failed)}")
        return 1
    report(f"all {len(results)} decks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
