"""The model part of a CalculiX input deck: its text without the steps, and
the nodes, elements, sets and constrained nodes that the masters are chosen
from.

Decks are read and written as Latin-1 so that every byte passes through
unchanged; keywords and set names are compared in upper case, as CalculiX
does.
"""

import gzip
import os
import re

# Nodes per element type, for element records that go on over several lines.
NODES_PER_ELEMENT = {
    "C3D4": 4, "C3D6": 6, "C3D8": 8, "C3D8I": 8, "C3D8R": 8, "C3D10": 10,
    "C3D10T": 10, "C3D15": 15, "C3D20": 20, "C3D20R": 20,
    "S3": 3, "S4": 4, "S4R": 4, "S6": 6, "S8": 8, "S8R": 8,
    "CPS3": 3, "CPS4": 4, "CPS4R": 4, "CPS6": 6, "CPS8": 8, "CPS8R": 8,
    "CPE3": 3, "CPE4": 4, "CPE4R": 4, "CPE6": 6, "CPE8": 8, "CPE8R": 8,
    "CAX3": 3, "CAX4": 4, "CAX4R": 4, "CAX6": 6, "CAX8": 8, "CAX8R": 8,
    "B31": 2, "B31R": 2, "B32": 3, "B32R": 3, "T3D2": 2, "T3D3": 3,
}

# Model cards that tie nodes to something else: their nodes are no place for a
# rigid body, whose patch nodes become dependent degrees of freedom.
CONSTRAINING_CARDS = ("*BOUNDARY", "*EQUATION", "*MPC", "*RIGID BODY", "*COUPLING", "*SURFACE",
                      "*TRANSFORM")


class Card:
    """One keyword card: its keyword line(s) and data lines, as in the file."""

    def __init__(self, keyword, params, lines, data):
        self.keyword = keyword  # upper case, e.g. "*NODE"
        self.params = params  # upper-case names; values as written (None for a flag)
        self.lines = lines  # every line of the card, comments included
        self.data = data  # the data lines, split into stripped fields

    def param(self, name, default=None):
        return self.params.get(name, default)


class Model:
    def __init__(self):
        self.cards = []  # the model part: the deck's cards before the first *STEP
        self.nodes = {}  # node number -> (x, y, z)
        self.elements = {}  # element number -> (type, [nodes])
        self.nsets = {}  # upper-case name -> [node numbers]
        self.elsets = {}  # upper-case name -> [element numbers]
        self.held = set()  # nodes of *BOUNDARY, *EQUATION, surfaces, ...
        self.includes = []  # files *INCLUDE names: (name in the deck, file to copy)


def read_text(path):
    opener = gzip.open if path.endswith(".gz") else open
    with opener(path, "rb") as f:
        return f.read().decode("latin-1")


def deck_source(folder, name):
    """The deck NAME.inp or NAME.inp.gz in FOLDER, or None."""
    for candidate in (name + ".inp", name + ".inp.gz"):
        path = os.path.join(folder, candidate)
        if os.path.isfile(path):
            return path
    return None


def parse_keyword(text):
    fields = [f.strip() for f in text.split(",")]
    keyword = re.sub(r"\s+", " ", fields[0].upper())
    params = {}
    for f in fields[1:]:
        if not f:
            continue
        if "=" in f:
            key, value = f.split("=", 1)
            params[re.sub(r"\s+", " ", key.strip().upper())] = value.strip()
        else:
            params[re.sub(r"\s+", " ", f.upper())] = None
    return keyword, params


def split_cards(lines):
    """The cards of a deck, each with the lines that belong to it; lines
    before the first keyword come as a card with keyword ""."""
    cards = []
    current = Card("", {}, [], [])
    i = 0
    while i < len(lines):
        line = lines[i]
        if line.startswith("*") and not line.startswith("**"):
            cards.append(current)
            head = [line]
            text = line.rstrip()
            # A keyword line ending in a comma goes on in the next line.
            while text.endswith(",") and i + 1 < len(lines):
                i += 1
                head.append(lines[i])
                text += lines[i].rstrip()
            keyword, params = parse_keyword(text)
            current = Card(keyword, params, head, [])
        else:
            current.lines.append(line)
            stripped = line.strip()
            if stripped and not stripped.startswith("**"):
                current.data.append([f.strip() for f in stripped.rstrip(",").split(",")])
        i += 1
    cards.append(current)
    return [c for c in cards if c.keyword or c.lines]


def expand_cards(path, cards, includes, depth=0):
    """The cards with those of the files that *INCLUDE names after each
    *INCLUDE card, as (card, read from an included file) pairs; the files
    go into the list of includes, so that the job folder gets a copy."""
    out = []
    for card in cards:
        out.append((card, depth > 0))
        if card.keyword == "*INCLUDE" and depth < 10:
            name = card.param("INPUT", "")
            source = os.path.join(os.path.dirname(path), name)
            if not os.path.isfile(source) and os.path.isfile(source + ".gz"):
                source += ".gz"
            includes.append((name, source))
            inner = split_cards(read_text(source).splitlines(keepends=True))
            out.extend(expand_cards(source, inner, includes, depth + 1))
    return out


