#include "widgets/ListViews.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>

namespace tavio::widgets {

namespace {

void DrawFocusRect(
    QPainter *painter, const QWidget *widget, const QRect &rect, const QColor &background)
{
    QStyleOptionFocusRect focus;
    focus.initFrom(widget);
    focus.rect = rect;
    focus.backgroundColor = background;
    focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
    widget->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
}

} // namespace

FixedHeightDelegate::FixedHeightDelegate(int height, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_height(height)
{ }

QSize FixedHeightDelegate::sizeHint(
    const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    return { QStyledItemDelegate::sizeHint(option, index).width(), m_height };
}

ReminderDelegate::ReminderDelegate(int height, int indent, QObject *parent)
    : FixedHeightDelegate(height, parent)
    , m_indent(indent)
{ }

void ReminderDelegate::paint(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    const QPalette::ColorGroup group
        = option.state.testFlag(QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
    const QColor background
        = option.palette.color(group, selected ? QPalette::Highlight : QPalette::Base);
    const QColor text
        = option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);

    painter->save();
    painter->fillRect(option.rect, background);
    painter->setPen(text);
    painter->setFont(option.font);
    const QRect textRect = option.rect.adjusted(m_indent, 0, 0, 0);
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
        index.data(Qt::DisplayRole).toString());
    painter->restore();

    if (option.state.testFlag(QStyle::State_HasFocus)) {
        DrawFocusRect(painter, option.widget, option.rect, background);
    }
}

FixedRowListView::FixedRowListView(int rowHeight, QWidget *parent)
    : QListView(parent)
    , m_rowHeight(rowHeight)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTextElideMode(Qt::ElideNone);
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        if (index.isValid() && index == m_pressedSelected) {
            emit clickedWithoutChange();
        }
    });
}

bool FixedRowListView::menuOwnsRightButton(const QMouseEvent *event) const
{
    return contextMenuPolicy() == Qt::CustomContextMenu && event->button() == Qt::RightButton;
}

bool FixedRowListView::event(QEvent *event)
{
    // The Menu key is answered in keyPressEvent, on every platform alike; the menu event that
    // some platforms make of the same key as well would open the menu twice.
    if (event->type() == QEvent::ContextMenu && contextMenuPolicy() == Qt::CustomContextMenu
        && static_cast<QContextMenuEvent *>(event)->reason() == QContextMenuEvent::Keyboard) {
        event->accept();
        return true;
    }
    return QListView::event(event);
}

void FixedRowListView::mousePressEvent(QMouseEvent *event)
{
    // The right button opens the context menu; in a list box it leaves the selection alone.
    if (menuOwnsRightButton(event)) {
        event->accept();
        return;
    }
    const QModelIndex pressed = indexAt(event->position().toPoint());
    m_pressedSelected = selectionModel() && selectionModel()->isSelected(pressed)
        ? QPersistentModelIndex(pressed)
        : QPersistentModelIndex();
    QListView::mousePressEvent(event);
}

void FixedRowListView::mouseReleaseEvent(QMouseEvent *event)
{
    if (menuOwnsRightButton(event)) {
        event->accept();
        return;
    }
    QListView::mouseReleaseEvent(event);
}

void FixedRowListView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (menuOwnsRightButton(event)) {
        event->accept();
        return;
    }
    QListView::mouseDoubleClickEvent(event);
}

void FixedRowListView::paintEvent(QPaintEvent *event)
{
    QListView::paintEvent(event);
    if (hasFocus() && (!model() || model()->rowCount(rootIndex()) == 0)) {
        QPainter painter(viewport());
        DrawFocusRect(&painter, this, QRect(0, 0, viewport()->width(), m_rowHeight),
            palette().color(QPalette::Base));
    }
}

void FixedRowListView::keyPressEvent(QKeyEvent *event)
{
    const bool menuKey = (event->key() == Qt::Key_Menu && event->modifiers() == Qt::NoModifier)
        || (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier);
    if (menuKey && contextMenuPolicy() == Qt::CustomContextMenu) {
        const QRect current = visualRect(currentIndex());
        emit customContextMenuRequested(current.isValid() ? current.center() : QPoint(0, 0));
        event->accept();
        return;
    }
    // Focus parks Qt's cursor on the first row without selecting it; a list box with no
    // selection selects that row on the first Up or Down instead of skipping it.
    const bool upOrDown = event->key() == Qt::Key_Up || event->key() == Qt::Key_Down;
    if (upOrDown && event->modifiers() == Qt::NoModifier && selectionModel()
        && !selectionModel()->hasSelection() && currentIndex().isValid()) {
        selectionModel()->setCurrentIndex(currentIndex(), QItemSelectionModel::ClearAndSelect);
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

QItemSelectionModel::SelectionFlags FixedRowListView::selectionCommand(
    const QModelIndex &index, const QEvent *event) const
{
    // Qt lets a Ctrl+click or Ctrl+Space deselect the one entry and a click below the last entry
    // clear the selection. The handlers read the selected entry on a click, and the user of a
    // list box never meets a list that lost its selection under the mouse.
    const QItemSelectionModel::SelectionFlags command = QListView::selectionCommand(index, event);
    if (!index.isValid()
        || command.testAnyFlags(QItemSelectionModel::Deselect | QItemSelectionModel::Toggle)) {
        return QItemSelectionModel::NoUpdate;
    }
    return command;
}

} // namespace tavio::widgets
