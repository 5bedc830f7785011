// The Score window: one recording opened with its companions, scored by
// keys epoch by epoch. It reads the user's input into its scoring session,
// calls it and draws what the session holds: the page overview (one small
// cell per epoch in its state's colour), the traces of the previous,
// current and next epoch, the epoch numbers and time label, the track bars,
// the channel list with its display buttons and channel buttons, the colour
// options and the hourly summary with Copy and Save.
//
// The window receives every scoring key first, whichever of its controls
// has the focus, and takes the focus back after each button.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "scoring/ScorePainter.h"
#include "scoring/ScoringSession.h"
#include "scoring/SpectraRun.h"
#include "scoring/SpectralFile.h"

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class QRadioButton;
class QSlider;
class QTabWidget;
class TFileDialog;
class TMessagePrompt;
class TScoreChannelPage;
class TScoreColourPage;
class TScoreImage;
class TScoreSummaryPage;

namespace korvalin {
class IPrompt;
class TSessionRegistry;
}  // namespace korvalin

class TScoringForm : public QWidget, private korvalin::IScoringObserver {
    Q_OBJECT
public:
    static constexpr int kChannelButtons = 32;
    static constexpr int kScorePanelHeight = 100;
    static constexpr int kInfoPanelWidth = 300;

    // A Score window for the main window's MDI area. `screenWidth` sets the
    // page size and the overview cells (0: the width of the primary screen).
    // The prompt and the registry must outlive the window.
    TScoringForm(QWidget* parent, korvalin::IPrompt& prompt, korvalin::TSessionRegistry& registry,
                 int screenWidth = 0);
    ~TScoringForm() override;

    // ---- opening
    // "&Score" and File > Open: asks for a recording; a cancelled dialog
    // closes the window. True when a recording was opened.
    bool OpenRecordingDialog();
    // A recording open in another Score window is not opened again: that
    // window comes in front (and this one closes when it has none open).
    bool OpenRecording(const QString& path);
    // The main window's shared dialogs (otherwise the window's own).
    void SetFileDialogs(TFileDialog* open, TFileDialog* save);
    TFileDialog& OpenDialog();
    TFileDialog& SaveDialog();
    // Called after every opened recording: the score configuration's place.
    // Without one the window starts manual scoring over the whole recording.
    void SetConfigurationHandler(std::function<void(TScoringForm&)> handler) { Configure = std::move(handler); }
    // The "Score Config" button: brings the score configuration back
    // (enabled while a recording is open and a handler is set).
    void SetConfigurationReturn(std::function<void(TScoringForm&)> handler);
    // A double click on the expanded trace picture opens the detail view.
    void SetDetailViewHandler(std::function<void()> handler) { DetailView = std::move(handler); }
    void ScoreConfigClick();
    // "Manual Score" over [startSecond, endSecond) of the recording.
    bool StartScoring(std::int64_t startSecond, std::int64_t endSecond);
    // Makes this window the task window in front of the main window (back
    // from minimised) with the focus on it: the keys then score its
    // recording.
    void BringToFront();

    korvalin::TScoringSession& Session() { return *Scoring; }
    // The window's questions: each brings the window in front first, so that
    // a question about its recording never comes with another in front.
    korvalin::IPrompt& MessagePrompt();
    const TScoreViewOptions& View() const { return Options; }
    const korvalin::TOverviewGeometry& OverviewGeometry() const { return Painter.Geometry(); }
    int ScreenWidth() const { return Screen; }

