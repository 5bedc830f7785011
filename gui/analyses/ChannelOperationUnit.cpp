/*
 * Builds the channel operation window and forwards its buttons to TChannelOperationList, built
 * anew around the session's FileConfig and the prompt for each action, so the form keeps no list
 * of its own beyond its widgets. TReviewBinding supplies the session: its Reset rebuilds the
 * lists, and its Changed rebuilds them only when the form is disabled or the channel count differs
 * from the shown list. A list button edits the channel records, then ShowOperations and
 * ShowCountLabel reread them; "=" reloads the page data, while Duplicate and Delete report a
 * changed channel set and then refill the lists. Dual marks whether the operator box holds a
 * channel pair from "C+C"/"C-C"; Add passes it on.
 */
#include "analyses/ChannelOperationUnit.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "analyses/ChannelOperationList.h"
#include "analyses/ReviewBinding.h"

using namespace korvalin;

TChannelOperationForm::TChannelOperationForm(QWidget* parent, TSessionRegistry& registry, IPrompt& prompt)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint),
      Binding(std::make_unique<TReviewBinding>(registry)),
      Prompt(prompt) {
    setObjectName("ChannelOperationForm");
    setWindowTitle("Channel Operation");
    Named = std::make_unique<TReviewCaption>(*this, registry);  // the caption names the recording shown
    setFixedSize(600, 500);

    ChList = new QListWidget;
    auto* duplicate = new QPushButton("Duplicate");
    auto* remove = new QPushButton("Delete");
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel("Channel List"));
    left->addWidget(ChList, 1);
    auto* chButtons = new QHBoxLayout;
    chButtons->addWidget(duplicate);
    chButtons->addWidget(remove);
    left->addLayout(chButtons);

    Properties = new QGroupBox("Channel Properties");
    auto* props = new QGridLayout(Properties);
    ChName = new QLineEdit;
    // Display only; SelectChannel writes the chosen channel's type name into it.
    ChType = new QLineEdit("Derived");
    ChType->setEnabled(false);
    auto* format = new QComboBox;
    format->addItems({"bool", "int8", "int16", "int32", "int64", "float", "double"});
    format->setCurrentText("int16");
    auto* rate = new QComboBox;
    // Rates 1, 2, 4 and so on up to 1024: eleven entries.
    for (int r = 1; r <= 1024; r *= 2) rate->addItem(QString::number(r));
    rate->setCurrentText("128");
    props->addWidget(ChName, 0, 0);
    props->addWidget(ChType, 0, 1);
    props->addWidget(format, 1, 0);
    props->addWidget(rate, 1, 1);

    auto* dual = new QGroupBox("Dual Channel Operation");
    auto* dualLayout = new QGridLayout(dual);
    Source1 = new QComboBox;
    Source2 = new QComboBox;
    dualLayout->addWidget(new QLabel("Source Ch1"), 0, 0);
    dualLayout->addWidget(Source1, 0, 1);
    dualLayout->addWidget(new QLabel("Source Ch2"), 1, 0);
    dualLayout->addWidget(Source2, 1, 1);

    Operator = new QLineEdit;
    // OP1 and OP2 start at "1" and reach Add as plain text.
    OP1 = new QLineEdit("1");
    OP2 = new QLineEdit("1");
    auto* operands = new QGridLayout;
    operands->addWidget(new QLabel("Operator"), 0, 0);
    operands->addWidget(Operator, 0, 1);
    operands->addWidget(new QLabel("OP1/P1"), 1, 0);
    operands->addWidget(OP1, 1, 1);
    operands->addWidget(new QLabel("OP2/P2"), 2, 0);
    operands->addWidget(OP2, 2, 1);

    // Operator buttons: caption, label, hint (the picture buttons' hints;
    // buttons with a text caption have none).
    const char* buttons[][3] = {
        {"+", "+", ""}, {"-", "-", ""}, {"*", "*", ""}, {"/", "/", ""}, {"abs", "abs", "Absolute values"},
        {"-x", "flip", ""}, {"Ceil", "clip above", "Ceiling Clip"}, {"Floor", "clip below", "Floor Clip"},
        {"log", "log", ""}, {"ln", "ln", ""}, {"x²", "square", "Square"}, {"√x", "square root", "Square Root"},
        {"LP", "low pass", "Low pass filter"}, {"HP", "high pass", "High pass filter"},
        {"BP", "band pass", "Band pass filter"}, {"Notch", "notch filter", "Notch filter"},
        {"Delay", "delay shift", "Delay shift"}, {"Adv", "advance shift", "Advance Shift"},
        {"dX/dt", "dX/dt", "Derivative"}, {"∫", "integral", "Integral"}, {"Smooth", "moving everage", "Smooth"},
        {"Sum", "sum", "Sum"}, {"Mean", "mean", "Mean"}, {"Med", "median", "Median"}, {"Mode", "mode", "Mode"},
        {"Var", "variance", ""}, {"Cov", "covariance", ""}, {"SD", "SD", ""}, {"SE", "SE", ""},
        {"Max", "maximum", ""}, {"Min", "minimum", ""}, {"Down", "down sampling", "Down Sampling"},
        {"Spline", "cubic spline", "Cubic Interpolate"}, {"sin", "sin", ""}, {"cos", "cos", ""},
        {"S", "skewness", ""}, {"K", "kurtosis", ""}, {"N", "Normalize", ""}, {"cnt", "Event Count", ""}};
    // Buttons go eight to a row in array order: the 39 operator buttons end at row 4, column 6, so
    // "C+C" lands at (4, 7) and "C-C" at (5, 0).
    auto* pad = new QGridLayout;
    int k = 0;
    for (const auto& b : buttons) {
        // Captions such as "x²" and "√x" hold non-ASCII characters, hence the UTF-8 conversion.
        auto* button = new QPushButton(QString::fromUtf8(b[0]));
        button->setToolTip(QString::fromUtf8(b[2]));
        button->setMaximumWidth(52);
        button->setMinimumHeight(22);
        // The label, not the caption, goes into the operator box: "Smooth" puts "moving everage"
        // there.
        const QString label = b[1];
        connect(button, &QPushButton::clicked, this, [this, label] {
            SetOperator(label);
            // For "sum" and "mean", OP1 takes the current channel's rate; with no session or no
            // current channel it keeps its text.
            if (label == "sum" || label == "mean") {
                const int c = ChList->currentRow();
                if (TScoringSession* s = Binding->Session(); s && c >= 0 && c < static_cast<int>(s->FileConfig.ADChannels.size()))
                    OP1->setText(QString::number(s->FileConfig.ADChannels[static_cast<std::size_t>(c)].Rate));
            }
        });
        pad->addWidget(button, k / 8, k % 8);
        ++k;
    }
    auto* add = new QPushButton("C+C");
    auto* sub = new QPushButton("C-C");
    pad->addWidget(add, k / 8, k % 8);
    ++k;
    pad->addWidget(sub, k / 8, k % 8);

    Actions = new QListWidget;
    OpLabel = new QLabel("Channel Operation List");
    auto* listButtons = new QHBoxLayout;
    const char* names[] = {"Add", "Del", "Clear", "Insert", "="};
    // Wired below by index: 0 Add, 1 Del, 2 Clear, 3 Insert, 4 "=".
    QPushButton* listButton[5];
    for (int i = 0; i < 5; ++i) {
        listButton[i] = new QPushButton(names[i]);
        listButtons->addWidget(listButton[i]);
    }

    auto* right = new QVBoxLayout;
    auto* groups = new QHBoxLayout;
    groups->addWidget(Properties);
    groups->addWidget(dual);
    right->addLayout(groups);
    right->addLayout(operands);
    right->addLayout(pad);
    right->addWidget(OpLabel);
    right->addWidget(Actions, 1);
    right->addLayout(listButtons);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(right, 4);
    Actions->setMinimumHeight(60);

    // Picking a channel row fills its properties and its operation list.
    connect(ChList, &QListWidget::currentRowChanged, this, [this](int row) { SelectChannel(row); });
    connect(add, &QPushButton::clicked, this, [this] { DualClick(false); });
    connect(sub, &QPushButton::clicked, this, [this] { DualClick(true); });
    connect(listButton[0], &QPushButton::clicked, this, [this] { AddClick(); });
    connect(listButton[1], &QPushButton::clicked, this, [this] { DelClick(); });
    connect(listButton[2], &QPushButton::clicked, this, [this] { ClearClick(); });
    connect(listButton[3], &QPushButton::clicked, this, [this] { InsertClick(); });
    connect(listButton[4], &QPushButton::clicked, this, [this] { ApplyClick(); });
    connect(duplicate, &QPushButton::clicked, this, [this] { DuplicateClick(); });
    connect(remove, &QPushButton::clicked, this, [this] { DeleteChannelClick(); });
    Binding->Reset = [this] { FillChannelLists(); };
    Binding->Changed = [this] {
        TScoringSession* s = Binding->Session();
        // Rebuilt only when the form was disabled (no session before) or the channel count
        // changed; otherwise the selection and typed values stay as they are.
        if (!isEnabled() || (s && ChList->count() != static_cast<int>(s->FileConfig.ADChannels.size()))) FillChannelLists();
    };
    FillChannelLists();
}

