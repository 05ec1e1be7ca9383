#pragma once

#include "core/events.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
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

} // namespace tavio::test
