// The devices of Linux's data-acquisition framework through comedilib.
#pragma once

#include "comedi/ComediDevice.h"

namespace korvalin {

class TComediLibrary final : public IComediSystem {
public:
    TComediLibrary();
    // /dev/comediN nodes that exist, N from 0 up, in number order.
    std::vector<std::string> DevicePaths() override;
    std::unique_ptr<IComediDevice> Open(const std::string& path, int& errorNumber, std::string& reason) override;
};

}  // namespace korvalin
