#!/usr/bin/python3
"""Checks korvalin-cli "fir" and "emg-microsegments" against independent
computations:

  - fir: scipy.signal.firwin (Hamming) for low-pass, high-pass (odd and even
    centres), band-pass and band-stop, within 1e-8; zero-gain and no-kind
    cut-offs fail with a non-zero exit;
  - emg-microsegments: a simulated recording is scored with "autoscore",
    then the recording's EMG samples (read with the independent reader of
    check_simulated_recording.py) and the score file's states are cut
    into microsegments with numpy (each epoch's own q x L samples,
    rectified) and summarised per state.

    check_review_cli.py KORVALIN_CLI
"""
import json
import os
import struct
import subprocess
import sys
import tempfile

import numpy as np
from scipy.signal import firwin

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from expect import expect  # noqa: E402
from check_simulated_recording import read_recording  # noqa: E402


def channel_types(path):
    """Channel types of the analog channel records (type at +8 of each 512-byte record)."""
    data = open(path, "rb").read()
    info = 1224
    ad, = struct.unpack_from("<i", data, info + 488)
    return [struct.unpack_from("<i", data, info + 1496 + 512 * c + 8)[0] for c in range(ad)]


def run(cli, *args, check=True):
    p = subprocess.run([cli, *args], capture_output=True, text=True)
    if check and p.returncode != 0:
        raise SystemExit("korvalin-cli %s failed: %s" % (" ".join(args), p.stderr))
    return p


def check_fir(cli):
    cases = [(128, 21, 0, 32), (128, 20, 0, 32), (128, 21, 20, 64), (128, 19, 20, 64), (256, 23, 30, 128),
             (128, 21, 10, 20), (128, 21, 20, 10), (1000, 101, 0, 35), (500, 64, 45, 55), (4096, 999, 100, 300)]
    for rate, taps, low, high in cases:
        out = json.loads(run(cli, "fir", "--rate", str(rate), "--taps", str(taps), "--low", str(low),
                             "--high", str(high)).stdout)
        m = taps if taps % 2 else taps + 1
        ny = rate / 2
        if low == 0:
            ref = firwin(m, high / ny, window="hamming")
        elif high == ny:
            ref = firwin(m, low / ny, window="hamming", pass_zero=False)
        elif low < high:
            ref = firwin(m, [low / ny, high / ny], window="hamming", pass_zero=False, scale=False)
        else:
            ref = firwin(m, [high / ny, low / ny], window="hamming")
        c = np.array(out["coefficients"])
        expect(c.shape == ref.shape, (rate, taps, low, high, c.shape))
        err = np.max(np.abs(c - ref))
        expect(err < 1e-8, (rate, taps, low, high, err))
    for bad in (["--low", "0", "--high", "0"], ["--low", "0", "--high", "64"], ["--low", "10", "--high", "10"],
                ["--low", "70", "--high", "10"]):
        p = run(cli, "fir", "--rate", "128", "--taps", "21", *bad, check=False)
        expect(p.returncode != 0 and p.stdout == "", bad)
    print("fir: %d designs agree with scipy.signal.firwin" % len(cases))


def check_emg(cli, seconds):
    with tempfile.TemporaryDirectory() as folder:
        cfg = os.path.join(folder, "set-up.cfg")
        run(cli, "new-config", "--subjects", "1", cfg)
        subprocess.run([cli, "record", cfg, "--seconds", str(seconds), "--out", folder, "--seed", "5"],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        odf = [os.path.join(folder, f) for f in os.listdir(folder) if f.upper().endswith(".ODF")][0]
        run(cli, "autoscore", odf)
        rec = read_recording(odf)
        slp = open(os.path.splitext(odf)[0] + ".slp", "rb").read()
        epoch_seconds = int.from_bytes(slp[472:476], "little")
        for ms in (20, 40, 5):
            out = json.loads(run(cli, "emg-microsegments", odf, "--microsegments", str(ms)).stdout)
            types = channel_types(odf)
            emg = [k for k, t in enumerate(types) if t == 1][-1]
            name = list(rec["rates"].keys())[emg]
            expect(out["channel"] == emg + 1, out["channel"])
            x = np.abs(rec["samples"][name].astype(np.int64))
            n = rec["rates"][name] * epoch_seconds
            epochs = out["epochs"]
            states = np.frombuffer(slp, dtype=np.uint8, count=epochs, offset=520) & 0x0F
            L = n // ms
            means = {0: [], 1: [], 2: []}
            for e in range(epochs):
                k = {1: 0, 7: 0, 2: 1, 8: 1, 3: 2, 9: 2}.get(int(states[e]))
                if k is None:
                    continue
                seg = x[e * n:(e + 1) * n]
                means[k].extend(seg[q * L:(q + 1) * L].mean() for q in range(ms))
            total = sum(len(means[k]) for k in means) / ms / 6
            for k, label in enumerate(("Wake", "NREMS", "REMS")):
                v = np.array(means[k])
                got = out["states"][label]
                expect(got["totalMS"] == len(v), (label, got["totalMS"], len(v)))
                expect(abs(got["minutes"] - len(v) / ms / 6) < 1e-12)
                expect(abs(got["timePercent"] - (len(v) / ms / 6 / total * 100 if total else 0)) < 1e-9)
                if len(v) == 0:
                    expect(got["activeMS"] == 0 and got["activePercent"] == 0)
                    continue
                sd = v.std(ddof=1) if len(v) > 1 else 0.0
                thr = v.mean() + 2 * sd
                active = int((v > thr).sum())
                expect(abs(got["meanMS"] - v.mean()) < 1e-9 * max(1, v.mean()), (label, got["meanMS"], v.mean()))
                expect(abs(got["sdOfMeans"] - sd) < 1e-9 * max(1, sd))
                expect(abs(got["threshold"] - thr) < 1e-9 * max(1, thr))
                expect(abs(got["maxOfMeans"] - v.max()) < 1e-9 and abs(got["minOfMeans"] - v.min()) < 1e-9)
                expect(got["activeMS"] == active, (label, got["activeMS"], active))
                expect(abs(got["activePercent"] - active / len(v) * 100) < 1e-9)
            print("emg-microsegments %d: %s" % (ms, {k: (out["states"][k]["totalMS"], out["states"][k]["activeMS"])
                                                     for k in out["states"]}))


def main():
    cli = sys.argv[1]
    check_fir(cli)
    check_emg(cli, int(sys.argv[2]) if len(sys.argv) > 2 else 3600)
    print("review commands agree with the independent computations")


if __name__ == "__main__":
    main()
