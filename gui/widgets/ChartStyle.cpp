/*
 * Keeps the chart settings that QCustomPlot has no field for as dynamic Qt properties on the chart
 * or axis object, so that any window's chart can be read back the same way. The title element is
 * found by object name, which also finds it while it is taken out of the layout. Per-cent margins
 * are stored on the chart, turned into pixels by MarginPixels and applied with automatic margins
 * off, and a TMarginKeeper child, made by the first SetMarginsPercent, applies them again on every
 * resize. Label increments and minor tick counts are handed to a TChartTicker installed on the
 * axis.
 */
#include "widgets/ChartStyle.h"

#include <QEvent>
#include <algorithm>
#include <cstdint>
#include <QVariant>
#include <qcustomplot.h>

#include "widgets/ChartTicker.h"

namespace {

// Property names under which the settings are stored; a property never set reads as invalid, which
// the getters turn into their defaults.
constexpr const char* kColorProperty = "korvalinChartColor";
constexpr const char* kMarginsProperty = "korvalinChartMargins";
constexpr const char* kTitleAdjustProperty = "korvalinTitleAdjustFrame";
constexpr const char* kLegendAdjustProperty = "korvalinLegendAdjustFrame";
constexpr const char* kAutomaticProperty = "korvalinAxisAutomatic";
// Object names that let findChild find the title element and tell whether a chart already has its
// margin keeper.
constexpr const char* kTitleName = "ChartTitle";
constexpr const char* kKeeperName = "ChartMarginKeeper";

// Auto margins must be switched off on the plot layout, or the layout would compute its own
// margins and ignore the ones set here.
void ApplyMargins(QCustomPlot* chart) {
    const QMargins pixels = TChartStyle::MarginPixels(TChartStyle::MarginsPercent(chart), chart->width(), chart->height());
    chart->plotLayout()->setAutoMargins(QCP::msNone);
    chart->plotLayout()->setMargins(pixels);
}

// Re-applies the per-cent margins whenever the chart changes size.
class TMarginKeeper : public QObject {
public:
    // Parented to the chart, so it is deleted with the chart; the object name is what
    // SetMarginsPercent looks for so that a chart gets only one keeper.
    explicit TMarginKeeper(QCustomPlot* chart) : QObject(chart), Chart(chart) {
        setObjectName(kKeeperName);
        chart->installEventFilter(this);
    }

protected:
    // Returns false so that the chart still handles its own resize; by then width() and height()
    // already give the new size.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == Chart && event->type() == QEvent::Resize) ApplyMargins(Chart);
        return false;
    }

private:
    QCustomPlot* Chart;
};

}  // namespace

// Search order: a child already named as the title (also when it is out of the layout), then the
// first text element among the plot layout's cells, which is named so the next call finds it by
// name; only then a new one.
QCPTextElement* TChartStyle::Title(QCustomPlot* chart, bool create) {
    if (chart == nullptr) return nullptr;
    // A hidden title is kept out of the layout, so the chart remembers it.
    if (auto* kept = chart->findChild<QCPTextElement*>(kTitleName)) return kept;
    QCPLayoutGrid* layout = chart->plotLayout();
    for (int i = 0; i < layout->elementCount(); ++i) {
        if (auto* text = qobject_cast<QCPTextElement*>(layout->elementAt(i))) {
            text->setObjectName(kTitleName);
            return text;
        }
    }
    if (!create) return nullptr;
    // Not placed in the layout: SetTitleVisible inserts it in a new top row when it is shown.
    auto* title = new QCPTextElement(chart, QString());
    title->setObjectName(kTitleName);
    title->setVisible(false);
    return title;
}

void TChartStyle::SetTitleVisible(QCustomPlot* chart, bool visible) {
    // A title is created only when it is to be shown, so hiding it on a chart that has none
    // changes nothing.
    QCPTextElement* title = Title(chart, visible);
    if (title == nullptr) return;
    QCPLayoutGrid* layout = chart->plotLayout();
    const bool placed = title->layout() == layout;
    if (visible && !placed) {
        // The new row 0 puts the title above the axis rect.
        layout->insertRow(0);
        layout->addElement(0, 0, title);
    } else if (!visible && placed) {
        // The title's row is given back to the axes.
        layout->take(title);
        layout->simplify();
    }
    title->setVisible(visible);
}

bool TChartStyle::TitleVisible(QCustomPlot* chart) {
    const QCPTextElement* title = Title(chart, false);
    return title != nullptr && title->visible();
}

// The side colour is read from the stored property, not from the chart; white when it was never
// set.
QColor TChartStyle::Color(const QCustomPlot* chart) {
    if (chart == nullptr) return Qt::white;
    const QVariant stored = chart->property(kColorProperty);
    return stored.isValid() ? stored.value<QColor>() : QColor(Qt::white);
}

void TChartStyle::SetColor(QCustomPlot* chart, const QColor& color) {
    if (chart == nullptr) return;
    chart->setProperty(kColorProperty, color);
    chart->setBackground(QBrush(color));
}

QColor TChartStyle::BackColor(const QCustomPlot* chart) {
    if (chart == nullptr || chart->axisRect() == nullptr) return Qt::white;
    const QBrush brush = chart->axisRect()->backgroundBrush();
    // With no brush on the axis rect the side colour shows through, so that is what is reported.
    return brush.style() == Qt::NoBrush ? Color(chart) : brush.color();
}

