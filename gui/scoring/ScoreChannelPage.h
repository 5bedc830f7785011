// The Score window's "Channels" page: the channel list with its display
// buttons (show, hide, gain, offset), the spectrum controls, the type or
// name choice, the SEF labels' buttons and the buttons that open review
// windows. The window connects the buttons; this page only holds them.
#pragma once

#include <QWidget>

class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;

class TScoreChannelPage : public QWidget {
    Q_OBJECT
public:
    explicit TScoreChannelPage(QWidget* parent);

    QListWidget* ChannelListBox = nullptr;
    QPushButton* ShowChButton = nullptr;      // "Show Ch"
    QPushButton* HideChButton = nullptr;      // "Hide Ch"
    QPushButton* ZoomInButton = nullptr;      // gain x 1.1
    QPushButton* ZoomOutButton = nullptr;     // gain x 0.9
    QPushButton* DoubleButton = nullptr;      // "++ Ch"
    QPushButton* HalveButton = nullptr;       // "-- Ch"
    QPushButton* UpButton = nullptr;          // offset +2
    QPushButton* DownButton = nullptr;        // offset -2
    QRadioButton* TypeRadioButton = nullptr;  // "Type"
    QRadioButton* NameRadioButton = nullptr;  // "Name"
    QPushButton* FFTZoomInButton = nullptr;
    QPushButton* FFTZoomOutButton = nullptr;
    QPushButton* ShowFFTButton = nullptr;     // "Show FFT"
    QPushButton* HideFFTButton = nullptr;     // "Hide FFT"
    QSpinBox* FFTBinsUpDown = nullptr;        // "FFT Bins", 0-81
    QPushButton* ShowSEFButton = nullptr;     // "Show SEF"
    QPushButton* HideSEFButton = nullptr;     // "Hide SEF"
    QPushButton* StageBitBtn = nullptr;       // "Stage Plot"
    QPushButton* EventDataButton = nullptr;   // "Event Data"
    QPushButton* VideoOnBitBtn = nullptr;     // "Video On"
    QPushButton* ScoreConfigButton = nullptr; // "Score Config"
    QPushButton* SEFButton = nullptr;         // "Score/SEF List" (hidden)
};
