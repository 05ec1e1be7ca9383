#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <exception>
#include <utility>

class QWidget;

namespace tavio::widgets {

// "Anniversaries" in the user's language: the title of the standard error report.
QString ApplicationTitle();

enum class MessageKind { Error, Warning, Information, Question };

// Where every message box and every beep of the program goes. The program shows real boxes and
// beeps; tests put a recorder in its place with ScopedMessageSink so no test blocks on a modal
// box.
class MessageSink
{
public:
    virtual ~MessageSink() = default;
    virtual void show(QWidget *parent, MessageKind kind, const QString &title, const QString &text)
        = 0;
    // A question with one button per answer; the index of the one chosen.
    virtual int ask(
        QWidget *parent, const QString &title, const QString &text, const QStringList &answers)
        = 0;
    // A control refused what the user did, a key say.
    virtual void beep(QWidget *control) = 0;
};

// Replaces the sink for as long as it lives.
class ScopedMessageSink
{
public:
    explicit ScopedMessageSink(MessageSink &sink);
    ~ScopedMessageSink();
    ScopedMessageSink(const ScopedMessageSink &) = delete;
    ScopedMessageSink &operator=(const ScopedMessageSink &) = delete;

private:
    MessageSink *m_previous;
};

// The setup dialog's messages: a modal box with the one button "&OK", titled "Warning" or
// "Information".
void ShowWarning(QWidget *parent, const QString &text);
void ShowInformation(QWidget *parent, const QString &text);

// A question in a modal box titled with the application title, a button for each of
// `answers` (at least one); the last is the default and Escape's, so that a box closed
// unanswered takes it. Returns the index of the answer chosen.
int Ask(QWidget *parent, const QString &text, const QStringList &answers);

// The answer to input a control does not take.
void Beep(QWidget *control);

// The standard error report: the message with "." appended, in a critical box titled with the
// application title cut to 63 characters.
void ReportError(QWidget *parent, const QString &message);

// The one error boundary: runs a handler and reports whatever it throws, so no exception ever
// crosses Qt's event loop. The rest of the handler is abandoned, the program goes on.
void ReportException(QWidget *parent, std::exception_ptr error) noexcept;

template<typename Handler>
void Guarded(QWidget *parent, Handler &&handler) noexcept
{
    try {
        std::forward<Handler>(handler)();
    } catch (...) {
        ReportException(parent, std::current_exception());
    }
}

// Runs `handler` of `window` through the error boundary whenever `signal` of `sender` fires;
// the signal's arguments are not passed on.
template<typename Sender, typename Signal, typename Window>
void ConnectHandler(Sender *sender, Signal signal, Window *window, void (Window::*handler)())
{
    QObject::connect(sender, signal, window,
        [window, handler] { Guarded(window, [window, handler] { (window->*handler)(); }); });
}

} // namespace tavio::widgets
