/*
 * Lists the machine's Comedi devices and turns that list into the set-up's relay choices.
 * FindComediDevices opens each node once and records its name, whether it can scan, and its
 * digital subdevices, split into connector lines and internal ones. A node that fails to open is
 * kept with its reason. The other functions work only from that list and never open a device.
 */
#include "comedi/ComediDevices.h"

namespace korvalin {

std::vector<TComediDeviceInfo> FindComediDevices(IComediSystem& system) {
    std::vector<TComediDeviceInfo> found;
    for (const std::string& path : system.DevicePaths()) {
        TComediDeviceInfo info;
        info.Path = path;
        int error = 0;
        std::string reason;
        const auto device = system.Open(path, error, reason);
        // A failed node stays in the list with an empty BoardName, so captions can show why it is
        // unusable.
        if (!device) {
            info.Problem = "cannot open (" + reason + ")";
            found.push_back(info);
            continue;
        }
        info.BoardName = device->BoardName();
        for (int s = 0; s < device->SubdeviceCount(); ++s) {
            const TComediSubdevice d = device->Subdevice(s);
            if (d.Type == TComediSubdeviceType::AnalogInput && (d.Flags & kComediCanScan)) info.CanScan = true;
            // Only digital I/O or output subdevices with at least one line count; Inputs records
            // whether they are DigitalIO.
            if ((d.Type == TComediSubdeviceType::DigitalIO || d.Type == TComediSubdeviceType::DigitalOutput) &&
                d.Channels > 0)
                ((d.Flags & kComediInternal) ? info.Internal : info.Digital)
                    .push_back({s, d.Channels, d.Type == TComediSubdeviceType::DigitalIO});
        }
        found.push_back(info);
    }
    return found;
}

std::string DeviceCaption(const TComediDeviceInfo& device) {
    return device.Path + ": " + (device.Problem.empty() ? device.BoardName : device.Problem);
}

std::string RelayCaption(const TComediDeviceInfo& device, const TComediDigitalLines& lines) {
    return device.Path + " (" + device.BoardName + "), subdevice " + std::to_string(lines.Subdevice) + ": " +
           std::to_string(lines.Lines) + " lines";
}

// Digital excludes internal lines, so the port subdevice always reaches a connector pin.
int PortSubdevice(const TComediDeviceInfo& device) {
    for (const auto& lines : device.Digital)
        if (lines.Inputs) return lines.Subdevice;
    return device.Digital.empty() ? -1 : device.Digital.front().Subdevice;
}

std::vector<TRelayOffer> RelayOffers(const std::vector<TComediDeviceInfo>& devices, const std::string& board) {
    std::vector<TRelayOffer> offers;
    for (const auto& d : devices) {
        if (!d.Problem.empty()) continue;
        // On any other device, -1 matches no subdevice, so all of that device's connector
        // subdevices are offered.
        const int ports = d.Path == board ? PortSubdevice(d) : -1;
        for (const auto& lines : d.Digital)
            if (lines.Subdevice != ports) offers.push_back({d.Path, lines.Subdevice, RelayCaption(d, lines)});
    }
    return offers;
}

std::vector<std::string> NotOfferedRelays(const std::vector<TComediDeviceInfo>& devices) {
    std::vector<std::string> notes;
    for (const auto& d : devices)
        for (const auto& lines : d.Internal)
            notes.push_back(RelayRefusal(d.Path + " (" + d.BoardName + ")", lines.Subdevice, InternalLinesReason(lines.Lines)));
    return notes;
}

TComediBoardChoice DefaultChoice(const std::vector<TComediDeviceInfo>& devices, const std::string& board) {
    TComediBoardChoice choice;
    choice.Device = board;
    choice.RelayDefault = true;
    // Another device's lines first, then the board's own.
    std::vector<TComediLines> order;
    // Example: board /dev/comedi0 with ports on subdevice 2 and spare subdevice 7, plus
    // /dev/comedi1 subdevice 0. The order becomes comedi1:0, then comedi0:7, so comedi1:0 is
    // chosen and comedi0:7 is its fallback.
    for (const auto& o : RelayOffers(devices, board))
        if (o.Device != board) order.push_back({o.Device, o.Subdevice});
    for (const auto& o : RelayOffers(devices, board))
        if (o.Device == board) order.push_back({o.Device, o.Subdevice});
    // With no offers, RelayDevice stays empty and RelaySubdevice stays -1, so the board gets no
    // relay lines.
    if (!order.empty()) {
        choice.RelayDevice = order.front().Device;
        choice.RelaySubdevice = order.front().Subdevice;
        choice.RelayFallbacks.assign(order.begin() + 1, order.end());
    }
    choice.NotOffered = NotOfferedRelays(devices);
    return choice;
}

}  // namespace korvalin
