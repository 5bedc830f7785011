#!/usr/bin/python3
# Reference figures for AnalysesTest.cpp, computed with numpy apart from
# the C++ code: the test signal, its measurements, fractal dimensions,
# microsegment statistics and pair correlations.
import numpy as np

def signal(n, a, f1, f2, mod):
    i = np.arange(n)
    v = a * np.sin(2 * np.pi * f1 * i / 128.0) + 0.25 * a * np.sin(2 * np.pi * f2 * i / 128.0) + ((i * 7919) % mod) - mod // 2
    return np.trunc(v).astype(np.int16)

def sevcik(y):
    y = np.asarray(y, float); n = len(y)
    x = np.arange(n) / n
    yn = (y - y.min()) / (y.max() - y.min())
    L = np.hypot(np.diff(x), np.diff(yn)).sum()
    return 1 + np.log(L) / np.log(2 * (n - 1))

def higuchi(x, kmax):
    x = np.asarray(x, float); N = len(x)
    ks, Ls = [], []
    for k in range(2, kmax + 1):
        lm = []
        for m in range(k):
            idx = np.arange(m, N, k)
            cnt = (N - m - 1) // k
            if cnt < 1: break
            lm.append(np.abs(np.diff(x[idx[:cnt + 1]])).sum() * (N - 1) / (cnt * k) / k)
        if len(lm) < k: break
        ks.append(k); Ls.append(np.mean(lm))
    return np.polyfit(np.log(1.0 / np.array(ks)), np.log(Ls), 1)[0]

def measure(x, seconds):
    x = np.asarray(x, float); n = len(x)
    dev = np.abs(x - x.mean())
    return dict(Maximum=x.max(), Minimum=x.min(), MaxPos=int(x.argmax()), MinPos=int(x.argmin()),
                MaxMs=x.argmax() * seconds * 1000 / (n - 1), Mean=x.mean(), MAmp=dev.mean(),
                AmpSD=dev.std(ddof=1), FD=sevcik(dev), HFD=higuchi(x, 16))

def micro(x, m):
    x = np.asarray(x, float)
    a = x.mean() + 0.5
    r = np.abs(np.trunc(x - a))
    L = len(r) // m
    seg = r[:m * L].reshape(m, L)
    mean, mx, mn = seg.mean(1), seg.max(1), seg.min(1)
    sd = seg.std(1, ddof=1) if L > 1 else np.zeros(m)
    thr = mean.mean() + 2 * mean.std(ddof=1)
    return dict(MeanOfMean=mean.mean(), SDOfMean=mean.std(ddof=1), MaxOfMean=mean.max(), MinOfMean=mean.min(),
                MeanOfMax=mx.mean(), SDOfMax=mx.std(ddof=1), MeanOfMin=mn.mean(), SD0=sd[0], Active=int((mean > thr).sum()))

x = signal(1280, 300, 3.7, 17, 101)
print("measure 1280:", {k: repr(float(v)) for k, v in measure(x, 10).items()})
for n, m in ((1280, 2), (1280, 5), (1280, 10), (1290, 20), (1280, 40)):
    y = signal(n, 300, 3.7, 17, 101)
    y[600:700] *= 4  # an EMG burst
    print("micro", n, m, {k: repr(float(v)) for k, v in micro(y, m).items()})
y2 = signal(1280, 200, 3.7, 11, 37)
r = np.corrcoef(x.astype(float), y2.astype(float))[0, 1]
print("pearson x,y2:", repr(r), repr(r / np.sqrt((1 - r * r) / 1278)), repr(np.arctanh(r)))
print("sevcik (0,1):", sevcik([0, 1]), "(0,1,2):", sevcik([0, 1, 2]))
print("higuchi ramp 20 kmax4:", higuchi(np.arange(20), 4))
rng = np.random.default_rng(7)
print("higuchi white noise mean of 20:", np.mean([higuchi(rng.standard_normal(1280), 16) for _ in range(20)]))
# The correlation window's 1,280 samples from the start of the epoch in
# buffer slot 1 (three slots of 10 s) of two channels of one rate: into
# the next epoch at 64 per second, the epoch itself at 128, its first half
# at 256; with the range ending after slot 1 only the epoch's own samples.
for rate in (64, 128, 256):
    n = rate * 10
    a = signal(3 * n, 300, 3.7, 17, 101).astype(float)
    b = signal(3 * n, 200, 3.7, 11, 37).astype(float)
    for end in (3, 2):
        m = min(1280, (end - 1) * n)
        r = np.corrcoef(a[n:n + m], b[n:n + m])[0, 1]
        print("epoch correlation", rate, "end slot", end, "samples", m, repr(r), repr(r / np.sqrt((1 - r * r) / (m - 2))),
              repr(np.arctanh(r)))
