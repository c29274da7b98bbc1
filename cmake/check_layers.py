#!/usr/bin/env python3
"""Refuses quoted includes that run against the layer order of cmake/layers.txt.

A source file may include its own layer and the layers on the lines above it, and no
other library's detail/ folder. tests/, bench/ and fuzz/ stand above every layer: they
may include anything, but detail/ only of the layer they exercise (the one their path
mirrors). The link graph cannot see a header-only use, so this reads the includes.

Usage: check_layers.py ROOT [--layers FILE]; exits 1 on a violation.
"""

import argparse
import os
import re
import sys

HARNESS_TREES = ("tests", "bench", "fuzz")
EXTENSIONS = (".h", ".hh", ".hpp", ".inl", ".inc", ".ipp", ".c", ".cc", ".cpp", ".cxx")

# Fuzz targets are named for what they decode, not for their layer: the layer of
# each one whose path names none and that reaches into a detail/ folder.
HARNESS_LAYERS = {
    "fuzz/template": "platform/engine",
}

# Known violations, allowed until the public way lands; each is still reported.
ALLOWED: set = set()  # (source, include) pairs excused from the order; none today

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def read_layers(path):
    """Returns {folder: rank}, lowest rank first, from the layers file."""
    ranks = {}
    with open(path, encoding="utf-8") as f:
        rank = 0
        for line in f:
            folders = line.split("#", 1)[0].split()
            if not folders:
                continue
            for folder in folders:
                ranks[folder.strip("/")] = rank
            rank += 1
    return ranks


class Order:
    def __init__(self, ranks):
        self.ranks = ranks
        self.tops = {folder.split("/")[0] for folder in ranks}
        # Short names as bench/ uses them: bench/engine exercises platform/engine.
        self.short = {folder.rsplit("/", 1)[-1]: folder for folder in ranks}

    def layer_of(self, path):
        """The layer folder holding path, or None."""
        best = None
        for folder in self.ranks:
            if path == folder or path.startswith(folder + "/"):
                if best is None or len(folder) > len(best):
                    best = folder
        return best

    def exercised(self, path):
        """The layer a harness file tests: tests/<layer>/..., bench/<short name>/..."""
        parts = path.split("/")
        for n in range(len(parts) - 1, 1, -1):
            folder = "/".join(parts[:n])
            if folder in HARNESS_LAYERS:
                return HARNESS_LAYERS[folder]
        rest = "/".join(parts[1:])
        return self.layer_of(rest) or (self.short.get(parts[1]) if len(parts) > 2 else None)


def in_detail(path):
    return "detail" in path.split("/")[:-1]


def resolve(root, source, target):
    """The include's path from root: beside the source if that file exists, else from root."""
    beside = os.path.normpath(os.path.join(os.path.dirname(source), target))
    if not beside.startswith("..") and os.path.isfile(os.path.join(root, beside)):
        return beside.replace(os.sep, "/")
    return os.path.normpath(target).replace(os.sep, "/")


def judge(order, source, target):
    """Why source may not include target, or None when it may."""
    top = target.split("/")[0]
    to = order.layer_of(target)
    if top in HARNESS_TREES:
        if source.split("/")[0] in HARNESS_TREES:
            return None
        return "includes the test tree " + top + "/"
    if top not in order.tops:
        return None  # an outside header such as fmt/ or rapidjson/
    if to is None:
        return "includes a folder that is in no layer"

    if source.split("/")[0] in HARNESS_TREES:
        if in_detail(target) and order.exercised(source) != to:
            return "reaches into the detail/ of " + to + ", a layer this harness does not exercise"
        return None

    at = order.layer_of(source)
    if at is None:
        return "is in a folder that is in no layer"
    if to == at:
        return None
    if order.ranks[to] > order.ranks[at]:
        return "runs up from " + at + " to " + to
    if order.ranks[to] == order.ranks[at]:
        return "runs sideways from " + at + " to " + to + ", which stand side by side"
    if in_detail(target):
        return "reaches into the detail/ of " + to
    return None


def sources(root, order):
    for top in sorted(order.tops) + list(HARNESS_TREES):
        base = os.path.join(root, top)
        for folder, dirs, files in os.walk(base):
            dirs[:] = sorted(d for d in dirs if not d.startswith("."))
            for name in sorted(files):
                if name.endswith(EXTENSIONS):
                    yield os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")


def check(root, ranks, allowed=frozenset()):
    """Returns (violations, allowed hits), each a list of (source, line, target, why)."""
    order = Order(ranks)
    bad, excused = [], []
    for source in sources(root, order):
        with open(os.path.join(root, source), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                target = resolve(root, source, m.group(1))
                why = judge(order, source, target)
                if why:
                    hit = (source, number, target, why)
                    (excused if (source, target) in allowed else bad).append(hit)
    return bad, excused


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("root")
    parser.add_argument("--layers", help="the layer order (default: ROOT/cmake/layers.txt)")
    args = parser.parse_args(argv)
    layers = args.layers or os.path.join(args.root, "cmake", "layers.txt")
    bad, excused = check(args.root, read_layers(layers), ALLOWED)
    for source, number, target, why in excused:
        print(f"{source}:{number}: allowed for now: {target}: {why}")
    for source, number, target, why in bad:
        print(f"{source}:{number}: {target}: {why}")
    if bad:
        print(f"{len(bad)} include(s) against the layer order of {layers}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
