/*
 * Keeps two lists, boards and relay lines, in step with a TBoardChoice. Each list scans the
 * machine for Comedi devices again whenever it opens. A pick from either list is handed to the
 * choice, which opens the device. A refused pick shows its reason through the prompt and leaves
 * the list on the entry in use. BoardIndex and RelaysIndex hold the entries that were last
 * applied, so every refill of the lists can select them again. The relay list depends on the
 * chosen board, so it is refilled after each board change.
 */
#include "recording/BoardChoiceBox.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QStandardItemModel>
#include <algorithm>
#include <functional>

#include "comedi/BoardChoice.h"
#include "common/Prompt.h"

namespace korvalin::gui {

namespace {

// A list that finds the devices again each time it opens.
class TDeviceList : public QComboBox {
public:
    // The popup hook runs before the popup opens, so the entries it lists are the ones found just
    // now.
    TDeviceList(QWidget* parent, std::function<void()> beforePopup) : QComboBox(parent), BeforePopup(std::move(beforePopup)) {}
    void showPopup() override {
        BeforePopup();
        QComboBox::showPopup();
    }

private:
    std::function<void()> BeforePopup;
};

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Relay entries store "path#subdevice" as their data (for example "/dev/comedi0#2"); ChooseRelays
// splits it back at the '#'.
QString RelayKey(const std::string& path, int subdevice) { return Q(path) + "#" + QString::number(subdevice); }

}  // namespace

TBoardChoiceBox::TBoardChoiceBox(TBoardChoice& choice, IComediSystem& system, IPrompt& prompt, QWidget* parent)
    : QWidget(parent), Choice(choice), System(system), Prompt(prompt) {
    setObjectName("BoardChoiceBox");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new QLabel("Board", this));
    Boards = new TDeviceList(this, [this] { Refresh(); });
    Boards->setObjectName("BoardList");
    // Narrow in the set-up; the list itself opens as wide as its entries.
    Boards->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    Boards->setMinimumContentsLength(22);
    Boards->setToolTip("The simulated board, or a Comedi device of this machine");
    row->addWidget(Boards);
    row->addSpacing(8);
    row->addWidget(new QLabel("Relays", this));
    Relays = new TDeviceList(this, [this] { Refresh(); });
    Relays->setObjectName("RelayList");
    Relays->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    Relays->setMinimumContentsLength(22);
    Relays->setToolTip("The digital lines of the relay and motor board");
    row->addWidget(Relays);
    row->addStretch();
    // `activated` comes only from a user pick; when the choice refuses it, the list shows the
    // entry in use again.
    connect(Boards, &QComboBox::activated, this, [this](int i) {
        if (!ChooseBoard(i)) Boards->setCurrentIndex(BoardIndex);
    });
    connect(Relays, &QComboBox::activated, this, [this](int i) {
        if (!ChooseRelays(i)) Relays->setCurrentIndex(RelaysIndex);
    });
    Refresh();
}

void TBoardChoiceBox::Refresh() {
    // The data of the entries in use is read before the lists are cleared, since clearing discards
    // it.
    const QString board = Boards->itemData(BoardIndex).toString();
    const QString relays = Relays->itemData(RelaysIndex).toString();
    Devices = FindComediDevices(System);
    Boards->clear();
    Boards->addItem(kSimulated, QString());
    for (const auto& d : Devices) Boards->addItem(Q(DeviceCaption(d)), Q(d.Path));
    // The device in use stays listed, found again or not.
    if (!board.isEmpty() && Boards->findData(board) < 0) Boards->addItem(board, board);
    // If the device is not found, entry 0 ("Simulated") is selected.
    BoardIndex = std::max(Boards->findData(board), 0);
    Boards->setCurrentIndex(BoardIndex);
    FillRelays();
    if (!relays.isEmpty() && Relays->findData(relays) < 0) Relays->addItem(relays, relays);
    RelaysIndex = std::max(Relays->findData(relays), 0);
    Relays->setCurrentIndex(RelaysIndex);
    for (QComboBox* list : {Boards, Relays}) {
        // The popup opens as wide as its widest entry plus 24 pixels, even though the box itself
        // is narrow.
        list->view()->setMinimumWidth(list->view()->sizeHintForColumn(0) + 24);
        // Entries without a tooltip get their own text as one, so a caption cut off in the narrow
        // box can still be read; the greyed entries keep their full note.
        for (int i = 0; i < list->count(); ++i)
            if (list->itemData(i, Qt::ToolTipRole).toString().isEmpty())
                list->setItemData(i, list->itemText(i), Qt::ToolTipRole);
    }
}

