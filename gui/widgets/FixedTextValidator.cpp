/*
 * Refuses any edit whose UTF-8 form would pass the byte limit. The length cap set beside it counts
 * characters, and each character takes at least one byte.
 */
#include "widgets/FixedTextValidator.h"

#include <QLineEdit>

namespace korvalin::gui {

TFixedTextValidator::TFixedTextValidator(int maxBytes, QObject* parent) : QValidator(parent), Limit(maxBytes) {}

QValidator::State TFixedTextValidator::validate(QString& input, int&) const {
    return input.toUtf8().size() <= Limit ? Acceptable : Invalid;
}

void LimitToFixedText(QLineEdit* edit, int maxBytes) {
    edit->setMaxLength(maxBytes);
    edit->setValidator(new TFixedTextValidator(maxBytes, edit));
}

}  // namespace korvalin::gui
