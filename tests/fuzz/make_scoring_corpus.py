#!/usr/bin/python3
"""Writes the seed corpora of the score-file, spectral-file and page-reader
fuzz targets (corpus-score/, corpus-spectral/, corpus-pages/).

The files are built here with Python's struct module from the published
layouts (score file: 520-byte header, one byte per epoch; spectral file:
recording configuration, file information and channel heads, then float32
spectra per epoch; recording: as in make_corpus.py), independently of the
C++ writers: small valid files and the malformed variants the readers must
refuse. Run from anywhere:

    /usr/bin/python3 tests/fuzz/make_scoring_corpus.py

Files named fuzz-* are inputs kept from fuzzing campaigns, and the score-*
files of corpus-score/ are made by make_score_corpus.py; this script makes
neither.
"""
import math
import os
import struct
import sys

sys.dont_write_bytecode = True  # no cache files beside the corpora
from make_corpus import (AD_HEAD, FILE_INFOR, RECORDING_CONFIG, ad_head, file_infor, patched, put,
                         recording_config)

HERE = os.path.dirname(os.path.abspath(__file__))
SCORE_HEADER = 520


def write(folder, files):
    path = os.path.join(HERE, folder)
    os.makedirs(path, exist_ok=True)
    for name, content in files.items():
        assert len(content) < 40000, name
        with open(os.path.join(path, name), "wb") as f:
            f.write(content)
    print("wrote %d files to %s" % (len(files), path))


# ------------------------------------------------------------------ score

