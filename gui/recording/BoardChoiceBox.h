// The board of the Record window's set-up: "Simulated" or a Comedi device
// found on the machine (listed with the name its driver reports), and for a
// device the digital lines of the relay and motor board. A device is opened
// when chosen; one that cannot be opened is refused with the reason and the
// choice stays as it was.
#pragma once

#include <QWidget>
#include <string>
#include <vector>

#include "comedi/ComediDevices.h"

class QComboBox;

namespace korvalin {
class IPrompt;
class TBoardChoice;
}  // namespace korvalin

namespace korvalin::gui {

class TBoardChoiceBox : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kSimulated = "Simulated";
    static constexpr const char* kNoRelays = "None";

    TBoardChoiceBox(TBoardChoice& choice, IComediSystem& system, IPrompt& prompt, QWidget* parent);

    // Lists the devices again, keeping the choice.
    void Refresh();
    // Chooses entry `index` of the board list (0 = "Simulated"); false when refused.
    bool ChooseBoard(int index);
    // Chooses entry `index` of the relay list (0 = "None"); false when refused.
    bool ChooseRelays(int index);

    QComboBox* BoardList() const { return Boards; }
    QComboBox* RelayList() const { return Relays; }

signals:
    // Another board was chosen: the device caption follows.
    void BoardChanged();

private:
    void FillRelays();
    int RelayIndex(const TComediBoardChoice& choice) const;
    bool Apply(const TComediBoardChoice& choice);

    TBoardChoice& Choice;
    IComediSystem& System;
    IPrompt& Prompt;
    std::vector<TComediDeviceInfo> Devices;
    QComboBox* Boards = nullptr;
    QComboBox* Relays = nullptr;
    int BoardIndex = 0;   // the entries in use
    int RelaysIndex = 0;
};

}  // namespace korvalin::gui
