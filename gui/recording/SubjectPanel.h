// One subject's live panel: the trace image with the last seconds of every
// analog channel and the spectrum bars beside them, the status line, the SEF
// line, the "N On" and "N Off" buttons and the "Stim" box.
#pragma once

#include <QImage>
#include <QWidget>

#include "recording/FileConfig.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace korvalin::gui {

// What the drawing of every panel shares.
struct TTraceOptions {
    float YZoom = 200.0f;       // vertical divisor for subjects of old files
    float XZoom = 1.0f;         // horizontal stretch
    bool ShowFFT = true;        // spectrum bars
    bool Recording = false;     // bars only while a recording runs
    int ShowSeconds = 10;       // seconds of history shown (1-60)
};

// The trace image: an off-screen picture the acquisition step draws into,
// shown as it is.
class TTraceImage : public QWidget {
    Q_OBJECT
public:
    explicit TTraceImage(QWidget* parent);
    QImage& Canvas() { return Picture; }
    const QImage& Canvas() const { return Picture; }
    // A new size clears the picture.
    void SetCanvasSize(const QSize& size);

signals:
    void Clicked();
    void DoubleClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QImage Picture;
};

class TSubjectPanel : public QWidget {
    Q_OBJECT
public:
    // Space the buttons and text lines take above the first trace.
    static constexpr int kTopMargin = 40;
    static constexpr int kTraceLeft = 45;

    TSubjectPanel(int subject, QWidget* parent);
    int Subject() const { return Index; }

    // Places the panel and its controls; clears the picture.
    void Place(const QRect& rect, bool stimulationShown);
    // Draws the subject's traces and bars into the picture (not on screen:
    // the next paint shows it). Allocates nothing.
    void DrawTraces(const TFileConfig& subject, const TTraceOptions& options);
    void SetStatusText(const QString& text);
    void SetSEFText(const QString& text);
    void SetSEFShown(bool shown);
    void SetStimChecked(bool checked);
    // The "Stim" box can be clicked only when its click switches the output
    // and logs it; otherwise it is disabled, with the reason as its tip.
    void SetStimEnabled(bool enabled, const QString& reason);

    TTraceImage* Image() const { return TraceImage; }
    QLabel* StatusLabel() const { return Status; }
    QLabel* SEFLabel() const { return SEF; }
    QPushButton* OnButton() const { return On; }
    QPushButton* OffButton() const { return Off; }
    QCheckBox* StimBox() const { return Stim; }

signals:
    void OnClicked(int subject);
    void OffClicked(int subject);
    void StimClicked(int subject, bool checked);
    void ImageClicked(int subject);
    void ImageDoubleClicked(int subject);

private:
    void PlaceLabels();

    int Index;
    TTraceImage* TraceImage = nullptr;
    QLabel* Status = nullptr;
    QLabel* SEF = nullptr;
    QPushButton* On = nullptr;
    QPushButton* Off = nullptr;
    QCheckBox* Stim = nullptr;
};

}  // namespace korvalin::gui
