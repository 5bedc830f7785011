// The sleep summary window's "File" tab, the "Data Organizer": on "File
// Selector" the folder and its score files, the grid of selected files and
// its buttons; on "Summary Options" the treatments with their delays, the
// analysis and block lengths, the segment length and the episode and
// cluster criteria. The tables are read into and written from the core's
// TSleepFileTable; the window runs Update and Start.
#pragma once

#include <QWidget>

#include "summaries/SleepFileTable.h"

namespace korvalin {
class IPrompt;
}

class QCheckBox;
class QComboBox;
class QFileSystemModel;
class QLabel;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class QTreeView;

class TSleepFilePage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFileRows = 100;  // the grid's designed rows, heading included
    static constexpr int kFileColumns = 10;
    enum TFileColumn { fcRow, fcFileName, fcIndex, fcTreatment, fcSubject, fcBytes, fcDirectory, fcDelayDay, fcDelayHour, fcDelayMinute };

    explicit TSleepFilePage(QWidget* parent);
    // Where "Cannot open file" is told.
    void SetPrompt(korvalin::IPrompt* prompt) { Prompt = prompt; }

    // ---- File Selector
    // Shows the score files (".slp" in any case) of a folder in the source
    // list and makes it the current folder.
    void SetSourceFolder(const QString& folder);
    QString SourceFolder() const { return Folder; }
    // Adds the selected source files after the last file row.
    void AddBtnClick();
    void ClearBtnClick();
    void DeleteBtnClick();
    void RowNumBtnClick();
    // Moves file row `from` to `to` (0-based grid rows below the headings),
    // as dragging its handle does; the rows are renumbered.
    void MoveRow(int from, int to);

    // ---- the tables as texts
    korvalin::TSleepFileTable Table() const;
    void ShowTable(const korvalin::TSleepFileTable& table);
    korvalin::TSleepFileTable::TCriteriaTexts Criteria() const;
    int GroupNumber() const;
    bool IndividualDelay() const;
    std::int32_t AnalysisMinutes() const;
    std::int32_t BlockMinutes() const;
    // Recounts the file rows and shows "Selected Files (n=...)".
    int CountFiles();

    QTabWidget* Organizer = nullptr;  // "File Selector", "Summary Options"
    QTreeView* SourceDir = nullptr;
    QFileSystemModel* Folders = nullptr;
    QListWidget* SourceFiles = nullptr;
    QPushButton* AddBtn = nullptr;
    QPushButton* ClearBtn = nullptr;
    QPushButton* RowNumBtn = nullptr;
    QPushButton* DeleteBtn = nullptr;
    QTableWidget* StringGrid = nullptr;
    QLabel* SelectedFileHeading = nullptr;

    QCheckBox* EnableIndividualizedDelayCheckBox = nullptr;
    QSpinBox* GroupNumEdit = nullptr;
    QPushButton* UpdateButton = nullptr;
    QTableWidget* GroupSG = nullptr;
    QSpinBox* TotalDayEdit = nullptr;
    QSpinBox* TotalHourEdit = nullptr;
    QSpinBox* TotalMinEdit = nullptr;
    QSpinBox* BlockSizeDayEdit = nullptr;
    QSpinBox* BlocksizeHourEdit = nullptr;
    QSpinBox* BlockSizeMinEdit = nullptr;
    QComboBox* SegLengthComboBox = nullptr;
    QTableWidget* SleepOptionSG = nullptr;

signals:
    // The file grid or the treatment table was edited by the user.
    void Edited();
    void UpdateRequested();

protected:
    // The chosen folder scrolled into view once the selector has its size.
    void showEvent(QShowEvent* event) override;

private:
    // Scrolls the tree to the chosen folder once laid out, while Revealing.
    void RevealFolder();
    bool Revealing = false;
    QWidget* BuildSelector();
    QWidget* BuildOptions();
    QString Cell(const QTableWidget* grid, int row, int column) const;
    void SetCell(QTableWidget* grid, int row, int column, const QString& text);
    void NumberRows();
    int LastFileRow() const;

    QString Folder;
    bool Filling = false;
    korvalin::IPrompt* Prompt = nullptr;
};
