/*
 * Calibrates the analogue channels of a Record window's subjects from their recorded history.
 * "Scan" starts a TCalibrator scan of the chosen subject and channel, and the Record window is
 * told to select that same channel. "Capture" takes a segment of the channel's history and shows
 * its maximum, minimum, mean and current values. The scroll bar then moves a cursor through that
 * segment, updating the current value. The checked choice's value goes into Output, and "Use As
 * Low/High IO Pair" gives the Input and Output texts to the calibrator, which updates the
 * subjects; the Record window and this grid are then refreshed. Host data comes only through
 * ICalibrationHost: Attach supplies it, PrepareCalibration reads the set-up, and the Filling flag
 * keeps the list handlers quiet while the lists are being refilled.
 */
#include "recording/CalibrationUnit.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <vector>

#include "acquisition/RecordSetup.h"
#include "recording/CalibrationHost.h"
#include "widgets/MessagePrompt.h"
#include "widgets/WindowPlacement.h"

using namespace korvalin;
using namespace korvalin::gui;

namespace {

const QColor kNavy(0, 0, 128);
constexpr int kImageHeight = 250;

QString Q(const std::string& s) { return QString::fromUtf8(s.c_str()); }

}  // namespace

// ------------------------------------------------------------------ scan image

TScanImage::TScanImage(QWidget* parent) : QWidget(parent) {
    setObjectName("ScanImage");
    // paintEvent always draws a picture as large as the widget, so Qt does not need to erase the
    // background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// A size change replaces the picture with a blank navy one of at least 1 x 1 pixel, which drops
// the trace until it is drawn again. At an unchanged size the drawing is kept.
void TScanImage::Fit() {
    const QSize size = this->size().expandedTo(QSize(1, 1));
    if (Picture.size() == size) return;
    Picture = QImage(size, QImage::Format_RGB32);
    Picture.fill(kNavy);
}

void TScanImage::paintEvent(QPaintEvent*) {
    Fit();
    QPainter p(this);
    p.drawImage(0, 0, Picture);
}

void TScanImage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Fit();
}

// ------------------------------------------------------------------ window

TCalibrationForm::TCalibrationForm(QWidget* parent) : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint) {
    setObjectName("CalibrationForm");
    setWindowTitle(TCalibrator::Caption);
    BuildControls();
    // resizeEvent and KeptSize hold the window at this size or at whatever part of it the screen
    // can hold.
    setFixedSize(TCalibrator::FormWidth, TCalibrator::FormHeight);
    // No host is attached yet, so the grid is filled from an empty list of subjects. The top bar
    // stays disabled until SetPanelEnabled(true) is called.
    FillGrid();
    ClearScanImage();
    SetPanelEnabled(false);
}

TCalibrationForm::~TCalibrationForm() = default;

