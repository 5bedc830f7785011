#!/usr/bin/python3
"""Writes the seed corpus of the list and FFT-summary fuzz target from the
fixtures of tests/fixtures/summaries (made by their own script): the valid
files and malformed variants (cut headers, impossible spectral bands, no
channel with spectra, huge counts, odd epoch lengths).

    /usr/bin/python3 tests/fuzz/make_list_corpus.py
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
FIX = os.path.join(HERE, "..", "fixtures", "summaries")
OUT = os.path.join(HERE, "corpus-lists")
AD0 = 1224 + 1496


def patched(data, offset, fmt, *values):
    b = bytearray(data)
    struct.pack_into("<" + fmt, b, offset, *values)
    return bytes(b)


def main():
    os.makedirs(OUT, exist_ok=True)
    read = lambda n: open(os.path.join(FIX, n), "rb").read()
    two, base, fft, scr, slp = read("two.PDD"), read("base.PDD"), read("rat1.FFT"), read("rat1.SCR"), read("two.slp")
    files = {
        "valid-two-channels.PDD": two,
        "valid-base.PDD": base,
        "valid.FFT": fft,
        "valid.SCR": scr,
        "valid.slp": slp,
        "cut-in-header.PDD": two[:AD0 + 300],
        "cut-in-epoch.PDD": two[:-7],
        "fft-high-above-size.PDD": patched(two, AD0 + 180, "i", 400),
        "fft-low-above-high.PDD": patched(two, AD0 + 176, "i", 90),
        "no-spectra.PDD": patched(patched(two, AD0 + 100, "B", 0), AD0 + 1024 + 100, "B", 0),
        "block-seconds-0.PDD": patched(two, 1224 + 472, "i", 0),
        "ad-count-huge.PDD": patched(two, 1224 + 488, "i", 10 ** 6),
        "epoch-7s.slp": patched(slp, 472, "I", 7),
        "epoch-0s.slp": patched(slp, 472, "I", 0),
        "header-only.slp": slp[:520],
        "cut.FFT": fft[:500],
        "one-byte": b"\x31",
        "empty": b"",
    }
    for name, data in files.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
