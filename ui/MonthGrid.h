#pragma once

#include <QTableView>

namespace tavio::ui {

// The month grid of the calendar dialog: one held date, its month shown as six week rows under
// a "Sun".."Sat" header, days outside the month blank and unselectable.
class MonthGrid : public QTableView {
    Q_OBJECT
public:
    explicit MonthGrid(QWidget *parent = nullptr);
};

} // namespace tavio::ui
