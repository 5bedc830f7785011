// The "SD Block" spinner: steps through the block lengths that divide the
// day (60, 80, 90, 120, ... 1440 minutes) and accepts no other typed value.
#pragma once

#include <QSpinBox>

namespace korvalin::gui {

class TBlockSpinBox : public QSpinBox {
    Q_OBJECT
public:
    explicit TBlockSpinBox(QWidget* parent = nullptr);

    void stepBy(int steps) override;
    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;

protected:
    StepEnabled stepEnabled() const override;
};

}  // namespace korvalin::gui
