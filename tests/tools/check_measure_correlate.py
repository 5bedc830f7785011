#!/usr/bin/python3
"""Runs korvalin-cli "measure" and "correlate" on one epoch of a recording
and checks every figure against numpy computations on the samples read
with an independent reader (struct and numpy, from the file layout):
the measurement table, the microsegment statistics of EMG channels and
the r, t and z of every pair of channels of one rate over 1,280 samples
from the epoch's start.

    check_measure_correlate.py KORVALIN_CLI REC.ODF EPOCH [EPOCH_SECONDS [MICROSEGMENTS]]
    check_measure_correlate.py KORVALIN_CLI --simulate
"""
import json
import os
import struct
import subprocess
import sys
import tempfile

import numpy as np

from expect import expect


def read_channels(path):
    """Every analog channel's samples in file order: (type, dtype, rate, samples)."""
    data = open(path, "rb").read()
    version, = struct.unpack_from("<f", data, 0)
    save_seconds, = struct.unpack_from("<i", data, 344)
    info = 1224
    ad, da, di, do = struct.unpack_from("<4i", data, info + 488)
    if not version > 2.0:
        da = di = do = 0
    score_byte = data[info + 587] != 0 or version < 2.0
    heads = info + 1496
    channels = []
    for c in range(ad):
        h = heads + 512 * c
        ctype, dtype = struct.unpack_from("<2i", data, h + 8)
        rate, = struct.unpack_from("<i", data, h + 80)
        channels.append([ctype, dtype, rate, []])
    da_rates = [struct.unpack_from("<i", data, heads + 512 * ad + 144 * k + 136)[0] for k in range(da)]
    at = heads + 512 * ad + 144 * da
    di_rates = [struct.unpack_from("<i", data, at + 256 * k + 16)[0] for k in range(di)]
    at += 256 * di
    do_rates = [struct.unpack_from("<i", data, at + 128 * k + 16)[0] for k in range(do)]
    header_end = at + 128 * do
    s = save_seconds
    block = sum(r * s * (4 if t == 9 else 2) for _, t, r, _ in channels) + sum(r * s * 2 for r in da_rates) \
        + sum(r * s for r in di_rates) + sum(r * s for r in do_rates) + (1 if score_byte else 0)
    blocks = (len(data) - header_end) // block
    for b in range(blocks):
        p = header_end + b * block
        for ch in channels:
            n = ch[2] * s
            kind, size = ("<f4", 4) if ch[1] == 9 else ("<i2", 2)
            ch[3].append(np.frombuffer(data, dtype=kind, count=n, offset=p))
            p += n * size
    return [(t, d, r, np.concatenate(parts).astype(np.float64)) for t, d, r, parts in channels]


def sevcik(y):
    n = len(y)
    if n < 2 or y.max() == y.min():
        return None
    yn = (y - y.min()) / (y.max() - y.min())
    return 1 + np.log(np.hypot(1.0 / n, np.diff(yn)).sum()) / np.log(2 * (n - 1))


def higuchi(x, kmax=16):
    N = len(x)
    ks, Ls = [], []
    for k in range(2, kmax + 1):
        lm = []
        for m in range(k):
            cnt = (N - m - 1) // k
            if cnt < 1:
                break
            lm.append(np.abs(np.diff(x[m:m + cnt * k + 1:k])).sum() * (N - 1) / (cnt * k) / k)
        if len(lm) < k:
            break
        ks.append(k)
        Ls.append(np.mean(lm))
    if len(ks) < 2 or min(Ls) <= 0:
        return None
    return np.polyfit(np.log(1.0 / np.array(ks)), np.log(Ls), 1)[0]


def close(name, got, want, rel=1e-6, absolute=1e-6):
    if want is None:
        expect(got is None, (name, got))
        return
    expect(got is not None and abs(got - want) <= absolute + rel * abs(want), (name, got, want))


