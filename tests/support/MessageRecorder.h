#pragma once

#include "widgets/MessageBoxes.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace tavio::test {

struct RecordedMessage
{
    widgets::MessageKind kind;
    QString title;
    QString text;
};

// Records every message instead of showing a box.
class MessageRecorder final : public widgets::MessageSink
{
public:
    void show(
        QWidget *, widgets::MessageKind kind, const QString &title, const QString &text) override
    {
        messages.append({ kind, title, text });
    }
    // Answers with `answer`, after `whileAsking` ran, as the user would once the box is open.
    int ask(
        QWidget *, const QString &title, const QString &text, const QStringList &answers) override
    {
        messages.append({ widgets::MessageKind::Question, title, text });
        asked.append(answers);
        if (whileAsking) {
            whileAsking();
        }
        return answer;
    }
    void beep(QWidget *) override { ++beeps; }
    QStringList texts() const
    {
        QStringList result;
        for (const RecordedMessage &message : messages) {
            result.append(message.text);
        }
        return result;
    }
    QList<RecordedMessage> messages;
    QList<QStringList> asked; // each question's answers
    int answer = 0;
    std::function<void()> whileAsking;
    int beeps = 0;
};

} // namespace tavio::test
