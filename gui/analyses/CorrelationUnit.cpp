/*
 * Shows the cross-channel correlation of the current epoch as a circle map drawn by TMap, a
 * channel table and a pair table, all read from PairSet and the Correlated flag.
 * CorrelateCurrentEpoch fills PairSet through TEpochAnalysis::Correlate from the current segment's
 * slot, then redraws all three; ResetPairs sizes PairSet and clears Correlated. ChNum mirrors the
 * channel count clamped to 2–32 and sets how many map points and channel rows appear; code changes
 * it with signals blocked so that setting it never starts another correlation. Showing the window,
 * and each Changed from the binding while enabled, correlates again.
 */
#include "analyses/CorrelationUnit.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>

#include "analyses/EpochAnalysis.h"
#include "analyses/ReviewBinding.h"
#include "summaries/TableOutput.h"

using namespace korvalin;

// The map: channels around a circle counter-clockwise from just left of the
// top, one line per correlated pair.
class TCorrelationForm::TMap : public QWidget {
public:
    explicit TMap(TCorrelationForm& form) : Form(form) { setMinimumSize(240, 240); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const int side = std::min(width(), height());
        p.fillRect(rect(), Qt::white);
        const int n = Form.ChNum->value();
        if (n < 1) return;
        // side / 2 is integer division, so the centre sits on a whole pixel: side 240 gives centre
        // 120, points at radius 90 and numbers at 105.
        const double cx = side / 2, cy = side / 2, r1 = cx - 30, r2 = cx - 15;
        const double step = 2 * M_PI / n;
        std::vector<QPointF> points(static_cast<std::size_t>(n));
        // The first channel sits half a step past the top; with 4 channels the points fall at
        // 135°, 225°, 315° and 45°.
        double angle = M_PI / 2 + step / 2;
        p.setPen(Qt::red);
        for (int q = 0; q < n; ++q) {
            points[static_cast<std::size_t>(q)] =
                QPointF(std::trunc(std::cos(angle) * r1 + cx + 0.1), std::trunc(cy - std::sin(angle) * r1 + 0.1));
            p.drawText(QPointF(std::trunc(std::cos(angle) * r2 + cx - 5), std::trunc(cy - std::sin(angle) * r2 - 6) + 10),
                       QString::number(q + 1));
            angle += step;
        }
        if (Form.Correlated)
            for (const TCorrelation& c : Form.PairSet.Results) {
                // Pairs that were not computed, or whose Channel2 has no point among the n drawn,
                // get no line.
                if (c.State != TPairState::Computed || c.Channel2 >= n) continue;
                QPen pen(c.R >= 0 ? Qt::red : Qt::blue);
                // Width is 10·|r| truncated: r = 0.57 gives 5, r = -0.09 gives 0, which Qt draws
                // as a one-pixel cosmetic pen.
                pen.setWidth(std::abs(static_cast<int>(std::trunc(10 * c.R))));
                p.setPen(pen);
                p.drawLine(points[static_cast<std::size_t>(c.Channel1)], points[static_cast<std::size_t>(c.Channel2)]);
            }
        QPen ring(Qt::green);
        ring.setWidth(2);
        p.setPen(ring);
        p.setBrush(Qt::white);
        // The rings are drawn last so they cover the lines' ends.
        for (const QPointF& pt : points) p.drawEllipse(pt, 6, 6);
    }

private:
    TCorrelationForm& Form;
};

TCorrelationForm::TCorrelationForm(QWidget* parent, TSessionRegistry& registry)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint), Binding(std::make_unique<TReviewBinding>(registry)) {
    setObjectName("CorrelationForm");
    setWindowTitle("Cross Channel Correlation");
    Named = std::make_unique<TReviewCaption>(*this, registry);  // the caption names the recording shown
    auto* top = new QHBoxLayout;
    auto* run = new QPushButton("Auto Run");
    top->addWidget(run);
    top->addWidget(new QLabel("Number of Chs"));
    ChNum = new QSpinBox;
    // 10 is shown until a session sets the count.
    ChNum->setRange(2, 32);
    ChNum->setValue(10);
    top->addWidget(ChNum);
    auto* circle = new QRadioButton("Around Circle");
    circle->setChecked(true);
    top->addWidget(circle);
    top->addWidget(new QRadioButton("Electrode Mapping"));
    top->addStretch();

    Map = new TMap(*this);
    ChList = new QTableWidget(0, 6);
    ChList->setHorizontalHeaderLabels({"Ch #", "Ch Type", "Ch Name", "Use", "AP(mm)", "ML(mm)"});
    PairList = new QTableWidget(0, 5);
    // Only the pair table is read-only; the channel table keeps its "Use" boxes checkable.
    PairList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (QTableWidget* t : {ChList, PairList}) {
        t->verticalHeader()->hide();
        t->verticalHeader()->setDefaultSectionSize(t->fontMetrics().height() + 6);
    }
    auto* page = new QWidget;
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->addWidget(new QLabel("Channel List"));
    pageLayout->addWidget(ChList, 1);
    pageLayout->addWidget(new QLabel("Correlation Pair List"));
    pageLayout->addWidget(PairList, 2);
    auto* tabs = new QTabWidget;
    tabs->addTab(page, "Inter Channel Correlation");
    auto* data = new QTableWidget(0, 1);
    data->setHorizontalHeaderLabels({"Original Data"});
    tabs->addTab(data, "Data");

    auto* body = new QHBoxLayout;
    body->addWidget(Map, 1);
    body->addWidget(tabs, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(body, 1);
    resize(900, 560);

    // With a Score window scoring the box holds its channel count: a change
    // is taken back at once (the pairs, the list and the map always agree).
    connect(ChNum, &QSpinBox::valueChanged, this, [this] {
        TScoringSession* s = Binding->Session();
        if (!s) {
            ResetPairs();
            return;
        }
        {
            const QSignalBlocker block(ChNum);
            // QSignalBlocker keeps the reset from re-entering this handler.
            ChNum->setValue(std::clamp(static_cast<int>(s->FileConfig.ADChannels.size()), 2, 32));
        }
        CorrelateCurrentEpoch();
    });
    Binding->Changed = [this] {
        if (isEnabled()) CorrelateCurrentEpoch();
    };
    Binding->Reset = [this] { ResetPairs(); };
    ResetPairs();
}

TCorrelationForm::~TCorrelationForm() = default;

QWidget* TCorrelationForm::MapPanel() const { return Map; }

void TCorrelationForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Each showing correlates again, so the tables match the epoch shown now.
    CorrelateCurrentEpoch();
}

