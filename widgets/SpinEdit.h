#pragma once

#include <QAbstractSpinBox>

namespace tavio::widgets {

// An integer field held as text, with up and down buttons. Unlike QSpinBox it keeps whatever
// text the user types (a value out of range, an empty field) and reports every change of the
// text; the value is only limited when the program writes it, when it is stepped and when the
// field loses the focus.
class SpinEdit final : public QAbstractSpinBox
{
    Q_OBJECT
    // What a screen reader reads and sets through Qt's accessible spin box; the names are the
    // ones it asks for.
    Q_PROPERTY(qint32 value READ value WRITE setValue)
    Q_PROPERTY(int minimum READ minimum CONSTANT)
    Q_PROPERTY(int maximum READ maximum CONSTANT)
    Q_PROPERTY(int stepSize READ singleStep CONSTANT)
public:
    SpinEdit(int minimum, int maximum, QWidget *parent = nullptr);

    int minimum() const { return m_minimum; }
    int maximum() const { return m_maximum; }
    // A button or arrow key steps by one.
    int singleStep() const { return 1; }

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

} // namespace tavio::widgets
