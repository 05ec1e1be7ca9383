#pragma once

#include "core/events.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTest>

#include <algorithm>
#include <functional>
#include <span>
#include <utility>

namespace tavio::test {

// Fails the calling test when the file cannot be written whole.
inline void writeFile(const QString &name, const QByteArray &content)
{
    QFile file(name);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(content), content.size());
}

// The file's bytes; empty when it cannot be read.
inline QByteArray readFile(const QString &name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every entry of `directory` (hidden ones too) but those `expected`: what a save left behind.
inline QStringList otherFilesIn(const QString &directory, const QStringList &expected)
{
    QStringList names = QDir(directory).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : expected) {
        names.removeAll(name);
    }
    return names;
}

// The filter of a filtered load that asks `keeps` of each record's date.
inline RecordFilter keepingEach(std::function<bool(DayNumber)> keeps)
{
    return [keeps = std::move(keeps)](std::span<const DayNumber> dates, std::span<bool> keep) {
        std::transform(dates.begin(), dates.end(), keep.begin(), keeps);
    };
}

// desktop-file-validate's verdict on an entry: empty when it finds nothing to say.
inline QString validatorComplaints(const QString &path)
{
    QProcess validate;
    validate.start(QStringLiteral("desktop-file-validate"), { path });
    if (!validate.waitForFinished(60000)) {
        return QStringLiteral("desktop-file-validate did not run");
    }
    const QString output
        = QString::fromUtf8(validate.readAllStandardOutput() + validate.readAllStandardError());
    return validate.exitCode() == 0 && output.isEmpty()
        ? QString()
        : output + QStringLiteral("(exit ") + QString::number(validate.exitCode()) + u')';
}

// The descriptions of the list's events, in its order.
inline QStringList descriptions(const EventList &list)
{
    QStringList texts;
    for (int i = 0; i < list.Count(); ++i) {
        texts.append(list.Description(i));
    }
    return texts;
}

} // namespace tavio::test
