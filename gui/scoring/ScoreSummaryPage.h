// The Score window's "Summary" page: the hourly summary grid (7 columns,
// 500 rows, the headers in row 0), its unit ("Minutes" or "% of Time")
// and the Copy and Save buttons, which the window connects.
#pragma once

#include <QWidget>
#include <string>
#include <vector>

class QPushButton;
class QRadioButton;
class QTableWidget;

class TScoreSummaryPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRows = 500;
    static constexpr int kColumns = 7;
    static constexpr int kColumnWidth = 48;

    explicit TScoreSummaryPage(QWidget* parent);

    // Shows the grid's rows from row 0 (the grid grows past 500 rows when
    // it must); the rows below are emptied.
    void Fill(const std::vector<std::vector<std::string>>& grid);
    bool Percent() const;

    QTableWidget* SumSG = nullptr;
    QRadioButton* MinutesRadioButton = nullptr;  // "Minutes"
    QRadioButton* PercentRadioButton = nullptr;  // "% of Time"
    QPushButton* CopyButton = nullptr;           // "Copy"
    QPushButton* SaveButton = nullptr;           // "Save"

private:
    int FilledRows = 0;
};