void TBoardChoiceBox::FillRelays() {
    Relays->clear();
    Relays->addItem(kNoRelays, QString());
    // Board 0's own ports are not offered: its runs would stop the relays on them.
    const TComediBoard* board = Choice.Comedi();
    // With no Comedi board in use nothing is refused.
    const auto refused = [board](const TRelayOffer& o) {
        if (!board) return false;
        const auto& r = board->RefusedRelays();
        return std::find(r.begin(), r.end(), TComediLines{o.Device, o.Subdevice}) != r.end();
    };
    for (const auto& offer : RelayOffers(Devices, Boards->itemData(BoardIndex).toString().toStdString()))
        if (!refused(offer)) Relays->addItem(Q(offer.Caption), RelayKey(offer.Device, offer.Subdevice));
    // Lines that cannot drive a relay are listed, greyed, with why.
    std::vector<std::string> why = NotOfferedRelays(Devices);
    // Only a Comedi board (entry above 0) adds its notes. A note already listed by
    // NotOfferedRelays is not added twice.
    if (board && BoardIndex > 0)
        for (const std::string& note : board->LineNotes())
            if (note.find(" cannot drive the relays: ") != std::string::npos &&
                std::find(why.begin(), why.end(), note) == why.end())
                why.push_back(note);
    auto* model = qobject_cast<QStandardItemModel*>(Relays->model());
    constexpr const char* kCannot = " cannot drive the relays";
    for (const std::string& note : why) {
        // The caption is the note up to and including " cannot drive the relays", and the tooltip
        // holds the whole note with its reason. Because these entries carry no data, ChooseRelays
        // refuses them even if they could be picked.
        Relays->addItem(Q(note.substr(0, note.find(kCannot) + std::string(kCannot).size())));
        const int at = Relays->count() - 1;
        Relays->setItemData(at, Q(note), Qt::ToolTipRole);
        if (model) model->item(at)->setEnabled(false);
    }
    // The simulated board brings its own relay board.
    Relays->setEnabled(BoardIndex > 0);
}

int TBoardChoiceBox::RelayIndex(const TComediBoardChoice& choice) const {
    // A choice without a relay device maps to "None" (0). So does a key that is not listed.
    return choice.RelayDevice.empty() ? 0 : std::max(Relays->findData(RelayKey(choice.RelayDevice, choice.RelaySubdevice)), 0);
}

bool TBoardChoiceBox::Apply(const TComediBoardChoice& choice) {
    // If UseComedi fails, the choice is left unchanged and the caller puts its list back.
    const TResult r = Choice.UseComedi(System, choice);
    if (!r) {
        Prompt.Notify(kErrorTitle, r.Message);
        return false;
    }
    // Lines the chosen subdevices lack are named once, when chosen.
    if (const TComediBoard* board = Choice.Comedi())
        for (const std::string& note : board->LineNotes()) Prompt.Notify(kMessageTitle, note);
    emit BoardChanged();
    return true;
}

bool TBoardChoiceBox::ChooseBoard(int index) {
    if (index < 0 || index >= Boards->count()) return false;
    if (index == 0) {
        // UseSimulated refuses while a scan runs. In that case the lists stay on the entries in
        // use.
        if (!Choice.UseSimulated()) {
            Prompt.Notify(kErrorTitle, "The board cannot change while a scan runs.");
            return false;
        }
        BoardIndex = 0;
        // The simulated board has no relay lines to pick, so the relay list returns to "None" and
        // is disabled.
        RelaysIndex = 0;
        Boards->setCurrentIndex(0);
        Relays->setCurrentIndex(0);
        Relays->setEnabled(false);
        emit BoardChanged();
        return true;
    }
    // A newly picked board starts from its default choice of relay lines.
    const TComediBoardChoice choice = DefaultChoice(Devices, Boards->itemData(index).toString().toStdString());
    if (!Apply(choice)) return false;
    BoardIndex = index;
    FillRelays();
    // The default's first lines, or the next that could be driven.
    const TComediLines taken = Choice.Comedi() ? Choice.Comedi()->RelayLines() : TComediLines{};
    // The relay entry shown is the one holding the lines the opened board reports as taken. These
    // may differ from the default's first lines.
    RelaysIndex = RelayIndex({choice.Device, taken.Device, taken.Subdevice});
    Boards->setCurrentIndex(BoardIndex);
    Relays->setCurrentIndex(RelaysIndex);
    Relays->setEnabled(true);
    return true;
}

bool TBoardChoiceBox::ChooseRelays(int index) {
    // Relay lines can be chosen only for a Comedi board.
    if (BoardIndex == 0 || index < 0 || index >= Relays->count()) return false;
    if (index > 0 && Relays->itemData(index).toString().isEmpty()) return false;  // lines that cannot drive a relay
    TComediBoardChoice choice;
    choice.Device = Boards->itemData(BoardIndex).toString().toStdString();
    const QStringList key = Relays->itemData(index).toString().split('#');
    // The "None" entry has empty data, so it splits into a single part. The choice then keeps no
    // relay device.
    if (key.size() == 2) {
        choice.RelayDevice = key[0].toStdString();
        choice.RelaySubdevice = key[1].toInt();
    }
    if (!Apply(choice)) return false;
    RelaysIndex = index;
    Relays->setCurrentIndex(RelaysIndex);
    return true;
}

}  // namespace korvalin::gui
