/*
 * Runs the scoring of one Score window over a recording. It opens the recording together with its
 * score, event and marker files, chooses the range to score, turns key presses into state changes
 * and moves, saves the score and loads page data for display. The flags RecordingOpen, Started,
 * Dirty and SaveFailed carry the state the methods share. OpenRecording sets RecordingOpen,
 * StartScoring sets Started after reading the range, edits set Dirty, and a save either clears
 * Dirty or sets SaveFailed. Observers hear of each change through Tell, and an optional registry
 * holds the session from construction until Close.
 */
#include "scoring/ScoringSession.h"

#include <algorithm>
#include <limits>

#include "recording/TypeNameTable.h"
#include "scoring/RecordingFit.h"
#include "scoring/RecordingReader.h"
#include "scoring/ScoreLayout.h"
#include "scoring/ScoringTexts.h"
#include "scoring/SessionRegistry.h"

namespace korvalin {

TScoringSession::TScoringSession(IPrompt& prompt, std::int32_t screenWidth, TSessionRegistry* registry)
    : Prompt(prompt),
      Registry(registry),
      PageBuffers(FileConfig),
      Segments(TScoreLayout::PageSegmentsFor(screenWidth)) {
    // The page buffers are configured before any file is open; OpenRecording and StartScoring
    // configure them again with the score's epoch length.
    PageBuffers.Configure(Segments, static_cast<std::int32_t>(RecordSeconds()));
    if (Registry) Registry->Add(*this);
}

// Destruction goes through Close, so unsaved scores are saved and the recording lock is released.
TScoringSession::~TScoringSession() { Close(); }

template <class F>
void TScoringSession::Tell(F f) {
    // Tell iterates over a copy, so an observer may add or remove observers during a call. Each
    // entry is checked against the live list first, so an observer removed earlier in the same
    // round is not called.
    const auto observers = Observers;
    for (IScoringObserver* o : observers)
        if (std::find(Observers.begin(), Observers.end(), o) != Observers.end()) f(*o);
}

void TScoringSession::AddObserver(IScoringObserver& observer) {
    // Adding an observer twice has no effect, so each observer hears each event once.
    if (std::find(Observers.begin(), Observers.end(), &observer) == Observers.end()) Observers.push_back(&observer);
}

void TScoringSession::RemoveObserver(IScoringObserver& observer) {
    Observers.erase(std::remove(Observers.begin(), Observers.end(), &observer), Observers.end());
}

// ------------------------------------------------------------------ files

std::string TScoringSession::Caption() const {
    // The not-saved mark shows only while the last save failed and changes remain. A later
    // successful save, or forgetting the changes, removes it.
    return kScoreCaptionPrefix + RecordingPath() + (SaveFailed && Dirty ? kScoresNotSavedCaption : "");
}

std::int64_t TScoringSession::RecordingSeconds() const {
    const auto& i = FileConfig.Info;
    return RangeSeconds(i.Days, i.Hours, i.Minutes, i.Seconds);
}

TResult TScoringSession::OpenRecording(const std::string& path) {
    if (Closed) return TResult::Failure(kCannotOpenDataFileText);
    TRecordingConfig config;
    TFileConfig file;
    // The recording is read into locals first, so a failure leaves the recording already open here
    // untouched.
    if (const TResult r = korvalin::OpenRecording(path, config, file); !r) {
        Prompt.Notify(kErrorTitleLower, r.Message);
        return r;
    }
    // Its score and spectra are written here only: refused while another
    // session or a command has them (the lock of a recording open here is kept).
    TRecordingLock lock;
    // No lock is taken for a path this session already holds; the lock then stays empty, and the
    // check below keeps the existing lock.
    if (!HoldsRecording(path)) {
        if (const TResult r = lock.Acquire(path); !r) {
            Prompt.Notify(kErrorTitleLower, r.Message);
            return r;
        }
    }
    const bool replacing = RecordingOpen;
    if (replacing) {
        // The old scores are saved first, or left unsaved with the user's OK.
        if (!LeaveRecording()) return TResult::Failure(kLeaveUnsavedText);
        CloseFiles();
    }
    if (!lock.Path().empty()) Lock = std::move(lock);  // the old recording's lock is released

    RecordingConfig = config;
    FileConfig = std::move(file);
    Files = TCompanionFiles(path);
    RecordingOpen = true;
    Started = false;
    Dirty = false;
    SaveFailed = false;
    AutoRun = false;
    Channels.clear();
    Current = Extent = Start = 0;
    End = 0;
    // The summary is emptied to zero hours at the recording's channel count; negative counts
    // become 0.
    Summary.Resize(0, std::max(FileConfig.Info.ChannelCount, 0));

    // The score file is forgotten before the open. When Open fails, it has already shown its
    // message, and the range, page setup and summary are not refreshed.
    ScoreFile.Reset();
    if (ScoreFile.Open(Files.Find(kScoreExtension), Prompt)) {
        CheckScoreFit();
        PageBuffers.Configure(Segments, static_cast<std::int32_t>(RecordSeconds()));
        // The range of the configuration dialog's defaults: the whole recording.
        ReadScoreTimeRange(0, RecordingSeconds());
        ShowHourlySummary();
    }

    Events = TStimulationData();
    // EventsLoaded records whether the companion event file could be read.
    EventsLoaded = Events.LoadEventFile(Files.Find(kEventExtension));

    Video.clear();
    Marker.clear();
    MarkerFile.Close();
    // Video and marker paths are used only for a recording with the video flag and a version above
    // 2.1. A marker file that will not open is reported, but it does not fail the open.
    if (FileConfig.Info.VideoFlag && RecordingConfig.Version > 2.1f) {
        Video = Files.Find(kVideoExtension);
        Marker = Files.Find(kMarkerExtension);
        if (!MarkerFile.Open(Marker, "rb"))
            Prompt.Notify(kErrorTitleLower, FileMessage(kCannotOpenVmkFileText, Marker, MarkerFile.Error()));
    }

    // The registry hears of a change only when this open replaced another recording.
    if (replacing && Registry) Registry->RecordingChanged(*this);
    Tell([&](IScoringObserver& o) { o.RecordingOpened(*this); });
    return TResult::Success();
}

// A score holding epochs past the recording's end was made from another
// recording (or a longer state of this one): the user is told, and the
// window goes on with it (scoring and saving rewrite the recording's epochs
// only); readers that take its states as they are refuse it.
std::string TScoringSession::ScoreMisfit() const {
    if (!RecordingOpen || !ScoreFile.IsOpen()) return {};
    return ScoreMisfitText(ScoreFile.Path(), ScoreFile.EpochsInFile(), RecordSeconds(), RecordingPath(),
                           RecordingSeconds());
}

void TScoringSession::CheckScoreFit() {
    // A message appears only when the score does not fit; an empty text means it fits.
    if (const std::string why = ScoreMisfit(); !why.empty()) Prompt.Notify(kErrorTitleLower, why);
}

// Saves without a message box. Observers hear ScoreNotSaved or ScoreSaved, and Dirty is cleared
// only on success.
TResult TScoringSession::SaveQuietly() {
    // Nothing past the recording's last epoch is ever written.
    const TResult r = ScoreFile.Save(std::min(Extent, EpochLimit()));
    if (!r) {
        // The file is as it was; the scores stay unsaved for the next chance.
        SaveFailed = true;
        Tell([&](IScoringObserver& o) { o.ScoreNotSaved(*this); });
        return r;
    }
    Dirty = false;
    SaveFailed = false;
    Tell([&](IScoringObserver& o) { o.ScoreSaved(*this); });
    return r;
}

TResult TScoringSession::SaveScoreFile() {
    const TResult r = SaveQuietly();
    // SaveScoreFile is SaveQuietly plus a message box on failure.
    if (!r) Prompt.Notify(kErrorTitleLower, r.Message);
    return r;
}

bool TScoringSession::LeaveRecording() {
    // With nothing unsaved, or no score file open, leaving is always allowed.
    if (!RecordingOpen || !Dirty || !ScoreFile.IsOpen()) return true;
    const TResult r = SaveQuietly();
    if (r) return true;
    // A failed save asks the user. OK drops the unsaved scores and leaves; anything else keeps the
    // recording.
    if (Prompt.Ask(kMessageTitle, r.Message + ". " + kLeaveUnsavedText, TPromptButtons::OkCancel) != TPromptAnswer::Ok)
        return false;
    ForgetUnsavedScores();
    Tell([&](IScoringObserver& o) { o.ScoreSaved(*this); });  // the caption no longer says so
    return true;
}

std::int64_t TScoringSession::RecordingEpochs() const {
    // A 3600-s recording with 10-s epochs gives 360 epochs; an epoch length of 0 gives 0.
    return RecordSeconds() > 0 ? std::max<std::int64_t>(RecordingSeconds(), 0) / RecordSeconds() : 0;
}

std::int64_t TScoringSession::EpochLimit() const {
    // With no recording open, the limit is the largest 32-bit count, so the caps that use it bind
    // only to the score file's field size.
    return RecordingOpen ? RecordingEpochs() : std::numeric_limits<std::int32_t>::max();
}

std::string TScoringSession::LengthText(std::int64_t seconds) {
    // 90061 s gives "1 Day 1 H 1 M 1 S"; negative input reads as 0.
    seconds = std::max<std::int64_t>(seconds, 0);
    return std::to_string(seconds / 86400) + " Day " + std::to_string(seconds / 3600 % 24) + " H " +
           std::to_string(seconds / 60 % 60) + " M " + std::to_string(seconds % 60) + " S";
}

TResult TScoringSession::ChangeEpochLength(std::uint32_t seconds) {
    const std::uint32_t stored = RecordSeconds();
    if (seconds == stored) return TResult::Success();
    // The range is kept in seconds so that it carries over to the new length: epochs 36 to 360 at
    // 10 s become 360 to 3600 s, which is epochs 12 to 120 at 30 s.
    const std::int64_t startSecond = Start * stored, endSecond = End * stored;
    // The new epoch count comes from the recording's length; a length of 0 seconds is divided as 1
    // so that nothing divides by zero.
    const std::int64_t epochs = std::max<std::int64_t>(RecordingSeconds(), 0) / std::max<std::uint32_t>(seconds, 1);
    if (const TResult r = ScoreFile.ChangeEpochLength(seconds, epochs); !r) {
        Prompt.Notify(kErrorTitleLower, r.Message);
        return r;
    }
    Dirty = false;  // the rewrite holds every state
    SaveFailed = false;
    // A started session restarts on the same seconds, which reconfigures the pages, rebuilds the
    // channel list and loads a page. Otherwise only the range and the summary are refreshed.
    if (Started) {
        StartScoring(startSecond, endSecond);
    } else {
        ReadScoreTimeRange(startSecond, endSecond);
        ShowHourlySummary();
    }
    return TResult::Success();
}

void TScoringSession::CloseFiles() {
    if (!RecordingOpen) return;
    // Observers hear of the closing while the files are still open.
    Tell([&](IScoringObserver& o) { o.SessionClosing(*this); });
    // Unsaved changes are saved on the way out; a failure is shown, but the files close anyway.
    if (ScoreFile.IsOpen() && Dirty) SaveScoreFile();
    ScoreFile.Close();
    FileConfig.CloseFile();
    Events.CloseEventFile();
    MarkerFile.Close();
    PageBuffers.Invalidate();
    RecordingOpen = false;
    Started = false;
}

void TScoringSession::Close() {
    // Closed makes a second call do nothing, and it makes OpenRecording refuse from then on.
    if (Closed) return;
    Closed = true;
    CloseFiles();
    Lock.Release();
    if (Registry) Registry->Remove(*this);
}

// Opens a separate reader on the same recording and copies this session's channel setup into it;
// the session's own FileConfig and page buffers stay as they are.
TResult TScoringSession::OpenOwnReader(TRecordingConfig& config, TFileConfig& reader) const {
    if (!RecordingOpen) return TResult::Failure(kCannotOpenDataFileText);
    if (const TResult r = korvalin::OpenRecording(RecordingPath(), config, reader); !r) return r;
    TRecordingReader::CopyChannelSetup(FileConfig, reader);
    return TResult::Success();
}

// ------------------------------------------------------------------ range

bool TScoringSession::RangeFromSeconds(std::int64_t startSecond, std::int64_t endSecond, std::int64_t& start,
                                       std::int64_t& end) const {
    // Seconds round down to whole epochs, and negative seconds count as 0: 3605 s at 10-s epochs
    // is epoch 360.
    const std::int64_t s = RecordSeconds();
    if (s <= 0) return false;
    start = std::max<std::int64_t>(startSecond, 0) / s;
    end = std::max<std::int64_t>(endSecond, 0) / s;
    // The range must fit the score file's 32-bit epoch count and duration.
    const std::int64_t most =
        std::min<std::int64_t>(std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::uint32_t>::max() / s);
    return end <= most;
}

void TScoringSession::ReadScoreTimeRange(std::int64_t startSecond, std::int64_t endSecond) {
    std::int64_t start = 0, end = 0;
    if (!RangeFromSeconds(startSecond, endSecond, start, end)) return;
    // The end is capped at the recording's last epoch, and the start never lies past the end.
    end = std::min(end, EpochLimit());
    Start = std::min(start, end);
    End = end;
    // Before a save, RecordCount in the header holds the range end.
    ScoreFile.Header.RecordCount = static_cast<std::int32_t>(end);
    // Nothing past Start counts as reached yet, so the extent restarts there.
    Current = Extent = Start;
    // Whole pages, so that every cell of the last page has its byte.
    ScoreFile.EnsureEpochs(static_cast<std::int64_t>(PageCount()) * Segments);
}

TResult TScoringSession::StartScoring(std::int64_t startSecond, std::int64_t endSecond) {
    if (!RecordingOpen || !CanScore()) return TResult::Failure(kCannotOpenScoreFileText);
    std::int64_t start = 0, end = 0;
    if (!RangeFromSeconds(startSecond, endSecond, start, end)) {
        // The answer to the message is not used; a range too long always fails.
        Prompt.Ask(kMessageTitle, kRangeTooLongText, TPromptButtons::OkCancel);
        return TResult::Failure(kRangeTooLongText);
    }
    const std::int64_t limit = EpochLimit();
    const std::string length = LengthText(RecordingSeconds());
    // An empty range, or a start at or past the recording's end, is refused. The message adds the
    // recording's length only in the second case.
    if (start >= end || start >= limit) {
        std::string text = kStartAfterEndText;
        if (start >= limit) text += kRecordingLengthIsText + length + kRecordingLengthEndText;
        Prompt.Ask(kMessageTitle, text, TPromptButtons::OkCancel);
        return TResult::Failure(text);
    }
    if (end > limit) {
        // The range is cut at the recording's end, or nothing starts.
        const std::string text = kEndPastRecordingText + length + ".";
        if (Prompt.Ask(kMessageTitle, text, TPromptButtons::OkCancel) != TPromptAnswer::Ok)
            return TResult::Failure(text);
        // Setting the end to limit × epoch length makes ReadScoreTimeRange land exactly on the
        // recording's last whole epoch.
        endSecond = limit * static_cast<std::int64_t>(RecordSeconds());
    }
    if (Dirty) SaveScoreFile();  // the new range moves the extent back

    // The buffers are sized before the range is read and the channel list is built. Started is set
    // before LoadPageData, which loads nothing until it is set.
    PageBuffers.Configure(Segments, static_cast<std::int32_t>(RecordSeconds()));
    PageBuffers.SizeBuffers();
    ReadScoreTimeRange(startSecond, endSecond);
    BuildChannelList();
    Started = true;
    ShowHourlySummary();
    LoadPageData();
    Tell([&](IScoringObserver& o) { o.ScoringStarted(*this); });
    return TResult::Success();
}

std::int32_t TScoringSession::PageCount() const {
    if (End <= 0) return 0;
    // This is ceiling division: End 361 with 180-epoch pages gives 3 pages.
    return static_cast<std::int32_t>(End / Segments + (End % Segments != 0 ? 1 : 0));
}

// ------------------------------------------------------------------ moves

bool TScoringSession::LoadPageData() {
    if (!Started) return false;
    // Loads the page that holds Current, bounded by End; observers hear only of a successful load.
    if (!PageBuffers.Load(static_cast<std::int32_t>(Current), static_cast<std::int32_t>(End))) return false;
    Tell([&](IScoringObserver& o) { o.PageLoaded(*this); });
    return true;
}

// Rebuilding the list marks every channel shown again, and observers get ScoringStarted so that
// they redraw everything.
bool TScoringSession::ChannelSetChanged() {
    if (!Started) return false;
    BuildChannelList();
    if (!PageBuffers.Load(static_cast<std::int32_t>(Current), static_cast<std::int32_t>(End))) return false;
    Tell([&](IScoringObserver& o) { o.ScoringStarted(*this); });
    return true;
}

void TScoringSession::ShowHourlySummary() {
    // After an automatic run, the extent covers every epoch up to RecordCount(), so the next save
    // writes them all.
    if (AutoRun) Extent = std::max<std::int64_t>(RecordCount(), 0);
    const std::int32_t channels = std::max(FileConfig.Info.ChannelCount, 0);
    // A changed channel count resizes the summary but keeps its hour count.
    if (Summary.ChannelCount != channels) Summary.Resize(Summary.HourCount, channels);
    Summary.Count(ScoreFile.Epochs(), RecordCount(), static_cast<std::int32_t>(RecordSeconds()));
    Tell([&](IScoringObserver& o) { o.SummaryChanged(*this); });
}

// Takes note of states a caller wrote into ScoreFile.Score: it grows the array, marks the session
// dirty and tells observers which epochs changed.
void TScoringSession::ScoresChanged(std::int64_t first, std::int64_t end) {
    if (end <= first) return;
    ScoreFile.EnsureEpochs(end);
    Extent = std::max(Extent, std::min(end, EpochLimit()));  // the next save reaches them
    Dirty = true;
    Tell([&](IScoringObserver& o) { o.EpochsChanged(*this, first, end); });
}

void TScoringSession::MoveTo(std::int64_t epoch) {
    const std::int64_t previous = Current;
    // Observers get the previous epoch so that they can redraw both the old and the new current
    // cell.
    Current = epoch;
    Tell([&](IScoringObserver& o) { o.CurrentSegmentChanged(*this, previous); });
}

TKeyPlan TScoringSession::KeyDown(int key, int modifiers) {
    if (!Started || !CanScore()) return {};
    TKeyPosition position;
    position.Current = Current;
    position.PageSegments = Segments;
    position.EndSegment = End;
    position.RecordCount = RecordCount();
    position.JumpSegments = kJumpSegments;
    const TKeyPlan plan = TScoreKeys::Plan(TScoreKeys::Decode(key, modifiers), position);
    // Page moves go through SelectPage, which lands on the first or last epoch of the next or
    // previous page, saves and loads. All other acting plans are applied here.
    if (plan.Acts && plan.PageMove)
        SelectPage(static_cast<std::int32_t>(plan.Target / Segments));
    else if (plan.Acts)
        ApplyKeyPlan(plan);
    return plan;
}

void TScoringSession::ApplyKeyPlan(const TKeyPlan& plan) {
    if (plan.FillEnd > plan.FillFirst) {
        ScoreFile.EnsureEpochs(plan.FillEnd);
        const std::uint8_t state =
            plan.CopiesPrevious ? FoldState(ScoreFile.Score[plan.FillFirst - 1].State()) : plan.FillState;
        // SetState changes only the low nibble. The automatic state is kept, so HandScored can
        // tell these epochs apart.
        for (std::int64_t e = plan.FillFirst; e < plan.FillEnd; ++e) ScoreFile.Score[e].SetState(state);
        Dirty = true;
        Tell([&](IScoringObserver& o) { o.EpochsChanged(*this, plan.FillFirst, plan.FillEnd); });
    }
    MoveTo(plan.Target);
    // Scoring epoch 179 moves Current to 180 and raises the extent to 180, so the next save covers
    // epochs 0 to 179.
    Extent = std::max(Extent, std::min(Current, End));

    // The page test compares the new current epoch with the page held in the buffers.
    const bool pageChanged = Current / Segments != PageBuffers.LoadedPage();
    // On passing the range's end the session refreshes the summary, saves, shows the finish
    // message and then tells observers, in that order.
    if (Current >= End) {
        ShowHourlySummary();
        SaveScoreFile();
        Prompt.Ask(kMessageTitle, kScoreFinishedText, TPromptButtons::OkCancel);
        Tell([&](IScoringObserver& o) { o.ScoringFinished(*this); });
    } else if (Current % Segments == 0) {
        SaveScoreFile();
        if (pageChanged) LoadPageData();
        ShowHourlySummary();
    } else if (pageChanged) {
        SaveAtPageChange();
        LoadPageData();
    }
}

void TScoringSession::SaveAtPageChange() {
    // Every page change saves what was scored, whatever moved the page.
    if (Dirty && ScoreFile.IsOpen()) SaveScoreFile();
}

void TScoringSession::SelectEpochInPage(std::int32_t position) {
    if (!Started) return;
    position = std::clamp(position, 0, Segments - 1);
    MoveTo(static_cast<std::int64_t>(CurrentPage()) * Segments + position);
}

void TScoringSession::SelectPage(std::int32_t page) {
    if (!Started || PageCount() <= 0) return;
    page = std::clamp(page, 0, PageCount() - 1);
    const std::int32_t now = CurrentPage();
    if (page == now) return;
    // A move forward lands on the first epoch of the new page and a move back on the last, as the
    // page keys do.
    const std::int32_t position = page > now ? 0 : Segments - 1;
    MoveTo(static_cast<std::int64_t>(page) * Segments + position);
    SaveAtPageChange();
    LoadPageData();
}

bool TScoringSession::GoToSegment(std::int64_t epoch) {
    if (!Started) return false;
    // The last epoch of the last whole page can lie past End. For example, End 361 with 180-epoch
    // pages allows epochs up to 539.
    const std::int64_t last = std::max<std::int64_t>(static_cast<std::int64_t>(PageCount()) * Segments - 1, 0);
    const std::int32_t page = CurrentPage();
    MoveTo(std::clamp<std::int64_t>(epoch, 0, last));
    // A save happens only when the page changed; a load happens only when the buffers hold another
    // page.
    if (CurrentPage() != page) SaveAtPageChange();
    if (Current / Segments != PageBuffers.LoadedPage()) return LoadPageData();
    return true;
}

// ----------------------------------------------------------- page buffers

namespace {

template <class T>
std::span<const T> Part(const std::vector<T>& buffer, std::int64_t first, std::int64_t count) {
    // Any request outside the buffer gives an empty span, never a partial one.
    if (first < 0 || count < 0 || first + count > static_cast<std::int64_t>(buffer.size())) return {};
    return std::span<const T>(buffer.data() + first, static_cast<std::size_t>(count));
}

}  // namespace

bool TScoringSession::IsFloatChannel(std::size_t adChannel) const {
    // A channel counts as float only if it is both within ADCount and in the vector, and its type
    // is 32-bit float.
    return adChannel < FileConfig.ADChannels.size() &&
           adChannel < static_cast<std::size_t>(std::max(FileConfig.Info.ADCount, 0)) &&
           FileConfig.ADChannels[adChannel].DataType == kDataFloat32;
}

std::span<const std::int16_t> TScoringSession::Samples16(std::size_t adChannel, std::int32_t slot,
                                                         std::int32_t epochs) const {
    if (adChannel >= FileConfig.ADChannels.size() || IsFloatChannel(adChannel)) return {};
    const auto& c = FileConfig.ADChannels[adChannel];
    // PageBuffers.SlotSample turns the slot and the epoch count into sample offsets at the
    // channel's rate; non-float channels read the 16-bit history.
    return Part(c.History16, PageBuffers.SlotSample(slot, c.Rate), PageBuffers.SlotSample(epochs, c.Rate));
}

std::span<const float> TScoringSession::SamplesFloat(std::size_t adChannel, std::int32_t slot,
                                                     std::int32_t epochs) const {
    if (!IsFloatChannel(adChannel)) return {};
    const auto& c = FileConfig.ADChannels[adChannel];
    return Part(c.History, PageBuffers.SlotSample(slot, c.Rate), PageBuffers.SlotSample(epochs, c.Rate));
}

std::span<const std::uint8_t> TScoringSession::OutputStates(std::size_t doChannel, std::int32_t slot,
                                                            std::int32_t epochs) const {
    if (doChannel >= FileConfig.DOChannels.size()) return {};
    const auto& c = FileConfig.DOChannels[doChannel];
    return Part(c.History, PageBuffers.SlotSample(slot, c.Rate), PageBuffers.SlotSample(epochs, c.Rate));
}

// ----------------------------------------------------------- channel list

void TScoringSession::BuildChannelList() {
    // Analog channels (derived ones included), then the digital outputs;
    // digital inputs and analog outputs have no entry.
    Channels.clear();
    // Every rebuild shows every channel again, so earlier hiding is lost.
    for (std::size_t i = 0; i < FileConfig.ADChannels.size(); ++i) {
        FileConfig.ADChannels[i].ShowChannel = 1;
        Channels.push_back(TChanConfig{ckAD, static_cast<std::int32_t>(i), 1});
    }
    for (std::size_t i = 0; i < FileConfig.DOChannels.size(); ++i) {
        FileConfig.DOChannels[i].ShowChannel = 1;
        Channels.push_back(TChanConfig{ckDO, static_cast<std::int32_t>(i), 1});
    }
}

std::string TScoringSession::ChannelText(std::size_t entry, bool names) const {
    if (entry >= Channels.size()) return {};
    const TChanConfig& e = Channels[entry];
    const auto index = static_cast<std::size_t>(e.Index);
    if (e.Kind == ckAD && index < FileConfig.ADChannels.size()) {
        const auto& c = FileConfig.ADChannels[index];
        return names ? c.Name.Str() : c.TypeName.Str();
    }
    if (e.Kind == ckDO && index < FileConfig.DOChannels.size()) return FileConfig.DOChannels[index].Name.Str();
    return {};
}

void TScoringSession::SetChannelShown(std::size_t entry, bool shown) {
    if (entry >= Channels.size()) return;
    TChanConfig& e = Channels[entry];
    const auto index = static_cast<std::size_t>(e.Index);
    if (e.Kind == ckAD && index < FileConfig.ADChannels.size()) FileConfig.ADChannels[index].ShowChannel = shown;
    if (e.Kind == ckDO && index < FileConfig.DOChannels.size()) FileConfig.DOChannels[index].ShowChannel = shown;
    // Selected mirrors ShowChannel, and ShownChannelCount counts Selected.
    e.Selected = shown ? 1 : 0;
}

std::int32_t TScoringSession::ShownChannelCount() const {
    return static_cast<std::int32_t>(
        std::count_if(Channels.begin(), Channels.end(), [](const TChanConfig& e) { return e.Selected != 0; }));
}

bool TScoringSession::AdjustTrace(std::size_t entry, TTraceAdjust adjust) {
    if (entry >= Channels.size()) return false;
    const TChanConfig& e = Channels[entry];
    const auto index = static_cast<std::size_t>(e.Index);
    const bool up = adjust == TTraceAdjust::Up, down = adjust == TTraceAdjust::Down;
    if (e.Kind == ckDO && index < FileConfig.DOChannels.size()) {
        // Digital outputs only move up or down, by 2; the zoom adjustments return false for them.
        if (!up && !down) return false;
        FileConfig.DOChannels[index].Offset += up ? 2.0f : -2.0f;
        return true;
    }
    if (e.Kind != ckAD || index >= FileConfig.ADChannels.size()) return false;
    TADChannelConfig& c = FileConfig.ADChannels[index];
    switch (adjust) {
        // Gains multiply, so ZoomIn followed by ZoomOut leaves 0.99 of the gain, not 1.
        case TTraceAdjust::ZoomIn: c.TraceGain *= 1.1f; break;
        case TTraceAdjust::ZoomOut: c.TraceGain *= 0.9f; break;
        case TTraceAdjust::Double: c.TraceGain *= 2.0f; break;
        case TTraceAdjust::Halve: c.TraceGain *= 0.5f; break;
        case TTraceAdjust::Up: c.TraceOffset += 2.0f; break;
        case TTraceAdjust::Down: c.TraceOffset -= 2.0f; break;
    }
    return true;
}

float TScoringSession::TraceScale(std::size_t adChannel) const {
    if (adChannel >= FileConfig.ADChannels.size()) return 0.0f;
    const TADChannelConfig& c = FileConfig.ADChannels[adChannel];
    // Channels of type RSP and PZA are drawn at a hundredth of their gain.
    return c.ChannelType == ctRSP || c.ChannelType == ctPZA ? c.TraceGain * 0.01f : c.TraceGain;
}

float TScoringSession::EntryOffset(std::size_t entry) const {
    if (entry >= Channels.size()) return 0.0f;
    const TChanConfig& e = Channels[entry];
    const auto index = static_cast<std::size_t>(e.Index);
    if (e.Kind == ckAD && index < FileConfig.ADChannels.size()) return FileConfig.ADChannels[index].TraceOffset;
    if (e.Kind == ckDO && index < FileConfig.DOChannels.size()) return FileConfig.DOChannels[index].Offset;
    return 0.0f;
}

// ------------------------------------------------------------------ texts

std::string TScoringSession::ElapsedTimeText(std::int64_t s) {
    // Unlike LengthText, this does not clamp negative seconds, and it uses other unit words.
    return std::to_string(s / 86400) + " Day " + std::to_string((s / 3600) % 24) + " Hour " +
           std::to_string((s / 60) % 60) + " Mim " + std::to_string(s % 60) + " Sec";
}

std::string TScoringSession::ElapsedTimeText() const {
    return ElapsedTimeText(Current * static_cast<std::int64_t>(RecordSeconds()));
}

double TScoringSession::ClockBase() const {
    // The date and time are in days, plus the current epoch's offset in days: epoch 360 at 10 s
    // adds 3600/86400, about 0.0417.
    return FileConfig.Info.StartDate + FileConfig.Info.StartTime +
           static_cast<double>(Current * static_cast<std::int64_t>(RecordSeconds())) / 86400.0;
}

std::array<std::int64_t, 3> TScoringSession::EpochNumbers(bool withinHour) const {
    std::int64_t base = Current;
    // With 10-s epochs an hour holds 360 epochs, so epoch 725 gives 5, 6 and 7. An epoch longer
    // than an hour gives perHour 0 and the absolute numbers.
    const std::int64_t perHour = RecordSeconds() > 0 ? 3600 / RecordSeconds() : 0;
    if (withinHour && perHour > 0) base = Current % perHour;
    return {base, base + 1, base + 2};
}

TScoringSession* SessionHolding(const TSessionRegistry& registry, const std::string& path) {
    // Returns the first registered session that holds the path, or null if none does.
    for (TScoringSession* s : registry.OpenSessions())
        if (s->HoldsRecording(path)) return s;
    return nullptr;
}

std::string NewestWindowOnlyText(const std::string& control, const TScoringSession* newest) {
    const std::string caption = newest ? newest->Caption() : std::string("none is open");
    return control + " works on the newest Score window (" + caption + ").";
}

std::string ReviewCaption(const std::string& caption, const TScoringSession* shown) {
    // The caption stays as it is unless a session with a recording is shown.
    if (shown == nullptr || !shown->HasRecording()) return caption;
    return caption + " -- " + shown->RecordingPath();
}

}  // namespace korvalin
