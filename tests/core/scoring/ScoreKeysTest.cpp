// The key table: which key press means what, and where each one leaves the
// current epoch (positions worked out by hand).
#include <gtest/gtest.h>

#include "scoring/ScoreKeys.h"

using namespace korvalin;

// Each row is decoded once, and the action and the digit are both checked. Digits 1 to 4 and 7 to
// 9 score with or without the keypad modifier. 0, 5 and 6 decode to None with Digit 0. '*' and '+'
// act only with the keypad modifier, while plain '*', plain '+' and 'A' give None.
TEST(ScoreKeys, KeyCodesMeanTheirActions) {
    // The keypad modifier is passed whole as the Modifiers value, and 0 stands for no modifier.
    const int pad = keys::kKeypadModifier;
    struct TCase {
        int Key, Modifiers;
        TKeyAction Action;
        int Digit;
    };
    // Every row that is not a Score row expects Digit 0, so Decode must leave the digit at 0 for
    // all other actions.
    const TCase cases[] = {
        {'1', 0, TKeyAction::Score, 1},   {'2', 0, TKeyAction::Score, 2},   {'3', 0, TKeyAction::Score, 3},
        {'4', 0, TKeyAction::Score, 4},   {'7', 0, TKeyAction::Score, 7},   {'8', 0, TKeyAction::Score, 8},
        {'9', 0, TKeyAction::Score, 9},   {'1', pad, TKeyAction::Score, 1}, {'9', pad, TKeyAction::Score, 9},
        {'0', 0, TKeyAction::None, 0},    {'5', 0, TKeyAction::None, 0},    {'6', pad, TKeyAction::None, 0},
        {' ', 0, TKeyAction::Skip, 0},    {'F', 0, TKeyAction::Forward, 0}, {'B', 0, TKeyAction::Back, 0},
        {0x01000012, 0, TKeyAction::Left, 0}, {0x01000014, 0, TKeyAction::CopyJump, 0},
        {'*', pad, TKeyAction::CopyJump, 0}, {'*', 0, TKeyAction::None, 0},
        {'+', pad, TKeyAction::CopyToPageEnd, 0}, {'+', 0, TKeyAction::None, 0},
        {'A', 0, TKeyAction::None, 0},
        {0x01000017, 0, TKeyAction::PageForward, 0}, {0x01000016, 0, TKeyAction::PageBack, 0},
    };
    for (const auto& c : cases) {
        const TKeyCommand k = TScoreKeys::Decode(c.Key, c.Modifiers);
        // The key and the modifiers are streamed into the failure message so that a failing row
        // can be identified.
        EXPECT_EQ(k.Action, c.Action) << c.Key << " " << c.Modifiers;
        EXPECT_EQ(k.Digit, c.Digit) << c.Key;
    }
}

