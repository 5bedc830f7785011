#!/usr/bin/python3
"""Sets up subjects with `korvalin-cli new-config --channels` (read back with
`info`), records them on the simulated board and checks the recordings with
an independent reader (struct, numpy, scipy) against the simulator's files:

- <name>.breathing.txt: inside every listed apnea the respiration's mean
  rectified amplitude over a 1-s moving window stays below 20 % of its NREM
  mean, inside every hypopnea between 20 % and 40 % (baseline: the NREM mean
  - 0.5, rectified values truncated to whole counts); every event starts in
  an epoch the truth scores NREM;
- the truth's second column: the heart rate of each epoch from the ECG's R
  peaks (scipy.signal.find_peaks) agrees within 1 %;
- the respiration's unit: the RSP channel says "uL" and holds a breath of
  1.3-1.8 mL as about 1300-1800; its EDF export (read by the standard's
  layout) gives the same samples in ml.

    check_breathing_heart.py KORVALIN_CLI [SECONDS]
"""
import json
import os
import re
import struct
import subprocess
import sys
import tempfile

import numpy as np
from scipy.signal import find_peaks

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from expect import expect  # noqa: E402
from check_simulated_recording import read_recording  # noqa: E402

TYPES = ["EEG", "EMG", "ECG", "RSP", "PZA"]
DEFAULT_RATES = {"EEG": 128, "EMG": 128, "ECG": 1024, "RSP": 32, "PZA": 128}
SUBJECTS = 4


def run(args, **kw):
    return subprocess.run(args, capture_output=True, text=True, **kw)


def check_new_config(cli, folder):
    failures = 0
    cfg = os.path.join(folder, "set-up.cfg")
    r = run([cli, "new-config", "--subjects", str(SUBJECTS), "--channels", ",".join(TYPES), cfg])
    expect(r.returncode == 0, r.stderr)
    info = json.loads(run([cli, "info", cfg], check=True).stdout)
    expect(info["subjectCount"] == SUBJECTS)
    port = 0
    for s in info["subjects"]:
        types = [c["type"] for c in s["channels"]]
        rates = [c["rate"] for c in s["channels"]]
        ports = [c["inputPort"] for c in s["channels"]]
        ok = types == TYPES and rates == [DEFAULT_RATES[t] for t in TYPES] \
            and ports == list(range(port, port + len(TYPES)))
        port += len(TYPES)
        print("%s channels %s at %s Hz on inputs %s: %s" % (s["fileName"], types, rates, ports, "ok" if ok else "FAILED"))
        failures += 0 if ok else 1
    # Refusals: a clear message, exit 1, no file.
    for channels, subjects in (("", 2), ("EEG,XYZ", 2), ("EEG,,EMG", 2), ("eeg", 2),
                               ("EEG,EMG,ECG,RSP,PZA,BLP,TMP,ACT,EOG", 8)):
        bad = os.path.join(folder, "refused.cfg")
        r = run([cli, "new-config", "--subjects", str(subjects), "--channels", channels, bad])
        ok = r.returncode == 1 and r.stderr.startswith("korvalin-cli: --channels") and not os.path.exists(bad)
        print("new-config --subjects %d --channels '%s' refused (%s): %s" % (
            subjects, channels, r.stderr.strip(), "ok" if ok else "FAILED"))
        failures += 0 if ok else 1
    # Without --channels the set-up stays EEG and EMG.
    plain = os.path.join(folder, "plain.cfg")
    run([cli, "new-config", "--subjects", "1", plain], check=True)
    types = [c["type"] for c in json.loads(run([cli, "info", plain], check=True).stdout)["subjects"][0]["channels"]]
    print("new-config without --channels: %s: %s" % (types, "ok" if types == ["EEG", "EMG"] else "FAILED"))
    failures += 0 if types == ["EEG", "EMG"] else 1
    return cfg, failures


