#!/usr/bin/python3
"""The heart-rate window's analysis against the simulator's heart rates: for
every recording of a `korvalin-cli record` folder made from a configuration
with an ECG channel, runs `korvalin-cli hrv` (120 s from an epoch, as the
"ECG - HRV" window analyses the current epoch) on every STEP-th epoch and
compares its "mean_rate_bpm" with the mean of the truth file's heart rates
(second column) over the same 12 epochs.

    heart_rate_figures.py KORVALIN_CLI DIR [STEP]
"""
import json
import os
import subprocess
import sys


def main():
    cli, folder = sys.argv[1], sys.argv[2]
    step = int(sys.argv[3]) if len(sys.argv) > 3 else 60
    names = sorted((f[:-len(".truth.txt")] for f in os.listdir(folder) if f.endswith(".truth.txt")),
                   key=lambda n: (len(n), n))
    every = []
    print("subject stretches mean-error-% max-error-% within-2%")
    for name in names:
        base = os.path.join(folder, name)
        rates = [float(line.split()[1]) for line in open(base + ".truth.txt")]
        errors = []
        for epoch in range(0, len(rates) - 12 + 1, step):
            run = subprocess.run([cli, "hrv", base + ".ODF", "--epoch", str(epoch)], capture_output=True, text=True)
            if run.returncode != 0:
                sys.exit("%s epoch %d: korvalin-cli hrv failed: %s" % (name, epoch, run.stderr.strip()))
            measured = json.loads(run.stdout)["mean_rate_bpm"]
            expected = sum(rates[epoch:epoch + 12]) / 12
            errors.append(abs(measured - expected) / expected * 100)
        every += errors
        if errors:
            print("%s %d %.3f %.3f %d" % (name, len(errors), sum(errors) / len(errors), max(errors),
                                          sum(1 for e in errors if e <= 2.0)))
    if every:
        print("all %d %.3f %.3f %d" % (len(every), sum(every) / len(every), max(every),
                                       sum(1 for e in every if e <= 2.0)))


if __name__ == "__main__":
    main()
