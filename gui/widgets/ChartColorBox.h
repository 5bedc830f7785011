// A colour choice for the chart settings: the sixteen basic colours, any
// other colour set by the program, and "Custom..." for the colour dialog.
#pragma once

#include <QColor>
#include <QComboBox>

class TChartColorBox : public QComboBox {
    Q_OBJECT
public:
    explicit TChartColorBox(QWidget* parent = nullptr);

    QColor Color() const;
    // Selects the colour, adding it to the list when it is not there.
    void SetColor(const QColor& color);

signals:
    void ColorChanged(const QColor& color);

private:
    void AddColor(const QColor& color, const QString& name);
    void Activated(int index);
    int CustomIndex() const { return count() - 1; }
    int LastIndex = 0;
};
