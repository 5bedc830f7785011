/*
 * Builds the controls shared by the list windows: a time group of four spin boxes that converts
 * between a day/hour/minute/second entry and a count of seconds, a read-only grid view over a
 * text-grid model, and the Extract/Append flow that picks a score file and hands the chosen range
 * to the score list. The file dialog's filter, index, extension and name are overwritten on every
 * Extract or Append call.
 */
#include "summaries/ListControls.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QSpinBox>
#include <QTableView>

#include "common/Prompt.h"
#include "widgets/FileDialog.h"
#include "widgets/TextGridModel.h"

TTimeGroup::TTimeGroup(const QString& title, QWidget* parent, int secondMax, int secondStep) : QGroupBox(title, parent) {
    auto* row = new QHBoxLayout(this);
    const int maxima[] = {100, 24, 59, secondMax};
    const char* units[] = {"d", "h", "min", "s"};
    for (int i = 0; i < 4; ++i) {
        Boxes[i] = new QSpinBox(this);
        Boxes[i]->setRange(0, maxima[i]);
        // Only the seconds box gets the custom step; the other boxes step by one.
        if (i == 3) Boxes[i]->setSingleStep(secondStep);
        row->addWidget(Boxes[i]);
        row->addWidget(new QLabel(units[i], this));
    }
}

std::int64_t TTimeGroup::Seconds() const {
    // The LL factors keep the sum in 64 bits; for example 1 d 2 h 3 min 4 s gives 86400 + 7200 +
    // 180 + 4 = 93784.
    return Boxes[0]->value() * 86400LL + Boxes[1]->value() * 3600LL + Boxes[2]->value() * 60LL + Boxes[3]->value();
}

void TTimeGroup::SetSeconds(std::int64_t s) {
    // The day maximum is raised so that a count past 100 days is not clamped. For 93784 seconds
    // the boxes read 1 d, 26 % 24 = 2 h, 1563 % 60 = 3 min and 4 s.
    Boxes[0]->setMaximum(std::max<int>(100, static_cast<int>(s / 86400)));
    Boxes[0]->setValue(static_cast<int>(s / 86400));
    Boxes[1]->setValue(static_cast<int>(s / 3600 % 24));
    Boxes[2]->setValue(static_cast<int>(s / 60 % 60));
    Boxes[3]->setValue(static_cast<int>(s % 60));
}

QTableView* MakeGridView(TTextGridModel* model, QWidget* parent) {
    auto* view = new QTableView(parent);
    view->setModel(model);
    view->verticalHeader()->setVisible(false);
    view->verticalHeader()->setDefaultSectionSize(20);
    view->horizontalHeader()->setDefaultSectionSize(80);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    model->KeepColumnsFitted(view);
    return view;
}

std::string ExtractOrAppendScores(korvalin::TScoreList& lists, TFileDialog& dialog, QWidget* raiser,
                                  korvalin::IPrompt& prompt, std::int64_t start, std::int64_t end, bool append) {
    // When nothing can be extracted, the call returns an empty text, the same as done or
    // cancelled.
    if (!lists.CanExtract()) return {};
    dialog.Filter = kScoreFileFilter;
    dialog.FilterIndex = 1;
    dialog.DefaultExt.clear();
    dialog.FileName = QString::fromStdString(lists.ScorePath());
    if (!(append ? dialog.ExecuteToAppend(raiser, korvalin::kAppendScoreTitle) : dialog.Execute(raiser))) return {};
    const std::string path = dialog.FileName.toStdString();
    if (append) {
        const std::string question = lists.AppendQuestion(path, start, end);
        // An empty question means there is nothing to confirm. Any answer but OK stops the append
        // with an empty result.
        if (!question.empty() &&
            prompt.Ask(korvalin::kMessageTitle, question, korvalin::TPromptButtons::OkCancel) != korvalin::TPromptAnswer::Ok)
            return {};
    }
    const korvalin::TResult r = append ? lists.AppendScores(path, start, end) : lists.ExtractScores(path, start, end);
    // The result converts to true on success. Its message is returned only on failure.
    return r ? std::string() : r.Message;
}
