#!/usr/bin/python3
"""Records on the simulated board with korvalin-cli and reads the result with
an independent reader (struct and numpy only, from the file layouts), then
checks that every subject's EEG and EMG follow the simulator's truth file:
delta power high in NREM sleep, theta dominant in REM sleep, muscle tone
highest awake and lowest in REM sleep.

    check_simulated_recording.py KORVALIN_CLI [SECONDS]
"""
import os
import struct
import subprocess
import sys
import tempfile

import numpy as np

from expect import expect


def read_recording(path):
    data = open(path, "rb").read()
    version, = struct.unpack_from("<f", data, 0)
    save_seconds, = struct.unpack_from("<i", data, 344)
    base, = struct.unpack_from("<i", data, 372)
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
        name = data[h + 16:h + 32].split(b"\0")[0].decode("latin-1")
        rate, = struct.unpack_from("<i", data, h + 80)
        channels.append((name, ctype, dtype, rate))
    da_rates = [struct.unpack_from("<i", data, heads + 512 * ad + 144 * k + 136)[0] for k in range(da)]
    at = heads + 512 * ad + 144 * da
    di_rates = [struct.unpack_from("<i", data, at + 256 * k + 16)[0] for k in range(di)]
    at += 256 * di
    do_rates = [struct.unpack_from("<i", data, at + 128 * k + 16)[0] for k in range(do)]
    header_end = at + 128 * do
    s = save_seconds
    block = sum(r * s * (4 if t == 9 else 2) for _, _, t, r in channels) + sum(r * s * 2 for r in da_rates) \
        + sum(r * s for r in di_rates) + sum(r * s for r in do_rates) + (1 if score_byte else 0)
    blocks = (len(data) - header_end) // block
    samples = {name: [] for name, _, _, _ in channels}
    for b in range(blocks):
        p = header_end + b * block
        for name, _, dtype, rate in channels:
            n = rate * s
            kind, size = ("<f4", 4) if dtype == 9 else ("<i2", 2)
            samples[name].append(np.frombuffer(data, dtype=kind, count=n, offset=p))
            p += n * size
    out = {name: np.concatenate(parts) if parts else np.zeros(0) for name, parts in samples.items()}
    rates = {name: rate for name, _, _, rate in channels}
    return {"base": base, "blocks": blocks, "block_seconds": s, "samples": out, "rates": rates}


def band_power(epoch, rate, low, high):
    spectrum = np.abs(np.fft.rfft(epoch - epoch.mean())) ** 2
    freqs = np.fft.rfftfreq(len(epoch), 1.0 / rate)
    return spectrum[(freqs >= low) & (freqs < high)].sum()


def main():
    cli = sys.argv[1]
    seconds = int(sys.argv[2]) if len(sys.argv) > 2 else 1800
    with tempfile.TemporaryDirectory() as folder:
        cfg = os.path.join(folder, "set-up.cfg")
        subprocess.run([cli, "new-config", "--subjects", "2", cfg], check=True)
        subprocess.run([cli, "record", cfg, "--seconds", str(seconds), "--out", folder, "--seed", "5"],
                       check=True, stdout=subprocess.DEVNULL)
        failures = 0
        for subject in ("Subject1", "Subject2"):
            rec = read_recording(os.path.join(folder, subject + ".ODF"))
            truth = [int(line.split()[0]) for line in open(os.path.join(folder, subject + ".truth.txt"))]
            eeg, emg, rate = rec["samples"]["EEG"], rec["samples"]["EMG"], rec["rates"]["EEG"]
            epochs = min(len(truth), len(eeg) // (10 * rate))
            expect(epochs == seconds // 10, (epochs, seconds))
            stats = {1: [], 2: [], 3: []}
            for e in range(epochs):
                x = eeg[e * 10 * rate:(e + 1) * 10 * rate].astype(float)
                m = emg[e * 10 * rate:(e + 1) * 10 * rate].astype(float)
                stats[truth[e]].append((band_power(x, rate, 0.5, 4), band_power(x, rate, 6, 9), np.sqrt(np.mean(m * m))))
            mean = {s: np.mean(v, axis=0) if v else None for s, v in stats.items()}
            checks = [
                ("NREM delta > 3 x wake delta", mean[1] is not None and mean[2] is not None
                 and mean[2][0] > 3 * mean[1][0]),
                ("EMG wake > NREM", mean[1] is not None and mean[2] is not None and mean[1][2] > mean[2][2]),
            ]
            if mean[3] is not None:
                checks += [("REM theta/delta > NREM theta/delta", mean[3][1] / mean[3][0] > mean[2][1] / mean[2][0]),
                           ("EMG NREM > REM", mean[2][2] > mean[3][2])]
            for name, ok in checks:
                print("%s %s: %s" % (subject, name, "ok" if ok else "FAILED"))
                failures += 0 if ok else 1
            print("%s: %d epochs (wake %d, NREM %d, REM %d), %d blocks of %d s" % (
                subject, epochs, len(stats[1]), len(stats[2]), len(stats[3]), rec["blocks"], rec["block_seconds"]))
        print("recording checks: %s" % ("all ok" if failures == 0 else "%d failed" % failures))
        return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
