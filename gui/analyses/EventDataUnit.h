// The "Event Data" window: the stimulation events of the newest Score
// window's recording as on/off pairs; a click on a row (or moving to it
// with the keyboard) takes the Score window to the event's epoch and
// outlines the event there. Cleared when that Score window closes or opens
// another recording.
#pragma once

#include <QWidget>
#include <vector>
#include <memory>

#include "analyses/ReviewCaption.h"
#include "analyses/EventPairs.h"
#include "analyses/ReviewTarget.h"

class QTableWidget;

class TEventDataForm : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 300;
    static constexpr int kHeight = 400;

    TEventDataForm(QWidget* parent, korvalin::TSessionRegistry& registry);

    void Attach(TScoringForm& form) { Target.Attach(form); }
    // The session this window works on (the newest Score window's), or null.
    korvalin::TScoringSession* Followed() const { return Target.Session(); }
    // Fills the table from the followed session's event log.
    void ShowEvents();
    // Jumps to the event of table row `row` (1 .. events); other rows do nothing.
    bool JumpToRow(int row);

    const std::vector<korvalin::TEventRow>& Rows() const { return Events; }
    QTableWidget* DataSG() const { return Table; }
    // The last jump (for the Score window's event box).
    const korvalin::TEventJump& LastJump() const { return Jumped; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Clear();

    TReviewTarget Target;
    std::vector<korvalin::TEventRow> Events;
    korvalin::TEventJump Jumped;
    QTableWidget* Table = nullptr;
    std::unique_ptr<TReviewCaption> Named;
};
