#pragma once

#include <QColor>
#include <QListView>
#include <QStyledItemDelegate>

namespace tavio::widgets {

// Rows of one fixed height, so a list view with uniform item sizes lays out 100,000 rows
// without asking for any of them.
class FixedHeightDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    FixedHeightDelegate(int height, QObject *parent);
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    int m_height;
};

// The reminder list's own look: the row filled with the background, its text a small indent in
// from the left at the top, in the view's text colour (highlight colours when selected), and a
// focus rectangle on the row that has the keyboard focus.
class ReminderDelegate final : public FixedHeightDelegate
{
    Q_OBJECT
public:
    ReminderDelegate(int height, int indent, QObject *parent);
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override;

private:
    int m_indent;
};

// A single-selection list of fixed-height rows that, when empty and focused, still shows the
// focus rectangle on its first row so the user sees where the keyboard is. With nothing
// selected yet, the first arrow key selects the row the cursor is on rather than moving past it.
// As in a list box, the user moves the selection but cannot take it away.
// Given a menu of its own (Qt::CustomContextMenu), the right button only asks for it: it neither
// selects nor clicks. The Menu key and Shift+F10 ask for it too, at the current row.
class FixedRowListView : public QListView
{
    Q_OBJECT
public:
    FixedRowListView(int rowHeight, QWidget *parent);

signals:
    // A click on the row that was already selected: it changes no selection, yet a list box
    // reports it as a click all the same.
    void clickedWithoutChange();

protected:
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    QItemSelectionModel::SelectionFlags selectionCommand(
        const QModelIndex &index, const QEvent *event = nullptr) const override;

private:
    bool menuOwnsRightButton(const QMouseEvent *event) const;

    int m_rowHeight;
    QPersistentModelIndex m_pressedSelected;
};

} // namespace tavio::widgets
