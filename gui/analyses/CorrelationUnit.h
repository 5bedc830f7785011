// The correlation window ("Cross Channel Correlation"): r, t and z of every
// pair of analog channels over 1,280 samples from the start of the newest
// Score window's current epoch, in the pair table and on a map with the
// channels around a circle and one line per pair (red for r >= 0, blue
// below, |trunc(10 r)| pixels wide). It follows the Score window from epoch
// to epoch once it was opened; with no Score window scoring it is empty and
// does nothing. While a Score window is scoring, "Number of Chs" holds its
// channel count (a change is taken back), so the list, the pairs and the
// map's points always agree. Pairs of channels of different rates show
// "-", a pair with a constant channel an empty r and no line.
#pragma once

#include <QWidget>
#include <memory>

#include "analyses/ReviewCaption.h"
#include "analyses/CorrelationPairs.h"

class QSpinBox;
class QTableWidget;
class TReviewBinding;

namespace korvalin {
class TSessionRegistry;
}

class TCorrelationForm : public QWidget {
    Q_OBJECT
public:
    TCorrelationForm(QWidget* parent, korvalin::TSessionRegistry& registry);
    ~TCorrelationForm() override;

    // Correlates the Score window's current epoch (nothing without one).
    void CorrelateCurrentEpoch();
    // The Score window's session the window works on (the newest), if any.
    korvalin::TScoringSession* Followed() const;
    // Empties the tables and the map ("Number of Chs" from the Score window).
    void ResetPairs();

    const korvalin::TCorrelationPairs& Pairs() const { return PairSet; }
    bool HasResults() const { return Correlated; }
    QTableWidget* ChannelTable() const { return ChList; }
    QTableWidget* PairTable() const { return PairList; }
    QSpinBox* ChannelCountBox() const { return ChNum; }
    QWidget* MapPanel() const;
    // The r cell text of a pair: "%4.2f", "" when undefined, "-" when skipped.
    static QString RText(const korvalin::TCorrelation& pair);

protected:
    void showEvent(QShowEvent* event) override;

private:
    class TMap;
    void ShowChannelList();
    void ShowPairResults();

    std::unique_ptr<TReviewBinding> Binding;
    korvalin::TCorrelationPairs PairSet;
    bool Correlated = false;
    QSpinBox* ChNum = nullptr;
    QTableWidget* ChList = nullptr;
    QTableWidget* PairList = nullptr;
    TMap* Map = nullptr;
    std::unique_ptr<TReviewCaption> Named;
};
