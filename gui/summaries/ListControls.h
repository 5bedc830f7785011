// Controls shared by the score/SEF list window and the stimulation summary
// window: a day/hour/minute/second time group and a read-only grid view.
#pragma once

#include <QGroupBox>
#include <array>
#include <cstdint>
#include <string>

#include "summaries/ScoreList.h"

class QSpinBox;
class QTableView;
class TTextGridModel;
class QWidget;
class TFileDialog;

namespace korvalin {
class IPrompt;
}

class TTimeGroup : public QGroupBox {
    Q_OBJECT
public:
    // Days 0..100, hours 0..24, minutes and seconds 0..59 (seconds step `secondStep`, up to `secondMax`).
    TTimeGroup(const QString& title, QWidget* parent = nullptr, int secondMax = 59, int secondStep = 1);
    std::int64_t Seconds() const;
    void SetSeconds(std::int64_t seconds);
    std::array<QSpinBox*, 4> Boxes{};  // day, hour, minute, second
};

// A table view over a model whose row 0 is the heading.
QTableView* MakeGridView(TTextGridModel* model, QWidget* parent);

// The file filter of score files in both list windows.
inline constexpr char kScoreFileFilter[] = "Score Data File (*.SLP)|*.SLP|Old Score File (*.SCR)|*.SCR";

// "Extract" (append false) and "Append" (append true) of both list windows:
// the listed score file's range start..end into a score file chosen in
// `dialog`, shown as a dialog of `raiser`'s window. Append does not replace
// the file chosen: its dialog does not ask to, and `prompt` asks what it
// does instead (which epochs go to the end of which file, and whether the
// score would still fit its recording). Returns the refusal's text, empty
// when done or cancelled.
std::string ExtractOrAppendScores(korvalin::TScoreList& lists, TFileDialog& dialog, QWidget* raiser,
                                  korvalin::IPrompt& prompt, std::int64_t start, std::int64_t end, bool append);
