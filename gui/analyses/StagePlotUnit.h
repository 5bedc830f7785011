// The "Trace / Sleep Stage Plot" window: over a range in minutes of the
// newest Score window's recording, the hypnogram and above it the traces
// of up to ten channels, thinned to a fixed number of points per second.
// Both pictures are copied to the clipboard or saved beside the recording
// (SVG and PNG).
#pragma once

#include <QWidget>
#include <array>
#include <vector>
#include <memory>

#include "analyses/ReviewCaption.h"
#include "analyses/ReviewTarget.h"
#include "analyses/StagePlotModel.h"

class QComboBox;
class QCustomPlot;
class QPushButton;
class QSpinBox;

namespace korvalin {
class IPrompt;
}

class TStagePlotForm : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxChannels = korvalin::TStagePlotModel::kMaxChannels;

    TStagePlotForm(QWidget* parent, korvalin::IPrompt& prompt, korvalin::TSessionRegistry& registry);

    void Attach(TScoringForm& form) { Target.Attach(form); }
    // The session this window works on (the newest Score window's), or null.
    korvalin::TScoringSession* Followed() const { return Target.Session(); }
    // "Stage Plot" of the Score window: channels, ranges, then Update.
    void Prepare();
    void SetupChannels();
    // Draws both plots when the range is usable.
    bool UpdatePlots();
    bool CheckRange();
    void PlotStages();
    void PlotTraces();
    void Zoom(bool in);
    // "Save": BasePath + "-Stage Plot" and "-Trace Plot", .svg and .png.
    bool SavePictures();
    QString StagePlotPath(const QString& suffix) const;
    QString TracePlotPath(const QString& suffix) const;

    double Scale(int channel) const { return Scales[static_cast<std::size_t>(channel)]; }
    int ChannelCount() const { return Channels; }
    korvalin::TStageRange Range() const;

    QSpinBox* FromUpDown() const { return From; }
    QSpinBox* ToUpDown() const { return To; }
    QSpinBox* StagePlotHeightUpDown() const { return Height; }
    QComboBox* ChListComboBox() const { return ChannelBox; }
    QCustomPlot* SleepChart() const { return Traces; }
    QCustomPlot* Chart() const { return Stages; }

private:
    void Clear();
    void LabelBands();

    korvalin::IPrompt& Prompt;
    TReviewTarget Target;
    std::array<double, kMaxChannels> Scales;
    int Channels = 0;
    QSpinBox *From = nullptr, *To = nullptr, *Height = nullptr;
    QComboBox* ChannelBox = nullptr;
    QCustomPlot* Traces = nullptr;
    QCustomPlot* Stages = nullptr;
    std::unique_ptr<TReviewCaption> Named;
};
