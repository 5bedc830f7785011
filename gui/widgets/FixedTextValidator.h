// Keeps a line edit's text within a fixed-size text field of the files: at
// most a given number of bytes in UTF-8, so that what is typed is what is
// stored (a name of accented letters takes two bytes a letter).
#pragma once

#include <QValidator>

class QLineEdit;

namespace korvalin::gui {

class TFixedTextValidator : public QValidator {
    Q_OBJECT
public:
    TFixedTextValidator(int maxBytes, QObject* parent);
    State validate(QString& input, int& pos) const override;
    int MaxBytes() const { return Limit; }

private:
    int Limit;
};

// Limits the edit to `maxBytes` UTF-8 bytes (and as many characters).
void LimitToFixedText(QLineEdit* edit, int maxBytes);

}  // namespace korvalin::gui
