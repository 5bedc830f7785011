// The Score window's files: the recording asked for and opened (then the
// score configuration, or manual scoring over the whole recording), the
// "Score Config" button, the window closed with every file saved and
// closed, and the hourly summary copied or saved.
#include "scoring/ScoringUnit.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMdiSubWindow>
#include <QPushButton>

#include "common/Prompt.h"
#include "scoring/ScoreChannelPage.h"
#include "scoring/ScoreSummaryPage.h"
#include "scoring/ScoringTexts.h"
#include "widgets/FileDialog.h"

using namespace korvalin;

void TScoringForm::SetFileDialogs(TFileDialog* open, TFileDialog* save) {
    OpenDlg = open ? open : OwnOpen.get();
    SaveDlg = save ? save : OwnSave.get();
}

TFileDialog& TScoringForm::OpenDialog() { return *OpenDlg; }

TFileDialog& TScoringForm::SaveDialog() { return *SaveDlg; }

bool TScoringForm::OpenRecordingDialog() {
    TFileDialog& dialog = OpenDialog();
    dialog.FileName.clear();
    dialog.DefaultExt = kRecordingDefaultExtension;
    dialog.Filter = kRecordingFilter;
    dialog.FilterIndex = 1;
    Channels->VideoOnBitBtn->setEnabled(false);
    if (!dialog.Execute(this)) {
        ShowTimeText();
        CloseWindow();
        return false;
    }
    return OpenRecording(dialog.FileName);
}

namespace {

// The Score window of a session, wherever it is shown.
TScoringForm* WindowOf(const TScoringSession* session) {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* form = qobject_cast<TScoringForm*>(top); form && &form->Session() == session) return form;
        for (TScoringForm* form : top->findChildren<TScoringForm*>())
            if (&form->Session() == session) return form;
    }
    return nullptr;
}

}  // namespace

bool TScoringForm::OpenRecording(const QString& path) {
    // One window scores a recording: the one that has it open comes in front.
    if (TScoringSession* holder = SessionHolding(Registry, path.toStdString()); holder && holder != Scoring.get()) {
        if (TScoringForm* other = WindowOf(holder)) {
            other->BringToFront();
            if (!Scoring->HasRecording()) CloseWindow();
            return false;
        }
    }
    const bool opened = Scoring->OpenRecording(path.toStdString()).Ok;
    if (opened) {
        if (Configure)
            Configure(*this);
        else
            StartScoring(0, Scoring->RecordingSeconds());
    }
    ShowTimeText();
    return opened;
}

void TScoringForm::SetConfigurationReturn(std::function<void(TScoringForm&)> handler) {
    ConfigureAgain = std::move(handler);
    ShowConfigButton();
}

void TScoringForm::ShowConfigButton() {
    Channels->ScoreConfigButton->setEnabled(ConfigureAgain != nullptr && Scoring->HasRecording());
}

void TScoringForm::ScoreConfigClick() {
    if (ConfigureAgain && Scoring->HasRecording()) ConfigureAgain(*this);
}

bool TScoringForm::StartScoring(std::int64_t startSecond, std::int64_t endSecond) {
    return Scoring->StartScoring(startSecond, endSecond).Ok;
}

void TScoringForm::CloseWindow() {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->close();
    else
        close();
}

void TScoringForm::closeEvent(QCloseEvent* event) {
    // An analysis running on this window finishes or is cancelled first.
    if (Busy) {
        event->ignore();
        return;
    }
    // Scores a failed save left unsaved are given up only with the user's OK.
    if (!Scoring->LeaveRecording()) {
        event->ignore();
        return;
    }
    Scoring->Close();  // saves unsaved scores and closes every file
    Spectral.Close();
    event->accept();
}

void TScoringForm::ShowHourlySummary() { Scoring->ShowHourlySummary(); }

void TScoringForm::CopySummary() {
    QGuiApplication::clipboard()->setText(QString::fromStdString(Scoring->Summary.GridText(Summary->Percent())));
    Prompt.Ask(kMessageTitle, kSummaryCopiedText, TPromptButtons::OkCancel);
}

void TScoringForm::SaveSummary() {
    TFileDialog& dialog = SaveDialog();
    dialog.FileName = QString::fromStdString(Scoring->BasePath());
    dialog.DefaultExt = kSummaryDefaultExtension;
    dialog.Filter = kSummaryFilter;
    dialog.FilterIndex = 1;
    if (dialog.Execute(this)) SaveSummaryTo(dialog.FileName);
}

bool TScoringForm::SaveSummaryTo(const QString& path) {
    const TResult r = Scoring->Summary.Table(Summary->Percent(), Scoring->RecordingPath())
                          .Save(path.toStdString(), Scoring->Companions().Inputs());
    if (!r) Prompt.Notify(kErrorTitleLower, r.Message);
    return r.Ok;
}
