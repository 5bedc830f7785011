// The protocol window's "Online Score" tab: EEG or activity scoring and the
// weighted sum; the criteria editor built at run time (six parameter
// columns: Use, channel, parameter, Low/High per state, weight) with its
// subject selector, "All", "OK", defaults and the ".ASC" file commands; the
// Score Process grid; the Parameter Monitor; the activity detector's
// settings and grid.
#pragma once

#include <QWidget>
#include <array>

#include "deprivation/OnlineStates.h"
#include "deprivation/CriteriaEditor.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;

namespace korvalin {
class TOnlineControl;
}

namespace korvalin::gui {

class ICriteriaHost;
class TParameterMonitor;

class TOnlineScorePage : public QWidget {
    Q_OBJECT
public:
    TOnlineScorePage(ICriteriaHost& form, QWidget* parent = nullptr);

    // A new set of subjects: channel lists and the shown subject's criteria.
    void SubjectsChanged();
    void SetOnlineControl(const TOnlineControl* control);
    // The Score Process and activity grids from the running control.
    void ShowScoreGrids();

    // The editor's controls from the editor model, and back.
    void ShowEditor();
    void GatherEditor();

    // ---- commands
    bool StoreCriteria();          // "OK"
    void SetDefaultCriteria();     // "Default "
    void ShowSubject(int subject); // the subject selector (1-based)
    bool LoadCriteria();           // "Load": "Score Criteria.ASC" in the current folder
    // "Save" and "Save As" (through the shell's save dialog) write what the
    // editor shows: edits not applied with "OK" are applied first, or
    // refused with nothing written.
    bool SaveCriteria();
    bool SaveCriteriaAs();
    bool OpenCriteria();           // "Open" through the shell's open dialog
    // The criteria file a loaded configuration's protocol names, read as
    // "Open" reads it; a file that cannot be read is not shown here but
    // returned (the editor shows the criteria in force either way).
    korvalin::TResult OpenCriteriaFile(const std::string& path);

    // ---- controls, for tests
    QCheckBox* UseBox(int i) const { return Columns[static_cast<std::size_t>(i)].Use; }
    QComboBox* ChannelBox(int i) const { return Columns[static_cast<std::size_t>(i)].Channel; }
    QComboBox* ParameterBox(int i) const { return Columns[static_cast<std::size_t>(i)].Parameter; }
    QLineEdit* LowEdit(int row, int i) const { return Columns[static_cast<std::size_t>(i)].Low[static_cast<std::size_t>(row)]; }
    QLineEdit* HighEdit(int row, int i) const { return Columns[static_cast<std::size_t>(i)].High[static_cast<std::size_t>(row)]; }
    QSpinBox* WeightSpinner(int i) const { return Columns[static_cast<std::size_t>(i)].Weight; }
    QSpinBox* SubjectSpinner() const { return Subject; }
    QCheckBox* AllBox() const { return All; }
    QRadioButton* EEGButton() const { return EEG; }
    QRadioButton* ActivityButton() const { return Act; }
    QCheckBox* WeightedSumBox() const { return WeightedSum; }
    QTableWidget* ScoreProcessGrid() const { return SG; }
    QTableWidget* ActivityGrid() const { return ActScoreSG; }
    QComboBox* ScoreLengthBox() const { return SegLength; }
    QSpinBox* ScoreSegmentSpinner() const { return ActSegLength; }
    QLineEdit* SDMeanEdit() const { return SDMean; }
    QLineEdit* SDMaxEdit() const { return SDMax; }
    QTabWidget* SubPages() const { return Tabs; }
    TParameterMonitor* Monitor() const { return MonitorPage; }
    QWidget* CriteriaPanel() const { return AutoScorePanel; }

private:
    struct TColumnControls {
        QWidget* Panel = nullptr;
        QCheckBox* Use = nullptr;
        QComboBox* Channel = nullptr;
        QComboBox* Parameter = nullptr;
        std::array<QLineEdit*, kEditorRows> Low{};
        std::array<QLineEdit*, kEditorRows> High{};
        QSpinBox* Weight = nullptr;
    };

    QWidget* BuildCriteriaTab();
    QWidget* BuildActivityTab();
    // The editor's panels, one per parameter column.
    void CreateCriteriaPanels();
    void FillChannels();
    void FillParameters(int column);
    bool ReadFile(const std::string& path, bool open, bool quietWhenMissing);
    bool WriteFile(const std::string& path);
    void RatioEdited(QLineEdit* edit, float& value, const char* defaultText);

    ICriteriaHost& Form;
    const TOnlineControl* Control = nullptr;
    QTabWidget* Tabs = nullptr;
    QWidget* AutoScorePanel = nullptr;
    std::array<TColumnControls, kParameterCount> Columns;
    QSpinBox* Subject = nullptr;
    QCheckBox* All = nullptr;
    QRadioButton* EEG = nullptr;
    QRadioButton* Act = nullptr;
    QCheckBox* WeightedSum = nullptr;
    QTableWidget* SG = nullptr;
    QTableWidget* ActScoreSG = nullptr;
    QComboBox* SegLength = nullptr;
    QSpinBox* ActSegLength = nullptr;
    QLineEdit* SDMean = nullptr;
    QLineEdit* SDMax = nullptr;
    TParameterMonitor* MonitorPage = nullptr;
    bool Showing = false;
};

}  // namespace korvalin::gui