def set_members(entries, sets, generate):
    """Numbers listed in set data lines: numbers, names of other sets, or
    start, end, step triples under GENERATE."""
    members = []
    for fields in entries:
        if generate:
            a, b = int(fields[0]), int(fields[1])
            step = int(fields[2]) if len(fields) > 2 and fields[2] else 1
            members.extend(range(a, b + 1, step))
            continue
        for f in fields:
            if not f:
                continue
            if re.fullmatch(r"[+-]?\d+", f):
                members.append(int(f))
            else:
                members.extend(sets.get(f.upper(), []))
    return members


def read_elements(card, model):
    etype = (card.param("TYPE") or "").upper()
    count = NODES_PER_ELEMENT.get(etype)
    numbers = []
    pending = []
    for fields in card.data:
        pending.extend(int(f) for f in fields if f)
        if count is None or len(pending) >= count + 1:
            number, nodes = pending[0], pending[1:]
            model.elements[number] = (etype, nodes)
            numbers.append(number)
            pending = []
    elset = card.param("ELSET")
    if elset:
        model.elsets.setdefault(elset.upper(), []).extend(numbers)


def nodes_of_names(fields, model):
    """Nodes named in a data line's first field: a node number or a node set."""
    first = fields[0]
    if re.fullmatch(r"[+-]?\d+", first):
        return [int(first)]
    return model.nsets.get(first.upper(), [])


def surface_nodes(card, model):
    if (card.param("TYPE") or "ELEMENT").upper() == "NODE":
        nodes = []
        for fields in card.data:
            nodes.extend(nodes_of_names(fields, model))
        return nodes
    # Element faces: every node of the elements named (more than the face,
    # which only keeps patches further from it).
    nodes = []
    for fields in card.data:
        first = fields[0]
        numbers = ([int(first)] if re.fullmatch(r"[+-]?\d+", first) else
                   model.elsets.get(first.upper(), []))
        for e in numbers:
            nodes.extend(model.elements.get(e, ("", []))[1])
    return nodes


def held_nodes(card, model):
    if card.keyword == "*SURFACE":
        return surface_nodes(card, model)
    if card.keyword == "*EQUATION" or card.keyword == "*MPC":
        # Equation terms are node, direction, coefficient triples; an MPC
        # line is its type followed by nodes.
        nodes = []
        for fields in card.data:
            if card.keyword == "*EQUATION" and len(fields) == 1:
                continue  # the number of terms
            step = 3 if card.keyword == "*EQUATION" else 1
            start = 0 if card.keyword == "*EQUATION" else 1
            for f in fields[start::step]:
                if re.fullmatch(r"[+-]?\d+", f) and int(f) > 0:
                    nodes.append(int(f))
                elif f and not re.fullmatch(r"[+-]?\d+", f):
                    nodes.extend(model.nsets.get(f.upper(), []))
        return nodes
    if card.keyword == "*TRANSFORM":
        return list(model.nsets.get((card.param("NSET") or "").upper(), []))
    if card.keyword in ("*RIGID BODY", "*COUPLING"):
        nodes = list(model.nsets.get((card.param("NSET") or "").upper(), []))
        for key in ("REF NODE", "ROT NODE"):
            if card.param(key):
                nodes.extend(nodes_of_names([card.param(key)], model))
        return nodes
    nodes = []
    for fields in card.data:
        nodes.extend(nodes_of_names(fields, model))
    return nodes


def read_model(path, drop=lambda card: False):
    """The model part of the deck at PATH (steps left out, *INCLUDE
    followed); cards for which DROP is true are left out of it."""
    model = Model()
    cards = split_cards(read_text(path).splitlines(keepends=True))
    cards = expand_cards(path, cards, model.includes)
    for card, included in cards:
        if card.keyword == "*STEP":
            break
        if not included:
            if drop(card):
                continue
            model.cards.append(card)
        if card.keyword == "*NODE":
            numbers = []
            for fields in card.data:
                coords = [float(f) if f else 0.0 for f in fields[1:4]]
                coords += [0.0] * (3 - len(coords))
                model.nodes[int(fields[0])] = tuple(coords)
                numbers.append(int(fields[0]))
            if card.param("NSET"):
                model.nsets.setdefault(card.param("NSET").upper(), []).extend(numbers)
        elif card.keyword == "*ELEMENT":
            read_elements(card, model)
        elif card.keyword in ("*NSET", "*ELSET"):
            sets = model.nsets if card.keyword == "*NSET" else model.elsets
            name = (card.param(card.keyword[1:]) or "").upper()
            members = set_members(card.data, sets, "GENERATE" in card.params)
            sets.setdefault(name, []).extend(members)
        elif card.keyword in CONSTRAINING_CARDS:
            model.held.update(held_nodes(card, model))
    return model



def model_text(model):
    """The model part as it stood in the deck, *INCLUDE cards included."""
    return "".join("".join(card.lines) for card in model.cards)
