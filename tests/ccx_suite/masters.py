"""Masters for a model: patches of nearby element nodes spread over it, as a
user would pick them, and the deck cards that make each a rigid body."""

import heapq
import math


def distance(a, b):
    return math.dist(a, b)


def node_neighbours(model, allowed):
    """For each allowed node, the allowed nodes it shares an element with."""
    neighbours = {n: set() for n in allowed}
    for _, nodes in model.elements.values():
        members = [n for n in nodes if n in allowed]
        for n in members:
            neighbours[n].update(members)
    for n in neighbours:
        neighbours[n].discard(n)
    return neighbours


def grow_patch(seed, size, coords, neighbours, free):
    """Up to SIZE free nodes around SEED, connected through elements, nearest
    to it first."""
    patch = []
    seen = {seed}
    queue = [(0.0, seed)]
    while queue and len(patch) < size:
        _, n = heapq.heappop(queue)
        patch.append(n)
        for m in neighbours[n]:
            if m in free and m not in seen:
                seen.add(m)
                heapq.heappush(queue, (distance(coords[m], coords[seed]), m))
    return patch


def spans_area(points):
    """Whether the points are not all on one line (a rigid body on a line of
    nodes leaves the rotation about it free)."""
    far = max(((a, b) for a in points for b in points), key=lambda ab: distance(*ab))
    length = distance(*far)
    if length <= 0.0:
        return False
    a, b = far
    axis = [(b[i] - a[i]) / length for i in range(3)]
    for p in points:
        d = [p[i] - a[i] for i in range(3)]
        along = sum(d[i] * axis[i] for i in range(3))
        off = math.sqrt(max(0.0, sum(x * x for x in d) - along * along))
        if off > 1e-3 * length:
            return True
    return False


def choose_patches(model, count, size):
    """COUNT patches of SIZE nodes each, none sharing a node or holding a
    constrained one: seeds by farthest-point sampling among the free element
    nodes, each patch grown from its seed through the elements."""
    used = set()
    for _, nodes in model.elements.values():
        used.update(nodes)
    free = {n for n in used if n in model.nodes and n not in model.held}
    coords = model.nodes
    neighbours = node_neighbours(model, free)
    if not free:
        return []
    centre = [sum(coords[n][i] for n in free) / len(free) for i in range(3)]
    # Distance to the nearest seed so far; the first seed is the node
    # farthest from the centre. Ties go to the lower node number.
    nearest = {n: distance(coords[n], centre) for n in free}
    patches = []
    tried = set()
    while len(patches) < count:
        candidates = [n for n in free if n not in tried]
        if not candidates:
            break
        seed = max(candidates, key=lambda n: (nearest[n], -n))
        tried.add(seed)
        patch = grow_patch(seed, size, coords, neighbours, free)
        if len(patch) < size or not spans_area([coords[n] for n in patch]):
            continue
        patches.append(sorted(patch))
        free.difference_update(patch)
        for n in free:
            nearest[n] = min(nearest[n], distance(coords[n], coords[seed]))
    return patches


def set_name_prefix(model):
    """P, unless the deck already has sets named P1, P2, ..."""
    prefix = "P"
    while any(name.startswith(prefix) and name[len(prefix):].isdigit()
              for name in list(model.nsets) + list(model.elsets)):
        prefix = "K" + prefix
    return prefix


def master_cards(model, patches):
    """The deck text of the masters: per patch a node set, two new nodes at
    its centroid (REF NODE, ROT NODE) and the *RIGID BODY card."""
    prefix = set_name_prefix(model)
    next_node = max(model.nodes) + 1
    lines = ["** Masters for kavir: rigid bodies on patches of nodes.\n"]
    for k, patch in enumerate(patches, start=1):
        centroid = [sum(model.nodes[n][i] for n in patch) / len(patch) for i in range(3)]
        ref, rot = next_node, next_node + 1
        next_node += 2
        name = f"{prefix}{k}"
        lines.append(f"*NSET, NSET={name}\n")
        for start in range(0, len(patch), 8):
            lines.append(", ".join(str(n) for n in patch[start:start + 8]) + "\n")
        lines.append("*NODE\n")
        for node in (ref, rot):
            # ccx reads at most 20 characters a number.
            lines.append(f"{node}, " + ", ".join(f"{c:.12g}" for c in centroid) + "\n")
        lines.append(f"*RIGID BODY, NSET={name}, REF NODE={ref}, ROT NODE={rot}\n")
    return "".join(lines)
