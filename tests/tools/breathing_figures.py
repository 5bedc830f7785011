#!/usr/bin/python3
"""The respiration search against the simulator's breathing files: for every
recording of a `korvalin-cli record` folder that has a <name>.breathing.txt,
runs `korvalin-cli respiration --yes` (scoring automatically on --type,
default EMG, into each recording's score file) and prints, per kind, the events listed and found, the sensitivity (listed
events overlapped by a found event of the same kind) and the precision (found
events overlapping a listed one of the same kind), and the found hypopneas
that lie where the 1-s moving sum rises out of a listed apnea.

    breathing_figures.py KORVALIN_CLI DIR [--type EMG|PZA]
"""
import json
import os
import subprocess
import sys


def overlap(a, b):
    return a[0] < b[1] and b[0] < a[1]


def main():
    cli, folder = sys.argv[1], sys.argv[2]
    kind = sys.argv[4] if len(sys.argv) > 4 and sys.argv[3] == "--type" else "EMG"
    names = sorted((f[:-len(".breathing.txt")] for f in os.listdir(folder) if f.endswith(".breathing.txt")),
                   key=lambda n: (len(n), n))
    totals = {"apnea": [0, 0, 0, 0], "hypopnea": [0, 0, 0, 0]}  # listed, hit, found, correct
    exits = 0
    print("subject listed-apneas found-apneas listed-hypopneas found-hypopneas")
    for name in names:
        base = os.path.join(folder, name)
        listed = [(float(a), float(b), k) for a, b, k in (line.split() for line in open(base + ".breathing.txt"))]
        run = subprocess.run([cli, "respiration", base + ".ODF", "--type", kind, "--yes"], capture_output=True,
                             text=True)
        if run.returncode != 0:
            print("%s: korvalin-cli respiration failed: %s" % (name, run.stderr.strip()))
            continue
        found = [(e["start"], e["end"], e["kind"]) for e in json.loads(run.stdout)["events"]]
        for t in listed:
            totals[t[2]][0] += 1
            totals[t[2]][1] += any(f[2] == t[2] and overlap(f, t) for f in found)
        for f in found:
            totals[f[2]][2] += 1
            ok = any(f[2] == t[2] and overlap(f, t) for t in listed)
            totals[f[2]][3] += ok
            exits += not ok and f[2] == "hypopnea" and any(
                t[2] == "apnea" and t[1] - 1 <= f[0] < t[1] + 1 for t in listed)
        print("%s %d %d %d %d" % (name, sum(t[2] == "apnea" for t in listed), sum(f[2] == "apnea" for f in found),
                                  sum(t[2] == "hypopnea" for t in listed), sum(f[2] == "hypopnea" for f in found)))
    for k, (n, hit, f, c) in totals.items():
        print("%ss: %d listed, %d found; sensitivity %.3f, precision %.3f" % (
            k, n, f, hit / n if n else 0.0, c / f if f else 0.0))
    print("hypopneas found where the moving sum rises out of a listed apnea: %d" % exits)
    return 0


if __name__ == "__main__":
    sys.exit(main())
