// A layout that places its items left to right and starts a new line where
// the next item would not fit: a bar of control groups that stays one row
// on a wide window and wraps on a narrow one. Each item gets its size hint;
// the last item of a line may take what is left of it when it expands
// horizontally.
#pragma once

#include <QLayout>
#include <QList>

class TFlowLayout : public QLayout {
public:
    explicit TFlowLayout(QWidget* parent = nullptr, int hSpacing = 8, int vSpacing = 4);
    ~TFlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(Items.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;

    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

    // Lines the items take at this width (1 when all fit in one).
    int LineCount(int width) const;

private:
    // Places the items in `rect` (or only measures when `apply` is false);
    // returns the height used and the number of lines.
    int DoLayout(const QRect& rect, bool apply, int* lines = nullptr) const;

    QList<QLayoutItem*> Items;
    int HSpacing;
    int VSpacing;
};