void TCalibrationForm::BuildControls() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);

    // The top bar.
    Panel = new QWidget(this);
    auto* bar = new QHBoxLayout(Panel);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(4);
    SubjectBox = new QComboBox(Panel);
    SubjectBox->setObjectName("SubjectComboBox");
    SubjectBox->addItem("1");
    ChannelBox = new QComboBox(Panel);
    ChannelBox->setObjectName("ChNumComboBox");
    ChannelBox->addItem("1");
    SegmentLength = new QSpinBox(Panel);
    SegmentLength->setObjectName("SegmentLengthUpDown");
    SegmentLength->setRange(TCalibrator::MinSegmentSeconds, TCalibrator::MaxSegmentSeconds);
    SegmentLength->setValue(TCalibrator::DefaultSegmentSeconds);
    Scan = new QPushButton("Scan", Panel);
    Scan->setObjectName("ScanButton");
    Capture = new QPushButton("Capture", Panel);
    Capture->setObjectName("CaptureButton");
    Capture->setEnabled(false);
    Increase = new QPushButton(QString::fromUtf8("\u25B2"), Panel);
    Increase->setObjectName("IncreaseBitBtn");
    Increase->setToolTip("Vertical zoom x 1.2");
    Decrease = new QPushButton(QString::fromUtf8("\u25BC"), Panel);
    Decrease->setObjectName("DecreaseBitBtn");
    Decrease->setToolTip("Vertical zoom x 0.8");
    for (QPushButton* b : {Increase, Decrease}) b->setFixedWidth(28);
    LowPair = new QPushButton("Use As Low IO Pair", Panel);
    LowPair->setObjectName("LowPairButton");
    HighPair = new QPushButton("Use As High IO Pair", Panel);
    HighPair->setObjectName("HighPairButton");
    bar->addWidget(new QLabel("Subject", Panel));
    bar->addWidget(SubjectBox);
    bar->addWidget(new QLabel("Channel", Panel));
    bar->addWidget(ChannelBox);
    bar->addWidget(new QLabel("Time (Sec)", Panel));
    bar->addWidget(SegmentLength);
    bar->addWidget(Scan);
    bar->addWidget(Capture);
    bar->addWidget(Increase);
    bar->addWidget(Decrease);
    bar->addStretch(1);
    bar->addWidget(LowPair);
    bar->addWidget(HighPair);
    layout->addWidget(Panel);

    // The navy scan panel: label, image, scroll bar.
    auto* scanPanel = new QWidget(this);
    scanPanel->setObjectName("ScanPanel");
    scanPanel->setAutoFillBackground(true);
    QPalette pal = scanPanel->palette();
    pal.setColor(QPalette::Window, kNavy);
    pal.setColor(QPalette::WindowText, Qt::white);
    scanPanel->setPalette(pal);
    auto* scanLayout = new QVBoxLayout(scanPanel);
    scanLayout->setContentsMargins(2, 2, 2, 2);
    scanLayout->setSpacing(2);
    Label = new QLabel(scanPanel);
    Label->setObjectName("SubjectChLabel");
    QPalette labelColours = Label->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        labelColours.setColor(group, QPalette::WindowText, Qt::white);
    Label->setPalette(labelColours);
    Image = new TScanImage(scanPanel);
    Image->setFixedHeight(kImageHeight);
    ScrollBar = new QScrollBar(Qt::Horizontal, scanPanel);
    ScrollBar->setObjectName("DataScrollBar");
    ScrollBar->setRange(0, TCalibrator::InitialScrollMaximum);
    scanLayout->addWidget(Label);
    scanLayout->addWidget(Image);
    scanLayout->addWidget(ScrollBar);
    layout->addWidget(scanPanel);

    // The grid and the value groups.
    auto* lower = new QHBoxLayout;
    lower->setSpacing(6);
    Grid = new QTableWidget(TCalibrator::GridRows, TCalibrator::GridColumns, this);
    Grid->setObjectName("CalibrationSG");
    Grid->horizontalHeader()->hide();
    Grid->verticalHeader()->hide();
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A minimum of 10 lets FitGridColumns narrow a column well below its designed width when it
    // gives room to a wider one.
    Grid->horizontalHeader()->setMinimumSectionSize(10);
    Grid->verticalHeader()->setMinimumSectionSize(10);
    for (int c = 0; c < TCalibrator::GridColumns; ++c) Grid->setColumnWidth(c, TCalibrator::GridColumnWidth);
    for (int r = 0; r < TCalibrator::GridRows; ++r) Grid->setRowHeight(r, TCalibrator::GridRowHeight);
    // The grid is exactly as wide as all columns at their designed width plus a vertical scroll
    // bar. Any width beyond that scrolls sideways.
    Grid->setFixedWidth(TCalibrator::GridColumns * TCalibrator::GridColumnWidth +
                        Grid->verticalScrollBar()->sizeHint().width() + 2 * Grid->frameWidth());
    lower->addWidget(Grid);

    auto* side = new QVBoxLayout;
    auto* io = new QGroupBox("Input/Output Values", this);
    auto* ioLayout = new QGridLayout(io);
    Input = new QLineEdit("0", io);
    Input->setObjectName("InputEdit");
    Output = new QLineEdit(io);
    Output->setObjectName("OutputEdit");
    ioLayout->addWidget(new QLabel("Input", io), 0, 0);
    ioLayout->addWidget(Input, 0, 1);
    ioLayout->addWidget(new QLabel("Output (uV)", io), 1, 0);
    ioLayout->addWidget(Output, 1, 1);
    side->addWidget(io);

    auto* selection = new QGroupBox("Output Value Selection", this);
    auto* selLayout = new QGridLayout(selection);
    auto* group = new QButtonGroup(selection);
    // Each choice adds a radio button and a read-only edit in its own row. Clicking the radio
    // copies that edit's text into Output.
    const auto addChoice = [&](int row, const char* caption, const char* name, QRadioButton*& button,
                               QLineEdit*& edit, TCalibrationChoice choice) {
        button = new QRadioButton(caption, selection);
        button->setObjectName(QString(name) + "RadioButton");
        edit = new QLineEdit(selection);
        edit->setObjectName(QString(name) + "Edit");
        edit->setReadOnly(true);
        group->addButton(button);
        selLayout->addWidget(button, row, 0);
        selLayout->addWidget(edit, row, 1);
        connect(button, &QRadioButton::clicked, this, [this, choice] { ChoiceClick(choice); });
    };
    addChoice(0, "Max", "Max", MaxChoice, MaxText, TCalibrationChoice::Max);
    addChoice(1, "Min", "Min", MinChoice, MinText, TCalibrationChoice::Min);
    addChoice(2, "Mean", "Mean", MeanChoice, MeanText, TCalibrationChoice::Mean);
    addChoice(3, "Current", "Current", CurrentChoice, CurrentText, TCalibrationChoice::Current);
    CurrentChoice->setChecked(true);
    side->addWidget(selection);
    side->addStretch(1);
    lower->addLayout(side, 1);
    layout->addLayout(lower, 1);

    connect(Scan, &QPushButton::clicked, this, &TCalibrationForm::ScanButtonClick);
    connect(Capture, &QPushButton::clicked, this, &TCalibrationForm::CaptureButtonClick);
    connect(LowPair, &QPushButton::clicked, this, &TCalibrationForm::LowPairButtonClick);
    connect(HighPair, &QPushButton::clicked, this, &TCalibrationForm::HighPairButtonClick);
    connect(Increase, &QPushButton::clicked, this, &TCalibrationForm::IncreaseBitBtnClick);
    connect(Decrease, &QPushButton::clicked, this, &TCalibrationForm::DecreaseBitBtnClick);
    connect(SubjectBox, qOverload<int>(&QComboBox::activated), this, &TCalibrationForm::SubjectComboBoxSelect);
    connect(ChannelBox, qOverload<int>(&QComboBox::activated), this, &TCalibrationForm::ChNumComboBoxSelect);
    // `valueChanged` also fires when the value is set from code. StartScan and CaptureButtonClick
    // therefore block signals while they change the range.
    connect(ScrollBar, &QScrollBar::valueChanged, this, &TCalibrationForm::DataScrollBarChange);
    connect(SegmentLength, qOverload<int>(&QSpinBox::valueChanged), this,
            [this](int seconds) { Cal.SetSegmentSeconds(seconds); });
}

