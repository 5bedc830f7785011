// The Score window's "Color Options" page: a colour box for every colour
// of a scheme and for the current-epoch bar, the "Option 1" to "Option 3"
// scheme buttons and "Change", which the window connects.
#pragma once

#include <QWidget>
#include <array>

#include "scoring/ColourSchemes.h"

class QPushButton;
class TChartColorBox;

class TScoreColourPage : public QWidget {
    Q_OBJECT
public:
    enum TBox {
        bUnscored, bWake, bNREMS, bREMS, bUndefined, bKeyPanel, bKeyPanelFont, bSpectrumPen, bBackground, bFrame,
        bMajorGrid, bMinorGrid, bTextLabels, bVerticalBar, kBoxCount
    };

    explicit TScoreColourPage(QWidget* parent);

    // Selects every colour of a scheme in its box.
    void ShowScheme(const korvalin::TColourScheme& scheme);
    // "Change": the five state colours, the background, the text labels and
    // the bar from their boxes; the key panel takes the background; the
    // other colours stay those of `scheme`.
    korvalin::TColourScheme ChangedScheme(const korvalin::TColourScheme& scheme) const;
    TChartColorBox* Box(TBox box) const { return Boxes[box]; }

    std::array<QPushButton*, 3> OptionButtons{};  // "Option 1" .. "Option 3"
    QPushButton* ChangeButton = nullptr;          // "Change"

private:
    std::array<TChartColorBox*, kBoxCount> Boxes{};
};
