/*
 * Maps a channel type number to the parameter names the criteria editor lists for it, with one
 * shared empty list for unknown types, and picks a single name by its kind index.
 */
#include "deprivation/ParameterKinds.h"

#include "recording/TypeNameTable.h"

namespace korvalin {

const std::vector<std::string>& ParameterNames(std::int32_t type) {
    // Function-local statics are built once, so the returned references stay valid for the whole
    // run, and every unknown type shares the same empty list.
    static const std::vector<std::string> eeg = {"EEG Amp",     "DC Power",    "0.5-4.0 Hz",  "4.5-8.0 Hz",  "8.5-12.0 Hz",
                                                 "12.5-16.0 Hz", "16.5-20.0 Hz", "20.5-30.0 Hz", "30.5-50.0 Hz"};
    static const std::vector<std::string> emg = {"EMG Amp", "SD/Mean"};
    static const std::vector<std::string> tmp = {"Temp (C)"}, act = {"ACT Amp"}, eog = {"REM"}, ecg = {"Heart Rate"},
                                          blp = {"BP"}, rsp = {"RSP Rate"}, pza = {"PZA Amp"}, none;
    switch (type) {
        case ctEEG: return eeg;
        case ctEMG: return emg;
        case 2: return tmp;
        case 3: return act;
        case 4: return eog;
        case 5: return ecg;
        case 6: return blp;
        case 7: return rsp;
        case ctPZA: return pza;
        default: return none;
    }
}

std::string ParameterName(std::int32_t type, std::int32_t kind) {
    const auto& names = ParameterNames(type);
    // A negative or too large kind gives an empty string; for example, ctEMG with kind 1 gives
    // "SD/Mean" and with kind 2 gives "".
    return kind >= 0 && kind < static_cast<std::int32_t>(names.size()) ? names[static_cast<std::size_t>(kind)] : std::string();
}

}  // namespace korvalin
