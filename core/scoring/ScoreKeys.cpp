/*
 * Turns a key press into a command, and a command at a position into a plan: which epochs take
 * which state, and where the current epoch goes next. Decode runs first and its result feeds Plan;
 * the scoring session then applies the plan. Both functions depend only on their arguments and
 * keep no state between calls.
 */
#include "scoring/ScoreKeys.h"

#include <algorithm>

namespace korvalin {

// Digits outside the scoring set (0, 5 and 6) give None. The keypad * and + act only when the
// keypad modifier bit is set, while the Right arrow copies whatever the modifiers are.
TKeyCommand TScoreKeys::Decode(int key, int modifiers) {
    const bool keypad = (modifiers & keys::kKeypadModifier) != 0;
    if (key >= keys::k0 && key <= keys::k0 + 9) {
        const int digit = key - keys::k0;
        if (IsScoringDigit(digit)) return {TKeyAction::Score, static_cast<std::uint8_t>(digit)};
        return {};
    }
    switch (key) {
        case keys::kSpace: return {TKeyAction::Skip};
        case keys::kF: return {TKeyAction::Forward};
        case keys::kB: return {TKeyAction::Back};
        case keys::kLeft: return {TKeyAction::Left};
        case keys::kRight: return {TKeyAction::CopyJump};
        case keys::kPageDown: return {TKeyAction::PageForward};
        case keys::kPageUp: return {TKeyAction::PageBack};
        case keys::kAsterisk: return keypad ? TKeyCommand{TKeyAction::CopyJump} : TKeyCommand{};
        case keys::kPlus: return keypad ? TKeyCommand{TKeyAction::CopyToPageEnd} : TKeyCommand{};
        default: return {};
    }
}

TKeyPlan TScoreKeys::Plan(const TKeyCommand& command, const TKeyPosition& p) {
    TKeyPlan plan;
    const std::int64_t cur = p.Current;
    // A page size of zero or less, or a current epoch outside [0, EndSegment), yields a plan with
    // Acts false. This check also keeps the modulo below from dividing by zero.
    if (p.PageSegments <= 0 || cur < 0 || cur >= p.EndSegment) return plan;
    // With PageSegments 180 and Current 200: position 20, pageStart 180 and pageEnd 360.
    const std::int64_t position = cur % p.PageSegments;
    const std::int64_t pageStart = cur - position;
    const std::int64_t pageEnd = pageStart + p.PageSegments;
    const std::int64_t jump = std::max(p.JumpSegments, 0);
    // The fill range starts empty at cur; only Score and the two copy keys widen it.
    plan.FillFirst = plan.FillEnd = cur;
    switch (command.Action) {
        case TKeyAction::None: return plan;
        case TKeyAction::Score:
            plan.FillEnd = cur + 1;
            plan.FillState = command.Digit;
            plan.Target = cur + 1;
            break;
        case TKeyAction::Skip: plan.Target = cur + 1; break;
        case TKeyAction::Forward:
            // F tests against RecordCount rather than EndSegment, and the step stops at the page
            // end: with jump 12, cur 350 and pageEnd 360, min(12, 10) gives target 360.
            if (cur + jump >= p.RecordCount) return plan;
            plan.Target = cur + std::min(jump, pageEnd - cur);
            break;
        case TKeyAction::Back:
            if (cur - jump < 0) return plan;
            // Crossing the page start lands on the last epoch of the page before.
            plan.Target = cur - jump < pageStart ? pageStart - 1 : cur - jump;
            break;
        case TKeyAction::Left:
            if (cur <= 0) return plan;
            plan.Target = cur - 1;
            break;
        case TKeyAction::PageForward:
            if (pageEnd >= p.EndSegment) return plan;
            plan.PageMove = true;
            plan.Target = pageEnd;
            break;
        case TKeyAction::PageBack:
            if (pageStart <= 0) return plan;
            plan.PageMove = true;
            plan.Target = pageStart - 1;
            break;
        case TKeyAction::CopyJump:
        case TKeyAction::CopyToPageEnd: {
            // The copy keys need an earlier epoch on the same page to copy from, so they do
            // nothing at page position 0.
            if (position == 0) return plan;
            std::int64_t end = std::min(pageEnd, p.EndSegment);  // never past the range
            // With cur 190, jump 12, pageEnd 360 and EndSegment 300, CopyJump fills up to 202 and
            // CopyToPageEnd fills up to 300.
            if (command.Action == TKeyAction::CopyJump) end = std::min(end, cur + jump);
            plan.CopiesPrevious = true;
            plan.FillEnd = end;
            plan.Target = end;
            break;
        }
    }
    plan.Acts = true;
    return plan;
}

}  // namespace korvalin
