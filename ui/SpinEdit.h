#pragma once

#include <QAbstractSpinBox>

namespace tavio::ui {

// An integer field held as text, with up and down buttons. Unlike QSpinBox it keeps whatever
// text the user types (a value out of range, an empty field) and reports every change of the
// text; the value is only limited when the program writes it, when it is stepped and when the
// field loses the focus.
class SpinEdit final : public QAbstractSpinBox
{
    Q_OBJECT
public:
    SpinEdit(int minimum, int maximum, QWidget *parent = nullptr);

    int minimum() const { return m_minimum; }
    int maximum() const { return m_maximum; }

    // The text read by the program's integer rules; text that is not an integer reads as the
    // minimum. May lie outside [minimum, maximum] while the user is typing.
    qint32 value() const;
    // Limits the value to [minimum, maximum] and shows it as decimal text.
    void setValue(qint64 value);

    void stepBy(int steps) override;
    QValidator::State validate(QString &input, int &pos) const override;

signals:
    void textChanged(const QString &text);

protected:
    StepEnabled stepEnabled() const override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    bool isTypeable(QChar c) const;

    int m_minimum;
    int m_maximum;
};

} // namespace tavio::ui
