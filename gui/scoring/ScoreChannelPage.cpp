/*
 * Builds the Channels page top to bottom in one vertical layout: the channel list, then a
 * "Channel" group of display buttons in a two-column grid, a "Spectrum" group with the FFT buttons
 * and bin count, and a grid of review buttons. Each control is created here with an object name
 * and stored in a public member, and the page connects none of their signals. Apart from the FFT
 * bins spin box, every button, radio button and the list is kept out of keyboard focus.
 */
#include "scoring/ScoreChannelPage.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Makes a named push button that never takes keyboard focus and is not an auto-default button, so
// clicking it leaves focus where it was and it never becomes a dialog's default button on its own.
QPushButton* Button(const QString& caption, const QString& name, QWidget* parent) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoDefault(false);
    return b;
}

}  // namespace

TScoreChannelPage::TScoreChannelPage(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);

    ChannelListBox = new QListWidget(this);
    ChannelListBox->setObjectName("ChannelListBox");
    ChannelListBox->setFocusPolicy(Qt::NoFocus);
    // Stretch factor 1 gives the list all the height that the two groups and the review grid below
    // leave free.
    layout->addWidget(ChannelListBox, 1);

    auto* display = new QGroupBox("Channel", this);
    auto* grid = new QGridLayout(display);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setSpacing(3);
    ShowChButton = Button("Show Ch", "ShowChButton", display);
    HideChButton = Button("Hide Ch", "HideChButton", display);
    ZoomInButton = Button("Zoom In", "ZoomInButton", display);
    ZoomOutButton = Button("Zoom Out", "ZoomOutButton", display);
    DoubleButton = Button("++ Ch", "DoubleButton", display);
    HalveButton = Button("-- Ch", "HalveButton", display);
    UpButton = Button("Up", "UpButton", display);
    DownButton = Button("Down", "DownButton", display);
    TypeRadioButton = new QRadioButton("Type", display);
    TypeRadioButton->setObjectName("TypeRadioButton");
    NameRadioButton = new QRadioButton("Name", display);
    NameRadioButton->setObjectName("NameRadioButton");
    // Type is the starting choice. Both radio buttons have the group box as parent, so Qt keeps
    // them mutually exclusive without a button group.
    TypeRadioButton->setChecked(true);
    TypeRadioButton->setFocusPolicy(Qt::NoFocus);
    NameRadioButton->setFocusPolicy(Qt::NoFocus);
    // The buttons sit in pairs by row: show/hide in row 0, zoom in/out in row 1, ++/-- in row 2
    // and up/down in row 3, then the Type/Name pair in row 4.
    grid->addWidget(ShowChButton, 0, 0);
    grid->addWidget(HideChButton, 0, 1);
    grid->addWidget(ZoomInButton, 1, 0);
    grid->addWidget(ZoomOutButton, 1, 1);
    grid->addWidget(DoubleButton, 2, 0);
    grid->addWidget(HalveButton, 2, 1);
    grid->addWidget(UpButton, 3, 0);
    grid->addWidget(DownButton, 3, 1);
    grid->addWidget(TypeRadioButton, 4, 0);
    grid->addWidget(NameRadioButton, 4, 1);
    layout->addWidget(display);

    auto* spectra = new QGroupBox("Spectrum", this);
    auto* sgrid = new QGridLayout(spectra);
    sgrid->setContentsMargins(4, 4, 4, 4);
    sgrid->setSpacing(3);
    FFTZoomInButton = Button("FFT Zoom In", "FFTZoomInButton", spectra);
    FFTZoomOutButton = Button("FFT Zoom Out", "FFTZoomOutButton", spectra);
    ShowFFTButton = Button("Show FFT", "ShowFFTButton", spectra);
    HideFFTButton = Button("Hide FFT", "HideFFTButton", spectra);
    FFTBinsUpDown = new QSpinBox(spectra);
    FFTBinsUpDown->setObjectName("FFTBinsUpDown");
    // The bin count ranges from 0 to 81 and starts at 41. Unlike the other controls, this spin box
    // keeps its default focus policy.
    FFTBinsUpDown->setRange(0, 81);
    FFTBinsUpDown->setValue(41);
    ShowSEFButton = Button("Show SEF", "ShowSEFButton", spectra);
    HideSEFButton = Button("Hide SEF", "HideSEFButton", spectra);
    sgrid->addWidget(FFTZoomInButton, 0, 0);
    sgrid->addWidget(FFTZoomOutButton, 0, 1);
    sgrid->addWidget(ShowFFTButton, 1, 0);
    sgrid->addWidget(HideFFTButton, 1, 1);
    // The label is not kept in a member and has no object name.
    sgrid->addWidget(new QLabel("FFT Bins", spectra), 2, 0);
    sgrid->addWidget(FFTBinsUpDown, 2, 1);
    sgrid->addWidget(ShowSEFButton, 3, 0);
    sgrid->addWidget(HideSEFButton, 3, 1);
    layout->addWidget(spectra);

    // The review grid has no parent widget. Adding it with addLayout at the end puts it under the
    // page's layout, which then owns it.
    auto* review = new QGridLayout();
    review->setSpacing(3);
    StageBitBtn = Button("Stage Plot", "StageBitBtn", this);
    // This button's object name is "Button4", not its member's name, so anything that looks it up
    // by name must use "Button4".
    EventDataButton = Button("Event Data", "Button4", this);
    VideoOnBitBtn = Button("Video On", "VideoOnBitBtn", this);
    SEFButton = Button("Score/SEF List", "SEFButton", this);
    // The Score/SEF list button is created but hidden, and it is never added to the review grid.
    SEFButton->hide();
    review->addWidget(StageBitBtn, 0, 0);
    review->addWidget(EventDataButton, 0, 1);
    review->addWidget(VideoOnBitBtn, 1, 0);
    // The score configuration comes back from here once it was hidden.
    ScoreConfigButton = Button("Score Config", "ScoreConfigButton", this);
    review->addWidget(ScoreConfigButton, 1, 1);
    layout->addLayout(review);
}
