// A fake multifunction card at /dev/comedi0 (16 inputs, 24 lines) and a
// relay card at /dev/comedi1 (one 16-line output subdevice), both on a
// manual clock, with a board over them and scan lists that read inputs 0-63
// at ±10 V (the card's first range, read as it is).
#pragma once

#include <cstdint>

#include "FakeComediDevice.h"
#include "comedi/ComediBoard.h"

namespace korvalin::test {

inline constexpr const char* kCard = "/dev/comedi0";
inline constexpr const char* kRelays = "/dev/comedi1";

struct TCardRig {
    TManualClock Clock;
    TFakeComediDevice Card{Clock};
    TFakeComediDevice RelayCard{Clock};
    TFakeComediSystem System;
    TComediBoard Board{System};
    TScanList Channels{}, Types{}, Gains{};
    std::uint16_t* Ring = nullptr;

    TCardRig() {
        MakeMultifunction(Card);
        MakeRelayCard(RelayCard);
        System.Devices[kCard] = &Card;
        System.Devices[kRelays] = &RelayCard;
        for (int e = 0; e < 64; ++e) {
            Channels[static_cast<std::size_t>(e)] = static_cast<std::int16_t>(e);
            Gains[static_cast<std::size_t>(e)] = 1;
        }
    }
};

}  // namespace korvalin::test
