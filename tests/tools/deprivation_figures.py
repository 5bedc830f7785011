#!/usr/bin/python3
"""Figures of a simulated deprivation or stimulation recording made by
`korvalin-cli record`: per subject, the online scoring's agreement with the
simulator's truth per 10-s epoch (wake vs sleep; the online state of an epoch
is the state most of its seconds had, the earlier on a tie), the rotations
per true state at the second they started, the NREM seconds of the truth, and
the stimulation events of each .EVE file.

    /usr/bin/python3 tests/tools/deprivation_figures.py OUT_DIR [SUBJECTS]
"""
import collections
import os
import struct
import sys

out = sys.argv[1]
names = sorted({f[:-len(".truth.txt")] for f in os.listdir(out) if f.endswith(".truth.txt")},
               key=lambda n: (len(n), n))
total_agree = total_epochs = 0
nrem_of = {}
rotations_of = {}
print("subject epochs wake/sleep-agreement exact-agreement truth-NREM-s rotations-by-true-state events")
for name in names:
    base = os.path.join(out, name)
    truth = [int(line.split()[0]) for line in open(base + ".truth.txt")]
    online = {}
    for line in open(base + ".online.txt"):
        sec, state = line.split()
        online[int(sec)] = int(state)
    agree = exact = epochs = 0
    for e, t in enumerate(truth):
        states = [online.get(e * 10 + k + 1) for k in range(10)]
        states = [s for s in states if s is not None]
        if not states:
            continue
        counts = collections.Counter(states)
        best = max(counts.values())
        o = next(s for s in states if counts[s] == best)
        epochs += 1
        agree += (o == 1) == (t == 1)
        exact += o == t
    # The truth is kept per 10-s epoch: a rotation counts in the state of the
    # epoch that holds the second before it.
    per_second = []
    rot = collections.Counter()
    for line in open(base + ".rotations.txt"):
        sec = int(line.split()[0])
        state = truth[min(max(sec - 2, 0) // 10, len(truth) - 1)]
        rot[state] += 1
    nrem = 10 * sum(1 for s in truth if s == 2)
    events = ""
    if os.path.exists(base + ".EVE"):
        data = open(base + ".EVE", "rb").read()[512:]
        ev = [struct.unpack_from("<iiB", data, i) for i in range(0, len(data) - len(data) % 16, 16)]
        alternate = all(ev[k][2] == (1 if k % 2 == 0 else 0) for k in range(len(ev)))
        stimulated = collections.Counter()
        for k in range(0, len(ev) - 1, 2):
            for sec in range(ev[k][0], ev[k + 1][0]):
                stimulated[truth[min((sec - 1) // 10, len(truth) - 1)]] += 1
        on_total = sum(stimulated.values())
        share = 100.0 * stimulated[2] / on_total if on_total else 0.0
        events = f"{len(ev)} events, alternating {alternate}, stimulated {on_total} s, {share:.1f}% in true NREM"
    nrem_of[name] = nrem
    rotations_of[name] = sum(rot.values())
    total_agree += agree
    total_epochs += epochs
    print(f"{name} {epochs} {100.0 * agree / max(epochs, 1):.1f}% {100.0 * exact / max(epochs, 1):.1f}% {nrem} "
          f"W:{rot[1]} N:{rot[2]} R:{rot[3]} {events}")
print(f"all {total_epochs} epochs: wake/sleep agreement {100.0 * total_agree / max(total_epochs, 1):.1f}%")
# Default pairs: subjects 1 and 2, 3 and 4, ...: the first of each is deprived.
if any(rotations_of.values()):
    print("pair deprived-NREM-s control-NREM-s NREM-lost-s deprived-rotations control-rotations")
    for k in range(0, len(names) - 1, 2):
        sd, control = names[k], names[k + 1]
        print(f"{sd}/{control} {nrem_of[sd]} {nrem_of[control]} {nrem_of[control] - nrem_of[sd]} "
              f"{rotations_of[sd]} {rotations_of[control]}")
