// How the seam speaks comedilib's numbers: our subdevice flags, trigger
// sources and channel list elements from and to the library's constants,
// and which names of /dev are Comedi device nodes. Pure functions, so that
// they are checked without a card.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "comedi/ComediDevice.h"

namespace korvalin {

// Our subdevice flags (kComediCanScan ...) from the library's SDF_ flags.
std::uint32_t SubdeviceFlagsOf(std::uint32_t comediFlags);
// The library's AREF_ value of a reference.
std::uint32_t ReferenceBits(TComediReference reference);
// A channel list element: input, range and reference packed.
std::uint32_t PackChannel(const TComediChannel& channel);
// A trigger source as the library's TRIG_ bit, and back.
std::uint32_t SourceBits(TComediSource source);
TComediSource SourceOf(std::uint32_t bits);
// Of the names in /dev, the Comedi device nodes ("comedi" and a number of
// at most three digits) as paths, in number order.
std::vector<std::string> ComediDeviceNames(const std::vector<std::string>& names);

}  // namespace korvalin
