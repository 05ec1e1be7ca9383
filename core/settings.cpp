#include "core/settings.h"

#include "core/errors.h"
#include "core/safefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>

#include <algorithm>

namespace tavio {

namespace {

constexpr int MinPeriod = 0;
constexpr int MaxPeriod = 365;
constexpr qsizetype MaxSettingsFileSize = 16 * 1024 * 1024;

const QByteArray SectionName = QByteArrayLiteral("Settings");
const QByteArray KeyName = QByteArrayLiteral("ScanPeriod");

int digitValue(QChar c, int base)
{
    const char16_t u = c.unicode();
    int value = -1;
    if (u >= u'0' && u <= u'9') {
        value = u - u'0';
    } else if (u >= u'a' && u <= u'f') {
        value = u - u'a' + 10;
    } else if (u >= u'A' && u <= u'F') {
        value = u - u'A' + 10;
    }
    return value < base ? value : -1;
}

// One line of the file, without its line break.
struct Line
{
    QByteArray text;
    QByteArray ending;
};

QList<Line> splitLines(const QByteArray &content)
{
    QList<Line> lines;
    qsizetype start = 0;
    while (start < content.size()) {
        qsizetype end = content.indexOf('\n', start);
        const bool broken = end >= 0;
        if (!broken) {
            end = content.size();
        }
        qsizetype textEnd = end;
        if (broken && textEnd > start && content.at(textEnd - 1) == '\r') {
            --textEnd;
        }
        lines.append(Line { content.mid(start, textEnd - start),
            broken ? content.mid(textEnd, end + 1 - textEnd) : QByteArray() });
        start = end + 1;
    }
    return lines;
}

bool sameName(const QByteArray &a, const QByteArray &b)
{
    return a.trimmed().compare(b, Qt::CaseInsensitive) == 0;
}

// The name of a "[name]" line, or nothing when the line is no section header.
std::optional<QByteArray> sectionOf(const QByteArray &line)
{
    const QByteArray trimmed = line.trimmed();
    if (!trimmed.startsWith('[')) {
        return std::nullopt;
    }
    const qsizetype close = trimmed.indexOf(']');
    return close < 0 ? trimmed.mid(1) : trimmed.mid(1, close - 1);
}

// Whether the line sets our key inside our section; `value` gets the rest after "=".
bool isPeriodLine(const QByteArray &line, QByteArray *value = nullptr)
{
    const qsizetype equals = line.indexOf('=');
    if (equals < 0 || !sameName(line.left(equals), KeyName)) {
        return false;
    }
    if (value) {
        *value = line.mid(equals + 1);
    }
    return true;
}

QByteArray withoutByteOrderMark(const QByteArray &content)
{
    return content.startsWith("\xEF\xBB\xBF") ? content.mid(3) : content;
}

std::optional<QByteArray> readSettingsFile(const QString &iniPath)
{
    QFile file(iniPath);
    if (!QFileInfo(iniPath).isFile() || !file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    // A settings file is a few lines; refuse to pull something huge into memory.
    if (file.size() > MaxSettingsFileSize) {
        return std::nullopt;
    }
    QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        return std::nullopt;
    }
    return content;
}

} // namespace

std::optional<qint32> ReadInteger(const QString &text)
{
    qsizetype i = 0;
    const qsizetype size = text.size();
    while (i < size && text.at(i) == u' ') {
        ++i;
    }
    bool negative = false;
    if (i < size && (text.at(i) == u'+' || text.at(i) == u'-')) {
        negative = text.at(i) == u'-';
        ++i;
    }
    int base = 10;
    if (i < size && text.at(i) == u'$') {
        base = 16;
        ++i;
    }
    if (i == size) {
        return std::nullopt;
    }
    const qint64 limit = negative ? qint64(1) << 31 : (qint64(1) << 31) - 1;
    qint64 value = 0;
    for (; i < size; ++i) {
        const int digit = digitValue(text.at(i), base);
        if (digit < 0) {
            return std::nullopt;
        }
        value = value * base + digit;
        if (value > limit) {
            return std::nullopt;
        }
    }
    return static_cast<qint32>(negative ? -value : value);
}

int LimitPeriod(qint64 value)
{
    return static_cast<int>(std::clamp<qint64>(value, MinPeriod, MaxPeriod));
}

QString ConfigHomeDirectory()
{
    const QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (QDir::isAbsolutePath(configHome)) {
        return QDir::cleanPath(configHome);
    }
    return QDir::homePath() + QStringLiteral("/.config");
}

QString SettingsFilePath()
{
    return ConfigHomeDirectory() + QStringLiteral("/Tavio.Ini");
}

int LoadPeriod(const QString &iniPath)
{
    const std::optional<QByteArray> content = readSettingsFile(iniPath);
    if (!content) {
        return -1;
    }
    bool inSection = false;
    for (const Line &line : splitLines(withoutByteOrderMark(*content))) {
        if (const auto section = sectionOf(line.text)) {
            inSection = sameName(*section, SectionName);
            continue;
        }
        QByteArray value;
        if (inSection && isPeriodLine(line.text, &value)) {
            QString text = QString::fromLatin1(value);
            if (text.startsWith(u"0x", Qt::CaseInsensitive)) {
                text.replace(0, 2, u'$');
            }
            return ReadInteger(text).value_or(-1);
        }
    }
    return -1;
}

bool IsUnreadableSettingsFile(const QString &iniPath)
{
    return QFileInfo(iniPath).isFile() && !readSettingsFile(iniPath);
}

void SavePeriod(int days, const QString &iniPath)
{
    QByteArray content;
    if (QFileInfo::exists(iniPath)) {
        // Writing without having read would lose the file's other settings.
        const std::optional<QByteArray> old = readSettingsFile(iniPath);
        if (!old) {
            throw EIniFileException(iniPath);
        }
        content = *old;
    }
    QList<Line> lines = splitLines(content);
    const QByteArray newline = !lines.isEmpty() && lines.first().ending == "\r\n"
        ? QByteArrayLiteral("\r\n")
        : QByteArrayLiteral("\n");
    const QByteArray entry = KeyName + '=' + QByteArray::number(days);

    bool inSection = false;
    bool inFirstSection = false;
    bool written = false;
    qsizetype sectionEnd = -1; // after the last non-blank line of the first Settings section
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray text = i == 0 ? withoutByteOrderMark(lines[i].text) : lines[i].text;
        if (const auto section = sectionOf(text)) {
            inSection = sameName(*section, SectionName);
            inFirstSection = inSection && sectionEnd < 0;
            if (inFirstSection) {
                sectionEnd = i + 1;
            }
            continue;
        }
        if (inSection && isPeriodLine(text)) {
            if (written) {
                lines.removeAt(i--);
                continue;
            }
            lines[i].text = entry;
            written = true;
        } else if (inFirstSection && !text.trimmed().isEmpty()) {
            sectionEnd = i + 1;
        }
    }
    if (!written) {
        if (!lines.isEmpty() && lines.last().ending.isEmpty()) {
            lines.last().ending = newline;
        }
        if (sectionEnd >= 0) {
            lines.insert(sectionEnd, Line { entry, newline });
        } else {
            if (!lines.isEmpty() && !lines.last().text.trimmed().isEmpty()) {
                lines.append(Line { QByteArray(), newline });
            }
            lines.append(Line { '[' + SectionName + ']', newline });
            lines.append(Line { entry, newline });
        }
    }

    QByteArray updated;
    for (const Line &line : std::as_const(lines)) {
        updated += line.text + line.ending;
    }
    try {
        const QString directory = QFileInfo(iniPath).absolutePath();
        if (!QDir().mkpath(directory)) {
            throw EIniFileException(iniPath);
        }
        SafeFileWriter file(iniPath);
        file.write(updated.constData(), static_cast<std::size_t>(updated.size()));
        file.commit();
    } catch (const EInOutError &) {
        throw EIniFileException(iniPath);
    }
}

} // namespace tavio
