// One field of the "Score Time" range: a whole number with up-down arrows
// that keeps whatever the user types. A plain spin box drops a keystroke
// that would leave its range ("99" in an hour field stays "9", "-5abc"
// becomes "5") and puts its last number back when it loses the focus; this
// one shows what was typed until it is replaced, so that the range read is
// the range shown and a text that is no whole number within the field's
// range can be refused by name.
#pragma once

#include <QSpinBox>
#include <optional>

class TScoreTimeEdit : public QSpinBox {
    Q_OBJECT
public:
    // `caption` names the field in messages ("Start Hour").
    TScoreTimeEdit(const QString& caption, int maximum, QWidget* parent);

    QString Caption() const { return FieldCaption; }
    // The text as shown, typed or not.
    QString ShownText() const;
    // The number shown; empty when the text is no whole number from the
    // minimum to the maximum.
    std::optional<int> ShownValue() const;
    // "Start Hour "99" is not a whole number from 0 to 23."
    QString RefusalText() const;

protected:
    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Runs a handler of the spin box and puts a typed text that is no
    // number of the field back, where the spin box replaced it.
    template <class F>
    void KeepTyped(F handler);

    QString FieldCaption;
};
