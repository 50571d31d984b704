"""The two decks made from a test deck: the kavir job (model, masters, the
steps the importer reads) and the reference (the same model and masters,
one *FREQUENCY step that ccx solves itself)."""

import os
import shutil

from deck_model import model_text, read_text
from masters import master_cards


def all_elements_set(model):
    """The name of an element set holding every element, and the cards that
    define it when the deck has none."""
    everything = set(model.elements)
    for name, members in sorted(model.elsets.items(), key=lambda item: item[0] != "EALL"):
        if set(members) == everything:
            return name, ""
    name = "KAVIRALL"
    numbers = sorted(everything)
    lines = [f"*ELSET, ELSET={name}\n"]
    for start in range(0, len(numbers), 8):
        lines.append(", ".join(str(e) for e in numbers[start:start + 8]) + "\n")
    return name, "".join(lines)


def job_steps(model, supported):
    """The steps of the kavir job: for a supported model the mass summary
    (a *STATIC step printing EMAS) first; then the matrices."""
    if not supported:
        return "", ("*STEP\n"
                    "*FREQUENCY, SOLVER=MATRIXSTORAGE\n"
                    "*END STEP\n")
    elset, cards = all_elements_set(model)
    return cards, ("*STEP\n"
                   "*STATIC\n"
                   f"*EL PRINT, ELSET={elset}, TOTALS=ONLY\n"
                   "EMAS\n"
                   "*END STEP\n"
                   "*STEP\n"
                   "*FREQUENCY, SOLVER=MATRIXSTORAGE\n"
                   "*END STEP\n")


def reference_steps(modes):
    return f"*STEP\n*FREQUENCY\n{modes}\n*END STEP\n"


def write_deck(folder, job, model, patches, extra_model, steps):
    """JOB.inp in FOLDER (made anew) with the files it includes."""
    os.makedirs(folder, exist_ok=True)
    text = model_text(model)
    if not text.endswith("\n"):
        text += "\n"
    text += extra_model + master_cards(model, patches) + steps
    with open(os.path.join(folder, job + ".inp"), "wb") as f:
        f.write(text.encode("latin-1"))
    for name, source in model.includes:
        target = os.path.join(folder, name)
        os.makedirs(os.path.dirname(target) or folder, exist_ok=True)
        if source.endswith(".gz"):
            with open(target, "wb") as f:
                f.write(read_text(source).encode("latin-1"))
        else:
            shutil.copyfile(source, target)
