/*
 * Builds the Event Data window around a fixed-size table whose row 0 holds headings and rows 1..n
 * the paired events of the followed session. ShowEvents rebuilds Events from the session's event
 * log and the table from Events. JumpToRow maps a row back to Events[row - 1], moves the session
 * to its epoch and, when the jump carries a box, has the Score form draw it. Clear empties Events,
 * the last jump and the cells, and runs when the review target resets.
 */
#include "analyses/EventDataUnit.h"

#include <QEvent>
#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

#include "scoring/ScoringUnit.h"

using namespace korvalin;

TEventDataForm::TEventDataForm(QWidget* parent, TSessionRegistry& registry)
    : QWidget(parent, Qt::Window), Target(registry, nullptr) {
    setObjectName("EventDataForm");
    setWindowTitle("Event Data");
    Named = std::make_unique<TReviewCaption>(*this, registry);  // the caption names the recording shown
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    // Starts with 100 rows; ShowEvents only ever grows this, to the event count plus the heading
    // row.
    Table = new QTableWidget(100, 5, this);
    Table->setObjectName("DataSG");
    Table->horizontalHeader()->hide();
    Table->verticalHeader()->hide();
    Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Table->setSelectionBehavior(QAbstractItemView::SelectRows);
    Table->setSelectionMode(QAbstractItemView::SingleSelection);
    for (int c = 0; c < 5; ++c) Table->setColumnWidth(c, 54);
    layout->addWidget(Table);
    connect(Table, &QTableWidget::cellClicked, this, [this](int row, int) { JumpToRow(row); });
    Table->installEventFilter(this);
    Target.OnReset = [this] { Clear(); };
    resize(kWidth, kHeight);
}

void TEventDataForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The resize from here raises another resize event, which then finds the fixed size and stops.
    if (size() != QSize(kWidth, kHeight)) resize(kWidth, kHeight);  // the window keeps its size
}

bool TEventDataForm::eventFilter(QObject* watched, QEvent* event) {
    // After arrow keys move the current row, its event is jumped to; the base filter's result lets
    // the table still handle the key.
    if (watched == Table && event->type() == QEvent::KeyRelease) JumpToRow(Table->currentRow());
    return QWidget::eventFilter(watched, event);
}

void TEventDataForm::Clear() {
    Events.clear();
    Jumped = {};
    Table->clearContents();
}

void TEventDataForm::ShowEvents() {
    Clear();
    TScoringSession* s = Target.Session();
    if (!s || !s->Events.FileOpen) return;
    Events = TEventPairs::Pair(s->Events);
    if (Events.empty()) return;
    if (Table->rowCount() < static_cast<int>(Events.size()) + 1) Table->setRowCount(static_cast<int>(Events.size()) + 1);
    const auto& headings = TEventPairs::Headings();
    for (int c = 0; c < 5; ++c) Table->setItem(0, c, new QTableWidgetItem(QString::fromStdString(headings[c])));
    for (std::size_t n = 0; n < Events.size(); ++n) {
        const auto cells = TEventPairs::Cells(Events[n]);
        for (int c = 0; c < 5; ++c)
            Table->setItem(static_cast<int>(n) + 1, c, new QTableWidgetItem(QString::fromStdString(cells[c])));
    }
    // Every heading whole within the window's fixed width.
    Table->resizeColumnsToContents();
}

bool TEventDataForm::JumpToRow(int row) {
    TScoringSession* s = Target.Session();
    // Row 0 is the heading row, so rows 1..size map to Events[row - 1]; any other row, or no
    // active scoring, jumps nowhere.
    if (!s || row < 1 || row > static_cast<int>(Events.size()) || !s->ScoringActive()) return false;
    const TEventRow& e = Events[static_cast<std::size_t>(row - 1)];
    // Bounded by the recording's scored epochs.
    const TEventJump j = TEventPairs::Jump(e, s->EndSegment());
    if (!j.Valid) return false;
    Jumped = j;
    s->GoToSegment(j.Segment);
    // The box is drawn only while a Score form is attached to the target.
    if (j.Box)
        if (TScoringForm* form = Target.Form()) form->DrawEventBox(j.StartMs, j.EndMs);
    return true;
}