void TCalibrationForm::Attach(ICalibrationHost* daq) {
    // The host window is kept alongside the host, so the host is forgotten once its window is
    // gone.
    DaqHost = daq;
    DaqWindow = daq ? daq->HostWindow() : nullptr;
    FillGrid();
}

QRadioButton* TCalibrationForm::ChoiceButton(TCalibrationChoice choice) const {
    switch (choice) {
        case TCalibrationChoice::Max: return MaxChoice;
        case TCalibrationChoice::Min: return MinChoice;
        case TCalibrationChoice::Mean: return MeanChoice;
        case TCalibrationChoice::Current: return CurrentChoice;
    }
    // A value outside the four choices falls back to "Current".
    return CurrentChoice;
}

void TCalibrationForm::SetPanelEnabled(bool enabled) {
    Panel->setEnabled(enabled);
    ScrollBar->setEnabled(enabled);
}

// ------------------------------------------------------------------ preparing

int TCalibrationForm::PrepareCalibration() {
    // Without a host, nothing is prepared and the calibrator's present rate is returned.
    if (!Daq()) return Cal.ValuesPerSecond();
    TRecordSetup& setup = Daq()->Setup();
    const int subject = setup.CurrentSubject();
    const int channel = setup.CurrentChannel();
    Cal.Prepare(subject, channel, TCalibrator::ValuesPerSecondFor(setup.FrequencyBaseItem()), SegmentLength->value());
    FillGrid();
    // Filling silences SubjectComboBoxSelect while the subject list is rebuilt.
    Filling = true;
    SubjectBox->clear();
    for (int s = 1; s <= setup.SubjectCount(); ++s) SubjectBox->addItem(QString::number(s));
    // A negative current subject shows subject 1.
    SubjectBox->setCurrentIndex(std::max(subject, 0));
    Filling = false;
    // The channel list starts at its first entry, whatever the set-up's current channel is.
    FillChannelBox(subject);  // shows channel "1"
    ClearScanImage();
    ShowLabel();
    return Cal.ValuesPerSecond();
}

