// The Score window's three colour schemes ("Option 1" to "Option 3").
#pragma once

#include <array>
#include <cstdint>

#include "scoring/ScoreFile.h"

namespace korvalin {

struct TColour {
    std::uint8_t Red = 0, Green = 0, Blue = 0;
    friend constexpr bool operator==(const TColour&, const TColour&) = default;
};

namespace colours {
inline constexpr TColour kWhite{255, 255, 255}, kBlack{0, 0, 0}, kRed{255, 0, 0}, kGreen{0, 128, 0},
    kYellow{255, 255, 0}, kGrey{128, 128, 128}, kNavy{0, 0, 128}, kSilver{192, 192, 192}, kBlue{0, 0, 255},
    kFuchsia{255, 0, 255}, kAqua{0, 255, 255}, kCream{255, 251, 240};
}  // namespace colours

struct TColourScheme {
    std::array<TColour, 5> States;  // Unscored, Wake, NREMS, REMS, Undefined
    TColour KeyPanel, KeyPanelFont, SpectrumPen, Background, Frame, MajorGrid, MinorGrid, TextLabels;
    TColour CurrentBar = colours::kAqua;  // the vertical bar marking the current epoch

    // Colour of an epoch's state code (7, 8, 9 as Wake, NREMS, REMS; code 5
    // and the codes nothing produces as Unscored).
    constexpr TColour StateColour(std::uint8_t code) const {
        const std::uint8_t folded = FoldState(static_cast<std::uint8_t>(code & 0x0F));
        return folded < States.size() ? States[folded] : States[0];
    }
};

// Scheme 1, 2 or 3 (anything else gives scheme 1).
constexpr TColourScheme ColourScheme(int scheme) {
    using namespace colours;
    switch (scheme) {
        case 2:
            return {{kNavy, kRed, kGreen, kYellow, kBlue}, kSilver, kNavy, kNavy, kSilver, kBlack, kBlack, kGrey, kAqua};
        case 3:
            return {{kBlack, kRed, kNavy, kFuchsia, kGrey}, kCream, kBlack, kBlack, kCream, kBlack, kBlack, kSilver, kBlue};
        default:
            return {{kWhite, kRed, kGreen, kYellow, kGrey}, kNavy, kWhite, kWhite, kNavy, kWhite, kWhite, kGrey, kAqua};
    }
}

}  // namespace korvalin
