/*
 * Restricts a spin box to the block-length choices in kBlockMinuteChoices. The arrows move by
 * index through the list, typed text counts only when it is one of the choices, and fixup snaps
 * any other input to the nearest choice.
 */
#include "deprivation/BlockSpinBox.h"

#include <algorithm>
#include <cstdlib>

#include "deprivation/ProtocolSettings.h"

namespace korvalin::gui {

namespace {

int ChoiceIndex(int minutes) {
    const auto& c = kBlockMinuteChoices;
    // The nearest choice (the lower one on a tie).
    int best = 0;
    // The strict comparison keeps the earlier index on a tie, so 70, halfway between 60 and 80,
    // stays on 60.
    for (int k = 1; k < static_cast<int>(c.size()); ++k)
        if (std::abs(c[static_cast<std::size_t>(k)] - minutes) < std::abs(c[static_cast<std::size_t>(best)] - minutes)) best = k;
    return best;
}

}  // namespace

TBlockSpinBox::TBlockSpinBox(QWidget* parent) : QSpinBox(parent) {
    setRange(kBlockMinuteChoices.front(), kBlockMinuteChoices.back());
    setValue(120);
}

void TBlockSpinBox::stepBy(int steps) {
    const int last = static_cast<int>(kBlockMinuteChoices.size()) - 1;
    // Steps count choices, not minutes. A value between choices first snaps to its nearest, and
    // the clamp stops at the first and last choice.
    const int k = std::clamp(ChoiceIndex(value()) + steps, 0, last);
    setValue(kBlockMinuteChoices[static_cast<std::size_t>(k)]);
    selectAll();
}

QAbstractSpinBox::StepEnabled TBlockSpinBox::stepEnabled() const {
    StepEnabled e = StepNone;
    if (value() > kBlockMinuteChoices.front()) e |= StepDownEnabled;
    if (value() < kBlockMinuteChoices.back()) e |= StepUpEnabled;
    return e;
}

QValidator::State TBlockSpinBox::validate(QString& input, int& pos) const {
    const QValidator::State base = QSpinBox::validate(input, pos);
    // A number in range that is not a choice is only Intermediate, so editing can go on but the
    // value is not committed.
    if (base != QValidator::Acceptable) return base;
    bool ok = false;
    const int v = input.trimmed().toInt(&ok);
    return ok && IsBlockMinuteChoice(v) ? QValidator::Acceptable : QValidator::Intermediate;
}

void TBlockSpinBox::fixup(QString& input) const {
    bool ok = false;
    const int v = input.trimmed().toInt(&ok);
    // Text that does not parse falls back to the nearest choice for the current value.
    const int k = ok ? ChoiceIndex(v) : ChoiceIndex(value());
    input = QString::number(kBlockMinuteChoices[static_cast<std::size_t>(k)]);
}

}  // namespace korvalin::gui
