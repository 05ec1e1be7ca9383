#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTest>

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

} // namespace tavio::test
