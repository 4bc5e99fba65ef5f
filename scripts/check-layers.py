#!/usr/bin/env python3
"""Checks that no #include runs back up a layer and that one file names SDL's
events, and prints the tree's figures.

The layers, top to bottom (docs/architecture.md):
  entry        main.cpp, main.h, and each platform's process entry
  replay       src/replay/: recordings, their recorder and player
  frame        frame.h, frame.cpp
  input        src/input/: the game's inputs, and SDL's events made into them
  pass         src/pass/
  broad_phase  src/broad_phase/
  game         the game's modules at the root of src/ (FPS, Graphics, Text,
               mouse, ball)
  system       src/system/
  platform     src/platform/
A file may include files of its own layer and of the layers below it. Within
src/pass/, ball_pass.h is the top: no other file of the layer includes it
but its own source. Outside src/: shared/ includes nothing of tests/ or
bench/, and bench/ nothing of tests/.

Outside src/platform/, SDL's events (SDL_Event, its types such as
SDL_MOUSEBUTTONDOWN or SDL_QUIT, its key symbols SDLK_*, the queue's calls)
are named in src/input/event_queue.cpp alone, the one place that turns them
into the game's inputs; every layer above acts on those.

usage: scripts/check-layers.py [--figures] [--root TREE]
Exits 1, naming each include that runs up and each other file that names
SDL's events, when there is one.
"""
import os
import re
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
if "--root" in sys.argv:  # another tree's figures, for a comparison
    ROOT = os.path.abspath(sys.argv[sys.argv.index("--root") + 1])
LAYERS = ["entry", "replay", "frame", "input", "pass", "broad_phase", "game", "system", "platform"]
SOURCE = re.compile(r"\.(h|cpp|c)$")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
EVENT_FILE = "src/input/event_queue.cpp"
SDL_EVENTS = re.compile(
    r"\b(SDL_Event|SDL_(?:KEYDOWN|KEYUP|MOUSEMOTION|MOUSEBUTTONDOWN|MOUSEBUTTONUP|ACTIVEEVENT|VIDEORESIZE|"
    r"VIDEOEXPOSE|JOY\w+|SYSWMEVENT|USEREVENT|QUIT|QUITMASK)|"
    r"SDL_(?:Poll|Wait|Push|Peep)Events?|SDL_PumpEvents|SDL_QuitRequested|SDL_SetEventFilter|SDLK_\w+)\b"
)
COMMENT = re.compile(r"//[^\n]*|/\*.*?\*/", re.S)


def layer_of(path):
    """The layer of a file under src/, by its path relative to src/."""
    parts = path.split("/")
    if parts[0] == "platform":
        return "entry" if parts[-1] == "entry.cpp" else "platform"
    if len(parts) > 1:
        return parts[0]
    stem = os.path.splitext(parts[0])[0]
    if stem == "main":
        return "entry"
    if stem == "frame":
        return "frame"
    return "game"


def sources(top):
    for folder, subfolders, names in os.walk(os.path.join(ROOT, top)):
        subfolders[:] = [d for d in subfolders if d != "node_modules"]
        for name in sorted(names):
            if SOURCE.search(name):
                yield os.path.relpath(os.path.join(folder, name), ROOT)


def includes(path):
    with open(os.path.join(ROOT, path), encoding="utf-8") as f:
        return INCLUDE.findall(f.read())


def resolve(path, name):
    """The repository path an include names, or None for a system header."""
    here = os.path.join(os.path.dirname(path), name)
    candidates = [here, os.path.join("src", name), os.path.join("tests", name), name]
    candidates.append(os.path.join("src/platform/addons/include", name))
    for candidate in candidates:
        if os.path.isfile(os.path.join(ROOT, candidate)):
            return os.path.normpath(candidate)
    return None


def main():
    figures = "--figures" in sys.argv[1:]
    faults = []
    graph = {}
    for path in sources("src"):
        rel = os.path.relpath(path, "src")
        graph[path] = []
        for name in includes(path):
            target = resolve(path, name)
            if target is None or not target.startswith("src/"):
                continue
            graph[path].append(target)
            trel = os.path.relpath(target, "src")
            if LAYERS.index(layer_of(trel)) < LAYERS.index(layer_of(rel)):
                faults.append(f"{path} ({layer_of(rel)}) includes {target} ({layer_of(trel)}): runs back up a layer")
            if trel == "pass/ball_pass.h" and rel.startswith("pass/") and rel != "pass/ball_pass.cpp":
                faults.append(f"{path} includes the pass's own header {target}: runs back up a layer")
        if not rel.startswith("platform/") and path != EVENT_FILE:
            with open(os.path.join(ROOT, path), encoding="utf-8") as f:
                named = sorted(set(SDL_EVENTS.findall(COMMENT.sub("", f.read()))))
            if named:
                faults.append(f"{path} names SDL's events ({', '.join(named)}), which only {EVENT_FILE} turns into inputs")
    outside = {"shared": ("tests/", "bench/"), "bench": ("tests/",)}
    for top, forbidden in outside.items():
        for path in sources(top):
            for name in includes(path):
                target = resolve(path, name)
                if target is not None and target.startswith(forbidden):
                    faults.append(f"{path} includes {target}: runs back up a layer")

    if figures:
        print_figures(graph)
    for fault in faults:
        print(f"check-layers: {fault}")
    if faults:
        return 1
    print(f"check-layers: {len(graph)} files under src/, no include runs back up a layer, SDL's events named in {EVENT_FILE} alone")
    return 0


def print_figures(graph):
    levels = {}

    def level(path, seen=()):
        if path not in levels:
            below = [level(t, seen + (path,)) for t in graph.get(path, []) if t not in seen]
            levels[path] = 1 + max(below, default=0)
        return levels[path]

    for path in graph:
        level(path)
    folders = {}
    for path in list(sources("src")) + list(sources("tests")) + list(sources("shared")):
        folders.setdefault(os.path.dirname(path), []).append(path)
    for folder in sorted(folders):
        print(f"files in {folder}/: {len(folders[folder])}")
    included = {t for targets in graph.values() for t in targets}
    in_graph = {p for p in graph if graph[p] or p in included}
    print(f"include graph: {len(in_graph)} files on {max(levels[p] for p in in_graph)} levels")
    longest = max(sources("src"), key=lambda p: sum(1 for _ in open(os.path.join(ROOT, p), encoding="utf-8")))
    count = sum(1 for _ in open(os.path.join(ROOT, longest), encoding="utf-8"))
    print(f"longest file under src/: {longest}, {count} lines")


if __name__ == "__main__":
    sys.exit(main())