void TCalibrationForm::FillChannelBox(int subject) {
    Filling = true;
    ChannelBox->clear();
    int channels = 0;
    if (Daq()) {
        const auto& subjects = Daq()->Setup().Subjects();
        if (subject >= 0 && subject < static_cast<int>(subjects.size()))
            channels = std::min<int>(subjects[static_cast<std::size_t>(subject)].Info.ADCount,
                                     static_cast<int>(subjects[static_cast<std::size_t>(subject)].ADChannels.size()));
    }
    for (int c = 1; c <= channels; ++c) ChannelBox->addItem(QString::number(c));
    ChannelBox->setCurrentIndex(channels > 0 ? 0 : -1);
    Filling = false;
}

void TCalibrationForm::FillGrid() {
    static const std::vector<TFileConfig> kNone;
    const auto rows = TCalibrator::Grid(Daq() ? Daq()->Setup().Subjects() : kNone);
    for (int r = 0; r < TCalibrator::GridRows; ++r)
        for (int c = 0; c < TCalibrator::GridColumns; ++c) {
            // Items are created once and reused on every refill.
            QTableWidgetItem* item = Grid->item(r, c);
            if (!item) {
                item = new QTableWidgetItem;
                Grid->setItem(r, c, item);
            }
            item->setText(Q(rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]));
            // The header row and header column are drawn in the button colour.
            if (r == 0 || c == 0) item->setBackground(palette().button());
            if (r == 0) {
                // The longer captions fit their 68 pixels in a smaller type.
                QFont small = Grid->font();
                // A factor of 0.8 turns, for example, a 10-point font into 8 points.
                small.setPointSizeF(small.pointSizeF() * 0.8);
                item->setFont(small);
            }
        }
    FitGridColumns();
}

