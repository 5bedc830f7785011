#!/usr/bin/python3
"""korvalin-cli sleep-summary against an independent computation.

Runs the command on the fixture score files (tests/fixtures/summaries) and
compares its JSON with the analysis of make_sleep_reference.py (plain Python
for episodes and clusters, numpy and scipy.stats.sem for the statistics),
checks the text output's layout, the message for the unreadable file and
the exit code.  Usage: check_sleep_summary_cli.py KORVALIN_CLI"""
import json
import math
import os
import subprocess
import sys

import numpy as np
import scipy.stats

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, "..", "fixtures", "summaries")
sys.dont_write_bytecode = True
sys.path.insert(0, FIXTURES)
import make_sleep_reference as ref  # noqa: E402  (its analysis, not its file writer)


def close(a, b):
    return abs(a - b) <= 1e-5 * (1 + abs(b))


def main():
    cli = sys.argv[1]
    groups = [[os.path.join(FIXTURES, f) for f in g] for g in ref.GROUPS]
    args = [cli, "sleep-summary", "--length-minutes", str(ref.LENGTH_MINUTES), "--block-minutes",
            str(ref.BLOCK_MINUTES), "--delay-minutes", str(ref.DELAY_MINUTES), "--cluster-epochs", "18,18,18"]
    for g in groups:
        args += ["--group"] + g
    run = subprocess.run(args + ["--json"], capture_output=True, text=True)
    failures = []
    if run.returncode != 1:
        failures.append("exit code %d, expected 1 (one file cannot be read)" % run.returncode)
    if "bad.slp" not in run.stderr or "epoch length of 0" not in run.stderr:
        failures.append("stderr does not name bad.slp and its reason: " + run.stderr)
    out = json.loads(run.stdout)
    blocks = ref.LENGTH_MINUTES // ref.BLOCK_MINUTES
    checked = 0
    for g, files in enumerate(groups):
        group = out["groups"][g]
        subjects = [ref.subject_blocks(f) for f in files]
        if [s["file"] for s in group["subjects"]] != files:
            failures.append("files of group %d" % g)
        for k, sb in enumerate(subjects):
            got = group["subjects"][k]
            for s in range(5):
                for b in range(blocks):
                    for m in range(13):
                        want = sb[b][s][m]
                        value, valid = got["values"][s][b][m], got["valid"][s][b][m]
                        if want is None:
                            ok = value is None and valid is False
                        else:
                            ok = valid is True and value is not None and close(value, want)
                        if not ok:
                            failures.append("g%d k%d s%d b%d m%d: %r/%r, expected %r" % (g, k, s, b, m, value, valid, want))
                        checked += 1
        for s in range(5):
            for b in range(blocks):
                for m in range(13):
                    vals = np.array([np.float32(sb[b][s][m]) for sb in subjects if sb[b][s][m] is not None],
                                    dtype=np.float64)
                    n = len(vals)
                    got = [group[key][s][b][m] for key in ("n", "mean", "sd", "sem")]
                    if got[0] != n:
                        failures.append("n g%d s%d b%d m%d: %r, expected %d" % (g, s, b, m, got[0], n))
                        continue
                    if n == 0:
                        if got[1:] != [None, None, None]:
                            failures.append("statistics over no subject g%d s%d b%d m%d: %r" % (g, s, b, m, got))
                        continue
                    want = [float(np.mean(vals)), float(np.std(vals, ddof=1)) if n > 1 else 0.0,
                            float(scipy.stats.sem(vals)) if n > 1 else 0.0]
                    for name, a, w in zip(("mean", "sd", "sem"), got[1:], want):
                        if not close(a, w):
                            failures.append("%s g%d s%d b%d m%d: %r, expected %r" % (name, g, s, b, m, a, w))
                    checked += 1

    # The text: the summary table as the window's Save writes it.
    text = subprocess.run(args, capture_output=True, text=True)
    lines = text.stdout.split("\n")
    if text.returncode != 1 or len(lines) != 42 or lines[-1] != "":
        failures.append("text output: exit %d, %d lines" % (text.returncode, len(lines)))
    elif not lines[10].startswith("Out-Cluster,") or not lines[0].startswith("Group,Treatment,n,Block,Wake,,NREMS"):
        failures.append("text layout: %r / %r" % (lines[0], lines[10]))
    else:
        # Group 1, block 1, NREMS mean time in the state: column 7 of row 3.
        cells = lines[3].split(",")
        vals = [np.float32(ref.subject_blocks(f)[0][2][0]) for f in groups[0]]
        if "%7.2f" % np.mean(np.array(vals, dtype=np.float64)) != cells[6]:
            failures.append("row 3: %r" % lines[3])

    # Bad input: a message and exit code 2 or 1, nothing on standard output.
    for bad in (["--length-minutes", "0"], ["--block-minutes", "-5"], ["--cluster-epochs", "1,2"]):
        a = list(args)
        i = a.index(bad[0])
        a[i + 1] = bad[1]
        r = subprocess.run(a, capture_output=True, text=True)
        if r.returncode == 0 or r.stdout or not r.stderr:
            failures.append("bad input %r: exit %d" % (bad, r.returncode))

    if failures:
        print("\n".join(failures[:40]))
        print("%d failures" % len(failures))
        return 1
    print("sleep-summary matches the independent computation (%d values and statistics)" % checked)
    return 0


if __name__ == "__main__":
    sys.exit(main())
