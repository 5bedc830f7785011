#!/usr/bin/python3
"""Records on the simulated board with korvalin-cli, runs its "spectra" and
"autoscore" commands, and reads what they wrote with an independent reader
(struct and numpy only, from the file layouts):

  - the spectral file (".PDD"): 1224-byte configuration, the file-information
    block with BlockSeconds = the epoch length, the channel records with
    their spectral settings, then per epoch the float32 mean powers of bins
    FFTLow .. FFTHigh - 1 of every channel with OnlineAnalysis set; every
    epoch's spectrum is recomputed with numpy from the recording's samples;
  - the score file (".slp"): 520-byte header with the epoch length at 472,
    one byte per epoch whose two nibbles are equal (State = AutoState) and
    1 (Wake) or 2 (NREMS); Wake versus sleep is compared with the
    simulator's truth file.

    check_spectra_autoscore.py KORVALIN_CLI [SECONDS] [MIN_AGREEMENT]
"""
import json
import os
import struct
import subprocess
import sys
import tempfile

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from expect import expect  # noqa: E402
from check_simulated_recording import read_recording  # noqa: E402


def system_window(n, window_id):
    """The system's asymmetric windows (peak at line n/2 - 1)."""
    j = np.arange(n)
    x = (j + 1 - n // 2) / n
    if window_id == 0:
        return 0.42659 + 0.49656 * np.cos(2 * np.pi * x) + 0.076848 * np.cos(4 * np.pi * x)
    if window_id == 1:
        return np.cos(np.pi * x) ** 2
    if window_id == 2:
        return np.exp(-0.5 * (6 * x) ** 2)
    if window_id == 3:
        return 0.543478261 + 0.456521739 * np.cos(2 * np.pi * x)
    if window_id == 5:
        c = np.minimum(j, n - 1 - j)
        return 2.0 * (c + 1) / n
    return np.ones(n)


def window_rule(n, w):
    if n % w == 0:
        return 2 * n // w - 1, w - w // 2
    count = n // w + 1
    while (n - w) % (count - 1) != 0 and count < n:
        count += 1
    return count, (n - w) // (count - 1)


def epoch_spectra(samples, n, w, window_id, low, high):
    """Every epoch's stored values at once: float32 sums of the window powers."""
    count, step = window_rule(n, w)
    epochs = len(samples) // n
    x = samples[:epochs * n].astype(np.float64).reshape(epochs, n)
    win = system_window(w, window_id)
    work = np.zeros((epochs, w // 2 + 1), dtype=np.float32)
    for l in range(count):
        a = np.abs(np.fft.fft(x[:, l * step:l * step + w] * win, axis=1)) ** 2
        p = np.empty((epochs, w // 2 + 1))
        p[:, 0] = a[:, 0] / w
        p[:, 1:] = (a[:, 1:w // 2 + 1] + a[:, w - 1:w // 2 - 1:-1]) / w
        work = (work.astype(np.float64) + p).astype(np.float32)
    work = (work / np.float32(count)).astype(np.float32)
    return work[:, low:high], count, step


def read_spectral_file(path):
    data = open(path, "rb").read()
    version, = struct.unpack_from("<f", data, 0)
    info = 1224
    epoch_seconds, = struct.unpack_from("<i", data, info + 472)
    ad, da, di, do = struct.unpack_from("<4i", data, info + 488)
    if not version > 2.0:
        da = di = do = 0
    heads = info + 1496
    channels = []
    for c in range(ad):
        h = heads + 512 * c
        rate, = struct.unpack_from("<i", data, h + 80)
        online = data[h + 100]
        low, high, size, window, count, high_bin, overlap, step = struct.unpack_from("<8i", data, h + 176)
        if online:
            channels.append(dict(channel=c, rate=rate, low=low, high=high, size=size, window=window,
                                 count=count, high_bin=high_bin, overlap=overlap, step=step))
    start = heads + 512 * ad + 144 * da + 256 * di + 128 * do
    record = sum(4 * (c["high"] - c["low"]) for c in channels)
    expect(record > 0, "no spectral channel")
    expect((len(data) - start) % record == 0, "the data are not whole epochs")
    epochs = (len(data) - start) // record
    values = np.frombuffer(data, dtype="<f4", offset=start).reshape(epochs, record // 4)
    out, at = {}, 0
    for c in channels:
        d = c["high"] - c["low"]
        out[c["channel"]] = values[:, at:at + d]
        at += d
    return epoch_seconds, channels, out


def main():
    cli = sys.argv[1]
    seconds = int(sys.argv[2]) if len(sys.argv) > 2 else 1800
    least = float(sys.argv[3]) if len(sys.argv) > 3 else 0.85
    with tempfile.TemporaryDirectory() as folder:
        cfg = os.path.join(folder, "set-up.cfg")
        subprocess.run([cli, "new-config", "--subjects", "1", cfg], check=True)
        subprocess.run([cli, "record", cfg, "--seconds", str(seconds), "--out", folder, "--seed", "9"],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        odf = os.path.join(folder, "Subject1.ODF")
        spectra = json.loads(subprocess.run([cli, "spectra", odf], check=True, capture_output=True).stdout)
        scored = json.loads(subprocess.run([cli, "autoscore", odf], check=True, capture_output=True).stdout)

        rec = read_recording(odf)
        epoch_seconds, channels, values = read_spectral_file(os.path.join(folder, "Subject1.PDD"))
        expect(epoch_seconds == 10, epoch_seconds)
        expect([c["channel"] for c in channels] == [0], channels)  # the EEG record has spectra
        c = channels[0]
        expect((c["size"], c["window"], c["count"], c["step"], c["overlap"]) == (256, 1, 9, 128, 128), c)
        expect(c["high_bin"] == c["high"], c)
        expect(spectra["epochs"] == seconds // 10 == len(values[0]), (spectra, len(values[0])))
        rate = rec["rates"]["EEG"]
        want, count, step = epoch_spectra(rec["samples"]["EEG"], rate * 10, c["size"], c["window"], c["low"], c["high"])
        np.testing.assert_allclose(values[0], want, rtol=2e-6, atol=1e-3)

        score = open(os.path.join(folder, "Subject1.slp"), "rb").read()
        expect(struct.unpack_from("<I", score, 472)[0] == 10)
        states = np.frombuffer(score, dtype=np.uint8, offset=520)
        expect(len(states) == seconds // 10, len(states))
        expect(np.all(states >> 4 == states & 15), "AutoState = State")
        expect(set(np.unique(states & 15)) <= {1, 2})
        truth = np.array([int(line.split()[0]) for line in open(os.path.join(folder, "Subject1.truth.txt"))])
        n = min(len(truth), len(states))
        agreement = float(np.mean(((states[:n] & 15) == 1) == (truth[:n] == 1)))
        expect(scored["wake"] + scored["nrems"] == n)
        print("epochs %d, spectra match numpy, Wake/sleep agreement with the truth %.4f" % (n, agreement))
        if agreement < least:
            print("agreement below %.2f" % least)
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
