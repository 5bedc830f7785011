/*
 * A colour combo box. Sixteen named colours come first, each with a swatch and its `QColor` as
 * item data. Colours set by the program are inserted after them, and "Custom..." is always the
 * last item, which has no colour data. `LastIndex` remembers the last real colour so a cancelled
 * custom choice can return to it.
 */
#include "widgets/ChartColorBox.h"

#include <QColorDialog>
#include <QPainter>
#include <QPixmap>

#include "widgets/DialogOwner.h"

namespace {

struct TNamedColor {
    const char* Name;
    QRgb Rgb;
};

constexpr TNamedColor kBasicColors[] = {
    {"Black", 0x000000},  {"Maroon", 0x800000}, {"Green", 0x008000}, {"Olive", 0x808000},
    {"Navy", 0x000080},   {"Purple", 0x800080}, {"Teal", 0x008080},  {"Gray", 0x808080},
    {"Silver", 0xC0C0C0}, {"Red", 0xFF0000},    {"Lime", 0x00FF00},  {"Yellow", 0xFFFF00},
    {"Blue", 0x0000FF},   {"Fuchsia", 0xFF00FF}, {"Aqua", 0x00FFFF}, {"White", 0xFFFFFF},
};

// Draws a 16 by 12 swatch with a one-pixel black border.
QIcon Swatch(const QColor& color) {
    QPixmap pixmap(16, 12);
    pixmap.fill(color);
    QPainter painter(&pixmap);
    painter.setPen(Qt::black);
    painter.drawRect(0, 0, 15, 11);
    return QIcon(pixmap);
}

}  // namespace

TChartColorBox::TChartColorBox(QWidget* parent) : QComboBox(parent) {
    for (const TNamedColor& c : kBasicColors) AddColor(QColor::fromRgb(c.Rgb), QString::fromLatin1(c.Name));
    addItem(tr("Custom..."));
    setCurrentIndex(0);
    connect(this, &QComboBox::activated, this, &TChartColorBox::Activated);
}

QColor TChartColorBox::Color() const {
    const QVariant data = itemData(currentIndex());
    // An item without colour data (the "Custom..." entry) reads as black.
    return data.isValid() ? data.value<QColor>() : QColor(Qt::black);
}

void TChartColorBox::SetColor(const QColor& color) {
    // An invalid colour is treated as black.
    const QColor opaque = color.isValid() ? color : QColor(Qt::black);
    for (int i = 0; i < CustomIndex(); ++i) {
        // Matched by full RGBA among the entries before "Custom..."; a match just selects the
        // existing entry.
        if (itemData(i).value<QColor>().rgba() == opaque.rgba()) {
            setCurrentIndex(i);
            LastIndex = i;
            return;
        }
    }
    // The new entry is named by its hex value and inserted before "Custom..."; since "Custom..."
    // moves down by one, the new entry sits at `CustomIndex() - 1`.
    insertItem(CustomIndex(), Swatch(opaque), opaque.name(QColor::HexRgb), opaque);
    setCurrentIndex(CustomIndex() - 1);
    LastIndex = currentIndex();
}

void TChartColorBox::AddColor(const QColor& color, const QString& name) { addItem(Swatch(color), name, color); }

void TChartColorBox::Activated(int index) {
    if (index == CustomIndex()) {
        // The dialog opens on the colour that was selected before "Custom...".
        QColorDialog dialog(itemData(LastIndex).value<QColor>(), this);
        TDialogOwner::Adopt(dialog, this);
        const QColor chosen = dialog.exec() == QDialog::Accepted ? dialog.selectedColor() : QColor();
        if (!chosen.isValid()) {
            // On cancel the previous entry comes back and no signal is sent.
            setCurrentIndex(LastIndex);
            return;
        }
        SetColor(chosen);
    }
    LastIndex = currentIndex();
    // Sent on every activation, including re-choosing the same colour.
    emit ColorChanged(Color());
}
