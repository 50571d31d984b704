"""The eigenvalue table that ccx prints into JOB.dat after a *FREQUENCY step."""

import math


class Mode:
    def __init__(self, number, eigenvalue, hz):
        self.number = number
        self.eigenvalue = eigenvalue  # omega^2, (rad/time)^2
        self.hz = hz  # the cycles/time column


def read_eigen_table(path):
    """The modes of the first eigenvalue table in the .dat file at PATH."""
    with open(path, "rb") as f:
        lines = f.read().decode("latin-1").splitlines()
    modes = []
    for i, line in enumerate(lines):
        if "E I G E N V A L U E   O U T P U T" not in line:
            continue
        for row in lines[i + 1:]:
            fields = row.split()
            if not fields:
                if modes:
                    break
                continue
            if not fields[0].isdigit():
                continue  # the column headings
            if len(fields) < 4:
                break
            modes.append(Mode(int(fields[0]), float(fields[1]), float(fields[3])))
        break
    return modes


def rigid_count(modes):
    """Modes whose eigenvalue is zero to the scale of the largest one listed
    (ccx lists rigid-body modes with round-off eigenvalues, of either sign)."""
    if not modes:
        return 0
    scale = max(abs(m.eigenvalue) for m in modes)
    if not math.isfinite(scale) or scale <= 0.0:
        return 0
    return sum(1 for m in modes if abs(m.eigenvalue) <= 1e-6 * scale)
