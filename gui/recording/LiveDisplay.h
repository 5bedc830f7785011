// The Record window's live pages: up to four display pages holding one
// live panel per subject, laid out by the page count and the column choice,
// and drawn once per tick that processed new seconds.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "recording/PanelLayout.h"
#include "recording/SubjectPanel.h"

class QWidget;

namespace korvalin {
class TRecordSetup;
class TAcquisitionEngine;
}  // namespace korvalin

namespace korvalin::gui {

class TLiveDisplay : public QObject {
    Q_OBJECT
public:
    static constexpr int kPageCount = 4;
    static constexpr float kStartYZoom = 200.0f;

    TLiveDisplay(TRecordSetup& setup, TAcquisitionEngine& engine, QWidget* pageParent);

    // DisplayPanel1 ... DisplayPanel4: the client areas of the display pages.
    QWidget* DisplayPanel(int page) const { return DisplayPanels[static_cast<std::size_t>(page)]; }
    // The page itself: a scroll area around its display panel, which grows
    // taller than the page when the panels would be too short for traces.
    QWidget* DisplayTab(int page) const { return DisplayTabs[static_cast<std::size_t>(page)]; }

    // Rebuilds one panel per subject (after the subject list changed).
    void CreateDisplayPanels();
    // Places the panels on the pages; clears and redraws them.
    void LayoutDisplayPanels();
    // Every panel's traces, bars, status line and SEF line.
    void DrawTraces();
    // The status line of one subject, or of every subject.
    void RefreshStatus(int subject);
    // Where a subject's status line comes from besides the engine: the
    // online control's line while it has one (empty: the engine's line).
    void SetStatusSource(std::function<std::string(int)> source) { StatusSource = std::move(source); }
    std::string StatusLine(int subject) const;
    void RefreshAllStatus();

    // The scan's start: vertical scale 200, horizontal scale 1, spectra on.
    void ResetForScan();

    // ---- display options
    int PanelCount() const { return static_cast<int>(Panels.size()); }
    TSubjectPanel* Panel(int subject) const { return Panels.at(static_cast<std::size_t>(subject)); }
    const TPanelGrid& Grid() const { return LastGrid; }
    const TTraceOptions& Options() const { return Trace; }
    int PageCount() const { return Pages; }
    int ColumnChoice() const { return Columns; }
    bool ShowSEF() const { return SEFShown; }
    bool StimulationShown() const { return StimShown; }
    // "Y ++" (factor 0.95) and "Y --" (1.05): one step of the common scale
    // of subjects of old files, and of the show scale of every channel of
    // the type (or of every channel for "ALL") of the others. Steps are
    // counted from the scale last set elsewhere: steps back return to it
    // exactly, and at most kScaleSteps are taken either way.
    void ScaleY(float factor, const QString& type);
    // "X ++" (1.025) and "X --" (0.975): one step of the horizontal stretch,
    // from 0.975^kStretchSteps up to the widest stretch that keeps the
    // traces on their panels (MaxStretchSteps of the panels' width; the
    // spectrum bars give way to the traces); steps back return exactly.
    void ScaleX(float factor);
    static constexpr int kScaleSteps = 45;
    static constexpr int kStretchSteps = 28;
    // The most "X ++" steps (at most kStretchSteps) whose stretched traces,
    // ending at (width - 140) x 1.025^steps, stay inside a panel of this
    // width (its border at width - 1).
    static int MaxStretchSteps(int panelWidth);
    void SetShowFFT(bool show);
    void SetShowSEF(bool show);
    void SetPageCount(int pages);  // 1-4
    void SetColumnChoice(int columns);  // 1-4 or kAutoColumns
    void SetShowSeconds(int seconds);   // 1-60
    void SetStimulationShown(bool shown);

    // The status line of a subject: its name, " On   " or " Off   " and the
    // time recorded as "d day h:m:s".
    static QString StatusText(const TFileConfig& subject);

signals:
    void PageCountChanged(int pages);
    void OnClicked(int subject);
    void OffClicked(int subject);
    void StimClicked(int subject, bool checked);
    void ImageClicked(int subject);
    void ImageDoubleClicked(int subject);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FitPagesToView(int minHeight);

    std::function<std::string(int)> StatusSource;
    TRecordSetup& Setup;
    TAcquisitionEngine& Engine;
    std::vector<QWidget*> DisplayPanels;
    std::vector<QWidget*> DisplayTabs;
    std::vector<TSubjectPanel*> Panels;
    TTraceOptions Trace;
    // Steps of the stretch and of the old files' scale from their start,
    // and of each channel's show scale (subject, channel) from the value
    // it had when stepping began.
    struct TScaleSteps {
        double Base = 0;
        double Set = 0;
        int Steps = 0;
    };
    std::map<std::pair<int, int>, TScaleSteps> ChannelSteps;
    int StretchSteps = 0;
    int ShownPanelWidth = 0;  // of the panels last laid out on a shown page
    int OldScaleSteps = 0;
    TPanelGrid LastGrid;
    int Pages = 1;
    int Columns = 2;
    bool SEFShown = false;
    bool StimShown = false;
    bool Fitting = false;  // the display panels are being sized to their pages
};

}  // namespace korvalin::gui