def read_edf(path):
    """The signals of an EDF file by the standard's layout: {label: (dimension, physical values)}."""
    data = open(path, "rb").read()
    ns = int(data[252:256])
    records = int(data[236:244])
    at = 256

    def fields(width):
        nonlocal at
        out = [data[at + i * width:at + (i + 1) * width].decode("ascii").strip() for i in range(ns)]
        at += width * ns
        return out
    labels, _, dims = fields(16), fields(80), fields(8)
    pmin, pmax, dmin, dmax = ([float(x) for x in fields(8)] for _ in range(4))
    fields(80)
    samples = [int(x) for x in fields(8)]
    fields(32)
    digital = [[] for _ in range(ns)]
    p = 256 * (ns + 1)
    for _ in range(records):
        for i in range(ns):
            digital[i].append(np.frombuffer(data, dtype="<i2", count=samples[i], offset=p))
            p += 2 * samples[i]
    out = {}
    for i in range(ns):
        d = np.concatenate(digital[i]).astype(float)
        out[labels[i]] = (dims[i], (d - dmin[i]) * (pmax[i] - pmin[i]) / (dmax[i] - dmin[i]) + pmin[i])
    return out


def check_respiration_units(cli, folder, states):
    """The simulated breath in the units the recording states: its RSP channel says "uL", a NREM breath
    of the simulator's 1.3-1.8 mL reads 1000-2500, and the EDF export gives the same breath in ml."""
    failures = 0
    odf = os.path.join(folder, "Subject1.ODF")
    data = open(odf, "rb").read()
    heads = 1224 + 1496
    ad, = struct.unpack_from("<i", data, 1224 + 488)
    rsp = [c for c in range(ad) if struct.unpack_from("<i", data, heads + 512 * c + 8)[0] == 7][0]
    unit = data[heads + 512 * rsp + 48:heads + 512 * rsp + 64].split(b"\0")[0].decode("latin-1")
    rec = read_recording(odf)
    f = rec["rates"]["RSP"]
    x = rec["samples"]["RSP"].astype(float)
    swings = [np.ptp(x[10 * f * e:10 * f * (e + 1)]) for e in range(len(states)) if states[e] == 2]
    breath = float(np.median(swings))
    ok = unit == "uL" and 1000 <= breath <= 2500
    print("RSP channel in %s, median NREM breath %.0f: %s" % (unit, breath, "ok" if ok else "FAILED"))
    failures += 0 if ok else 1
    edf = os.path.join(folder, "rsp.edf")
    r = run([cli, "extract", odf, "--format", "edf", "--channels", str(rsp + 1), "--out", edf])
    if r.returncode != 0:
        print("extract RSP to EDF: %s FAILED" % r.stderr.strip())
        return failures + 1
    dim, ml = read_edf(edf)["RSP"]
    worst = float(np.max(np.abs(ml - x[:len(ml)] / 1000.0))) if len(ml) == len(x) else float("inf")
    ok = dim == "ml" and worst < 1e-6
    print("EDF RSP in %s, largest difference from the recording / 1000: %.2g: %s" % (dim, worst, "ok" if ok else "FAILED"))
    return failures + (0 if ok else 1)


def moving_shares(x, baseline, reference, first, last, window):
    """Mean truncated rectified amplitude over every window wholly inside [first, last), / reference."""
    r = np.trunc(np.abs(x[first:last] - baseline))
    if len(r) < window:
        return np.zeros(0)
    c = np.concatenate(([0.0], np.cumsum(r)))
    return (c[window:] - c[:-window]) / window / reference


