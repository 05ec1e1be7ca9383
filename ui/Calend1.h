#pragma once

#include <QDialog>

class QLineEdit;

namespace tavio::ui {

// The calendar dialog: picks an event date on a month grid and writes it back into the setup
// dialog's date box.
class TCalForm : public QDialog {
    Q_OBJECT
public:
    explicit TCalForm(QWidget *parent = nullptr);

    // The setup dialog's date box: read when the dialog opens, written by OK. Handed over once
    // during start-up; the box must outlive this dialog's use of it.
    void setDateDueEditBox(QLineEdit *box);

private:
    QLineEdit *m_dateDueEditBox = nullptr;
};

} // namespace tavio::ui
