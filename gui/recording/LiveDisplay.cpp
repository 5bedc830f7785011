#include "recording/LiveDisplay.h"

#include <QCheckBox>
#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "acquisition/AcquisitionEngine.h"
#include "acquisition/RecordSetup.h"
#include "acquisition/RunTexts.h"

namespace korvalin::gui {

namespace {

// The multiplier of `steps` steps: `up` per step above 0, `down` per step
// below, so that a step back always undoes the step before it.
float StepFactor(int steps, double up, double down) {
    return static_cast<float>(steps >= 0 ? std::pow(up, steps) : std::pow(down, -steps));
}

}  // namespace

TLiveDisplay::TLiveDisplay(TRecordSetup& setup, TAcquisitionEngine& engine, QWidget* pageParent)
    : QObject(pageParent), Setup(setup), Engine(engine) {
    for (int i = 0; i < kPageCount; ++i) {
        auto* scroll = new QScrollArea(pageParent);
        scroll->setObjectName(QString("DisplayScroll%1").arg(i + 1));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto* panel = new QWidget;
        panel->setObjectName(QString("DisplayPanel%1").arg(i + 1));
        panel->setAutoFillBackground(true);
        scroll->setWidget(panel);
        DisplayTabs.push_back(scroll);
        DisplayPanels.push_back(panel);
    }
    DisplayPanels[0]->installEventFilter(this);
    // A page's view changes size without its display panel when the page's
    // scroll bar comes or goes (more or fewer rows of panels).
    for (QWidget* tab : DisplayTabs)
        if (auto* scroll = qobject_cast<QScrollArea*>(tab)) scroll->viewport()->installEventFilter(this);
    Trace.ShowSeconds = Setup.Timing.ShowLengthSeconds();
}

bool TLiveDisplay::eventFilter(QObject* watched, QEvent* event) {
    // The first display panel or any page's view resized (not by the
    // fitting itself): the panels are fitted and placed again.
    if (event->type() == QEvent::Resize && !Fitting) LayoutDisplayPanels();
    return QObject::eventFilter(watched, event);
}

void TLiveDisplay::FitPagesToView(int minHeight) {
    // Each display panel as wide as its page's view and as tall as the view
    // or the panels' least height, whichever is more. The scroll area does
    // the same when it is resized, but not when only the least height
    // changed while the page was hidden (a new subject set chosen on the
    // "Configuration" tab): the panels would keep the old subject set's
    // height and run off the page.
    Fitting = true;
    for (std::size_t p = 0; p < DisplayPanels.size(); ++p) {
        QWidget* page = DisplayPanels[p];
        if (page->minimumHeight() != minHeight) page->setMinimumHeight(minHeight);
        const auto* scroll = qobject_cast<QScrollArea*>(DisplayTabs[p]);
        if (scroll == nullptr) continue;
        const QSize view = scroll->viewport()->size();
        const QSize fit(view.width(), std::max(view.height(), minHeight));
        if (view.width() > 0 && page->size() != fit) page->resize(fit);
    }
    Fitting = false;
}

void TLiveDisplay::CreateDisplayPanels() {
    for (TSubjectPanel* p : Panels) delete p;
    Panels.clear();
    ChannelSteps.clear();
    const int n = Setup.SubjectCount();
    Panels.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        auto* panel = new TSubjectPanel(i, DisplayPanels[0]);
        connect(panel, &TSubjectPanel::OnClicked, this, &TLiveDisplay::OnClicked);
        connect(panel, &TSubjectPanel::OffClicked, this, &TLiveDisplay::OffClicked);
        connect(panel, &TSubjectPanel::StimClicked, this, &TLiveDisplay::StimClicked);
        connect(panel, &TSubjectPanel::ImageClicked, this, &TLiveDisplay::ImageClicked);
        connect(panel, &TSubjectPanel::ImageDoubleClicked, this, &TLiveDisplay::ImageDoubleClicked);
        panel->SetSEFShown(SEFShown);
        panel->show();
        Panels.push_back(panel);
    }
    LayoutDisplayPanels();
    // A new subject set is shown from its first panels, not from where the
    // old set's pages were scrolled to.
    for (QWidget* tab : DisplayTabs)
        if (auto* scroll = qobject_cast<QScrollArea*>(tab)) scroll->verticalScrollBar()->setValue(0);
}

void TLiveDisplay::LayoutDisplayPanels() {
    const int n = static_cast<int>(Panels.size());
    LastGrid = ComputePanelGrid(n, Pages, Columns);
    int channels = 1;
    for (const auto& s : Setup.Subjects()) channels = std::max(channels, static_cast<int>(s.ADChannels.size()));
    const int minHeight = MinimumPageHeight(LastGrid, channels);
    FitPagesToView(minHeight);
    const int w = DisplayPanels[0]->width();
    const int h = std::max(DisplayPanels[0]->height(), minHeight);
    // Panels take no more stretch than their traces have room for.
    if (DisplayPanels[0]->isVisible()) {
        ShownPanelWidth = PlacePanel(LastGrid, 0, w, h).Width;
        if (const int most = MaxStretchSteps(ShownPanelWidth); StretchSteps > most) {
            StretchSteps = most;
            Trace.XZoom = StepFactor(StretchSteps, 1.025, 0.975);
        }
    }
    for (int i = 0; i < n; ++i) {
        const TPanelPlace place = PlacePanel(LastGrid, i, w, h);
        TSubjectPanel* panel = Panels[static_cast<std::size_t>(i)];
        QWidget* page = DisplayPanels[static_cast<std::size_t>(std::clamp(place.Page, 0, kPageCount - 1))];
        if (panel->parentWidget() != page) {
            panel->setParent(page);
            panel->show();
        }
        panel->Place(QRect(place.Left, place.Top, place.Width, place.Height), StimShown);
    }
    DrawTraces();
}