void TChartStyle::SetBackColor(QCustomPlot* chart, const QColor& color) {
    if (chart == nullptr || chart->axisRect() == nullptr) return;
    chart->axisRect()->setBackground(QBrush(color));
}

// Margins never set read as all zero.
QMargins TChartStyle::MarginsPercent(const QCustomPlot* chart) {
    if (chart == nullptr) return {};
    const QVariant stored = chart->property(kMarginsProperty);
    return stored.isValid() ? stored.value<QMargins>() : QMargins();
}

void TChartStyle::SetMarginsPercent(QCustomPlot* chart, const QMargins& percent) {
    if (chart == nullptr) return;
    // Negative per-cent values are clamped to 0; values above 100 are kept and are reduced later
    // by MarginPixels.
    const QMargins clean(std::max(0, percent.left()), std::max(0, percent.top()), std::max(0, percent.right()),
                         std::max(0, percent.bottom()));
    chart->setProperty(kMarginsProperty, QVariant::fromValue(clean));
    // The margins are applied at once for the current size, and then on each resize by the keeper.
    if (chart->findChild<QObject*>(kKeeperName, Qt::FindDirectChildrenOnly) == nullptr) new TMarginKeeper(chart);
    ApplyMargins(chart);
}

QMargins TChartStyle::MarginPixels(const QMargins& percent, int width, int height) {
    // 64-bit arithmetic keeps size times per cent from overflowing an int.
    const std::int64_t w = std::max(0, width);
    const std::int64_t h = std::max(0, height);
    std::int64_t left = w * std::max(0, percent.left()) / 100;
    std::int64_t right = w * std::max(0, percent.right()) / 100;
    std::int64_t top = h * std::max(0, percent.top()) / 100;
    std::int64_t bottom = h * std::max(0, percent.bottom()) / 100;
    // Margins that would leave no room for the axes share what there is: a
    // chart never gets a negative drawing area.
    const auto fit = [](std::int64_t& a, std::int64_t& b, std::int64_t size) {
        // At least one pixel is left for the axes. Example: width 800, left 10 and right 95 per
        // cent give 80 and 760, sum 840 over room 799, scaled to 76 and 722. A size of 0 gives
        // both margins 0, and a sum of 0 returns early, so there is no division by zero.
        const std::int64_t room = std::max<std::int64_t>(0, size - 1);
        const std::int64_t sum = a + b;
        if (sum <= room) return;
        a = a * room / sum;
        b = b * room / sum;
    };
    fit(left, right, w);
    fit(top, bottom, h);
    return QMargins(int(left), int(top), int(right), int(bottom));
}

// Flags only stored here; a missing property reads false.
bool TChartStyle::TitleAdjustFrame(const QCustomPlot* chart) {
    return chart != nullptr && chart->property(kTitleAdjustProperty).toBool();
}

void TChartStyle::SetTitleAdjustFrame(QCustomPlot* chart, bool adjust) {
    if (chart != nullptr) chart->setProperty(kTitleAdjustProperty, adjust);
}

bool TChartStyle::LegendAdjustFrame(const QCustomPlot* chart) {
    return chart != nullptr && chart->property(kLegendAdjustProperty).toBool();
}

void TChartStyle::SetLegendAdjustFrame(QCustomPlot* chart, bool adjust) {
    if (chart != nullptr) chart->setProperty(kLegendAdjustProperty, adjust);
}

bool TChartStyle::AxisAutomatic(const QCPAxis* axis) {
    return axis != nullptr && axis->property(kAutomaticProperty).toBool();
}

void TChartStyle::SetAxisAutomatic(QCPAxis* axis, bool automatic) {
    if (axis == nullptr) return;
    axis->setProperty(kAutomaticProperty, automatic);
    // Switching on rescales at once to the visible series; switching off leaves the current range
    // as it is.
    if (automatic) axis->rescale(true);
}

void TChartStyle::RescaleAutomaticAxes(QCustomPlot* chart) {
    if (chart == nullptr) return;
    for (QCPAxis* axis : chart->axisRect()->axes()) {
        if (AxisAutomatic(axis)) axis->rescale(true);
    }
}

// Reads only: an axis whose ticker is not a TChartTicker reports 0 and is not given one.
double TChartStyle::AxisIncrement(QCPAxis* axis) {
    if (axis == nullptr) return 0;
    const auto ticker = axis->ticker().dynamicCast<TChartTicker>();
    return ticker.isNull() ? 0 : ticker->Increment();
}

void TChartStyle::SetAxisIncrement(QCPAxis* axis, double increment) {
    // TChartTicker::Of replaces any other kind of ticker on the axis before the value is set.
    if (auto ticker = TChartTicker::Of(axis)) ticker->SetIncrement(increment);
}

void TChartStyle::SetAxisMinorTickCount(QCPAxis* axis, int count) {
    if (auto ticker = TChartTicker::Of(axis)) ticker->SetMinorTickCount(count);
}

int TChartStyle::AxisTickLength(const QCPAxis* axis) { return axis == nullptr ? 0 : axis->tickLengthOut(); }

void TChartStyle::SetAxisTickLength(QCPAxis* axis, int length) {
    if (axis == nullptr) return;
    const int clean = std::max(0, length);
    // Ticks point outward only; minor ticks are half as long, rounded up (5 gives 3).
    axis->setTickLength(0, clean);
    axis->setSubTickLength(0, (clean + 1) / 2);
}
