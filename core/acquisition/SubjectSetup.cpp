/*
 * Creates the default subject list of a set-up and assigns board inputs 0, 1, 2, ... across all
 * subjects' analog channels in order, updating the configuration's used and free counts.
 */
#include "acquisition/SubjectSetup.h"

#include <string>

namespace korvalin {

void RenumberPorts(TRecordingConfig& config, std::vector<TFileConfig>& subjects) {
    std::int32_t port = 0;
    for (auto& s : subjects)
        for (std::int32_t c = 0; c < s.Info.ADCount; ++c) {
            // at() throws if a subject holds fewer channel records than its ADCount.
            s.ADChannels.at(c).ChannelNumber = 1;
            s.ADChannels.at(c).ADPort = port++;
        }
    config.UsedADChannels = port;
    config.FreeADChannels = config.MaxADChannels - port;
}

std::vector<TFileConfig> BuildSubjects(TRecordingConfig& config) {
    // A negative SubjectCount gives an empty list.
    std::vector<TFileConfig> subjects(static_cast<std::size_t>(std::max(config.SubjectCount, 0)));
    for (std::size_t i = 0; i < subjects.size(); ++i) {
        subjects[i].SetVersion(config.Version);
        const std::string name = "Subject" + std::to_string(i + 1);
        subjects[i].Info.FileName = name;
        subjects[i].Info.SubjectName = name;
    }
    // Ports are numbered only after every subject exists, so that numbering runs across all of
    // them.
    RenumberPorts(config, subjects);
    return subjects;
}

}  // namespace korvalin
