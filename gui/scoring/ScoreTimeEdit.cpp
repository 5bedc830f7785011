/*
 * Makes a spin box that never rejects or rewrites what the user types. validate only grades the
 * text and fixup does nothing. KeepTyped puts a non-number back after the focus-out and Enter
 * handlers, which would otherwise restore the last value. ShownValue and RefusalText read the text
 * as shown, checked by the same digit-and-range rule that validation uses.
 */
#include "scoring/ScoreTimeEdit.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>

namespace {

// A whole number written with the digits 0-9 only (no sign, no group
// separators), within [low, high].
std::optional<int> WholeNumber(const QString& text, int low, int high) {
    const QString t = text.trimmed();
    // At most nine digits, so toInt cannot leave the int range.
    if (t.isEmpty() || t.size() > 9) return std::nullopt;
    for (const QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
    const int value = t.toInt();
    if (value < low || value > high) return std::nullopt;
    return value;
}

}  // namespace

TScoreTimeEdit::TScoreTimeEdit(const QString& caption, int maximum, QWidget* parent)
    : QSpinBox(parent), FieldCaption(caption) {
    setRange(0, maximum);
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
}

QString TScoreTimeEdit::ShownText() const { return lineEdit()->text(); }

std::optional<int> TScoreTimeEdit::ShownValue() const { return WholeNumber(ShownText(), minimum(), maximum()); }

QString TScoreTimeEdit::RefusalText() const {
    return QString("%1 \"%2\" is not a whole number from %3 to %4.")
        .arg(FieldCaption, lineEdit()->text())
        .arg(minimum())
        .arg(maximum());
}

QValidator::State TScoreTimeEdit::validate(QString& input, int&) const {
    // Every keystroke stays; only a number of the field is taken.
    return WholeNumber(input, minimum(), maximum()) ? QValidator::Acceptable : QValidator::Intermediate;
}

void TScoreTimeEdit::fixup(QString&) const {}

template <class F>
void TScoreTimeEdit::KeepTyped(F handler) {
    const QString typed = lineEdit()->text();
    // Checked before the handler runs, since the handler may replace the text.
    const bool number = WholeNumber(typed, minimum(), maximum()).has_value();
    handler();
    // A valid number is left as the spin box shows it; only a non-number that the handler changed
    // is restored.
    if (!number && lineEdit()->text() != typed) {
        // The line edit emits no signals while the typed text is put back.
        const QSignalBlocker blocker(lineEdit());
        lineEdit()->setText(typed);
    }
}

void TScoreTimeEdit::focusOutEvent(QFocusEvent* event) {
    KeepTyped([&] { QSpinBox::focusOutEvent(event); });
}

void TScoreTimeEdit::keyPressEvent(QKeyEvent* event) {
    // Return and Enter make the spin box interpret the text, so only they go through KeepTyped.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        KeepTyped([&] { QSpinBox::keyPressEvent(event); });
    else
        QSpinBox::keyPressEvent(event);
}
