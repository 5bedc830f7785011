/*
 * Reads and writes configuration files: a TRecordingConfig record followed by every subject's
 * header. Saving first builds the whole byte image with ConfigurationImage. StageConfiguration
 * then writes it under a temporary name, which SaveConfiguration commits at once and other callers
 * may commit later. Loading decodes into local records and checks the record, each subject header
 * and that the headers end exactly at the file's end. Only then does it overwrite the caller's
 * config and subject list, so a failed load leaves both as they were.
 */
#include "recording/ConfigurationFile.h"

#include "common/BinaryFile.h"
#include "common/TemporaryFile.h"

namespace korvalin {

TResult SaveConfiguration(const std::string& path, const TRecordingConfig& config,
                          const std::vector<TFileConfig>& subjects) {
    TTemporaryFile part;
    if (TResult r = StageConfiguration(path, config, subjects, part); !r) return r;
    return part.Commit("Cannot write configuration file");
}

std::vector<std::uint8_t> ConfigurationImage(const TRecordingConfig& config, const std::vector<TFileConfig>& subjects) {
    TRecordingConfig head = config;
    // The count written is the length of the list, not whatever config held, so a reader walks
    // exactly as many headers as follow.
    head.SubjectCount = static_cast<std::int32_t>(subjects.size());
    const auto bytes = EncodeRecord(head);
    std::vector<std::uint8_t> image(bytes.begin(), bytes.end());
    for (const auto& s : subjects) {
        const auto own = s.HeaderImage();
        image.insert(image.end(), own.begin(), own.end());
    }
    return image;
}

TResult StageConfiguration(const std::string& path, const TRecordingConfig& config,
                           const std::vector<TFileConfig>& subjects, TTemporaryFile& part) {
    return StageConfiguration(path, ConfigurationImage(config, subjects), part);
}

TResult StageConfiguration(const std::string& path, const std::vector<std::uint8_t>& image, TTemporaryFile& part) {
    if (TResult r = part.Create(path, "Cannot create configuration file"); !r) return r;
    if (!part.Stream().Write(image.data(), image.size())) {
        // The stream's error text is taken before Abort, so the message still names the cause.
        const std::string reason = part.Stream().Error();
        part.Abort();
        return TResult::Failure(FileMessage("Cannot write configuration file", path, reason));
    }
    return TResult::Success();
}

TResult LoadConfiguration(const std::string& path, TRecordingConfig& config, std::vector<TFileConfig>& subjects) {
    TBinaryFile file;
    if (!file.Open(path, "rb")) return TResult::Failure(FileMessage("Cannot open configuration file", path, file.Error()));
    auto damaged = [&](const std::string& why) {
        return TResult::Failure("Damaged configuration file " + path + ": " + why + ".");
    };
    std::array<std::uint8_t, TRecordingConfig::Size> bytes;
    if (!file.ReadExact(bytes.data(), bytes.size())) return damaged("the file ends inside the recording configuration");
    TRecordingConfig fresh;
    DecodeRecord(bytes.data(), fresh);
    if (std::string fault = fresh.Validate(); !fault.empty()) return damaged(fault);

    std::vector<TFileConfig> list(static_cast<std::size_t>(fresh.SubjectCount));
    for (std::size_t i = 0; i < list.size(); ++i) {
        // Each subject is read under the file's version; all are restamped with kCurrentVersion
        // only after the whole file has checked out.
        list[i].SetVersion(fresh.Version);
        if (TResult r = list[i].ReadHeader(file, fresh.FrequencyBase); !r)
            return damaged("subject " + std::to_string(i + 1) + ": " + r.Message);
    }
    // The subjects' headers account for every byte: counts that do not add up
    // would have read one subject's bytes as another's channels.
    const std::int64_t used = file.Tell();
    // For example, a record that says two subjects in front of three headers leaves Tell one
    // header short of Length, and the load fails instead of ignoring the third.
    const std::int64_t length = file.Length();
    if (used != length)
        return damaged("its " + std::to_string(list.size()) + " subjects take " + std::to_string(used) +
                       " bytes, the file has " + std::to_string(length));
    fresh.Version = fresh.Version2 = kCurrentVersion;
    for (auto& s : list) s.SetVersion(kCurrentVersion);
    // The caller's records change only here, after every check has passed.
    config = fresh;
    subjects = std::move(list);
    return TResult::Success();
}

}  // namespace korvalin