void TLiveDisplay::ResetForScan() {
    Trace.YZoom = kStartYZoom;
    Trace.XZoom = 1.0f;
    StretchSteps = OldScaleSteps = 0;
    Trace.ShowFFT = true;
}

QString TLiveDisplay::StatusText(const TFileConfig& s) {
    return QString::fromStdString(StatusLineText(s.Info.SubjectName.Str(), s.RecordingActive ? "On" : "Off",
                                                 s.SecondsRecorded));
}

void TLiveDisplay::RefreshStatus(int subject) {
    if (subject < 0 || subject >= PanelCount() || subject >= Setup.SubjectCount()) return;
    Panels[static_cast<std::size_t>(subject)]->SetStatusText(QString::fromStdString(StatusLine(subject)));
}

void TLiveDisplay::RefreshAllStatus() {
    for (int i = 0; i < PanelCount(); ++i) RefreshStatus(i);
}

std::string TLiveDisplay::StatusLine(int subject) const {
    if (StatusSource) {
        std::string line = StatusSource(subject);
        if (!line.empty()) return line;
    }
    return Engine.StatusLine(subject);
}

void TLiveDisplay::DrawTraces() {
    const auto& subjects = Setup.Subjects();
    const int n = std::min(PanelCount(), static_cast<int>(subjects.size()));
    Trace.Recording = Engine.Recording();
    for (int i = 0; i < n; ++i) {
        TSubjectPanel* panel = Panels[static_cast<std::size_t>(i)];
        panel->DrawTraces(subjects[static_cast<std::size_t>(i)], Trace);
        panel->SetStatusText(QString::fromStdString(StatusLine(i)));
        if (SEFShown && Engine.Recording()) panel->SetSEFText(QString::fromStdString(Engine.SEFLabel(i)));
        panel->Image()->update();
    }
}

// ------------------------------------------------------------------ options

void TLiveDisplay::ScaleY(float factor, const QString& type) {
    const int step = factor < 1.0f ? 1 : -1;
    const std::string typeName = type.toStdString();
    const bool all = type == "ALL";
    bool oldSubject = false;
    auto& subjects = Setup.Subjects();
    for (std::size_t i = 0; i < subjects.size(); ++i) {
        auto& s = subjects[i];
        if (s.Info.VersionCode <= 2100) {
            oldSubject = true;
            continue;
        }
        for (std::size_t k = 0; k < s.ADChannels.size(); ++k) {
            auto& ch = s.ADChannels[k];
            if (!all && ch.TypeName.Str() != typeName) continue;
            TScaleSteps& st = ChannelSteps[{static_cast<int>(i), static_cast<int>(k)}];
            if (st.Steps == 0 || st.Set != ch.ShowScale) st = TScaleSteps{ch.ShowScale, ch.ShowScale, 0};
            st.Steps = std::clamp(st.Steps + step, -kScaleSteps, kScaleSteps);
            ch.ShowScale = st.Base * StepFactor(st.Steps, 0.95, 1.05);
            st.Set = ch.ShowScale;
        }
    }
    if (oldSubject) {
        OldScaleSteps = std::clamp(OldScaleSteps + step, -kScaleSteps, kScaleSteps);
        Trace.YZoom = kStartYZoom * StepFactor(OldScaleSteps, 0.95, 1.05);
    }
    DrawTraces();
}

int TLiveDisplay::MaxStretchSteps(int panelWidth) {
    // The traces end at (panel width - 140) x stretch; the panel's border
    // is at panel width - 1.
    const double room = panelWidth - 2;
    const double trace = panelWidth - 140;
    if (trace <= 0) return 0;
    int steps = 0;
    while (steps < kStretchSteps && trace * std::pow(1.025, steps + 1) <= room) ++steps;
    return steps;
}

void TLiveDisplay::ScaleX(float factor) {
    // Until the panels have been laid out on a shown page their width is
    // not known; the drawing keeps the traces on the panel meanwhile.
    const int most = ShownPanelWidth > 0 ? MaxStretchSteps(ShownPanelWidth) : kStretchSteps;
    StretchSteps = std::clamp(StretchSteps + (factor > 1.0f ? 1 : -1), -kStretchSteps, most);
    Trace.XZoom = StepFactor(StretchSteps, 1.025, 0.975);
    DrawTraces();
}

void TLiveDisplay::SetShowFFT(bool show) {
    Trace.ShowFFT = show;
    DrawTraces();
}

void TLiveDisplay::SetShowSEF(bool show) {
    SEFShown = show;
    Engine.SetShowSEF(show);
    for (TSubjectPanel* p : Panels) p->SetSEFShown(show);
}

void TLiveDisplay::SetPageCount(int pages) {
    Pages = std::clamp(pages, 1, kPageCount);
    emit PageCountChanged(Pages);
    LayoutDisplayPanels();
}

void TLiveDisplay::SetColumnChoice(int columns) {
    Columns = columns >= 1 && columns <= 4 ? columns : kAutoColumns;
    LayoutDisplayPanels();
}

void TLiveDisplay::SetShowSeconds(int seconds) {
    Trace.ShowSeconds = std::clamp(seconds, 1, 60);
    DrawTraces();
}

void TLiveDisplay::SetStimulationShown(bool shown) {
    if (StimShown == shown) return;
    StimShown = shown;
    LayoutDisplayPanels();
}

}  // namespace korvalin::gui
