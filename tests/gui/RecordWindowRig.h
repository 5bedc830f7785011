// A main window with its Record window open on a manual clock, a scripted
// prompt and a fresh folder for the recording's files.
#pragma once

#include <QDir>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QtTest>
#include <memory>

#include "../core/common/ScriptedPrompt.h"
#include "../core/common/TempDir.h"
#include "app/MainUnit.h"
#include "common/Clock.h"
#include "recording/DaqConfigurationPage.h"
#include "recording/DaqExperimentPage.h"
#include "recording/DaqUnit.h"
#include "recording/LiveDisplay.h"
#include "acquisition/RecordSetup.h"
#include "deprivation/SDForm.h"
#include "deprivation/SDProtocolPage.h"
#include "recording/SubjectPanel.h"

namespace korvalin::test {

struct TRecordRig {
    // Timing mode list items.
    static constexpr int kSynchronized = 0, kCascade = 1, kNoTiming = 2, kInstant = 3;

    TTempDir Dir;
    TScriptedPrompt Prompt;
    TManualClock Clock{EncodeDate(2026, 12, 12) + EncodeTime(9, 0, 0)};
    std::unique_ptr<TMainForm> Main;
    TDaqForm* Daq = nullptr;
    QStringList Notices;

    explicit TRecordRig(int subjects = 8) {
        Main = std::make_unique<TMainForm>();
        Main->RecordContext().Prompt = &Prompt;
        Main->RecordContext().Clock = &Clock;
        Main->RecordContext().BoardSeed = 7;
        Main->resize(1400, 900);
        Main->show();
        Main->RecordClick();
        Daq = Main->RecordWindow();
        Daq->SetNoticeHandler([this](const QString&, const QString& text) { Notices << text; });
        if (subjects != 32) Daq->ConfigurationPage()->SetSubjects(subjects);
        Daq->ExperimentPage()->SetFolder(QString::fromStdString(Dir.Path()));
    }

    TRecordSetup& Setup() { return Daq->Setup(); }
    TAcquisitionEngine& Engine() { return Daq->Engine(); }

    // A recording of `seconds` seconds (a multiple of 10) with the timing mode given.
    void Prepare(int seconds, int timingMode) {
        auto* page = Daq->ExperimentPage();
        page->DaysSpinner()->setValue(seconds / 86400);
        page->HoursSpinner()->setValue(seconds / 3600 % 24);
        page->MinutesSpinner()->setValue(seconds / 60 % 60);
        page->SecondsSpinner()->setValue(seconds % 60);
        page->SetTimingMode(timingMode);
    }

    // Ticks of 100 ms, as the acquisition timer gives them.
    void Advance(int ms) {
        for (int t = 0; t < ms; t += 100) {
            Clock.Advance(100);
            Daq->StepAcquisition();
        }
    }

    std::string DataFile(int subject) const {
        return Dir.File("Subject" + std::to_string(subject + 1) + "-20261212.ODF");
    }

    int CountAsked(const std::string& text) const {
        int n = 0;
        for (const auto& q : Prompt.Asked) n += q.Text == text;
        return n;
    }

    // A subject's status line as its live panel shows it.
    QString StatusLine(int subject) const { return Daq->LiveDisplay()->Panel(subject)->StatusLabel()->toolTip(); }

    // A new folder (in the rig's) for the files of the next run.
    bool UseNewFolder(const std::string& name) {
        const QString folder = QString::fromStdString(Dir.File(name));
        return QDir().mkpath(folder) && Daq->ExperimentPage()->SetFolder(folder);
    }

    // The protocol window's choice `type`, through its controls, from each
    // subject's start for an hour; with `allowance`, that "% of Time to
    // Sleep" in every block.
    bool ChooseFromStart(korvalin::TProtocolType type, const QString& allowance = QString()) {
        korvalin::gui::TSDForm* sd = Main->SDForm();
        korvalin::gui::TSDProtocolPage* p = sd->ProtocolPage();
        if (!allowance.isEmpty())
            for (int b = 0; b < p->AllowanceGrid()->rowCount(); ++b) p->AllowanceGrid()->item(b, 2)->setText(allowance);
        p->LatencySpinner(0)->setValue(0);
        p->DurationSpinner(0)->setValue(0);
        p->DurationSpinner(1)->setValue(1);
        return sd->ChooseProtocol(type);
    }

    // Run: every subject at once for `seconds`, the online state forced to
    // `state` (1 "W", 2 "N", 3 "R").
    void RunInstant(int seconds, int state) {
        Prepare(seconds, kInstant);
        Daq->ConfigurationPage()->TestStateButton(state)->click();
        Daq->RunButtonClick();
    }
};

// The text of a grid cell ("" for none).
inline QString GridText(const QTableWidget* g, int row, int column) {
    return g->item(row, column) ? g->item(row, column)->text() : QString();
}

// A recording subject's status line: the head ("Subject1 On   0 day 0:0:10")
// and the online state's name.
inline bool IsRecordingLine(const QString& line, const QString& head) {
    static const QStringList states = {"No Signal", "WAKE", "NREMS", "REMS", "Artifact"};
    if (!line.startsWith(head + "   ")) return false;
    return states.contains(line.mid(head.size() + 3));
}

// Dark pixels of an image inside a rectangle.
inline int DarkPixels(const QImage& image, const QRect& area) {
    int n = 0;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) n += qGray(image.pixel(x, y)) < 128;
    return n;
}

}  // namespace korvalin::test
