// The information window: the product line with the program's version, the
// maker's contact details and a text line of the product title followed by
// the maker's statement. It keeps its designed size.
#pragma once

#include <QDialog>

class QLabel;

class TAboutForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 430;
    static constexpr int kHeight = 300;
    static constexpr const char* MakerStatement = " is a workstation for sleep research on laboratory animals.";

    explicit TAboutForm(QWidget* parent = nullptr);
    // The text line: the product title followed by the maker's statement.
    void SetProductTitle(const QString& title);
    QString TextLine() const;
    // "Version " and the program's version.
    QString VersionText() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* Line = nullptr;
    QLabel* Version = nullptr;
};
