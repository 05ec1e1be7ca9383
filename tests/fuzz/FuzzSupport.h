#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tavio::fuzz {

// A broken property is a finding just like a crash: abort() so that libFuzzer keeps the input.
[[noreturn]] inline void fail(const char *property, const QString &detail)
{
    std::fprintf(
        stderr, "\nFUZZ PROPERTY BROKEN: %s\n  %s\n", property, detail.toUtf8().constData());
    std::abort();
}

// Where a target writes the files it hands to the readers. Made once: a directory per input
// would cost more than the load itself.
inline QString workFile(const char *name)
{
    static QTemporaryDir dir;
    if (!dir.isValid()) {
        fail("a temporary directory for the input files", dir.errorString());
    }
    return dir.filePath(QString::fromLatin1(name));
}

inline void check(bool holds, const char *property, const QString &detail)
{
    if (!holds) {
        fail(property, detail);
    }
}

// How findings print their input: every character visible, so a reproducer can be retyped.
inline QString quoted(const QString &text)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        if (c.unicode() >= 0x20 && c.unicode() < 0x7f && c != QLatin1Char('"')
            && c != QLatin1Char('\\')) {
            out += c;
        } else {
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        }
    }
    return out + QLatin1Char('"');
}

// The user's text comes either as 8-bit characters (the data and settings files, most typing)
// or as any UTF-16 a text box can hold; a flag in the input chooses.
inline QString textFromBytes(const std::uint8_t *data, std::size_t size, bool utf16)
{
    if (utf16) {
        // Copied first: the bytes after a selector byte are not aligned for char16_t.
        QString text(static_cast<qsizetype>(size / 2), Qt::Uninitialized);
        std::memcpy(text.data(), data, size / 2 * sizeof(char16_t));
        return text;
    }
    return QString::fromLatin1(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
}

} // namespace tavio::fuzz