void TCalibrationForm::FitGridColumns() {
    // Every column keeps its designed 68 pixels while its texts fit them. A
    // column whose longest text needs more (a calibrated slope's many digits)
    // gets it, taken from the columns whose texts need less (a channel
    // number's one digit); only what still does not fit scrolls sideways.
    std::vector<int> width(TCalibrator::GridColumns, TCalibrator::GridColumnWidth);
    std::vector<int> need(TCalibrator::GridColumns, 0);
    // The item view's margins on both sides of a text and the grid line.
    const int margins = 2 * (Grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, Grid) + 1) + 1;
    int excess = 0;
    for (int c = 0; c < TCalibrator::GridColumns; ++c) {
        // Drawn text is elided as soon as its exact (fractional) width passes the room.
        qreal widest = 0;
        for (int r = 0; r < TCalibrator::GridRows; ++r)
            if (const QTableWidgetItem* item = Grid->item(r, c); item && !item->text().isEmpty())
                widest = std::max(widest, QFontMetricsF(item->data(Qt::FontRole).isValid() ? item->font() : Grid->font())
                                              .horizontalAdvance(item->text()));
        const auto k = static_cast<std::size_t>(c);
        // The width is rounded up so that no text is elided. For example, 60.3 pixels becomes 61
        // plus the margins.
        need[k] = static_cast<int>(std::ceil(widest)) + margins;
        if (need[k] > width[k]) {
            excess += need[k] - width[k];
            width[k] = need[k];
        }
    }
    // The extra width is taken from narrower columns, left to right. For example, a column needing
    // 90 pixels leaves an excess of 22, and a column needing 20 gives up 22 of its 48 spare pixels
    // to end at 46, so the total width stays the same. Whatever excess no column can cover makes
    // the grid scroll.
    for (std::size_t k = 0; k < width.size() && excess > 0; ++k)
        if (need[k] < width[k]) {
            const int give = std::min(width[k] - need[k], excess);
            width[k] -= give;
            excess -= give;
        }
    for (int c = 0; c < TCalibrator::GridColumns; ++c)
        if (Grid->columnWidth(c) != width[static_cast<std::size_t>(c)]) Grid->setColumnWidth(c, width[static_cast<std::size_t>(c)]);
}

void TCalibrationForm::ShowLabel() {
    if (!Daq()) {
        Label->clear();
        return;
    }
    Label->setText(Q(TCalibrator::ChannelLabel(Daq()->Setup().Subjects(), Cal.Subject(), Cal.Channel())));
}

void TCalibrationForm::StartScan() {
    // An empty list gives index -1, and it is passed on as it is.
    Cal.StartScan(SubjectBox->currentIndex(), ChannelBox->currentIndex());
    // Signals are blocked so that a maximum which clamps the position does not move the cursor.
    // The range ends at ScanLength - 1 and never goes below 0.
    ScrollBar->blockSignals(true);
    ScrollBar->setMaximum(std::max(Cal.ScanLength() - 1, 0));
    ScrollBar->blockSignals(false);
    // Capturing becomes possible only once a scan has started.
    Capture->setEnabled(true);
    ShowLabel();
    // The Record window's current channel is the one calibrated.
    if (Daq()) Daq()->SelectChannel(Cal.Subject(), Cal.Channel());
}

// ------------------------------------------------------------------ drawing

const std::vector<float>* TCalibrationForm::ChannelHistory() const {
    // Returns null without a host, or when the calibrator's subject or channel lies outside the
    // set-up. The pointer points into the set-up's subjects, and the callers shown use it at once.
    if (!Daq()) return nullptr;
    const auto& subjects = Daq()->Setup().Subjects();
    if (Cal.Subject() < 0 || Cal.Subject() >= static_cast<int>(subjects.size())) return nullptr;
    const auto& s = subjects[static_cast<std::size_t>(Cal.Subject())];
    if (Cal.Channel() < 0 || Cal.Channel() >= static_cast<int>(s.ADChannels.size())) return nullptr;
    return &s.ADChannels[static_cast<std::size_t>(Cal.Channel())].History;
}

void TCalibrationForm::ClearScanImage() {
    Image->Fit();
    Image->Canvas().fill(kNavy);
    Image->update();
}

