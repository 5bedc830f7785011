// The "RSP Data" window: the respiration window's breath analysis, one row
// per epoch, for every epoch, the Wake epochs or the NREMS epochs. Read
// only; filled at the end of every evaluation and by "Show Data".
#pragma once

#include <QWidget>
#include <cstdint>
#include <vector>

#include "analyses/BreathAnalysis.h"

class QRadioButton;
class QTableView;
class QToolButton;
class TTextGridModel;

class TRSPDataForm : public QWidget {
    Q_OBJECT
public:
    explicit TRSPDataForm(QWidget* parent = nullptr);

    // The breath records shown (the respiration window's; null for none).
    void SetSegments(const std::vector<korvalin::TSegmentRSP>* segments) { Segments = segments; }

    // Every epoch ("Show All Data" selected).
    void ShowAll();
    // The epochs whose state is exactly `state` (1 Wake, 2 NREMS), the
    // matching radio button selected.
    void ShowState(std::int32_t state);
    // Refills the table for the radio button selected.
    void Refresh();

    std::int32_t SegmentCount() const { return Count; }
    // The cell as shown (row 0 is the heading row); empty outside the table.
    QString Cell(int row, int column) const;
    int RowCount() const;

    QTableView* DataSG() const { return View; }
    QRadioButton* AllRadioButton() const { return All; }
    QRadioButton* WakeRadioButton() const { return Wake; }
    QRadioButton* SleepRadioButton() const { return Sleep; }

private:
    void Fill(std::int32_t state);

    const std::vector<korvalin::TSegmentRSP>* Segments = nullptr;
    std::int32_t Count = 0;
    TTextGridModel* Model = nullptr;
    QTableView* View = nullptr;
    QRadioButton *All = nullptr, *Wake = nullptr, *Sleep = nullptr;
    QToolButton *Tool1 = nullptr, *Tool2 = nullptr;
};
