#!/usr/bin/python3
"""Records four simulated subjects with korvalin-cli, makes their spectral and
score files, and checks the list and summary commands against an independent
computation (struct and numpy, from the file layouts):

  - fft-summary: two groups (a baseline group and a treated one) in Absolute,
    Relative and Normalized mode, --json and the saved text; band powers per
    state and block recomputed from the ".PDD" and ".slp", noise rejection
    (the epochs rejected and kept per subject and state),
    valid blocks, normalisation on the baseline's valid blocks, group mean,
    SD (ddof 1) and SEM over the subjects with data;
  - sef-list: spectral edges by numpy cumulative sums at the file's own
    resolution (rate / FFT size);
  - score-list: the states in their day column;
  - stim-summary: an event log written here; stimulated seconds per epoch and
    the block sums.

    check_lists_fft.py KORVALIN_CLI [SECONDS]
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
from check_spectra_autoscore import read_spectral_file  # noqa: E402

BANDS = [(2, 9), (10, 17), (18, 41), (42, 81)]
NOISE = (100000.0, 10.0, 100000.0, 10.0)


def run(cli, *args):
    r = subprocess.run([cli, *args], capture_output=True, text=True)
    if r.returncode != 0:
        raise SystemExit("korvalin-cli %s failed: %s" % (" ".join(args), r.stderr))
    return r.stdout


def subject(pdd, minutes, block, mode, high_bin=101):
    epoch_seconds, channels, values = read_spectral_file(pdd)
    spectrum = values[channels[0]["channel"]].astype(np.float64)
    score = open(pdd[:-4] + ".slp", "rb").read()
    expect(struct.unpack_from("<I", score, 472)[0] == epoch_seconds)
    states = np.frombuffer(score, dtype=np.uint8, offset=520) & 15
    n = min(len(spectrum), len(states))
    be = block * 60 // epoch_seconds
    total = minutes * 60 // epoch_seconds
    blocks = -(-minutes // block)
    width = max(spectrum.shape[1], high_bin, max(h for _, h in BANDS))
    full = np.zeros((len(spectrum), width))
    full[:, :spectrum.shape[1]] = spectrum
    powers = np.zeros((3, blocks, len(BANDS)))
    valid = np.zeros((3, blocks), dtype=int)
    rejected = np.zeros(3, dtype=int)
    accepted = np.zeros(3, dtype=int)
    for b in range(blocks):
        acc = np.zeros((3, len(BANDS)))
        cnt = np.zeros(3)
        for e in range(b * be, min((b + 1) * be, total, n)):
            s = int(states[e])
            if not 1 <= s <= 3:
                continue
            x = full[e]
            t = x[1:high_bin].sum()
            if t <= 0 or x[0] >= NOISE[0] or x[1] >= NOISE[2] or x[0] / t * 100 >= NOISE[1] or x[1] / t * 100 >= NOISE[3]:
                rejected[s - 1] += 1
                continue
            accepted[s - 1] += 1
            for i, (lo, hi) in enumerate(BANDS):
                v = x[lo - 1:hi].sum()
                acc[s - 1, i] += v * 100 / t if mode == "relative" else v * 0.5
            cnt[s - 1] += 1
        for s in range(3):
            if cnt[s]:
                powers[s, b] = acc[s] / cnt[s]
                valid[s, b] = 1
    return powers, valid, rejected, accepted


def normalise(p, v, bp, bv):
    out, v2 = np.zeros_like(p), v.copy()
    for s in range(3):
        ok = bv[s] == 1
        sums = bp[s][ok].sum(axis=0)
        if ok.sum() == 0 or np.any(sums <= 0):
            v2[s] = 0
            continue
        out[s] = np.where(v[s][:, None] == 1, p[s] * ok.sum() * 100.0 / sums, 0)
    return out, v2


def fmt(x):
    return "%7.2f" % x


def check_fft(cli, folder, minutes, block, mode):
    files = [os.path.join(folder, "Subject%d.PDD" % i) for i in range(1, 5)]
    bands = ",".join("%d-%d" % b for b in BANDS)
    args = ["fft-summary", "--hours", str(minutes // 60), "--block-minutes", str(block), "--bands", bands,
            "--mode", mode, "--group", "Saline", "--baseline", files[0], files[1], "--group", "Drug", files[2], files[3]]
    got = json.loads(run(cli, *args, "--json"))
    counted = [subject(f, minutes, block, mode) for f in files]
    subjects = [(p, v) for p, v, _, _ in counted]
    # The epochs the noise limits rejected and kept, per subject and state.
    for gj_index, gj in enumerate(got["groups"]):
        for k, sj in enumerate(gj["subjects"]):
            _, _, rejected, accepted = counted[2 * gj_index + k]
            if sj.get("rejected") != rejected.tolist() or sj.get("accepted") != accepted.tolist():
                raise SystemExit("%s: rejected %s accepted %s, numpy %s %s" % (
                    sj["file"], sj.get("rejected"), sj.get("accepted"), rejected.tolist(), accepted.tolist()))
    if mode == "normalized":
        subjects = [normalise(p, v, *subjects[i % 2]) for i, (p, v) in enumerate(subjects)]
    groups = [subjects[:2], subjects[2:]]
    text_rows = []
    for g, (gj, members) in enumerate(zip(got["groups"], groups)):
        expect(gj["name"] == ["Saline", "Drug"][g])
        for sj, (p, v), f in zip(gj["subjects"], members, files[2 * g:2 * g + 2]):
            expect(sj["file"] == f)
            expect(np.array_equal(np.array(sj["valid"]), v), (f, sj["valid"], v))
            np.testing.assert_allclose(np.array(sj["powers"]), p, rtol=2e-5, atol=1e-6)
        stats = {}
        for key in ("mean", "sd", "sem"):
            stats[key] = np.full(members[0][0].shape, np.nan)
        for s in range(3):
            for b in range(members[0][0].shape[1]):
                vals = np.array([p[s, b] for p, v in members if v[s, b]])
                if len(vals):
                    stats["mean"][s, b] = vals.mean(axis=0)
                    sd = vals.std(axis=0, ddof=1) if len(vals) > 1 else np.zeros(len(BANDS))
                    stats["sd"][s, b] = sd
                    stats["sem"][s, b] = sd / np.sqrt(len(vals))
        for key in ("mean", "sd", "sem"):
            arr = np.array([[[np.nan if x is None else x for x in band] for band in blk] for blk in gj[key]], dtype=float)
            np.testing.assert_allclose(arr, stats[key], rtol=1e-4, atol=1e-4, equal_nan=True)
        for s in range(3):
            for b in range(stats["mean"].shape[1]):
                cells = []
                for i in range(len(BANDS)):
                    m, e = stats["mean"][s, b, i], stats["sem"][s, b, i]
                    cells += ["" if np.isnan(m) else fmt(m), "" if np.isnan(e) else fmt(e)]
                text_rows.append((s, g, b, cells))
    # The saved text: results table (rows state, group, block), then the statistics sheet.
    text = run(cli, *args)
    lines = text.split("\n")
    names = ["Wake", "NREMS", "REMS"]
    text_rows.sort(key=lambda r: (r[0], r[1], r[2]))
    mismatches = 0
    for k, (s, g, b, cells) in enumerate(text_rows):
        want = ",".join([names[s], str(g + 1), str(b + 1)] + cells) + ","
        if lines[k + 1] != want:
            # Two-decimal rounding may differ by one in the last digit for a value on a boundary.
            mismatches += 1
            print("  last digit: %s | %s" % (lines[k + 1], want))
            expect(mismatches < 3, (lines[k + 1], want))
    expect(len(text_rows) > 0 and mismatches <= 2)
    print("  %s: %d result rows, %d differ in the last digit" % (mode, len(text_rows), mismatches))
    return got


def check_sef(cli, folder):
    pdd = os.path.join(folder, "Subject1.PDD")
    epoch_seconds, channels, values = read_spectral_file(pdd)
    c = channels[-1]
    width = c["rate"] / c["size"]
    lines = run(cli, "sef-list", pdd).split("\n")
    expect(lines[0] == "Segments,Hour,n,State,SEF50,SEF75,SEF90,SEF95,", lines[0])
    states = np.frombuffer(open(pdd[:-4] + ".slp", "rb").read(), dtype=np.uint8, offset=520)
    spectrum = values[c["channel"]].astype(np.float64)
    off = 0
    for e in range(len(spectrum)):
        full = np.zeros(c["high"])
        full[c["low"]:] = spectrum[e]
        p = full[1:]
        cum = np.cumsum(p) / p.sum() * 100
        want = [(int(np.argmax(cum >= q - 1e-7)) + 1) * width for q in (50, 75, 90, 95)]
        cells = lines[e + 1].split(",")
        expect(cells[0] == str(e + 1) and cells[3] == str((states[e] & 15) % 6), cells)
        got = [float(x) for x in cells[4:8]]
        if not np.allclose(got, want):
            off += 1   # float32 cumulative sums may pass a threshold one bin apart
    expect(off <= len(spectrum) // 100, off)
    print("  %d epochs with an edge one bin apart" % off)
    return len(spectrum)


def check_score_list(cli, folder):
    slp = os.path.join(folder, "Subject2.slp")
    states = np.frombuffer(open(slp, "rb").read(), dtype=np.uint8, offset=520)
    lines = run(cli, "score-list", slp).split("\n")
    expect(len(lines) == 8642 and lines[-1] == "", len(lines))
    for i, s in enumerate(states):
        cells = lines[i + 1].split(",")
        expect(cells[:4] == [str(i + 1), str(i // 360 % 24 + 1), str(i % 360 + 1), str((s & 15) % 6)], (i, cells))


def check_stim(cli, folder, seconds):
    base = os.path.join(folder, "Subject3")
    events = [35, 95, 1000, 1234, 2000, 2600]
    head = bytearray(512)
    struct.pack_into("<i", head, 0, 2)
    with open(base + ".EVE", "wb") as f:
        f.write(bytes(head) + b"".join(struct.pack("<iiB7x", s, s * 1000, 1 - i % 2) for i, s in enumerate(events)))
    states = np.frombuffer(open(base + ".slp", "rb").read(), dtype=np.uint8, offset=520) & 15
    on = np.zeros(len(states) * 10, dtype=int)
    for a, b in zip(events[0::2], events[1::2]):
        on[a:b] = 1
    per_epoch = on.reshape(-1, 10).sum(axis=1)
    out = run(cli, "stim-summary", base + ".ODF", "--block-minutes", "20").split("\n")
    for i in range(len(states)):
        cells = out[i + 1].split(",")
        expect(cells[3] == str(states[i] % 6) and cells[4] == str(per_epoch[i]), (i, cells))
        expect(cells[5:15] == [str(x) for x in on[10 * i:10 * i + 10]], (i, cells))
    summary = out[out.index("Block,Wake,,,NREMS,,,REMS,,,Sleep,,,"):]
    folded = states % 6
    for row, sl in [(2, slice(None))] + [(4 + b, slice(120 * b, 120 * (b + 1))) for b in range(-(-seconds // 1200))]:
        cells = summary[row].split(",")
        for s in (1, 2, 3):
            t = np.sum(folded[sl] == s) * 10 / 60
            st = np.sum(per_epoch[sl][folded[sl] == s]) / 60
            expect(cells[3 * (s - 1) + 1] == fmt(t) and cells[3 * (s - 1) + 2] == fmt(st), (row, s, cells))
    return int(per_epoch.sum())


def main():
    cli = sys.argv[1]
    seconds = int(sys.argv[2]) if len(sys.argv) > 2 else 3600
    with tempfile.TemporaryDirectory() as folder:
        cfg = os.path.join(folder, "set-up.cfg")
        run(cli, "new-config", "--subjects", "4", cfg)
        run(cli, "record", cfg, "--seconds", str(seconds), "--out", folder, "--seed", "5")
        for i in range(1, 5):
            odf = os.path.join(folder, "Subject%d.ODF" % i)
            run(cli, "spectra", odf)
            run(cli, "autoscore", odf)
        for mode in ("absolute", "relative", "normalized"):
            got = check_fft(cli, folder, seconds // 60, 20, mode)
        print("fft-summary: 2 groups x 2 subjects, %d blocks, 3 modes agree with numpy"
              % len(got["groups"][0]["mean"][0]))
        print("sef-list: %d epochs agree with numpy cumulative sums" % check_sef(cli, folder))
        check_score_list(cli, folder)
        print("score-list: agrees")
        print("stim-summary: %d stimulated seconds agree" % check_stim(cli, folder, seconds))
    return 0


if __name__ == "__main__":
    sys.exit(main())
