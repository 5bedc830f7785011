#!/usr/bin/python3
"""Reference positions of the apneas and hypopneas of the respiration test
recording (tests/core/analyses/RespirationRecording.h), computed with numpy
moving sums of the rectified breathing: the first and last sample whose sum
over the last second lies below 20 % (apnea) or 40 % (hypopnea) of the sum
over a second of normal breathing, turned into ms from the epoch's start as
(first - window) and (last + 1) ms. The baseline is taken as -0.5 (the
breathing's mean is 0)."""
import numpy as np

RATE, EPOCH = 100, 1000
i = np.arange(0, 3 * EPOCH)


def breathing(stretches):
    a = np.full(i.shape, 1000.0)
    for start, end, apnea in stretches:
        a[(i >= start * RATE) & (i < end * RATE)] = 0.0 if apnea else 300.0
    return np.round(a * np.sin(2 * np.pi * (i + 0.25) / RATE))


def event(stretches, fraction, window=RATE):
    rect = np.trunc(np.abs(breathing(stretches) + 0.5))
    full = np.trunc(np.abs(breathing([]) + 0.5))[:window].sum()
    sums = np.convolve(rect, np.ones(window))[: len(rect)]
    below = np.where(sums[EPOCH:2 * EPOCH] < fraction * full)[0] + EPOCH
    first, last = below[0], below[-1]
    start = (first % EPOCH) - window
    return start * 10, (last - first + 1 + start + window) * 10


# Stretches in the middle epoch (seconds 10-20 here).
print("apnea 3-6 s:", event([(13, 16, True)], 0.2))
print("hypopnea 2-6 s:", event([(12, 16, False)], 0.4))
print("hypopnea 3-6 s:", event([(13, 16, False)], 0.4))
print("hypopnea 4-7 s:", event([(14, 17, False)], 0.4))
# Minimum lengths of 2 s.
print("apnea 3-6 s, 2-s window:", event([(13, 16, True)], 0.2, 2 * RATE))