TChannelOperationForm::~TChannelOperationForm() = default;

TScoringSession* TChannelOperationForm::Followed() const { return Binding->AnySession(); }

void TChannelOperationForm::FillChannelLists() {
    // Signals are blocked so clearing the list does not reach SelectChannel; setCurrentRow(0) at
    // the end runs with them on and selects the first channel.
    ChList->blockSignals(true);
    ChList->clear();
    Source1->clear();
    Source2->clear();
    Actions->clear();
    ChList->blockSignals(false);
    TScoringSession* s = Binding->Session();
    // Disabling the form disables all its buttons without a session; the Changed handler tests
    // this state.
    setEnabled(s != nullptr);
    if (!s) {
        OpLabel->setText(TChannelOperationList::EmptyLabel());
        return;
    }
    TChannelOperationList list(s->FileConfig, Prompt);
    // The same lines fill all three lists, so a row of ChList and an index of Source1 or Source2
    // name the same channel.
    for (const std::string& line : list.ChannelLines()) {
        const QString text = QString::fromStdString(line);
        ChList->addItem(text);
        Source1->addItem(text);
        Source2->addItem(text);
    }
    ChList->setCurrentRow(0);
}

void TChannelOperationForm::SelectChannel(int channel) {
    TScoringSession* s = Binding->Session();
    // Checked against the channel records as well, since the list can lag behind them.
    if (!s || channel < 0 || channel >= static_cast<int>(s->FileConfig.ADChannels.size())) return;
    const auto& c = s->FileConfig.ADChannels[static_cast<std::size_t>(channel)];
    ChName->setText(QString::fromStdString(c.Name.Str()));
    ChType->setText(QString::fromStdString(c.TypeName.Str()));
    // Only a derived channel's properties can be edited.
    Properties->setEnabled(TChannelOperationList(s->FileConfig, Prompt).IsDerived(channel));
    ShowOperations();
}

