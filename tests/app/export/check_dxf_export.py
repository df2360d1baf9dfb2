#!/usr/bin/python3
"""Section cuts exported as DXF by the runtime (its section job, and a journal that exports from
the section command as a user would), read back with ezdxf (a reader that is not our
writer) and compared with the runtime's own report of the same cut (--summary): the number of
polylines, open and closed; every polyline's length; the areas the closed ones enclose; the
colours of the cut products and the layer of the view.

usage: check_dxf_export.py RUNTIME WORKDIR"""
import json
import shutil
import math
import os
import subprocess
import sys

import ezdxf

RUNTIME, WORK = sys.argv[1], sys.argv[2]
HERE = os.path.dirname(os.path.abspath(__file__))
SAMPLE = os.path.join(HERE, "..", "..", "..", "data", "sample_assembly.step")
HEAD = "/usr/share/opencascade/data/stl/head.stl"
JOURNAL = os.path.join(HERE, "..", "..", "..", "data", "journals", "export_section.journal")

CASES = [
    # name, files, extra arguments
    ("plane", [SAMPLE], []),  # closed loops, holes, several products
    ("slice", [SAMPLE], ["--plane", "0,0,-2.5,0,0,1", "--style", "slice", "--thickness", "3"]),
    ("open", [HEAD], []),  # an open mesh: open chains beside closed ones
]

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def length(points, closed):
    n = len(points)
    segs = n if closed else n - 1
    return sum(math.dist(points[i], points[(i + 1) % n]) for i in range(segs))


def signed_area(points):
    return 0.5 * sum(points[i][0] * points[(i + 1) % len(points)][1] -
                     points[(i + 1) % len(points)][0] * points[i][1] for i in range(len(points)))


def run(args):
    return subprocess.run([RUNTIME, *args], capture_output=True, text=True,
                          cwd=WORK)


def compare(name, dxf_path, summary, colours=True):
    """The DXF file against the report of the same cut; without colours, all polylines are
    compared as one group."""
    doc = ezdxf.readfile(dxf_path)
    check(not doc.audit().has_errors, f"{name}: ezdxf's audit finds errors")
    entities = list(doc.modelspace())
    check(all(e.dxftype() == "LWPOLYLINE" for e in entities), f"{name}: not only polylines")
    check("View1" in [l.dxf.name for l in doc.layers], f"{name}: no layer View1")
    check(all(e.dxf.layer == "View1" for e in entities), f"{name}: a polyline off its view layer")

    # Reference per colour: the report's polylines of the products of that colour.
    want = {}
    for product in summary["products"]:
        colour = tuple(product["colour"]) if colours else ()
        w = want.setdefault(colour, {"closed": 0, "open": 0, "lengths": [], "area": 0.0})
        w["closed"] += product["closed"]
        w["open"] += product["open"]
        w["area"] += product["area"]
        for poly in product["polyline_points"]:
            pts = [tuple(p) for p in poly["points"]]
            w["lengths"].append(length(pts, False))  # closed ones repeat their first point
    got = {}
    for e in entities:
        colour = e.rgb
        check(colour is not None, f"{name}: a polyline without its product's colour")
        g = got.setdefault(tuple(colour or ()) if colours else (), {"closed": 0, "open": 0, "lengths": [],
                                                 "area": 0.0})
        pts = [tuple(p) for p in e.get_points("xy")]
        g["closed" if e.closed else "open"] += 1
        g["lengths"].append(length(pts, e.closed))
        if e.closed:
            g["area"] += signed_area(pts)
    check(len(entities) > 0, f"{name}: no polyline")
    check(set(got) == set(want), f"{name}: colours {sorted(got)} != {sorted(want)}")
    total = sum(len(w["lengths"]) for w in want.values())
    check(len(entities) == total, f"{name}: {len(entities)} polylines, the cut has {total}")
    check(sum(w["open"] for w in want.values()) == sum(g["open"] for g in got.values()),
          f"{name}: open polylines differ")
    if name == "open":
        check(sum(g["open"] for g in got.values()) > 0, f"{name}: no open polyline")
    for colour, w in want.items():
        g = got.get(colour)
        if not g:
            continue
        check(g["closed"] == w["closed"] and g["open"] == w["open"],
              f"{name} {colour}: {g['closed']}/{g['open']} closed/open, want "
              f"{w['closed']}/{w['open']}")
        a, b = sorted(g["lengths"]), sorted(w["lengths"])
        check(len(a) == len(b) and all(abs(x - y) <= 1e-3 * max(1.0, y) for x, y in zip(a, b)),
              f"{name} {colour}: lengths {a[:6]} != {b[:6]}")
        # Holes turn against their outer loop: the size of the signed sum is the report's area,
        # holes subtracted (a slice reports both faces, each drawn on the plane's frame).
        check(abs(abs(g["area"]) - w["area"]) <= 1e-3 * max(1.0, w["area"]),
              f"{name} {colour}: area {g['area']} != {w['area']}")


for name, files, extra in CASES:
    dxf_path = os.path.join(WORK, name + ".dxf")
    summary_path = os.path.join(WORK, name + ".json")
    for p in (dxf_path, summary_path):
        if os.path.exists(p):
            os.remove(p)
    r = run(["section", *files, *extra, "--quiet", "--summary", summary_path, "--export",
             dxf_path])
    check(r.returncode == 0, f"{name}: runtime exit {r.returncode}: {r.stderr}")
    check(r.stdout.strip().endswith("exported " + dxf_path),
          f"{name}: the runtime's output is not its own: {r.stdout[-300:]!r}")
    if r.returncode == 0:
        compare(name, dxf_path, json.load(open(summary_path)))

# The journal of the shipped examples: the section command's export, replayed as a user did it,
# against the report of a job that cuts with the plane the journal's snapshot shows.
out = os.path.join(WORK, "journal")
shutil.rmtree(out, ignore_errors=True)
r = run(["run", JOURNAL, "--out", out])
check(r.returncode == 0, f"journal: exit {r.returncode}: {r.stderr}")
if r.returncode == 0:
    plane = json.load(open(os.path.join(out, "exported.json")))["planes"][0]
    summary_path = os.path.join(WORK, "journal.json")
    r = run(["section", SAMPLE, "--quiet", "--plane", plane["origin"] + "," + plane["normal"],
             "--size", plane["height"] + "," + plane["width"], "--summary", summary_path])
    check(r.returncode == 0, f"journal's plane: exit {r.returncode}: {r.stderr}")
    if r.returncode == 0:
        compare("journal", os.path.join(out, "section_cut.dxf"), json.load(open(summary_path)))

if failures:
    print("\n".join(failures))
    sys.exit(1)
print("DXF exports read back by ezdxf: %d cases and the journal" % len(CASES))