QString TCorrelationForm::RText(const TCorrelation& pair) {
    switch (pair.State) {
        // Two decimals in four characters: 0.5 gives "0.50", -0.5 gives "-0.50", one wider.
        case TPairState::Computed: return QString::fromStdString(FormatFixed(pair.R, 2, 4));
        case TPairState::Skipped: return "-";
        default: return QString();
    }
}

void TCorrelationForm::ResetPairs() {
    Correlated = false;
    TScoringSession* s = Binding->Session();
    // Without a session the box keeps its own value.
    const int n = s ? static_cast<int>(s->FileConfig.ADChannels.size()) : ChNum->value();
    ChNum->blockSignals(true);
    ChNum->setValue(std::clamp(n, 2, 32));
    ChNum->blockSignals(false);
    PairSet.SetChannelNum(s ? n : 0);
    ShowChannelList();
    ShowPairResults();
    Map->update();
}

TScoringSession* TCorrelationForm::Followed() const { return Binding->AnySession(); }

void TCorrelationForm::CorrelateCurrentEpoch() {
    TScoringSession* s = Binding->Session();
    if (!s) {
        // Without a session the form is reset only when it still shows something, not on every
        // change.
        if (Correlated || PairSet.ChannelCount > 0) ResetPairs();
        return;
    }
    const std::int32_t slot = s->SlotOf(s->CurrentSegment());
    // A current segment without a slot leaves the last results shown.
    if (slot < 0) return;
    const std::int32_t endSlot =
        TEpochAnalysis::RangeEndSlot(slot, s->CurrentSegment(), s->EndSegment(), 3 * s->PageSegments());
    TEpochAnalysis::Correlate(s->FileConfig, slot, static_cast<std::int32_t>(s->RecordSeconds()), endSlot, PairSet);
    Correlated = true;
    ChNum->blockSignals(true);
    // After a correlation the box shows PairSet's channel count, clamped to the box's range.
    ChNum->setValue(std::clamp(PairSet.ChannelCount, 2, 32));
    ChNum->blockSignals(false);
    ShowChannelList();
    ShowPairResults();
    Map->update();
}

void TCorrelationForm::ShowChannelList() {
    // A row per channel of the box; with a Score window scoring each row
    // names its channel and has its "Use" box (unchecked).
    TScoringSession* s = Binding->Session();
    const int rows = ChNum->value();
    const int channels = s ? static_cast<int>(s->FileConfig.ADChannels.size()) : 0;
    // Old items are deleted; the row count follows the box, not the recording.
    ChList->clearContents();
    ChList->setRowCount(rows);
    for (int i = 0; i < rows; ++i) {
        auto* number = new QTableWidgetItem(QString::number(i + 1));
        number->setFlags(number->flags() & ~Qt::ItemIsEditable);
        ChList->setItem(i, 0, number);
        // Rows past the recording's channels show only their number.
        if (i >= channels) continue;
        const auto& c = s->FileConfig.ADChannels[static_cast<std::size_t>(i)];
        ChList->setItem(i, 1, new QTableWidgetItem(QString::fromStdString(c.TypeName.Str())));
        ChList->setItem(i, 2, new QTableWidgetItem(QString::fromStdString(c.Name.Str())));
        auto* use = new QTableWidgetItem;
        use->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        use->setCheckState(Qt::Unchecked);
        ChList->setItem(i, 3, use);
    }
}

void TCorrelationForm::ShowPairResults() {
    PairList->clearContents();
    PairList->setHorizontalHeaderLabels({"Pairs", "Pair List", "r", "t value", "z value"});
    PairList->setRowCount(static_cast<int>(PairSet.Results.size()));
    for (const TCorrelation& c : PairSet.Results) {
        // Each result is placed at the row its Index gives, not in loop order.
        const int row = c.Index;
        PairList->setItem(row, 0, new QTableWidgetItem(QString::number(c.Index + 1)));
        PairList->setItem(row, 1, new QTableWidgetItem(QString("Ch %1--Ch %2").arg(c.Channel1 + 1).arg(c.Channel2 + 1)));
        if (!Correlated) continue;  // empty until the first correlation
        PairList->setItem(row, 2, new QTableWidgetItem(RText(c)));
        // t and z are shown only when the pair has them, with four decimals in seven characters.
        if (c.HasTZ()) {
            PairList->setItem(row, 3, new QTableWidgetItem(QString::fromStdString(FormatFixed(c.T, 4, 7))));
            PairList->setItem(row, 4, new QTableWidgetItem(QString::fromStdString(FormatFixed(c.Z, 4, 7))));
        }
    }
}