void TChannelOperationForm::ShowOperations() {
    Actions->clear();
    TScoringSession* s = Binding->Session();
    const int c = ChList->currentRow();
    if (!s || c < 0) return;
    const auto lines = TChannelOperationList(s->FileConfig, Prompt).OperationLines(c);
    for (const std::string& line : lines) Actions->addItem(QString::fromStdString(line));
    const auto& ch = s->FileConfig.ADChannels[static_cast<std::size_t>(c)];
    OpLabel->setText(QString::fromStdString(
        TChannelOperationList::SelectedLabel(c, ch.TypeName.Str(), static_cast<std::int32_t>(lines.size()))));
}

void TChannelOperationForm::ShowCountLabel(bool added) {
    TScoringSession* s = Binding->Session();
    if (!s) return;
    const std::int32_t count = TChannelOperationList(s->FileConfig, Prompt).AppliedCount(ChList->currentRow());
    OpLabel->setText(QString::fromStdString(added ? TChannelOperationList::AddedLabel(count)
                                                  : TChannelOperationList::ChangedLabel(count)));
}

void TChannelOperationForm::SetOperator(const QString& label) {
    Operator->setText(label);
    Dual = false;
}

void TChannelOperationForm::DualClick(bool subtract) {
    TScoringSession* s = Binding->Session();
    if (!s) return;
    TChannelOperationList list(s->FileConfig, Prompt);
    const int a = Source1->currentIndex(), b = Source2->currentIndex();
    // When the pair is refused, Dual and the boxes keep what they held.
    if (!list.CheckDualSources(subtract, a, b)) return;
    Dual = true;
    // OP1 and OP2 take 1-based channel numbers: the first and third channels give "1" and "3".
    OP1->setText(QString::number(a + 1));
    OP2->setText(QString::number(b + 1));
    Operator->setText(subtract ? "Ch Subtract" : "Ch Addition");
}

