// The channel operation editor ("Channel Operation"): the operation list of
// each analog channel of the newest Score window's recording, built with
// the operator buttons and "Add", and derived channels made by "Duplicate"
// and removed by "Delete". The lists and lines are always rebuilt from the
// channel records; with no Score window scoring the window is empty and
// its buttons do nothing.
#pragma once

#include <QWidget>
#include <memory>

#include "analyses/ReviewCaption.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QComboBox;
class QGroupBox;
class TReviewBinding;

namespace korvalin {
class IPrompt;
class TSessionRegistry;
class TChannelOperationList;
}

class TChannelOperationForm : public QWidget {
    Q_OBJECT
public:
    TChannelOperationForm(QWidget* parent, korvalin::TSessionRegistry& registry, korvalin::IPrompt& prompt);
    ~TChannelOperationForm() override;

    // Refills the channel lists from the Score window's channels.
    void FillChannelLists();
    // The Score window's session the window works on (the newest), if any.
    korvalin::TScoringSession* Followed() const;
    void SelectChannel(int channel);
    // An operator button: its label into the operator box.
    void SetOperator(const QString& label);
    void DualClick(bool subtract);  // "C+C" / "C-C"
    bool AddClick();
    bool DelClick();
    void ClearClick();
    void InsertClick();
    void ApplyClick();  // "="
    bool DuplicateClick();
    bool DeleteChannelClick();

    QListWidget* ChannelList() const { return ChList; }
    QListWidget* ActionList() const { return Actions; }
    QLabel* ListLabel() const { return OpLabel; }
    QLineEdit* OperatorEdit() const { return Operator; }
    QLineEdit* OP1Edit() const { return OP1; }
    QLineEdit* OP2Edit() const { return OP2; }
    QComboBox* SourceBox1() const { return Source1; }
    QComboBox* SourceBox2() const { return Source2; }
    QGroupBox* PropertiesGroup() const { return Properties; }

private:
    void ShowOperations();
    // The list label after "Add" (added) or "Del", "Clear", "Insert".
    void ShowCountLabel(bool added);
    // Reloads the Score window's pages (after the lists or channels changed).
    void Refresh(bool channelsChanged);

    std::unique_ptr<TReviewBinding> Binding;
    korvalin::IPrompt& Prompt;
    bool Dual = false;
    QListWidget* ChList = nullptr;
    QListWidget* Actions = nullptr;
    QLabel* OpLabel = nullptr;
    QLineEdit* Operator = nullptr;
    QLineEdit* OP1 = nullptr;
    QLineEdit* OP2 = nullptr;
    QLineEdit* ChName = nullptr;
    QLineEdit* ChType = nullptr;
    QComboBox* Source1 = nullptr;
    QComboBox* Source2 = nullptr;
    QGroupBox* Properties = nullptr;
    std::unique_ptr<TReviewCaption> Named;
};