    // ---- view
    void SetColourScheme(int scheme);  // "Option 1" .. "Option 3"
    void ChangeColours();              // "Change"
    void LayoutPanels();
    void PlaceChannelButtons();
    void RedrawPage();
    void DrawTraces();
    void DrawEventBox(std::int64_t startMs, std::int64_t endMs);
    // Marks an analysis draws on the traces of the current epoch (the
    // respiration window's breath markers); the traces are redrawn.
    void SetTraceMarkerSource(TTraceMarkerSource source);
    // The video cursor: a line on the traces `offsetMs` from the start of
    // the current epoch (none beyond the previous and next epoch).
    void DrawVideoCursor(std::int64_t offsetMs);
    void EraseVideoCursor();
    int VideoCursorX() const;
    bool VideoCursorDrawn() const { return VideoCursorX() >= 0; }
    QString ElapsedTimeText() const;
    QString RealTimeText() const;
    QString CurrentTimeText();
    QString TimeText() const { return LastTimeText; }
    void TimeButtonClick();
    void SetEpochNumbering(bool withinHour);  // "H" or "T"
    void SetWideMargin(bool wide);            // "Wide" or "Narrow"
    void SetSpectraShown(bool shown);         // "FFT"

    // ---- channel list
    void ChannelListClick(int entry);
    void ShowChannelClick(bool show);  // "Show Ch" / "Hide Ch"
    void AdjustTraceClick(korvalin::TTraceAdjust adjust);
    void SetChannelNames(bool names);  // "Name" / "Type"
    void ShowSEFLabels(bool shown);
    void ChannelButtonClick(int entry);

    // ---- spectra
    korvalin::TSpectralFile& SpectralFile() { return Spectral; }
    const korvalin::TSpectraRun& SpectraRun() const { return Spectra; }
    // The score configuration's message line about the spectral file.
    QString SpectraMessage() const { return SpectraLine; }
    // Opens the recording's spectral file for reading.
    void OpenSpectraFile();
    // "Auto FFT" with the configuration's settings; the new file is opened
    // and drawn.
    korvalin::TSpectraOutcome ComputeSpectra(const korvalin::TSpectraSettings& settings,
                                             const korvalin::TProgressCallback& progress);
    // The spectra of the loaded pages, then the drawing.
    void ReadSpectraPage();
    // The spectra of the previous, current and next epoch and the SEF labels.
    void DrawSpectra();
    void FFTZoomClick(bool in);        // x 1.1 / x 0.9 for every channel
    void ShowFFTClick(bool show);      // "Show FFT" / "Hide FFT" of the selected channel
    void FFTBinsChange(int bins);      // "FFT Bins" of the selected channel
    // A long analysis works on this window: it takes no input and stays open.
    void SetBusy(bool busy);
    bool IsBusy() const { return Busy; }
    int SelectedChannel() const { return Selected; }

    // ---- hourly summary
    void ShowHourlySummary();
    void CopySummary();
    void SaveSummary();
    bool SaveSummaryTo(const QString& path);