bool TChannelOperationForm::AddClick() {
    TScoringSession* s = Binding->Session();
    if (!s) return false;
    TChannelOperationList list(s->FileConfig, Prompt);
    if (!list.Add(ChList->currentRow(), Operator->text().toStdString(), OP1->text().toStdString(),
                  OP2->text().toStdString(), Dual))
        return false;
    // Redrawn only after a successful Add; a refused one leaves the lists and label as they were.
    ShowOperations();
    ShowCountLabel(true);
    return true;
}

bool TChannelOperationForm::DelClick() {
    TScoringSession* s = Binding->Session();
    if (!s) return false;
    // The selected operation row goes as it is, -1 when none is selected, and Delete decides.
    if (!TChannelOperationList(s->FileConfig, Prompt).Delete(ChList->currentRow(), Actions->currentRow())) return false;
    ShowOperations();
    ShowCountLabel(false);
    return true;
}

void TChannelOperationForm::ClearClick() {
    TScoringSession* s = Binding->Session();
    if (!s || ChList->currentRow() < 0) return;
    TChannelOperationList(s->FileConfig, Prompt).Clear(ChList->currentRow());
    ShowOperations();
    ShowCountLabel(false);
}

void TChannelOperationForm::InsertClick() {
    TScoringSession* s = Binding->Session();
    if (!s || ChList->currentRow() < 0) return;
    // The count becomes 0; the shown entries stay in the list.
    TChannelOperationList(s->FileConfig, Prompt).Insert(ChList->currentRow());
    ShowCountLabel(false);
}

// "=" reloads the page data without reporting a channel-set change.
void TChannelOperationForm::ApplyClick() { Refresh(false); }

void TChannelOperationForm::Refresh(bool channelsChanged) {
    TScoringSession* s = Binding->Session();
    if (!s) return;
    if (channelsChanged) s->ChannelSetChanged();
    else s->LoadPageData();
}

bool TChannelOperationForm::DuplicateClick() {
    TScoringSession* s = Binding->Session();
    if (!s) return false;
    const auto added = TChannelOperationList(s->FileConfig, Prompt).Duplicate(ChList->currentRow());
    if (!added) return false;
    // The session learns of the new channel first, then the lists are rebuilt from the records,
    // then the new channel, whose index Duplicate returned, is selected.
    Refresh(true);
    FillChannelLists();
    ChList->setCurrentRow(*added);
    return true;
}

bool TChannelOperationForm::DeleteChannelClick() {
    TScoringSession* s = Binding->Session();
    if (!s) return false;
    const int row = ChList->currentRow();
    if (!TChannelOperationList(s->FileConfig, Prompt).DeleteChannel(row)) return false;
    Refresh(true);
    FillChannelLists();
    // The next channel takes the deleted one's row; deleting the last selects the new last, and
    // with none left the row becomes -1.
    ChList->setCurrentRow(std::min(row, ChList->count() - 1));
    return true;
}