void TCalibrationForm::DrawScan() {
    Image->Fit();
    QImage& canvas = Image->Canvas();
    canvas.fill(kNavy);
    static const std::vector<float> kEmpty;
    const std::vector<float>* history = ChannelHistory();
    // With no history, the empty vector is passed and the image stays plain navy.
    const std::vector<float> values = Cal.ShownValues(history ? *history : kEmpty);
    if (!values.empty()) {
        QPainter p(&canvas);
        p.setPen(Qt::white);
        const int n = static_cast<int>(values.size());
        // The trace starts at the left margin at the height of the first value, so the first
        // segment joins it.
        QPoint last(TCalibrator::Margin, Cal.TraceY(values[0], canvas.height()));
        for (int i = 0; i < n; ++i) {
            const QPoint next(TCalibrator::TraceX(i, n, canvas.width()),
                              Cal.TraceY(values[static_cast<std::size_t>(i)], canvas.height()));
            p.drawLine(last, next);
            last = next;
        }
    }
    Image->update();
}

void TCalibrationForm::DrawCursor() {
    if (!Cal.Captured()) return;
    // The trace is redrawn first so that the XOR line lands on a fresh image. Drawing it over an
    // earlier cursor line would invert that line again.
    DrawScan();
    QImage& canvas = Image->Canvas();
    QPainter p(&canvas);
    // XOR inverts the pixels under the line, so the cursor shows on both the navy background and
    // the white trace.
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p.setPen(Qt::white);
    const int x = Cal.CursorX(canvas.width());
    p.drawLine(x, 0, x, canvas.height() - 1);
    p.end();
    Image->update();
}

// ------------------------------------------------------------------ handlers

void TCalibrationForm::CaptureButtonClick() {
    const std::vector<float>* history = ChannelHistory();
    // Without a host or a valid channel, nothing is captured.
    if (!history) return;
    Cal.SetSegmentSeconds(SegmentLength->value());
    ScrollBar->blockSignals(true);
    // The cursor goes back to the start without signals, so the capture begins at position 0.
    ScrollBar->setValue(0);
    ScrollBar->setMaximum(std::max(Cal.ScanLength() - 1, 0));
    ScrollBar->blockSignals(false);
    // When the capture fails, the shown values and the image stay as they were.
    if (!Cal.Capture(*history, 0)) return;
    ShowStatistics();
    DrawCursor();
    TakeChoice();
}

void TCalibrationForm::ShowStatistics() {
    MaxText->setText(Q(Cal.MaxText()));
    MinText->setText(Q(Cal.MinText()));
    MeanText->setText(Q(Cal.MeanText()));
    CurrentText->setText(Q(Cal.CurrentText()));
}

void TCalibrationForm::TakeChoice() {
    for (TCalibrationChoice c : {TCalibrationChoice::Max, TCalibrationChoice::Min, TCalibrationChoice::Mean,
                                 TCalibrationChoice::Current})
        if (ChoiceButton(c)->isChecked()) Output->setText(Q(Cal.ChoiceText(c)));
}

void TCalibrationForm::ChoiceClick(TCalibrationChoice choice) {
    QLineEdit* edits[] = {MaxText, MinText, MeanText, CurrentText};
    // The text is copied from the edit already shown, so it matches the cursor position at that
    // moment. The edits are listed in the order Max, Min, Mean, Current.
    Output->setText(edits[static_cast<int>(choice)]->text());
}

void TCalibrationForm::DataScrollBarChange(int position) {
    // Before a capture there is nothing under the cursor.
    if (!Cal.SetCursor(position)) return;
    // Only the current value follows the cursor; the maximum, minimum and mean belong to the whole
    // captured segment.
    CurrentText->setText(Q(Cal.CurrentText()));
    DrawCursor();
    TakeChoice();
}

void TCalibrationForm::UsePair(bool low) {
    if (!Daq()) return;
    auto& subjects = Daq()->Setup().Subjects();
    const std::string input = Input->text().toStdString();
    const std::string output = Output->text().toStdString();
    // The Record window's prompt, with the boxes in front of this window.
    TMessagePrompt prompt(Daq()->Prompt(), this);
    const bool used = low ? Cal.UseAsLowPair(subjects, input, output, prompt)
                          : Cal.UseAsHighPair(subjects, input, output, prompt);
    // When the pair is not used, no grid is refreshed.
    if (!used) return;
    Daq()->RefreshSubjectGrids();
    FillGrid();
}