def score_file(states, seconds=10, claimed=None):
    h = bytearray(SCORE_HEADER)
    total = len(states) * seconds
    put(h, 432, "iiii", total // 86400, (total // 3600) % 24, (total // 60) % 60, total % 60)
    put(h, 448, "Iiii", SCORE_HEADER + len(states), SCORE_HEADER, len(states), 0)
    put(h, 468, "iII", len(states) if claimed is None else claimed, seconds, total)
    return bytes(h) + bytes(states)


def score_corpus():
    day = [(1 + (e // 30) % 3) | (((1 + (e // 30) % 3) % 3 + 1) << 4) for e in range(8640)]
    return {
        "empty.slp": b"",
        "header-only.slp": score_file([]),
        "one-day-10s.slp": score_file(day),
        "all-codes-30s.slp": score_file(list(range(256)), seconds=30),
        "byte-0x21.slp": score_file([0x21] * 7),
        "cut-in-header.slp": score_file([1, 2, 3])[:300],
        "header-plus-one.slp": score_file([])[:SCORE_HEADER] + b"\x02",
        "epoch-7s.slp": score_file([1, 2, 3], seconds=7),
        "epoch-0s.slp": score_file([1, 2, 3], seconds=0),
        "epoch-max.slp": score_file([1], seconds=0xFFFFFFFF),
        "count-claims-more.slp": score_file([1, 2], claimed=2**31 - 1),
        "count-negative.slp": score_file([1, 2], claimed=-5),
    }


# --------------------------------------------------------------- spectral

def spectral_file(epochs=5, seconds=10, low=0, high=101, size=256, eeg_spectra=True, emg_spectra=False,
                  rate=128, ad=2, tail=b""):
    """EEG and EMG at 128 Hz; the EEG (and optionally the EMG) with spectra."""
    heads = bytearray()
    for k in range(ad):
        h = ad_head(k, k % 2, rate=rate, block_seconds=seconds)
        spectra = eeg_spectra if k % 2 == 0 else emg_spectra
        put(h, 100, "B", 1 if spectra else 0)
        put(h, 176, "iiii", low, high, size, 1)
        put(h, 196, "i", high)
        heads += h
    head = recording_config(save_seconds=seconds) + file_infor("Rat7", ad=ad, block_seconds=seconds) + heads
    per_epoch = sum(1 for k in range(ad) if (eeg_spectra if k % 2 == 0 else emg_spectra))
    data = bytearray()
    for e in range(epochs):
        for _ in range(per_epoch):
            data += struct.pack("<%df" % max(high - low, 0),
                                *[100.0 / (1 + b) + e for b in range(low, high)])
    return bytes(head) + bytes(data) + tail


def spectral_corpus():
    valid = spectral_file()
    ad0 = RECORDING_CONFIG + FILE_INFOR
    return {
        "valid-5-epochs.PDD": valid,
        "valid-two-channels.PDD": spectral_file(epochs=3, emg_spectra=True),
        "valid-band-4-40.PDD": spectral_file(epochs=4, low=4, high=40),
        "valid-no-epochs.PDD": spectral_file(epochs=0),
        "valid-30s.PDD": spectral_file(epochs=2, seconds=30),
        "ends-inside-epoch.PDD": spectral_file(epochs=2, tail=b"\x00\x00\x80\x3f"),
        "cut-in-header.PDD": valid[:ad0 + 100],
        "cut-in-config.PDD": valid[:700],
        "no-spectra.PDD": spectral_file(eeg_spectra=False),
        "high-past-half.PDD": spectral_file(epochs=1, high=200),
        "low-above-high.PDD": spectral_file(epochs=1, low=50, high=10),
        "size-100.PDD": spectral_file(epochs=1, size=100),
        "rate-64.PDD": spectral_file(epochs=1, rate=64),
        "three-channels.PDD": spectral_file(epochs=1, ad=3),
        "epoch-7s.PDD": spectral_file(epochs=1, seconds=7),
        "ad-count-minus-1.PDD": patched(valid, RECORDING_CONFIG + 488, "i", -1),
        "header-size-lies.PDD": patched(valid, RECORDING_CONFIG + 460, "i", 99),
    }


# ------------------------------------------------------------------ pages

def pages_recording(blocks=7, rate=32, seconds=10, size=64, high=33, data_type=2, tail=b""):
    """EEG and EMG at 32 Hz in 10-s blocks, the EEG with 64-point spectra;
    an EEG sine and an EMG whose amplitude changes every 30 seconds."""
    heads = bytearray()
    for k in range(2):
        h = ad_head(k, k, rate=rate, block_seconds=seconds)
        put(h, 12, "i", data_type)
        if k == 0:
            put(h, 176, "iiii", 0, high, size, 1)
            put(h, 196, "i", high)
            put(h, 340, "i", min(high, 41))
        heads += h
    head = recording_config(save_seconds=seconds) + file_infor("Rat7", block_seconds=seconds) + heads
    data = bytearray()
    n = rate * seconds
    code = "h" if data_type == 2 else "f"
    for block in range(blocks):
        eeg = [int(round(800 * math.sin(2 * math.pi * 2 * (block * n + i) / rate))) for i in range(n)]
        level = 50 if (block // 3) % 2 else 900
        emg = [int(round(level * math.sin(2 * math.pi * 11 * (block * n + i) / rate))) for i in range(n)]
        data += struct.pack("<%d%s" % (n, code), *eeg) + struct.pack("<%d%s" % (n, code), *emg)
    return bytes(head) + bytes(data) + tail


def pages_corpus():
    valid = pages_recording()
    ad0 = RECORDING_CONFIG + FILE_INFOR
    return {
        "valid-70s.ODF": valid,
        "valid-float-40s.ODF": pages_recording(blocks=4, data_type=9),
        "valid-5s-blocks.ODF": pages_recording(blocks=9, seconds=5),
        "part-block.ODF": pages_recording(blocks=2, tail=b"\x01\x02\x03"),
        "header-only.ODF": pages_recording(blocks=0),
        "less-than-an-epoch.ODF": pages_recording(blocks=1, seconds=5),
        "fft-size-512.ODF": pages_recording(blocks=2, size=512, high=100),
        "fft-high-0.ODF": pages_recording(blocks=2, high=0),
        "rate-1.ODF": patched(valid, ad0 + 80, "i", 1),
        "emg-rate-1024.ODF": patched(valid, ad0 + AD_HEAD + 80, "i", 1024),
        "no-emg.ODF": patched(valid, ad0 + AD_HEAD + 8, "i", 0),
        "save-segment-60.ODF": patched(valid, 344, "i", 60),
        # The EEG channel taken as respiration or as ECG.
        "eeg-as-rsp.ODF": patched(valid, ad0 + 8, "i", 7),
        "eeg-as-ecg.ODF": patched(valid, ad0 + 8, "i", 5),
        "float-eeg-as-ecg.ODF": patched(pages_recording(blocks=4, data_type=9), ad0 + 8, "i", 5),
    }


def main():
    write("corpus-score", score_corpus())
    write("corpus-spectral", spectral_corpus())
    write("corpus-pages", pages_corpus())


if __name__ == "__main__":
    main()