def check(cli, odf, epoch, seconds, micro):
    args = [cli, "measure", odf, "--epoch", str(epoch), "--epoch-seconds", str(seconds), "--microsegments", str(micro)]
    measured = json.loads(subprocess.run(args, check=True, capture_output=True).stdout)
    args = [cli, "correlate", odf, "--epoch", str(epoch), "--epoch-seconds", str(seconds)]
    correlated = json.loads(subprocess.run(args, check=True, capture_output=True).stdout)
    channels = read_channels(odf)
    expect(len(measured["channels"]) == len(channels) == len(correlated["channels"]))
    epochs = []
    for (ctype, dtype, rate, samples), got in zip(channels, measured["channels"]):
        n = rate * seconds
        x = samples[epoch * n:(epoch + 1) * n]
        # The correlation's 1,280 samples from the epoch's start, never past
        # the recorded whole epochs.
        whole = len(samples) // n * n
        epochs.append((rate, samples[epoch * n:min(epoch * n + 1280, whole)]))
        m = got["measurements"]
        expect(m["Samples"] == n and m["Rate"] == rate, m)
        dev = np.abs(x - x.mean())
        close("Maximum", m["Maximum"], x.max())
        close("Minimum", m["Minimum"], x.min())
        expect(m["MaxPos"] == int(x.argmax()) and m["MinPos"] == int(x.argmin()), m)
        close("Max(ms)", m["Max(ms)"], x.argmax() * seconds * 1000.0 / (n - 1))
        close("Mean", m["Mean"], x.mean(), absolute=1e-9)
        # MAmp is summed in single precision, in sample order.
        close("MAmp", m["MAmp"], float(np.cumsum(dev.astype(np.float32), dtype=np.float32)[-1]) / n, rel=1e-7)
        close("AmpSD", m["AmpSD"], dev.std(ddof=1), rel=1e-5)
        close("FD", m["FD"], sevcik(dev.astype(np.float32).astype(np.float64)), rel=1e-7)
        close("HFD", m["HFD"], higuchi(x.astype(np.float32).astype(np.float64)), rel=1e-9)
        if ctype == 1:
            s = got["microsegments"]
            a = x.mean() + 0.5
            r = np.abs(np.trunc(x - a))
            L = n // micro
            seg = r[:micro * L].reshape(micro, L)
            means = seg.mean(1)
            close("MeanOfMean", s["Mean"]["Mean Amp"], means.mean())
            close("SDOfMean", s["SD"]["Mean Amp"], means.std(ddof=1))
            close("MaxOfMax", s["Max"]["Max"], seg.max(1).max())
            close("MeanOfMin", s["Mean"]["Min"], seg.min(1).mean())
            expect(s["length"] == L and s["count"] == micro, s)
            expect(s["Active MS"] == int((means > means.mean() + 2 * means.std(ddof=1)).sum()), s)
    pairs = correlated["pairs"]
    k = 0
    for i in range(len(epochs)):
        for j in range(i + 1, len(epochs)):
            p = pairs[k]
            k += 1
            expect((p["channel1"], p["channel2"]) == (i + 1, j + 1), p)
            (ra, a), (rb, b) = epochs[i], epochs[j]
            if ra != rb:
                expect(p["state"] == "skipped" and p["r"] is None, p)
                continue
            if a.max() == a.min() or b.max() == b.min():
                expect(p["state"] == "undefined" and p["r"] is None, p)
                continue
            expect(p["samples"] == len(a) == len(b), (p, len(a), len(b)))
            r = np.corrcoef(a, b)[0, 1]
            close("r", p["r"], r, rel=1e-9, absolute=1e-12)
            close("t", p["t"], r / np.sqrt((1 - r * r) / (len(a) - 2)), rel=1e-8)
            close("z", p["z"], np.arctanh(r), rel=1e-8)
    expect(k == len(pairs))
    return len(channels), len(pairs)


def main():
    cli = sys.argv[1]
    if sys.argv[2] == "--simulate":
        with tempfile.TemporaryDirectory() as folder:
            cfg = os.path.join(folder, "set-up.cfg")
            subprocess.run([cli, "new-config", "--subjects", "1", cfg], check=True)
            subprocess.run([cli, "record", cfg, "--seconds", "120", "--out", folder, "--seed", "5"],
                           check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            odf = os.path.join(folder, "Subject1.ODF")
            for epoch, seconds, micro in ((0, 10, 20), (7, 10, 5), (11, 10, 40), (29, 4, 10), (3, 30, 2)):
                check(cli, odf, epoch, seconds, micro)
        print("measure and correlate match numpy on a simulated recording")
        return
    epoch = int(sys.argv[3])
    seconds = int(sys.argv[4]) if len(sys.argv) > 4 else 10
    micro = int(sys.argv[5]) if len(sys.argv) > 5 else 20
    n, p = check(cli, sys.argv[2], epoch, seconds, micro)
    print(f"measure and correlate match numpy: {n} channels, {p} pairs")


if __name__ == "__main__":
    main()