void TCalibrationForm::LowPairButtonClick() { UsePair(true); }
void TCalibrationForm::HighPairButtonClick() { UsePair(false); }

void TCalibrationForm::SubjectComboBoxSelect(int index) {
    if (Filling || !Daq()) return;
    // A new subject's channel list starts at its first channel, which is then selected both here
    // and in the Record window.
    FillChannelBox(index);
    Cal.Select(SubjectBox->currentIndex(), ChannelBox->currentIndex());
    Daq()->SelectChannel(Cal.Subject(), Cal.Channel());
    ShowLabel();
}

void TCalibrationForm::ChNumComboBoxSelect(int) {
    if (Filling || !Daq()) return;
    Cal.Select(SubjectBox->currentIndex(), ChannelBox->currentIndex());
    Daq()->SelectChannel(Cal.Subject(), Cal.Channel());
    ShowLabel();
}

void TCalibrationForm::ScanButtonClick() { StartScan(); }

void TCalibrationForm::IncreaseBitBtnClick() {
    Cal.ZoomBy(TCalibrator::ZoomIn);
    // After a capture the cursor is redrawn with the trace; before one, only the trace is drawn.
    Cal.Captured() ? DrawCursor() : DrawScan();
}

void TCalibrationForm::DecreaseBitBtnClick() {
    Cal.ZoomBy(TCalibrator::ZoomOut);
    Cal.Captured() ? DrawCursor() : DrawScan();
}

QSize TCalibrationForm::KeptSize() const {
    const QSize designed(TCalibrator::FormWidth, TCalibrator::FormHeight);
    // Framed by a window manager, the window with its frame stays within its
    // screen: on a 1024 x 700 screen the title bar would otherwise be pushed
    // above the top (the grid below scrolls a row less instead).
    const QWidget* reference = parentWidget() ? parentWidget()->window() : nullptr;
    // Before the window is framed, FrameMargins returns null margins and the designed size is
    // kept.
    const QMargins m = TWindowPlacement::FrameMargins(this, reference);  // another's until framed
    if (m.isNull() || screen() == nullptr) return designed;
    // Each dimension is capped at the available screen area minus the frame. For example, a
    // 700-pixel-high area with 30 + 4 pixels of frame caps the height at 666.
    return designed.boundedTo(screen()->availableGeometry().size().shrunkBy(m));
}

void TCalibrationForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The window keeps its designed size (as much of it as its screen holds).
    if (size() != KeptSize()) resize(KeptSize());
}

void TCalibrationForm::showEvent(QShowEvent* event) {
    // The window is placed relative to the host's Stop button, or with no reference when there is
    // no host.
    TWindowPlacement::PlaceOnce(this, Daq() ? static_cast<QWidget*>(Daq()->StopButton()) : nullptr);
    // Once framed, its title bar on the screen: placed with the thinner frame
    // of the maximised main window, the window manager can push the title
    // above the top of a 1024 x 700 screen.
    QPointer<TCalibrationForm> guard(this);
    // After 250 ms the frame exists. The check returns if the window is gone, hidden or has no
    // screen.
    QTimer::singleShot(250, this, [guard] {
        if (guard.isNull() || !guard->isVisible() || guard->screen() == nullptr) return;
        if (guard->frameGeometry().top() < guard->screen()->availableGeometry().top())
            TWindowPlacement::KeepInside(guard.data());
    });
    QWidget::showEvent(event);
}

void TCalibrationForm::closeEvent(QCloseEvent* event) {
    // Closing the window ends the calibration scan: nothing is left running on the board.
    if (Daq() && Daq()->Calibrating()) Daq()->StopButtonClick();
    event->accept();
}
