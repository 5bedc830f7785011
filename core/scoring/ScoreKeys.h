// The scoring keys: which key press does what, and where each leaves the
// current epoch. Pure arithmetic on the position; the scoring session
// applies the plan (states, moves, saves, page loads, summary).
//
// Key codes and the keypad modifier have the values of Qt's key codes, so
// a window passes QKeyEvent::key() and QKeyEvent::modifiers() unchanged.
#pragma once

#include <cstdint>

namespace korvalin {

namespace keys {
inline constexpr int kSpace = 0x20;
inline constexpr int kAsterisk = 0x2a;
inline constexpr int kPlus = 0x2b;
inline constexpr int k0 = 0x30;  // digits are k0 + d
inline constexpr int kB = 0x42;
inline constexpr int kF = 0x46;
inline constexpr int kLeft = 0x01000012;
inline constexpr int kRight = 0x01000014;
inline constexpr int kPageUp = 0x01000016;
inline constexpr int kPageDown = 0x01000017;
// Modifier bit of keys on the numeric pad.
inline constexpr int kKeypadModifier = 0x20000000;
}  // namespace keys

enum class TKeyAction {
    None,
    Score,        // set the state of the current epoch to the digit, move on one
    Skip,         // Space: move on one without scoring
    Forward,      // F: forward by the jump, not past the page end
    Back,         // B: back by the jump, or to the last epoch of the previous page
    Left,         // back one epoch
    CopyJump,     // Right arrow, keypad *: copy the previous state over the jump
    CopyToPageEnd, // keypad +: copy the previous state to the end of the page
    PageForward,   // Page Down: the first epoch of the next page
    PageBack       // Page Up: the last epoch of the previous page
};

struct TKeyCommand {
    TKeyAction Action = TKeyAction::None;
    std::uint8_t Digit = 0;  // for Score
};

// Where the keys work: the current epoch, the page size, the end of the
// range (exclusive), the epoch count the F key tests against and the jump.
struct TKeyPosition {
    std::int64_t Current = 0;
    std::int32_t PageSegments = 180;
    std::int64_t EndSegment = 0;
    std::int64_t RecordCount = 0;
    std::int32_t JumpSegments = 12;
};

// What a key does: epochs [FillFirst, FillEnd) take state FillState (only
// the state nibble; for the copy keys the folded state of the epoch before
// FillFirst, which the session reads), then the current epoch becomes Target.
struct TKeyPlan {
    bool Acts = false;
    bool CopiesPrevious = false;  // FillState is the previous epoch's folded state
    bool PageMove = false;        // a move to another page as the page track bar makes it
    std::int64_t FillFirst = 0;
    std::int64_t FillEnd = 0;
    std::uint8_t FillState = 0;
    std::int64_t Target = 0;
};

class TScoreKeys {
public:
    // The command of a key press; None for keys without one.
    static TKeyCommand Decode(int key, int modifiers);
    // The plan of a command at a position; Acts is false where the key does
    // nothing (at or past the end of the range, at the range's ends for F,
    // B, Left and the page keys, at a page start for the copy keys).
    static TKeyPlan Plan(const TKeyCommand& command, const TKeyPosition& position);
    static bool IsScoringDigit(int digit) { return (digit >= 1 && digit <= 4) || (digit >= 7 && digit <= 9); }
};

}  // namespace korvalin