// Each row plans one key press from a given epoch and checks whether it acts, the fill range
// [FillFirst, FillEnd) and the target epoch.
TEST(ScoreKeys, PlansOfEveryKey) {
    // 180-epoch pages, range [0, 500): the last page (360..539) is partial.
    struct TCase {
        const char* Name;
        TKeyAction Action;
        std::int64_t Current;
        // When Acts is false, the fill and target fields of the row are ignored.
        bool Acts;
        std::int64_t FillFirst, FillEnd, Target;
    };
    // Forward and Back move by JumpSegments (12): 10 goes to 22 and 200 goes to 188. Forward is
    // capped at the next page start (175 goes to 180) and refused when it would reach EndSegment
    // (488 + 12 = 500). Back crosses a page start unclamped (185 goes to 179) and is refused below
    // 0. CopyJump fills [20, 32) and stops at the page end or range end. CopyToPageEnd from 400
    // stops at 500, inside the page 360..539. PageForward from 400 is refused because the next
    // page start, 540, lies past 500.
    const TCase cases[] = {
        {"digit", TKeyAction::Score, 5, true, 5, 6, 6},
        {"digit on the last epoch of a page", TKeyAction::Score, 179, true, 179, 180, 180},
        {"digit on the last epoch of the range", TKeyAction::Score, 499, true, 499, 500, 500},
        {"space", TKeyAction::Skip, 7, true, 7, 7, 8},
        {"F in the page", TKeyAction::Forward, 10, true, 10, 10, 22},
        {"F near the page end stops at the next page start", TKeyAction::Forward, 175, true, 175, 175, 180},
        {"F too close to the end", TKeyAction::Forward, 488, false, 0, 0, 0},
        {"F just inside", TKeyAction::Forward, 487, true, 487, 487, 499},
        {"B in the page", TKeyAction::Back, 200, true, 200, 200, 188},
        {"B onto the page start", TKeyAction::Back, 192, true, 192, 192, 180},
        {"B across the page start", TKeyAction::Back, 185, true, 185, 185, 179},
        {"B before epoch 0", TKeyAction::Back, 11, false, 0, 0, 0},
        {"B to epoch 0", TKeyAction::Back, 12, true, 12, 12, 0},
        {"left", TKeyAction::Left, 181, true, 181, 181, 180},
        {"left at a page start", TKeyAction::Left, 180, true, 180, 180, 179},
        {"left at 0", TKeyAction::Left, 0, false, 0, 0, 0},
        {"copy twelve", TKeyAction::CopyJump, 20, true, 20, 32, 32},
        {"copy at position 170 stops at the page end", TKeyAction::CopyJump, 170, true, 170, 180, 180},
        {"copy at a page start", TKeyAction::CopyJump, 180, false, 0, 0, 0},
        {"copy stops at the range end", TKeyAction::CopyJump, 495, true, 495, 500, 500},
        {"copy to the page end", TKeyAction::CopyToPageEnd, 20, true, 20, 180, 180},
        {"copy to the page end of a partial page", TKeyAction::CopyToPageEnd, 400, true, 400, 500, 500},
        {"at the range end nothing", TKeyAction::Score, 500, false, 0, 0, 0},
        {"past the range end nothing", TKeyAction::Skip, 530, false, 0, 0, 0},
        {"page down: the next page's first epoch", TKeyAction::PageForward, 5, true, 5, 5, 180},
        {"page down from a page start", TKeyAction::PageForward, 180, true, 180, 180, 360},
        {"page down on the last page", TKeyAction::PageForward, 400, false, 0, 0, 0},
        {"page up: the previous page's last epoch", TKeyAction::PageBack, 200, true, 200, 200, 179},
        {"page up from the last epoch of a page", TKeyAction::PageBack, 359, true, 359, 359, 179},
        {"page up on the first page", TKeyAction::PageBack, 100, false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        TKeyPosition p;
        p.Current = c.Current;
        p.PageSegments = 180;
        p.EndSegment = 500;
        p.RecordCount = 500;
        // JumpSegments is the step that F, B and the copy keys use.
        p.JumpSegments = 12;
        // Every row passes digit 2, and none of the checked plan fields depends on it.
        const TKeyPlan plan = TScoreKeys::Plan({c.Action, 2}, p);
        EXPECT_EQ(plan.Acts, c.Acts) << c.Name;
        // A plan that does not act is checked only for Acts.
        if (!c.Acts) continue;
        EXPECT_EQ(plan.FillFirst, c.FillFirst) << c.Name;
        EXPECT_EQ(plan.FillEnd, c.FillEnd) << c.Name;
        EXPECT_EQ(plan.Target, c.Target) << c.Name;
        // Only the two copy actions may mark the plan as copying the previous score, and only the
        // two page actions may mark it as a page move.
        const bool copies = c.Action == TKeyAction::CopyJump || c.Action == TKeyAction::CopyToPageEnd;
        EXPECT_EQ(plan.CopiesPrevious, copies) << c.Name;
        const bool pages = c.Action == TKeyAction::PageForward || c.Action == TKeyAction::PageBack;
        EXPECT_EQ(plan.PageMove, pages) << c.Name;
    }
}
