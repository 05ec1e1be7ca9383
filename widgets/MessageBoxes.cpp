/*
 * Routes each message, question and beep through one pointer, currentSink, which starts at a sink
 * showing real modal boxes. ScopedMessageSink swaps that pointer and later puts the former one
 * back. The free functions only choose the kind and title, then forward to whichever sink is
 * current. ReportException turns a caught exception into text and hands it to ReportError, so
 * errors take the same path. The pointer has no lock, so swaps and messages belong on the GUI
 * thread.
 */
#include "widgets/MessageBoxes.h"

#include "core/errors.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>

namespace tavio::widgets {

namespace {

// Ctrl+C copies the box's title, text and buttons as plain text, as the message boxes of the
// system this program comes from do (Qt's box does it only on Windows). Users paste an error
// into a report; scripts that drive the program read its messages this way.
class CopyableMessageBox final : public QMessageBox
{
public:
    using QMessageBox::QMessageBox;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // Other keys must still reach QMessageBox, which closes the box on Escape.
        if (!event->matches(QKeySequence::Copy)) {
            QMessageBox::keyPressEvent(event);
            return;
        }
        const QString rule = QStringLiteral("---------------------------\n");
        QStringList buttonTexts;
        for (const QAbstractButton *button : buttons()) {
            buttonTexts.append(button->text());
        }
        // Each rule brings its own line break; title, text and button row need one added. Button
        // texts keep their mnemonic mark, so "&OK" is copied with the ampersand.
        QGuiApplication::clipboard()->setText(rule + windowTitle() + u'\n' + rule + text() + u'\n'
            + rule + buttonTexts.join(QStringLiteral("   ")) + u'\n' + rule);
        event->accept();
    }
};

class DialogSink final : public MessageSink
{
public:
    void show(QWidget *parent, MessageKind kind, const QString &title, const QString &text) override
    {
        CopyableMessageBox box(icon(kind), title, text, QMessageBox::NoButton, parent);
        auto *ok = box.addButton(QMessageBox::Ok);
        // The error report keeps the platform's "OK"; the setup dialog's boxes carry "&OK".
        if (kind != MessageKind::Error) {
            ok->setText(QCoreApplication::translate("tavio::widgets::MessageBoxes", "&OK"));
        }
        box.setDefaultButton(ok);
        box.setEscapeButton(ok);
        box.exec();
    }

    int ask(QWidget *parent, const QString &title, const QString &text,
        const QStringList &answers) override
    {
        CopyableMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, parent);
        QList<QAbstractButton *> buttons;
        for (const QString &answer : answers) {
            // Collecting the buttons in the order of `answers` makes a position here the index to
            // return, however the platform arranges them on screen.
            buttons.append(box.addButton(answer, QMessageBox::AcceptRole));
        }
        box.setDefaultButton(qobject_cast<QPushButton *>(buttons.back()));
        // All buttons share AcceptRole, so with several Qt could not work out an escape button by
        // itself, and Escape would not close the box. back() needs at least one answer.
        box.setEscapeButton(buttons.back());
        box.exec();
        // A clicked button not in the list gives -1, which becomes the last answer: index 2 of
        // three.
        const qsizetype chosen = buttons.indexOf(box.clickedButton());
        return int(chosen < 0 ? buttons.size() - 1 : chosen);
    }

    void beep(QWidget *) override { QApplication::beep(); }

private:
    static QMessageBox::Icon icon(MessageKind kind)
    {
        // Information leaves the switch for the final return, which also covers a value outside
        // the enumeration.
        switch (kind) {
        case MessageKind::Error:
            return QMessageBox::Critical;
        case MessageKind::Warning:
            return QMessageBox::Warning;
        case MessageKind::Question:
            return QMessageBox::Question;
        case MessageKind::Information:
            break;
        }
        return QMessageBox::Information;
    }
};

DialogSink dialogSink;
MessageSink *currentSink = &dialogSink;

} // namespace

QString ApplicationTitle()
{
    return QCoreApplication::translate("tavio::widgets::MessageBoxes", "Anniversaries");
}

// Keeps only pointers, so `sink` must outlive this object. Nested scopes must end in reverse
// order, or an older sink is restored too early.
ScopedMessageSink::ScopedMessageSink(MessageSink &sink)
    : m_previous(std::exchange(currentSink, &sink))
{ }

ScopedMessageSink::~ScopedMessageSink()
{
    currentSink = m_previous;
}

void ShowWarning(QWidget *parent, const QString &text)
{
    currentSink->show(parent, MessageKind::Warning,
        QCoreApplication::translate("tavio::widgets::MessageBoxes", "Warning"), text);
}

void ShowInformation(QWidget *parent, const QString &text)
{
    currentSink->show(parent, MessageKind::Information,
        QCoreApplication::translate("tavio::widgets::MessageBoxes", "Information"), text);
}

int Ask(QWidget *parent, const QString &text, const QStringList &answers)
{
    return currentSink->ask(parent, ApplicationTitle(), text, answers);
}

void Beep(QWidget *control)
{
    currentSink->beep(control);
}

void ReportError(QWidget *parent, const QString &message)
{
    currentSink->show(
        parent, MessageKind::Error, ApplicationTitle().left(63), message + QLatin1Char('.'));
}

void ReportException(QWidget *parent, std::exception_ptr error) noexcept
{
    // Showing the box can itself fail (out of memory); then there is nothing left to tell.
    try {
        // Rethrowing recovers the type, so `error` must not be null. bad_alloc is caught before
        // its base std::exception, which would otherwise take it. A throw inside one of these
        // handlers skips its siblings and reaches the outer catch; escaping this noexcept function
        // would end the program.
        try {
            std::rethrow_exception(error);
        } catch (const Exception &e) {
            ReportError(parent, e.message());
        } catch (const std::bad_alloc &) {
            ReportError(parent, EOutOfMemory().message());
        } catch (const std::exception &e) {
            ReportError(parent, QString::fromLocal8Bit(e.what()));
        } catch (...) {
            ReportError(parent,
                QCoreApplication::translate("tavio::widgets::MessageBoxes", "Unknown error"));
        }
    } catch (...) { }
}

} // namespace tavio::widgets
