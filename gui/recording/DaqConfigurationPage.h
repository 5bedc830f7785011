// The Record window's "Configuration" tab: the subject list, the channel
// grid with the board inputs, the channel-type row, the channel editor and
// the frequency base. It shows what the set-up holds and passes each action
// to it.
#pragma once

#include <QWidget>

namespace korvalin {
class IPrompt;
class TRecordSetup;
}  // namespace korvalin

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace korvalin::gui {

class TDaqConfigurationPage : public QWidget {
    Q_OBJECT
public:
    TDaqConfigurationPage(TRecordSetup& setup, IPrompt& prompt, QWidget* parent);

    // Every caption, grid and list from the set-up.
    void RefreshGrids();
    // The editor's fields from the set-up's editor.
    void ShowEditor();
    // The editor's fields into the set-up's editor.
    void ReadEditor();
    // The current subject and channel: editor, selected row and column.
    void ShowSelection();

    // ---- the controls' actions (also for tests)
    void SetSubjects(int count);          // "Set 8" ... "Set 32"
    void AddSubjectClick();
    void DeleteSubjectClick();
    void AddChannelClick();
    void DeleteChannelClick();
    void SubjectCellClick(int column);    // column 0 is the heading
    void ChannelCellClick(int row);       // 0 = the first channel row
    void TypeCellClick(int column);
    void EditorTypeSelected(int type);
    bool SetThisChannelClick();
    bool SetAllClick();
    void FrequencyBaseSelected(int item);
    void SetAsDefaultClick();
    void TestBoxClick(bool checked);
    void TestStateClick(int state);  // 1 "W", 2 "N", 3 "R"
    // The board choice, below the subject tools (the Record window makes it).
    void SetBoardBox(QWidget* box);
    QWidget* BoardBox() const { return Board; }

    // ---- widgets
    QGroupBox* SubjectBox() const { return SubjectGroup; }
    QTableWidget* SubjectChSG() const { return SubjectGrid; }
    QTableWidget* ChTypeSelectionSG() const { return TypeGrid; }
    QTableWidget* ADConfigSG() const { return ChannelGrid; }
    QLabel* ChannelListLabel() const { return ChannelListCaption; }
    QGroupBox* EditorBox() const { return EditorGroup; }
    QPushButton* AddChannelButton() const { return AddChannel; }
    QPushButton* SetAllButton() const { return SetAll; }
    QComboBox* FrequencyBaseList() const { return FrequencyBase; }
    QLineEdit* NameEdit() const { return Name; }
    QLineEdit* InLowEdit() const { return InLow; }
    QLineEdit* InHighEdit() const { return InHigh; }
    QLineEdit* OutLowEdit() const { return OutLow; }
    QLineEdit* OutHighEdit() const { return OutHigh; }
    QLineEdit* ShowScaleEdit() const { return ShowScale; }
    QComboBox* RateList() const { return Rate; }
    QComboBox* PortList() const { return Port; }
    QComboBox* TypeList() const { return Type; }
    QPushButton* SetAsDefaultButton() const { return SetAsDefault; }
    QPushButton* SDButton() const { return SD; }
    QPushButton* VideoButton() const { return Video; }
    QCheckBox* TestCheckBox() const { return TestBox; }
    QWidget* TestPanel() const { return TestChoices; }
    QRadioButton* TestStateButton(int state) const;  // 1 "W", 2 "N", 3 "R"
    QCheckBox* ShowCheckBox() const { return ShowBox; }

signals:
    // The subject list was rebuilt or changed by one: live panels and the
    // "Experiment" tab follow.
    void SubjectsChanged();
    // The current subject or channel changed.
    void SelectionChanged();
    // The test choice changed: 0 none, 1 wake, 2 NREM, 3 REM.
    void TestStateChanged(int state);

private:
    QWidget* BuildSubjectBox();
    QWidget* BuildChannelList();
    QWidget* BuildEditor();
    void FillChannelGrid();
    void WriteChannelRow(int subject, int channel);
    void SelectCurrentRow();
    void AfterSubjectChange();

    TRecordSetup& Setup;
    IPrompt& Prompt;
    bool Filling = false;

    QGroupBox* SubjectGroup = nullptr;
    QTableWidget* SubjectGrid = nullptr;
    QLineEdit* SubjectText = nullptr;
    QLineEdit* ChannelCountText = nullptr;
    QTableWidget* TypeGrid = nullptr;
    QPushButton* AddChannel = nullptr;
    QLabel* ChannelListCaption = nullptr;
    QTableWidget* ChannelGrid = nullptr;
    QComboBox* FrequencyBase = nullptr;

    QGroupBox* EditorGroup = nullptr;
    QComboBox* Type = nullptr;
    QLineEdit* Name = nullptr;
    QLabel* InputUnit = nullptr;
    QLabel* InputLabel = nullptr;
    QLabel* OutputLabel = nullptr;
    QLineEdit* InLow = nullptr;
    QLineEdit* InHigh = nullptr;
    QLineEdit* OutLow = nullptr;
    QLineEdit* OutHigh = nullptr;
    QLineEdit* Slope = nullptr;
    QComboBox* Range = nullptr;
    QComboBox* Rate = nullptr;
    QComboBox* Port = nullptr;
    QCheckBox* OnlineFFT = nullptr;
    QComboBox* FFTSize = nullptr;
    QLineEdit* FFTLow = nullptr;
    QLineEdit* FFTHigh = nullptr;
    QComboBox* Window = nullptr;
    QLineEdit* ShowScale = nullptr;
    QPushButton* SetThis = nullptr;
    QCheckBox* ShowBox = nullptr;
    QPushButton* SetAsDefault = nullptr;
    QPushButton* SD = nullptr;
    QPushButton* Video = nullptr;
    QCheckBox* TestBox = nullptr;
    QWidget* TestChoices = nullptr;
    QButtonGroup* TestStates = nullptr;
    QPushButton* SetAll = nullptr;
    QHBoxLayout* BoardRow = nullptr;
    QWidget* Board = nullptr;
};

}  // namespace korvalin::gui
