/*
 * Passes the parent to QTableView and adds no setup of its own.
 */
#include "ui/MonthGrid.h"

namespace tavio::ui {

MonthGrid::MonthGrid(QWidget *parent)
    : QTableView(parent)
{
}

} // namespace tavio::ui
