// The "Task" page of the FFT summary window: the source folder and its file
// list, the FFT options, the treatment grid with its Baseline boxes, the
// band grid and the file grid. It shows a korvalin::TFFTFileTable and reads
// the user's edits back into it; every rule lives in that table.
#pragma once

#include <QWidget>

#include "summaries/FFTFileTable.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableWidget;

class TFFTTaskPage : public QWidget {
    Q_OBJECT
public:
    explicit TFFTTaskPage(QWidget* parent = nullptr);

    // The controls into the table, and the table into the controls.
    void ReadControls(korvalin::TFFTFileTable& table) const;
    void ShowTable(const korvalin::TFFTFileTable& table);
    // Lists the files of the source folder that fit the mask.
    void ListSource();
    QStringList SelectedSourceFiles() const;
    int CurrentFileRow() const;

    QLineEdit* SourceDir = nullptr;
    QListWidget* SourceFiles = nullptr;
    QString Mask = "*.SLP";
    QPushButton *FFTBtn = nullptr, *SCRBtn = nullptr, *SLPBtn = nullptr, *PDDBtn = nullptr;
    QPushButton *AddBtn = nullptr, *MatchBtn = nullptr, *DeleteBtn = nullptr, *ClearBtn = nullptr, *RowNumBtn = nullptr;
    QPushButton *UpdateButton = nullptr, *StartButton = nullptr;
    QSpinBox *GroupNumUpDown = nullptr, *TotalHourUpDown = nullptr, *BlockSizeUpDown = nullptr;
    QRadioButton *AbsoluteRadioButton = nullptr, *RelativeRadioButton = nullptr, *NormalizedRadioButton = nullptr;
    QCheckBox* IndividualizedDelayCheckBox = nullptr;
    QLineEdit *DCEdit = nullptr, *HalfHzEdit = nullptr;
    QSpinBox *RDCUpDown = nullptr, *RHalfHzUpDown = nullptr;
    QSpinBox *HighBinUpDown = nullptr, *BandNumberUpDown = nullptr, *LowLimitUpDown = nullptr, *BandWidthUpDown = nullptr;
    QLabel *LowLimitStaticText = nullptr, *BandWidthStaticText = nullptr, *FreqLabel = nullptr;
    QCheckBox* EqualBandWidthCheckBox = nullptr;
    QTableWidget* GroupSG = nullptr;
    QTableWidget* FBandSG = nullptr;
    QTableWidget* StringGrid = nullptr;
    QLabel* SelectedFileHeading = nullptr;

signals:
    void UpdateRequested();

private:
    bool Showing = false;
};
