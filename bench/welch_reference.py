#!/usr/bin/python3
"""The reference of the spectra benchmark: the same per-epoch spectra as the
"Auto FFT" run (9 half-overlapping 256-sample windows per 10-s epoch at
128 Hz, the system's cos-squared window, bins 0 .. 80 as float32, the four
spectral edge frequencies) computed with scipy.signal.welch, vectorised
over all epochs, for the EEG and the EMG of the benchmark's day recording.

    welch_reference.py DAY.ODF OUT

Prints "read_welch_seconds S" (reading the recording file and the spectra
of both channels, best of three) and "total_seconds S" (that, the edges and
writing the values, best of three).
"""
import struct
import sys
import time

import numpy as np
from scipy import signal


def read_channels(path):
    data = np.fromfile(path, dtype=np.uint8)
    info = 1224
    ad, = struct.unpack_from("<i", data, info + 488)
    seconds, = struct.unpack_from("<i", data, 344)
    start = info + 1496 + 512 * ad
    rates = [struct.unpack_from("<i", data, info + 1496 + 512 * c + 80)[0] for c in range(ad)]
    block = sum(rates) * seconds
    blocks = (len(data) - start) // (2 * block)
    samples = np.frombuffer(data, dtype="<i2", count=blocks * block, offset=start).reshape(blocks, block)
    eeg = samples[:, :rates[0] * seconds].reshape(-1)
    emg = samples[:, rates[0] * seconds:(rates[0] + rates[1]) * seconds].reshape(-1)
    return (eeg, emg), rates[0]


def spectra(eeg, rate, window):
    epochs = len(eeg) // (10 * rate)
    x = eeg[:epochs * 10 * rate].reshape(epochs, 10 * rate).astype(np.float64)
    _, p = signal.welch(x, fs=rate, window=window, nperseg=256, noverlap=128, detrend=False,
                        scaling="spectrum", axis=-1)
    return p[:, :81].astype(np.float32)


def edges(p, width):
    c = np.cumsum(p[:, 1:], axis=1, dtype=np.float32)
    pct = c / c[:, -1:] * np.float32(100)
    return np.stack([(np.argmax(pct >= q, axis=1) + 1) * width for q in (50, 75, 90, 95)], axis=1)


def main():
    path, out = sys.argv[1], sys.argv[2]
    j = np.arange(256)
    window = np.cos(np.pi * (j + 1 - 128) / 256) ** 2
    best = float("inf")
    for _ in range(3):
        t = time.perf_counter()
        channels, rate = read_channels(path)
        for x in channels:
            spectra(x, rate, window)
        best = min(best, time.perf_counter() - t)
    print("read_welch_seconds %.6f" % best)
    best = float("inf")
    for _ in range(3):
        t = time.perf_counter()
        channels, rate = read_channels(path)
        with open(out, "wb") as f:
            for x in channels:
                p = spectra(x, rate, window)
                e = edges(p, np.float32(rate / 256))
                f.write(p.tobytes())
                f.write(e.astype(np.float32).tobytes())
        best = min(best, time.perf_counter() - t)
    print("total_seconds %.6f" % best)


if __name__ == "__main__":
    main()
