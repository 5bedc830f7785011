#include "recording/LiveDisplay.h"

#include <QCheckBox>
#include <QEvent>
#include <QScrollArea>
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
    Trace.ShowSeconds = Setup.Timing.ShowLengthSeconds();
}

bool TLiveDisplay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == DisplayPanels[0] && event->type() == QEvent::Resize) LayoutDisplayPanels();
    return QObject::eventFilter(watched, event);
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
}

void TLiveDisplay::LayoutDisplayPanels() {
    const int n = static_cast<int>(Panels.size());
    LastGrid = ComputePanelGrid(n, Pages, Columns);
    int channels = 1;
    for (const auto& s : Setup.Subjects()) channels = std::max(channels, static_cast<int>(s.ADChannels.size()));
    const int minHeight = MinimumPageHeight(LastGrid, channels);
    for (QWidget* page : DisplayPanels)
        if (page->minimumHeight() != minHeight) page->setMinimumHeight(minHeight);
    const int w = DisplayPanels[0]->width();
    const int h = std::max(DisplayPanels[0]->height(), minHeight);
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

void TLiveDisplay::ScaleX(float factor) {
    StretchSteps = std::clamp(StretchSteps + (factor > 1.0f ? 1 : -1), -kStretchSteps, 0);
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