    // ---- controls
    TScoreImage* CompressedImage() const { return Overview; }
    TScoreImage* ExpandedImage() const { return Traces; }
    TScoreImage* FFTImage() const { return Spectrum; }
    QWidget* ExpandedImagePanel() const { return TracePanel; }
    QSlider* SegmentTrackBar() const { return SegmentBar; }
    QSlider* PageTrackBar() const { return PageBar; }
    QLabel* CurrentStaticText() const { return TimeLabel; }
    QPushButton* TimeButton() const { return TimeBtn; }
    QLabel* PSegmentLabel() const { return EpochLabels[0]; }
    QLabel* CSegmentLabel() const { return EpochLabels[1]; }
    QLabel* NSegmentLabel() const { return EpochLabels[2]; }
    QRadioButton* TotalSegmentRadioButton() const { return TotalRadio; }
    QRadioButton* HourSegmentRadioButton() const { return HourRadio; }
    QRadioButton* NarrowMarginRadioButton() const { return NarrowRadio; }
    QRadioButton* WideMarginRadioButton() const { return WideRadio; }
    QCheckBox* FFTCheckBox() const { return FFTBox; }
    QFrame* KeyPanel() const { return Keys; }
    QLabel* SEFLabel(int i) const { return SEFLabels[static_cast<std::size_t>(i)]; }
    QPushButton* ChannelButton(int i) const { return ChannelButtons[static_cast<std::size_t>(i)]; }
    QTabWidget* InfoPanel() const { return Info; }
    TScoreChannelPage* ChannelPage() const { return Channels; }
    TScoreColourPage* ColourPage() const { return Colours; }
    TScoreSummaryPage* SummaryPage() const { return Summary; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // IScoringObserver
    void RecordingOpened(korvalin::TScoringSession& session) override;
    void ScoringStarted(korvalin::TScoringSession& session) override;
    void PageLoaded(korvalin::TScoringSession& session) override;
    void EpochsChanged(korvalin::TScoringSession& session, std::int64_t first, std::int64_t end) override;
    void CurrentSegmentChanged(korvalin::TScoringSession& session, std::int64_t previous) override;
    void SummaryChanged(korvalin::TScoringSession& session) override;
    void ScoreSaved(korvalin::TScoringSession& session) override;
    void ScoreNotSaved(korvalin::TScoringSession& session) override;
    // The session's caption on the window and its MDI frame.
    void ShowCaption();

    void BuildScorePanel();
    void BuildTracePanel();
    void BuildInfoPanel();
    void ConnectControls();
    void WatchKeys(QWidget* root);
    // A scoring key: true when the session acted on it.
    bool ScoreKey(int key, int modifiers);
    void CloseWindow();
    void RebuildChannelList();
    void ShowEpochLabels();
    void ShowTrackBars();
    void ShowTimeText();
    void PaintLabels();
    void RefreshImages();
    bool OnCurrentPage(std::int64_t epoch) const;
    void SegmentTrackBarChange(int position);
    void PageTrackBarChange(int page);
    void Refocus();
    // The analog channel of a channel-list entry; -1 for other entries.
    int ADChannelOf(int entry) const;
    void ShowFFTBins();

    korvalin::IPrompt& Prompt;
    korvalin::TSessionRegistry& Registry;
    std::unique_ptr<TMessagePrompt> InFrontPrompt;
    int Screen;
    std::unique_ptr<korvalin::TScoringSession> Scoring;
    TScoreViewOptions Options;
    TScorePainter Painter;
    std::function<void(TScoringForm&)> Configure;
    std::function<void()> DetailView;
    std::function<void(TScoringForm&)> ConfigureAgain;
    void ShowConfigButton();
    std::unique_ptr<TFileDialog> OwnOpen, OwnSave;
    TFileDialog* OpenDlg = nullptr;
    TFileDialog* SaveDlg = nullptr;
    std::int64_t DrawnPage = -1;
    int Selected = 0;
    bool ElapsedShown = true;
    QString LastTimeText;
    korvalin::TSpectralFile Spectral;
    korvalin::TSpectraRun Spectra;
    QString SpectraLine;
    bool Busy = false;

    // controls
    TScoreImage* Overview = nullptr;
    QWidget* ScorePanel = nullptr;
    QFrame* Keys = nullptr;
    std::array<QLabel*, 3> KeyLabels{};  // Wake, NREMS, REMS
    QLabel* KeyHelp = nullptr;
    QLabel* KeyMoves = nullptr;
    QLabel* TimeLabel = nullptr;
    QPushButton* TimeBtn = nullptr;
    QRadioButton *TotalRadio = nullptr, *HourRadio = nullptr, *NarrowRadio = nullptr, *WideRadio = nullptr;
    QCheckBox* FFTBox = nullptr;
    QSlider* SegmentBar = nullptr;
    QSlider* PageBar = nullptr;
    QWidget* LabelStrip = nullptr;
    std::array<QLabel*, 3> EpochLabels{};
    QWidget* TracePanel = nullptr;
    TScoreImage* Traces = nullptr;
    TScoreImage* Spectrum = nullptr;
    std::array<QLabel*, 4> SEFLabels{};
    std::array<QPushButton*, kChannelButtons> ChannelButtons{};
    QTabWidget* Info = nullptr;
    TScoreChannelPage* Channels = nullptr;
    TScoreColourPage* Colours = nullptr;
    TScoreSummaryPage* Summary = nullptr;
};
