// What the acquisition step does to one channel's new second: conversion of
// the raw counts, the online spectrum and its edge frequencies.
#pragma once

#include <cstdint>

#include "recording/ADChannelConfig.h"

namespace korvalin {

inline constexpr std::size_t kOnlineSpectrumBins = 1024;

// Placeholders until the conversion and spectrum routines are wired in.
inline void ConvertBlock(TADChannelConfig&, std::int32_t, std::int32_t, std::int32_t, bool) {}
inline void ComputeOnlineSpectrum(TADChannelConfig&) {}
inline void ComputeOnlineSEF(TADChannelConfig&) {}
inline void ConvertCalibrationBlock(TADChannelConfig&, std::int32_t, std::int32_t) {}

}  // namespace korvalin
