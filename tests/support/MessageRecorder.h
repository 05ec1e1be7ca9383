/*
 * Messages and beeps pile up in public members, oldest message first, until the test that reads
 * them clears them itself.
 */
#pragma once

#include "widgets/MessageBoxes.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace tavio::test {

struct RecordedMessage
{
    ui::MessageKind kind;
    QString title;
    QString text;
};

// Records every message instead of showing a box.
class MessageRecorder final : public ui::MessageSink
{
public:
    // The widget is not recorded, so a test cannot tell messages apart by it.
    void show(QWidget *, ui::MessageKind kind, const QString &title, const QString &text) override
    {
        messages.append({ kind, title, text });
    }
    void beep(QWidget *) override { ++beeps; }
    // A snapshot in the order shown: later messages are not in it.
    QStringList texts() const
    {
        QStringList result;
        for (const RecordedMessage &message : messages) {
            result.append(message.text);
        }
        return result;
    }
    QList<RecordedMessage> messages;
    int beeps = 0;
};

} // namespace tavio::test
