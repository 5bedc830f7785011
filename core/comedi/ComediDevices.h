// The Comedi devices of the machine, as the set-up offers them.
#pragma once

#include <string>
#include <vector>

#include "comedi/ComediBoard.h"
#include "comedi/ComediDevice.h"

namespace korvalin {

struct TComediDigitalLines {
    int Subdevice = 0;
    int Lines = 0;
    bool Inputs = false;  // the lines can be inputs too
};

struct TComediDeviceInfo {
    std::string Path;
    std::string BoardName;  // as its driver reports it; empty when it would not open
    std::string Problem;    // why it cannot open; empty when it opened
    bool CanScan = false;   // an analog input that runs timed commands
    std::vector<TComediDigitalLines> Digital;  // digital subdevices with output lines on the connector
    std::vector<TComediDigitalLines> Internal; // those whose lines the driver marks internal to the card
};

// Every device node found, opened once to read its name and subdevices.
std::vector<TComediDeviceInfo> FindComediDevices(IComediSystem& system);

// "/dev/comedi0: pci-6221", or "/dev/comedi0: cannot open (Permission denied)".
std::string DeviceCaption(const TComediDeviceInfo& device);
// "/dev/comedi1 (pci-dio-24), subdevice 0: 24 lines".
std::string RelayCaption(const TComediDeviceInfo& device, const TComediDigitalLines& lines);

// The digital subdevice whose lines are board 0's ports: the first that
// can be inputs and outputs, else the first with outputs; -1 for none.
int PortSubdevice(const TComediDeviceInfo& device);

// Lines the set-up offers for the relays with board `board`: every digital
// subdevice of the devices that opened but the one carrying board 0's
// ports (a run without stimulation makes port 10 inputs, stopping any relay
// or motor on it) and those whose lines the driver marks internal (they
// reach no connector pin: writes to them switch nothing outside the card).
struct TRelayOffer {
    std::string Device;
    int Subdevice = 0;
    std::string Caption;  // as RelayCaption gives it
};
std::vector<TRelayOffer> RelayOffers(const std::vector<TComediDeviceInfo>& devices, const std::string& board);
// The digital subdevices not offered for their lines' sake, each with why
// ("/dev/comedi0 (pci-6221): subdevice 7 cannot drive the relays: ...").
std::vector<std::string> NotOfferedRelays(const std::vector<TComediDeviceInfo>& devices);

// The relay lines a board gets unless the user chooses others: the first
// digital subdevice of another device found, else a digital subdevice of
// the board's own device besides its ports, else none; the others offered
// follow in that order, for when lines refuse to be driven.
TComediBoardChoice DefaultChoice(const std::vector<TComediDeviceInfo>& devices, const std::string& board);

}  // namespace korvalin
