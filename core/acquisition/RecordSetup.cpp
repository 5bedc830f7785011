/*
 * Holds the Record window's set-up: the recording configuration `Cfg`, one `TFileConfig` per
 * subject in `SubjectFiles`, a default channel per type in `Defaults`, and the channel `Editor`.
 * Button methods add or remove subjects and channels, then recompute the input counts in `Cfg`
 * (`RefreshUsage`), renumber ports, re-show the selected channel (`Refresh`) and tell `Timing`.
 * Editor texts go through `ReadChannelEditor` before `ApplyValues` writes them into channels.
 * Loading, saving and rebuilding clear the edited flag. `AgreeToReplace` asks before an edited
 * set-up is thrown away.
 */
#include "acquisition/RecordSetup.h"

#include <algorithm>
#include <cmath>

#include "recording/ConfigurationFile.h"
#include "acquisition/SubjectSetup.h"

namespace korvalin {

namespace {

// Text of the Yes/No cells of the channel grid.
const char* YesNo(bool b) { return b ? "Yes" : "No"; }

// Positions in messages are 1-based, so subject index 0 and channel index 2 read "subject 1,
// channel 3".
std::string Where(std::size_t subject, std::size_t channel) {
    return "subject " + std::to_string(subject + 1) + ", channel " + std::to_string(channel + 1);
}

}  // namespace

// The first set-up is built from `ToBuild` before the length is committed, so `Timing` sees
// subjects that already exist.
TRecordSetup::TRecordSetup(IPrompt& prompt, IClock& clock) : Timing(*this), Prompt(prompt), Clock(clock) {
    InitSubjects();
    // The configuration starts with what the length spinners and the save list show.
    Timing.CommitLength();
}

// ---------------------------------------------------------------- building

bool TRecordSetup::SetSubjects(std::int32_t count) {
    // A count outside 1 to `kMaxSubjects` is refused before any question. A declined question also
    // returns false and leaves the set-up as it was.
    if (count < 1 || count > kMaxSubjects) return false;
    if (!AgreeToReplace(ReplaceWithSubjectsQuestion(count))) return false;
    // The online scoring criteria belong to the protocol, not to the set-up:
    // the subjects that stay keep theirs (the new ones have none yet).
    std::vector<std::array<TAutoScore, 8>> criteria;
    // The criteria are copied before `InitSubjects` replaces `SubjectFiles`. When shrinking, for
    // example from 3 subjects to 2, the third subject's criteria are dropped by the size bound of
    // the loop below.
    for (const auto& s : SubjectFiles) criteria.push_back(s.AutoScores);
    ToBuild = count;
    InitSubjects();
    for (std::size_t i = 0; i < criteria.size() && i < SubjectFiles.size(); ++i)
        SubjectFiles[i].AutoScores = std::move(criteria[i]);
    return true;
}

// Replaces the whole set-up with `ToBuild` fresh subjects. The `Cfg` fields are set first because
// `BuildSubjects` builds from `Cfg`, and `Refresh` follows the build so the editor shows subject
// 0, channel 0. The edited flag is cleared last, so a fresh set-up counts as unedited whatever the
// steps before it did.
void TRecordSetup::InitSubjects() {
    Loaded = false;
    Cfg.SubjectCount = ToBuild;
    Cfg.CurrentSubject = 0;
    Cfg.CurrentChannel = 0;
    Cfg.Version = Cfg.Version2 = kCurrentVersion;
    BuildSubjects();
    Refresh();
    // `floor` drops the fractional part of the clock's date-time value before `Timing` gets it.
    Timing.SubjectsRebuilt(std::floor(Clock.NowDateTime()));
    EditedFlag = false;
}

// Rebuilds the subjects from `Cfg`, fits every channel's rate to the current base, and resets each
// type's default channel to that type's values.
void TRecordSetup::BuildSubjects() {
    SubjectFiles = korvalin::BuildSubjects(Cfg);
    for (auto& s : SubjectFiles)
        for (auto& c : s.ADChannels) FitChannelToBase(c);
    for (std::int32_t t = 0; t < kChannelTypeCount; ++t) {
        Defaults[static_cast<std::size_t>(t)] = TADChannelConfig{};
        SetChannelType(Defaults[static_cast<std::size_t>(t)], t);
    }
    Types = RecordWindowChannelTypes();
    RefreshUsage();
}

void TRecordSetup::RenumberPorts() { korvalin::RenumberPorts(Cfg, SubjectFiles); }

// The free count is what the board has minus what all subjects use. For example, with a maximum of
// 64 and subjects of 8 and 6 channels, 14 are used and 50 are free.
void TRecordSetup::RefreshUsage() {
    std::int32_t used = 0;
    for (auto& s : SubjectFiles) {
        used += s.Info.ADCount;
        // The header fields a reader recomputes are kept as it will find
        // them, so that a saved configuration reads back as it was.
        s.UpdateHeaderSize();
        s.Info.SelectedChannelCount = s.Info.ChannelCount;
    }
    Cfg.UsedADChannels = used;
    Cfg.FreeADChannels = Cfg.MaxADChannels - used;
}

// A new channel whose type rate does not divide the frequency base would take
// its samples from other inputs: it gets the rate a base change gives.
void TRecordSetup::FitChannelToBase(TADChannelConfig& c) const {
    // A rate below 1 takes the default too, which also keeps the modulo away from zero. For
    // example, base 1024 with rate 200 leaves 1024 % 200 = 24, so the rate becomes 128, and an
    // analysed channel's FFT size becomes 128.
    if (c.Rate >= 1 && Cfg.FrequencyBase % c.Rate == 0) return;
    c.Rate = DefaultRate(Cfg.FrequencyBase);
    if (c.OnlineAnalysis) c.FFTSize = DefaultFFTSize(Cfg.FrequencyBase);
}

// ---------------------------------------------------------------- buttons

bool TRecordSetup::AddSubject() {
    // A new subject needs at least two free inputs. The reference `s` is taken only after
    // `emplace_back`, because growing the vector can move its elements.
    if (SubjectCount() >= kMaxSubjects || Cfg.FreeADChannels <= 1) return false;
    SubjectFiles.emplace_back();
    TFileConfig& s = SubjectFiles.back();
    s.SetVersion(Cfg.Version);
    for (auto& c : s.ADChannels) FitChannelToBase(c);
    Cfg.SubjectCount = SubjectCount();
    RenumberPorts();
    // Named after the new count, so a third subject becomes "Subject3" in both its file name and
    // its subject name.
    const std::string name = "Subject" + std::to_string(SubjectCount());
    s.Info.FileName = name;
    s.Info.SubjectName = name;
    RefreshUsage();
    Refresh();
    Timing.SubjectsChanged();
    MarkEdited();
    return true;
}

bool TRecordSetup::DeleteSubject() {
    // The last subject is removed. At least one subject always stays.
    if (SubjectCount() < 2) return false;
    SubjectFiles.pop_back();
    Cfg.SubjectCount = SubjectCount();
    RenumberPorts();
    RefreshUsage();
    Refresh();
    Timing.SubjectsChanged();
    MarkEdited();
    return true;
}

bool TRecordSetup::AddChannel(std::int32_t type) {
    // The selection is clamped before `at` indexes the current subject, because the new channel
    // goes to that subject. The subject's own channel limit is checked after the board's free
    // inputs.
    if (type < 0 || type >= kChannelTypeCount || Cfg.FreeADChannels <= 0) return false;
    ClampSelection();
    TFileConfig& s = SubjectFiles.at(static_cast<std::size_t>(Cfg.CurrentSubject));
    if (s.Info.ADCount >= kMaxChannelsPerKind) return false;
    s.SetADNumber(s.Info.ADCount + 1);
    // `SetADNumber` grew the channel list by one, so `back()` is the new channel. It takes the
    // type's values, then a rate the base allows.
    FitChannelToBase(SetChannelType(s.ADChannels.back(), type));
    RefreshUsage();
    RenumberPorts();
    Refresh();
    Timing.ApplySchedule();
    MarkEdited();
    return true;
}

bool TRecordSetup::DeleteChannel() {
    ClampSelection();
    TFileConfig& s = SubjectFiles.at(static_cast<std::size_t>(Cfg.CurrentSubject));
    // Each subject keeps at least one channel. `Refresh` below clamps the selection again in case
    // it named a channel that no longer exists.
    if (s.Info.ADCount < 2) return false;
    s.SetADNumber(s.Info.ADCount - 1);
    RenumberPorts();
    RefreshUsage();
    Refresh();
    Timing.ApplySchedule();
    MarkEdited();
    return true;
}

// ---------------------------------------------------------------- selection

void TRecordSetup::ClampSelection() {
    // With no subjects the selection is 0/0. Otherwise both parts are pulled into range: for
    // example, channel 5 in a subject of 3 channels becomes 2, and a subject with no channels
    // gives channel 0 through the `max`.
    const std::int32_t n = SubjectCount();
    if (n == 0) {
        Cfg.CurrentSubject = Cfg.CurrentChannel = 0;
        return;
    }
    Cfg.CurrentSubject = static_cast<std::int16_t>(std::clamp<std::int32_t>(Cfg.CurrentSubject, 0, n - 1));
    const std::int32_t channels = SubjectFiles[static_cast<std::size_t>(Cfg.CurrentSubject)].Info.ADCount;
    Cfg.CurrentChannel = static_cast<std::int16_t>(std::clamp<std::int32_t>(Cfg.CurrentChannel, 0, std::max(channels - 1, 0)));
}

void TRecordSetup::Refresh() {
    ClampSelection();
    ShowChannel(Cfg.CurrentSubject, Cfg.CurrentChannel);
}

// The grid numbers channels across subjects. With subjects of 4 and 3 channels, subject 1 channel
// 2 is row 4 + 2 = 6.
std::int32_t TRecordSetup::CurrentChannelRow() const {
    std::int32_t row = 0;
    for (std::int32_t s = 0; s < Cfg.CurrentSubject && s < SubjectCount(); ++s)
        row += SubjectFiles[static_cast<std::size_t>(s)].Info.ADCount;
    return row + Cfg.CurrentChannel;
}

bool TRecordSetup::SelectSubject(std::int32_t subject) { return SelectChannel(subject, 0); }

// Reverses `CurrentChannelRow`: row 6 with subjects of 4 and 3 channels loses 4 and lands on
// subject 1, channel 2. A row past the last channel returns false.
bool TRecordSetup::SelectChannelRow(std::int32_t row) {
    if (row < 0) return false;
    for (std::int32_t s = 0; s < SubjectCount(); ++s) {
        const std::int32_t channels = SubjectFiles[static_cast<std::size_t>(s)].Info.ADCount;
        if (row < channels) return SelectChannel(s, row);
        row -= channels;
    }
    return false;
}

// Both indexes are checked before anything changes, so a bad pair leaves the selection and the
// editor as they were.
bool TRecordSetup::SelectChannel(std::int32_t subject, std::int32_t channel) {
    if (subject < 0 || subject >= SubjectCount()) return false;
    if (channel < 0 || channel >= SubjectFiles[static_cast<std::size_t>(subject)].Info.ADCount) return false;
    Cfg.CurrentSubject = static_cast<std::int16_t>(subject);
    Cfg.CurrentChannel = static_cast<std::int16_t>(channel);
    ShowChannel(subject, channel);
    return true;
}

// The Add button shows the code of the chosen type, or nothing while no valid type is chosen.
std::string TRecordSetup::AddChannelCaption() const {
    return AddType >= 0 && AddType < kChannelTypeCount ? std::string(Types[static_cast<std::size_t>(AddType)].Code)
                                                       : std::string();
}

// Choosing the type to add also shows that type's defaults in the editor.
bool TRecordSetup::SelectAddType(std::int32_t type) {
    if (type < 0 || type >= kChannelTypeCount) return false;
    AddType = type;
    Editor.TypeIndex = type;
    ShowTypeDefaults(type);
    return true;
}

// ---------------------------------------------------------------- editor

void TRecordSetup::ShowChannel(std::int32_t subject, std::int32_t channel) {
    if (subject < 0 || subject >= SubjectCount()) return;
    const TFileConfig& s = SubjectFiles[static_cast<std::size_t>(subject)];
    if (channel < 0 || channel >= s.Info.ADCount) return;
    ShowChannelInEditor(Editor, s.ADChannels[static_cast<std::size_t>(channel)], subject, channel);
}

void TRecordSetup::ShowTypeDefaults(std::int32_t type) {
    if (type < 0 || type >= kChannelTypeCount) return;
    ShowTypeDefaultsInEditor(Editor, Defaults[static_cast<std::size_t>(type)]);
}

// Only the type and the name follow the new type. The other editor texts keep their values until
// applied.
void TRecordSetup::SelectEditorType(std::int32_t type) {
    if (type < 0 || type >= kChannelTypeCount) return;
    Editor.TypeIndex = type;
    Editor.Name = Defaults[static_cast<std::size_t>(type)].Name.Str();
}

// The unit, data type and channel type come from the type's defaults, not from the editor.
void TRecordSetup::ApplyValues(TADChannelConfig& c, const TChannelEditorValues& v) {
    TADChannelConfig& d = Defaults[static_cast<std::size_t>(v.Type)];
    c.TypeName = v.TypeName;
    c.Name = v.Name;
    c.InputUnit = d.InputUnit;
    c.DataType = d.DataType;
    c.ChannelType = d.ChannelType;
    c.Rate = v.Rate;
    // The sample buffer holds one save segment, with at least 1 second. For example, rate 128 with
    // 30-second segments gives 3840 samples, in `Work` for float channels and in `Raw` otherwise.
    const auto samples = static_cast<std::size_t>(v.Rate) * static_cast<std::size_t>(std::max(Cfg.SaveSegSeconds, 1));
    if (c.DataType == kDataFloat32)
        c.Work.resize(samples);
    else
        c.Raw.resize(samples);
    c.AIRange = v.AIRange;
    c.InLow = v.InLow;
    c.InHigh = v.InHigh;
    c.OutLow = v.OutLow;
    c.OutHigh = v.OutHigh;
    c.Slope = v.Slope;
    // The type's defaults take the slope alone; their calibration pairs stay.
    d.Slope = v.Slope;
    c.OnlineAnalysis = v.OnlineAnalysis ? 1 : 0;
    c.ShowChannel = v.Show ? 1 : 0;
    c.FFTLow = v.FFTLow;
    c.FFTHigh = v.FFTHigh;
    // A channel without online analysis keeps its stored FFT size.
    if (v.OnlineAnalysis) c.FFTSize = v.FFTSize;
    c.FFTWindow = v.FFTWindow;
    c.ShowScale = v.ShowScale;
}

// Writes the editor into one channel, including its board port.
TResult TRecordSetup::ApplyEditorToChannel(std::int32_t subject, std::int32_t channel) {
    if (subject < 0 || subject >= SubjectCount() ||
        channel < 0 || channel >= SubjectFiles[static_cast<std::size_t>(subject)].Info.ADCount)
        return TResult::Failure("There is no channel " + std::to_string(channel + 1) + " of subject " +
                                std::to_string(subject + 1) + ".");
    TChannelEditorValues v;
    if (TResult r = ReadChannelEditor(Editor, Cfg.FrequencyBase, true, v); !r) return r;
    // The port must be free on every other channel of every subject. The first clash found is
    // reported with its 1-based position.
    for (std::size_t s = 0; s < SubjectFiles.size(); ++s)
        for (std::size_t c = 0; c < SubjectFiles[s].ADChannels.size(); ++c) {
            if (static_cast<std::int32_t>(s) == subject && static_cast<std::int32_t>(c) == channel) continue;
            if (SubjectFiles[s].ADChannels[c].ADPort == v.Port)
                return TResult::Failure("Board input " + std::to_string(v.Port) + " is used by " + Where(s, c) + ".");
        }
    TADChannelConfig& c = SubjectFiles[static_cast<std::size_t>(subject)].ADChannels[static_cast<std::size_t>(channel)];
    ApplyValues(c, v);
    c.ADPort = v.Port;
    // The slope is derived while the editor is read, so its text is written back for the editor to
    // show.
    Editor.Slope = NumberText(v.Slope);
    MarkEdited();
    return TResult::Success();
}

// Applies the editor to every channel whose type name matches, in all subjects. Each channel keeps
// its own port.
TResult TRecordSetup::SetAllOfType(int* changed) {
    if (changed) *changed = 0;
    TChannelEditorValues v;
    if (TResult r = ReadChannelEditor(Editor, Cfg.FrequencyBase, false, v); !r) return r;
    int n = 0;
    for (auto& s : SubjectFiles)
        for (auto& c : s.ADChannels)
            if (c.TypeName == v.TypeName) {
                ApplyValues(c, v);
                ++n;
            }
    Editor.Slope = NumberText(v.Slope);
    if (changed) *changed = n;
    // No match still succeeds, with `*changed` at 0 and the set-up left unedited.
    if (n > 0) MarkEdited();
    return TResult::Success();
}

// ---------------------------------------------------------------- frequency base

std::int32_t TRecordSetup::FrequencyBaseItem() const { return korvalin::FrequencyBaseItem(Cfg.FrequencyBase); }

std::vector<std::string> TRecordSetup::RateItems() const { return korvalin::RateItems(Cfg.FrequencyBase); }

// Only the base value changes here. Channel rates and `FrequencyBaseIndex` are left as they are,
// and the set-up is marked edited only when the base differs.
bool TRecordSetup::SetFrequencyBaseAsDefault(std::int32_t item) {
    if (item < 0 || item >= static_cast<std::int32_t>(std::size(kFrequencyBases))) return false;
    if (Cfg.FrequencyBase != kFrequencyBases[item]) MarkEdited();
    Cfg.FrequencyBase = kFrequencyBases[item];
    return true;
}

void TRecordSetup::SetTestBoxChecked(bool checked) {
    TestBox = checked;
    // Unchecking the test box drops any forced state back to 0.
    if (!checked) ForcedState = 0;
}

bool TRecordSetup::SetTestState(std::int32_t state) {
    // States run from 0 to 3. A non-zero state needs the test box checked.
    if (state < 0 || state > 3 || (!TestBox && state != 0)) return false;
    ForcedState = state;
    return true;
}

// Returns the list item to show. An invalid item or the current base gives back the current item,
// with no notice and no change.
std::int32_t TRecordSetup::ChangeFrequencyBase(std::int32_t item) {
    if (item < 0 || item >= static_cast<std::int32_t>(std::size(kFrequencyBases))) return FrequencyBaseItem();
    const std::int32_t base = kFrequencyBases[item];
    if (base == Cfg.FrequencyBase) return FrequencyBaseItem();
    Prompt.Notify(kMessageTitle, ChangeFrequencyBaseText);
    Cfg.FrequencyBase = base;
    Cfg.FrequencyBaseIndex = static_cast<std::uint8_t>(item);
    MarkEdited();
    const std::int32_t rate = DefaultRate(base);
    const std::int32_t fftSize = DefaultFFTSize(base);
    Editor.Rate = std::to_string(rate);
    Editor.FFTSize = std::to_string(fftSize);
    // Every channel gets the new base's default rate, and analysed channels get its default FFT
    // size. For example, the 10000 base gives rate 200 and FFT size 64.
    for (auto& s : SubjectFiles)
        for (auto& c : s.ADChannels) {
            c.Rate = rate;
            if (c.OnlineAnalysis) c.FFTSize = fftSize;
        }
    Refresh();
    return item;
}

// ---------------------------------------------------------------- captions and grids

std::string TRecordSetup::SubjectBoxCaption() const { return std::to_string(SubjectCount()) + " Subjects"; }

// The counts are those the last `RefreshUsage` left in `Cfg`.
std::string TRecordSetup::ChannelListCaption() const {
    return "AD Channel List: " + std::to_string(Cfg.UsedADChannels) + " Used; " + std::to_string(Cfg.FreeADChannels) +
           " Not Used.";
}

TChannelGridRow TRecordSetup::ChannelRow(std::int32_t subject, std::int32_t channel) const {
    TChannelGridRow row;
    row.Subject = subject;
    row.Channel = channel;
    const TADChannelConfig& c =
        SubjectFiles.at(static_cast<std::size_t>(subject)).ADChannels.at(static_cast<std::size_t>(channel));
    // The first cell is a 0-based number across all subjects, while the subject and channel cells
    // are 1-based. Subject 1 channel 0 after a 4-channel subject gives "4", "2", "1".
    std::int32_t number = channel;
    for (std::int32_t s = 0; s < subject; ++s) number += SubjectFiles[static_cast<std::size_t>(s)].Info.ADCount;
    row.Cells = {std::to_string(number),
                 std::to_string(subject + 1),
                 std::to_string(channel + 1),
                 std::to_string(c.ADPort),
                 c.TypeName.Str(),
                 c.Name.Str(),
                 std::to_string(c.Rate),
                 YesNo(c.Compress != 0),
                 NumberText(c.InLow),
                 NumberText(c.InHigh),
                 NumberText(c.OutLow),
                 NumberText(c.OutHigh),
                 NumberText(c.Slope),
                 YesNo(c.OnlineAnalysis != 0),
                 std::string(TTypeNameTable::FFTWindowName(c.FFTWindow)),
                 std::to_string(c.AIRange),
                 NumberText(c.ShowScale)};
    return row;
}

// Rows run subject by subject, channel by channel, the same order that `CurrentChannelRow` and
// `SelectChannelRow` count in.
std::vector<TChannelGridRow> TRecordSetup::ChannelRows() const {
    std::vector<TChannelGridRow> rows;
    for (std::int32_t s = 0; s < SubjectCount(); ++s)
        for (std::int32_t c = 0; c < SubjectFiles[static_cast<std::size_t>(s)].Info.ADCount; ++c)
            rows.push_back(ChannelRow(s, c));
    return rows;
}

// ---------------------------------------------------------------- configuration files

TResult TRecordSetup::Report(TResult result) {
    // A failure with an empty message passes through without a notice.
    if (!result && !result.Message.empty()) Prompt.Notify(kErrorTitle, result.Message);
    return result;
}

// What the file readers do not check but a recording cannot do without: a
// calibration with two inputs, two outputs and a usable slope.
TResult TRecordSetup::CheckLoaded(const TRecordingConfig&, const std::vector<TFileConfig>& subjects) const {
    // Checks each channel in order, and the first fault found ends the check. Non-finite numbers
    // come first, then equal input or output pairs, then a zero slope.
    for (std::size_t s = 0; s < subjects.size(); ++s)
        for (std::size_t i = 0; i < subjects[s].ADChannels.size(); ++i) {
            const TADChannelConfig& c = subjects[s].ADChannels[i];
            const std::string where = Where(s, i);
            for (double v : {c.InLow, c.InHigh, c.OutLow, c.OutHigh, c.Slope})
                if (!std::isfinite(v)) return TResult::Failure(where + ": the calibration holds an impossible number");
            if (c.InHigh == c.InLow) return TResult::Failure(where + ": In High equals In Low");
            if (c.OutHigh == c.OutLow) return TResult::Failure(where + ": Out High equals Out Low");
            if (c.Slope == 0) return TResult::Failure(where + ": the calibration slope is 0");
        }
    return TResult::Success();
}

// The file is read and checked into locals, so a busy state, a failed read or a damaged file
// leaves the current set-up untouched.
TResult TRecordSetup::LoadConfig(const std::string& path, bool busy) {
    if (busy) return Report(TResult::Failure(LoadWhileBusyText));
    TRecordingConfig config;
    std::vector<TFileConfig> subjects;
    if (TResult r = LoadConfiguration(path, config, subjects); !r) return Report(r);
    if (TResult r = CheckLoaded(config, subjects); !r)
        return Report(TResult::Failure("Damaged configuration file " + path + ": " + r.Message + "."));

    // Take the set-up over. The frequency-base item follows the base itself,
    // the board's inputs stay the board's, and the selection names a channel.
    config.MaxADChannels = kMaxADInputs;
    config.FrequencyBaseIndex = static_cast<std::uint8_t>(korvalin::FrequencyBaseItem(config.FrequencyBase));
    config.SubjectCount = static_cast<std::int32_t>(subjects.size());
    // The question comes only after the file passed its checks. Declining returns a failure with
    // an empty message and changes nothing.
    if (!AgreeToReplace(ReplaceWithConfigurationQuestion(path))) return TResult::Failure("");
    // From here the loaded values replace the set-up, and it counts as unedited once every view
    // and `Timing` have been updated.
    Cfg = config;
    SubjectFiles = std::move(subjects);
    Loaded = true;
    ClampSelection();
    RefreshUsage();
    Refresh();
    Timing.ConfigurationLoaded();
    EditedFlag = false;
    return TResult::Success();
}

TResult TRecordSetup::SaveConfig(const std::string& path) {
    // The edited flag is cleared only when the save succeeded.
    TResult r = Report(SaveConfiguration(path, Cfg, SubjectFiles));
    if (r) EditedFlag = false;
    return r;
}

TResult TRecordSetup::SaveConfig(const std::string& path, const TConfigWriter& writer) {
    // Same as the plain save, with the write done by the supplied writer.
    TResult r = Report(writer(path, Cfg, SubjectFiles));
    if (r) EditedFlag = false;
    return r;
}

// ---------------------------------------------------------------- replacing an edited set-up

std::string TRecordSetup::ReplaceWithSubjectsQuestion(std::int32_t count) {
    return "The set-up has been changed and not saved. Replace it with " + std::to_string(count) +
           " new subjects?";
}

std::string TRecordSetup::ReplaceWithConfigurationQuestion(const std::string& path) {
    return "The set-up has been changed and not saved. Replace it with the configuration " + path + "?";
}

bool TRecordSetup::AgreeToReplace(const std::string& question) {
    // The question is asked only when the set-up is edited, and only Ok counts as agreement.
    return !Edited() || Prompt.Ask(kMessageTitle, question, TPromptButtons::OkCancel) == TPromptAnswer::Ok;
}

}  // namespace korvalin
