/*
 * Constructs the calendar dialog and keeps the date box without owning it.
 */
#include "ui/Calend1.h"

#include <QLineEdit>

namespace tavio::ui {

TCalForm::TCalForm(QWidget *parent)
    : QDialog(parent)
{
}

void TCalForm::setDateDueEditBox(QLineEdit *box)
{
    m_dateDueEditBox = box;
}

} // namespace tavio::ui