def main():
    cli = sys.argv[1]
    seconds = int(sys.argv[2]) if len(sys.argv) > 2 else 1800
    failures = 0
    with tempfile.TemporaryDirectory() as folder:
        cfg, failures = check_new_config(cli, folder)
        subprocess.run([cli, "record", cfg, "--seconds", str(seconds), "--out", folder, "--seed", "8"],
                       check=True, stdout=subprocess.DEVNULL)
        counts = {"apnea": 0, "hypopnea": 0}
        nrem_seconds = 0
        apnea_high, hyp_low, hyp_high, rate_worst = 0.0, 1.0, 0.0, 0.0
        for k in range(1, SUBJECTS + 1):
            base = os.path.join(folder, "Subject%d" % k)
            truth_lines = open(base + ".truth.txt").read().splitlines()
            expect(all(re.fullmatch(r"[123] \d+\.\d\d", line) for line in truth_lines), truth_lines[:3])
            states = np.array([int(line.split()[0]) for line in truth_lines])
            rates = np.array([float(line.split()[1]) for line in truth_lines])
            breathing = open(base + ".breathing.txt").read().splitlines()
            expect(all(re.fullmatch(r"\d+\.\d{3} \d+\.\d{3} (apnea|hypopnea)", line) for line in breathing), breathing[:3])
            events = [(float(a), float(b), kind) for a, b, kind in (line.split() for line in breathing)]
            rec = read_recording(base + ".ODF")
            expect(len(states) == seconds // 10, len(states))
            nrem_seconds += 10 * int(np.sum(states == 2))

            # Respiration: baseline and mean rectified amplitude over the NREM epochs.
            f = rec["rates"]["RSP"]
            rsp = rec["samples"]["RSP"].astype(float)
            nrem = np.repeat(states == 2, 10 * f)[:len(rsp)]
            baseline = rsp[nrem].mean() - 0.5
            reference = np.trunc(np.abs(rsp[nrem] - baseline)).mean()
            previous_end = -1.0
            for start, end, kind in events:
                counts[kind] += 1
                if not (start > previous_end and end > start and end <= seconds):
                    print("Subject%d %s %.3f-%.3f out of order or range: FAILED" % (k, kind, start, end))
                    failures += 1
                previous_end = end
                if states[int(start // 10)] != 2:
                    print("Subject%d %s at %.3f s starts in an epoch scored %d: FAILED" % (
                        k, kind, start, states[int(start // 10)]))
                    failures += 1
                # 1-s windows wholly inside the event, after its 0.3-s edge.
                shares = moving_shares(rsp, baseline, reference, int(np.ceil((start + 0.3) * f)), int(end * f), f)
                if len(shares) == 0:
                    continue
                if kind == "apnea":
                    apnea_high = max(apnea_high, shares.max())
                    ok = shares.max() < 0.20
                else:
                    hyp_low, hyp_high = min(hyp_low, shares.min()), max(hyp_high, shares.max())
                    ok = shares.min() >= 0.20 and shares.max() < 0.40
                if not ok:
                    print("Subject%d %s %.3f-%.3f: 1-s amplitude %.3f to %.3f of the NREM mean: FAILED" % (
                        k, kind, start, end, shares.min(), shares.max()))
                    failures += 1

            # Heart: R peaks of the ECG, the rate of each epoch from its R-R intervals.
            f = rec["rates"]["ECG"]
            ecg = rec["samples"]["ECG"].astype(float)
            ecg -= np.median(ecg)
            peaks, _ = find_peaks(ecg, height=0.5 * ecg.max(), distance=int(0.08 * f))
            times = peaks / f
            for e in range(len(states)):
                inside = times[(times >= 10 * e) & (times < 10 * (e + 1))]
                measured = 60.0 * (len(inside) - 1) / (inside[-1] - inside[0])
                rate_worst = max(rate_worst, abs(measured / rates[e] - 1))
                if abs(measured / rates[e] - 1) > 0.01:
                    print("Subject%d epoch %d: %.2f bpm from the R peaks, %.2f in the truth: FAILED" % (
                        k, e, measured, rates[e]))
                    failures += 1
            by_state = {s: rates[states == s].mean() for s in (1, 2, 3) if np.any(states == s)}
            print("Subject%d: %d events; mean heart rate by state %s bpm" % (
                k, len(events), ", ".join("%d: %.1f" % (s, r) for s, r in by_state.items())))
        truth1 = open(os.path.join(folder, "Subject1.truth.txt")).read().splitlines()
        failures += check_respiration_units(cli, folder, np.array([int(line.split()[0]) for line in truth1]))
        total = counts["apnea"] + counts["hypopnea"]
        print("%d apneas, %d hypopneas in %d NREM s (%.1f per NREM hour)" % (
            counts["apnea"], counts["hypopnea"], nrem_seconds, total / (nrem_seconds / 3600.0)))
        print("1-s rectified respiration amplitude / NREM mean: apneas at most %.3f, hypopneas %.3f to %.3f" % (
            apnea_high, hyp_low, hyp_high))
        print("epoch heart rates from the R peaks within %.3f %% of the truth" % (100 * rate_worst))
        if counts["apnea"] < 3 or counts["hypopnea"] < 3:
            print("too few events to check: FAILED")
            failures += 1
    print("breathing and heart checks: %s" % ("all ok" if failures == 0 else "%d failed" % failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
