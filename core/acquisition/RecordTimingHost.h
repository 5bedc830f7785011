// What the Record window's "Experiment" tab reads and changes of the set-up
// it belongs to: the configuration's length fields, the subjects' file
// records, the current subject and the set-up's edited flag. The set-up
// (TRecordSetup) implements it.
#pragma once

#include <cstdint>
#include <vector>

#include "recording/FileConfig.h"
#include "recording/RecordingConfig.h"

namespace korvalin {

class IRecordTimingHost {
public:
    virtual TRecordingConfig& Config() = 0;
    virtual std::vector<TFileConfig>& Subjects() = 0;
    virtual const std::vector<TFileConfig>& Subjects() const = 0;
    virtual std::int32_t SubjectCount() const = 0;
    virtual bool SelectSubject(std::int32_t subject) = 0;
    virtual void MarkEdited() = 0;

protected:
    ~IRecordTimingHost() = default;
};

}  // namespace korvalin
