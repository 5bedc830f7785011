/*
 * Builds the Color Options page as a form of captioned colour boxes, one per TBox entry in enum
 * order, followed by a row of three option buttons and the Change button. It moves colours between
 * a TColourScheme and those boxes in both directions. ShowScheme writes every scheme colour into
 * the boxes, while ChangedScheme reads only some of them back into a copy of the given scheme.
 */
#include "scoring/ScoreColourPage.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "scoring/ScorePainter.h"
#include "widgets/ChartColorBox.h"

using korvalin::TColourScheme;

TScoreColourPage::TScoreColourPage(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    auto* form = new QFormLayout();
    form->setVerticalSpacing(3);
    // The captions must stay in TBox order, because box i gets caption i. The object name is the
    // caption without its spaces plus "ColorBox", so "Key panel" gives "KeypanelColorBox".
    const char* captions[kBoxCount] = {"Unscored", "Wake", "NREMS", "REMS", "Undefined", "Key panel", "Key font",
                                       "Spectrum", "Background", "Frame", "Major grid", "Minor grid", "Text labels",
                                       "Vertical bar"};
    for (int i = 0; i < kBoxCount; ++i) {
        Boxes[i] = new TChartColorBox(this);
        Boxes[i]->setObjectName(QString(captions[i]).remove(' ') + "ColorBox");
        Boxes[i]->setFocusPolicy(Qt::NoFocus);
        form->addRow(captions[i], Boxes[i]);
    }
    layout->addLayout(form);
    auto* options = new QHBoxLayout();
    // The option buttons are numbered from 1 in both caption and name, so index 0 gives "Option 1"
    // and "Option1Button".
    for (int i = 0; i < 3; ++i) {
        OptionButtons[i] = new QPushButton(QString("Option %1").arg(i + 1), this);
        OptionButtons[i]->setObjectName(QString("Option%1Button").arg(i + 1));
        OptionButtons[i]->setFocusPolicy(Qt::NoFocus);
        options->addWidget(OptionButtons[i]);
    }
    layout->addLayout(options);
    ChangeButton = new QPushButton("Change", this);
    ChangeButton->setObjectName("ChangeButton");
    ChangeButton->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(ChangeButton);
    layout->addStretch(1);
}

void TScoreColourPage::ShowScheme(const TColourScheme& s) {
    // The five state colours map to States[0..4] in the order Unscored, Wake, NREMS, REMS,
    // Undefined. This relies on those enum entries running consecutively from bUnscored.
    for (int i = 0; i < 5; ++i) Boxes[bUnscored + i]->SetColor(ToQColor(s.States[i]));
    Boxes[bKeyPanel]->SetColor(ToQColor(s.KeyPanel));
    Boxes[bKeyPanelFont]->SetColor(ToQColor(s.KeyPanelFont));
    Boxes[bSpectrumPen]->SetColor(ToQColor(s.SpectrumPen));
    Boxes[bBackground]->SetColor(ToQColor(s.Background));
    Boxes[bFrame]->SetColor(ToQColor(s.Frame));
    Boxes[bMajorGrid]->SetColor(ToQColor(s.MajorGrid));
    Boxes[bMinorGrid]->SetColor(ToQColor(s.MinorGrid));
    Boxes[bTextLabels]->SetColor(ToQColor(s.TextLabels));
    Boxes[bVerticalBar]->SetColor(ToQColor(s.CurrentBar));
}

TColourScheme TScoreColourPage::ChangedScheme(const TColourScheme& scheme) const {
    TColourScheme s = scheme;
    // Only the state, background, text label and vertical bar boxes are read. The key panel font,
    // spectrum pen, frame and grid colours keep the values of `scheme`.
    for (int i = 0; i < 5; ++i) s.States[i] = FromQColor(Boxes[bUnscored + i]->Color());
    s.Background = FromQColor(Boxes[bBackground]->Color());
    s.TextLabels = FromQColor(Boxes[bTextLabels]->Color());
    // The key panel is not read from its own box. It takes the background colour just read, so a
    // colour chosen in the key panel box is not kept.
    s.KeyPanel = s.Background;
    s.CurrentBar = FromQColor(Boxes[bVerticalBar]->Color());
    return s;
}
