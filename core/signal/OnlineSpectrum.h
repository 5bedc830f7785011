// The Record window's online spectra: once per second, for every channel
// marked for online spectra with int16 samples, the averaged power spectrum
// of its last two seconds in cos²-weighted windows of FFTSize samples, and,
// while the SEF display is on, its four spectral edge frequencies.
//
// One instance serves every channel of every subject: its transform and
// window buffers are sized by Reserve (or by the first channel of the
// largest layout) and reused, so a second of online spectra allocates
// nothing. Nothing here throws.
#pragma once

#include <cstdint>
#include <string>

#include "recording/ADChannelConfig.h"
#include "signal/FastFourier.h"
#include "recording/SpectrumSettings.h"
#include "signal/WindowedSpectrum.h"

namespace korvalin {

class TOnlineSpectrum {
public:
    // Bins of the online SEF: 1 .. 100 (fewer when the spectrum holds fewer).
    static constexpr std::int32_t kSEFBins = 100;

    TOnlineSpectrum();

    // The averaged spectrum of a block: windows of windowSize samples
    // (a valid spectrum size), each weighted by cos², power of bins
    // 0 .. windowSize/2 - 1, the entries from windowSize/2 on 0. A block
    // shorter than one window gives WindowCount 0 and leaves Average as it
    // was.
    const TFFT& ComputeOnlineSpectrum(const std::int16_t* samples, std::int32_t length, std::int32_t windowSize);

    // Whether the channel gets an online spectrum: OnlineAnalysis set, int16
    // samples, an FFTSize that is a valid spectrum size and fits into two
    // seconds of samples, a 60-second History16 and a Spectrum of at least
    // FFTSize values.
    static bool HasOnlineSpectrum(const TADChannelConfig& channel);

    // One second of one channel: the spectrum of the last two seconds of
    // History16 into Spectrum (bins 0 .. FFTSize/2 - 1; every later entry 0).
    // False, with nothing changed, when the channel has no online spectrum.
    bool UpdateChannel(TADChannelConfig& channel);

    // The channel's SEF50/75/90/95 from its Spectrum into SEF.Values, and the
    // subject's SEF line "SEF50 = a Hz; SEF75 = b Hz; SEF90 = c Hz; SEF95 = d Hz"
    // into label (reusing its capacity). A spectrum without power gives 0
    // for all four. False, with nothing changed, when the channel has no
    // online spectrum.
    static bool ComputeOnlineSEF(TADChannelConfig& channel, std::string& label);

    // Sizes the buffers and builds the transform tables for the channel's
    // layout; false when it has no valid one or memory runs out.
    bool Reserve(const TADChannelConfig& channel);

    TFastFourier FFT;  // WeightingWindow fwCos2 for every online spectrum
    TFFT Windows;
};

// A value as the SEF line shows it: general format, up to 15 significant
// digits ("1.5", "0.25", "128").
std::string FormatGeneral(double value);

}  // namespace korvalin
