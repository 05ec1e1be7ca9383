#include "widgets/SpinEdit.h"

#include "widgets/MessageBoxes.h"

#include "core/settings.h"
#include "widgets/Design.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QProxyStyle>

#include <algorithm>

namespace tavio::widgets {

namespace {

// The buttons repeat while held: first after 400 ms, then every 100 ms, whatever the desktop
// style would choose. They are also kept narrow, so that three digits fit a field designed for
// buttons slimmer than today's styles draw.
class SpinEditStyle final : public QProxyStyle
{
public:
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option,
        SubControl subControl, const QWidget *widget) const override
    {
        QRect rect = QProxyStyle::subControlRect(control, option, subControl, widget);
        if (control != CC_SpinBox) {
            return rect;
        }
        const QRect up = QProxyStyle::subControlRect(control, option, SC_SpinBoxUp, widget);
        const int spare = up.width() - std::max(8, Scaled(12));
        if (spare <= 0) {
            return rect;
        }
        switch (subControl) {
        case SC_SpinBoxUp:
        case SC_SpinBoxDown:
            return rect.adjusted(spare, 0, 0, 0);
        case SC_SpinBoxEditField:
            return rect.adjusted(0, 0, spare, 0);
        default:
            return rect;
        }
    }

    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
        QStyleHintReturn *returnData) const override
    {
        switch (hint) {
        case SH_SpinBox_ClickAutoRepeatThreshold:
            return 400;
        case SH_SpinBox_ClickAutoRepeatRate:
            return 100;
        default:
            return QProxyStyle::styleHint(hint, option, widget, returnData);
        }
    }
};

} // namespace

SpinEdit::SpinEdit(int minimum, int maximum, QWidget *parent)
    : QAbstractSpinBox(parent)
    , m_minimum(minimum)
    , m_maximum(maximum)
{
    auto *style = new SpinEditStyle;
    style->setParent(this);
    setStyle(style);
    setAccelerated(false);
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    // QSpinBox tells a screen reader of its new value; the text is this field's value. Told
    // before the field's own users hear of it, so a value they limit at once is told after.
    connect(lineEdit(), &QLineEdit::textChanged, this, [this] {
        QAccessibleValueChangeEvent event(this, value());
        QAccessible::updateAccessibility(&event);
    });
    connect(lineEdit(), &QLineEdit::textChanged, this, &SpinEdit::textChanged);
}

qint32 SpinEdit::value() const
{
    return ReadInteger(text()).value_or(m_minimum);
}

void SpinEdit::setValue(qint64 value)
{
    const QString limited = QString::number(std::clamp<qint64>(value, m_minimum, m_maximum));
    if (limited != text()) {
        lineEdit()->setText(limited);
    }
}

void SpinEdit::stepBy(int steps)
{
    setValue(qint64 { value() } + steps);
}

QAbstractSpinBox::StepEnabled SpinEdit::stepEnabled() const
{
    // Both buttons always work, as the field's users know it; a step past a limit stays there.
    return StepUpEnabled | StepDownEnabled;
}

bool SpinEdit::isTypeable(QChar c) const
{
    if ((c >= u'0' && c <= u'9') || c == u'+' || c == u'-') {
        return true;
    }
    return QLocale().decimalPoint().contains(c);
}

QValidator::State SpinEdit::validate(QString &input, int &) const
{
    // Keys are sifted in keyPressEvent; this keeps pasted text to the same characters.
    const bool typeable
        = std::all_of(input.cbegin(), input.cend(), [this](QChar c) { return isTypeable(c); });
    return typeable ? QValidator::Acceptable : QValidator::Invalid;
}

void SpinEdit::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        // Only the arrow keys step.
        event->ignore();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Beep(this);
        event->accept();
        return;
    default:
        break;
    }
    const QString typed = event->text();
    const bool control = typed.isEmpty() || typed.front().unicode() < 0x20
        || typed.front().unicode() == 0x7f || event->modifiers().testFlag(Qt::ControlModifier);
    if (!control
        && !std::all_of(typed.cbegin(), typed.cend(), [this](QChar c) { return isTypeable(c); })) {
        Beep(this);
        event->accept();
        return;
    }
    QAbstractSpinBox::keyPressEvent(event);
}

void SpinEdit::focusOutEvent(QFocusEvent *event)
{
    QAbstractSpinBox::focusOutEvent(event);
    const qint32 current = value();
    if (current < m_minimum || current > m_maximum) {
        setValue(current);
    }
}

} // namespace tavio::widgets
