#include "core/settings.h"

#include "core/dailyreminder.h"
#include "core/errors.h"
#include "core/safefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>

#include <algorithm>
#include <cerrno>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace tavio {

namespace {

constexpr int MinPeriod = 0;
constexpr int MaxPeriod = 365;
constexpr qsizetype MaxSettingsFileSize = 16 * 1024 * 1024;

const QByteArray SectionName = QByteArrayLiteral("Settings");
const QByteArray KeyName = QByteArrayLiteral("ScanPeriod");
// A section of its own, so that [Settings] keeps only what it has always held.
const QByteArray ExportSectionName = QByteArrayLiteral("Export");
const QByteArray CalendarFileKeyName = QByteArrayLiteral("CalendarFile");
const QByteArray NotifySectionName = QByteArrayLiteral("Notify");
const QByteArray NotifyTimeKeyName = QByteArrayLiteral("Time");
const QByteArray NotifyDaysKeyName = QByteArrayLiteral("Days");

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

// Whether the line sets `key`; `value` gets the rest after "=".
bool isKeyLine(const QByteArray &line, const QByteArray &key, QByteArray *value = nullptr)
{
    const qsizetype equals = line.indexOf('=');
    if (equals < 0 || !sameName(line.left(equals), key)) {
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

// An absolute path without trailing slashes ("/" stays); empty for anything else.
QString absoluteDirectory(QString path)
{
    if (!path.startsWith(u'/')) {
        return QString();
    }
    while (path.size() > 1 && path.endsWith(u'/')) {
        path.chop(1);
    }
    return path;
}

// The home directory the password database gives this user, for a process started without HOME
// (by cron, systemd or env -i). Empty when it gives none.
QString homeFromPasswordDatabase()
{
    const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384);
    passwd entry {};
    passwd *found = nullptr;
    int error = 0;
    while (
        (error = ::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE
        && buffer.size() < (std::size_t(1) << 20)) {
        buffer.resize(buffer.size() * 2);
    }
    if (error != 0 || !found || !found->pw_dir) {
        return QString();
    }
    return absoluteDirectory(QFile::decodeName(found->pw_dir));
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

// Ours rather than QStandardPaths, which takes a relative XDG_CONFIG_HOME and, without HOME,
// the root directory as home.
namespace {

// $<variable> when it is an absolute path (the XDG convention ignores a relative one, as an
// unset or empty one), else `fallback` in the home directory.
QString xdgDirectory(const char *variable, const QString &fallback)
{
    QString directory = absoluteDirectory(qEnvironmentVariable(variable));
    if (directory.isEmpty()) {
        QString home = absoluteDirectory(qEnvironmentVariable("HOME"));
        if (home.isEmpty()) {
            home = homeFromPasswordDatabase();
        }
        directory = (home == u"/" ? QString() : home) + fallback;
    }
    return directory;
}

} // namespace

QString ConfigHomeDirectory()
{
    return xdgDirectory("XDG_CONFIG_HOME", QStringLiteral("/.config"));
}

QString StateHomeDirectory()
{
    return xdgDirectory("XDG_STATE_HOME", QStringLiteral("/.local/state"));
}

QString SettingsFilePath()
{
    const QString directory = ConfigHomeDirectory();
    return (directory == u"/" ? QString() : directory) + QStringLiteral("/Tavio.Ini");
}

namespace {

// The value of the first `key` line in a section named `sectionName`; empty when none.
std::optional<QByteArray> loadValue(
    const QString &iniPath, const QByteArray &sectionName, const QByteArray &key)
{
    const std::optional<QByteArray> content = readSettingsFile(iniPath);
    if (!content) {
        return std::nullopt;
    }
    bool inSection = false;
    for (const Line &line : splitLines(withoutByteOrderMark(*content))) {
        if (const auto section = sectionOf(line.text)) {
            inSection = sameName(*section, sectionName);
            continue;
        }
        QByteArray value;
        if (inSection && isKeyLine(line.text, key, &value)) {
            return value;
        }
    }
    return std::nullopt;
}

// Sets `key` to `value` in the first section named `sectionName` of `lines`, as SavePeriod
// documents; no value removes every such key line and adds none.
void setValue(QList<Line> &lines, const QByteArray &sectionName, const QByteArray &key,
    const std::optional<QByteArray> &value, const QByteArray &newline)
{
    const QByteArray entry = key + '=' + value.value_or(QByteArray());

    bool inSection = false;
    bool inFirstSection = false;
    bool written = !value;
    qsizetype sectionEnd = -1; // after the last non-blank line of the first such section
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray text = i == 0 ? withoutByteOrderMark(lines[i].text) : lines[i].text;
        if (const auto section = sectionOf(text)) {
            inSection = sameName(*section, sectionName);
            inFirstSection = inSection && sectionEnd < 0;
            if (inFirstSection) {
                sectionEnd = i + 1;
            }
            continue;
        }
        if (inSection && isKeyLine(text, key)) {
            if (written || !value) {
                lines.removeAt(i--);
                continue;
            }
            lines[i].text = entry;
            written = true;
        } else if (inFirstSection && !text.trimmed().isEmpty()) {
            sectionEnd = i + 1;
        }
    }
    if (!written && value) {
        if (!lines.isEmpty() && lines.last().ending.isEmpty()) {
            lines.last().ending = newline;
        }
        if (sectionEnd >= 0) {
            lines.insert(sectionEnd, Line { entry, newline });
        } else {
            if (!lines.isEmpty() && !lines.last().text.trimmed().isEmpty()) {
                lines.append(Line { QByteArray(), newline });
            }
            lines.append(Line { '[' + sectionName + ']', newline });
            lines.append(Line { entry, newline });
        }
    }
}

using KeyValue = std::pair<QByteArray, std::optional<QByteArray>>;

// Sets each key of `values` in `sectionName` as setValue does, in one write of the file; when
// that would change nothing, the file is not written at all.
void saveValues(
    const QString &iniPath, const QByteArray &sectionName, const QList<KeyValue> &values)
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
    for (const KeyValue &value : values) {
        setValue(lines, sectionName, value.first, value.second, newline);
    }

    QByteArray updated;
    for (const Line &line : std::as_const(lines)) {
        updated += line.text + line.ending;
    }
    const bool removalOnly = std::all_of(
        values.begin(), values.end(), [](const KeyValue &value) { return !value.second; });
    if (removalOnly && updated == content) {
        return;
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

void saveValue(const QString &iniPath, const QByteArray &sectionName, const QByteArray &key,
    const std::optional<QByteArray> &value)
{
    saveValues(iniPath, sectionName, { KeyValue { key, value } });
}

} // namespace

bool IsUnreadableSettingsFile(const QString &iniPath)
{
    return QFileInfo(iniPath).isFile() && !readSettingsFile(iniPath);
}

int LoadPeriod(const QString &iniPath)
{
    const std::optional<QByteArray> value = loadValue(iniPath, SectionName, KeyName);
    if (!value) {
        return -1;
    }
    QString text = QString::fromLatin1(*value);
    if (text.startsWith(u"0x", Qt::CaseInsensitive)) {
        text.replace(0, 2, u'$');
    }
    return ReadInteger(text).value_or(-1);
}

void SavePeriod(int days, const QString &iniPath)
{
    saveValue(iniPath, SectionName, KeyName, QByteArray::number(days));
}

QString LoadCalendarFile(const QString &iniPath)
{
    return QString::fromUtf8(
        loadValue(iniPath, ExportSectionName, CalendarFileKeyName).value_or(QByteArray()));
}

void SaveCalendarFile(const QString &calendarFile, const QString &iniPath)
{
    // The file is read line by line: a line break in the value would end it early.
    if (calendarFile.contains(u'\n') || calendarFile.contains(u'\r')) {
        throw EIniFileException(iniPath);
    }
    const QString stored
        = calendarFile.isEmpty() ? QString() : QFileInfo(calendarFile).absoluteFilePath();
    saveValue(iniPath, ExportSectionName, CalendarFileKeyName, stored.toUtf8());
}

NotifySettings LoadNotifySettings(const QString &iniPath)
{
    NotifySettings settings;
    if (const auto time = loadValue(iniPath, NotifySectionName, NotifyTimeKeyName)) {
        settings.minutes = ReadNotifyTime(QString::fromLatin1(*time)).value_or(DefaultNotifyMinute);
    }
    if (const auto days = loadValue(iniPath, NotifySectionName, NotifyDaysKeyName)) {
        settings.days = QString::fromLatin1(*days);
    }
    return settings;
}

void SaveNotifySettings(int minutes, const std::optional<QList<int>> &days, const QString &iniPath)
{
    std::optional<QByteArray> daysValue;
    if (days) {
        daysValue = LeadDaysText(*days).toLatin1();
    }
    saveValues(iniPath, NotifySectionName,
        { KeyValue { NotifyTimeKeyName, NotifyTimeText(minutes).toLatin1() },
            KeyValue { NotifyDaysKeyName, daysValue } });
}

QString LoadSetting(const QString &section, const QString &key, const QString &iniPath)
{
    return QString::fromUtf8(
        loadValue(iniPath, section.toUtf8(), key.toUtf8()).value_or(QByteArray()));
}

void SaveSetting(
    const QString &section, const QString &key, const QString &value, const QString &iniPath)
{
    if (value.contains(u'\n') || value.contains(u'\r')) {
        throw EIniFileException(iniPath);
    }
    saveValue(iniPath, section.toUtf8(), key.toUtf8(), value.toUtf8());
}

void RemoveSetting(const QString &section, const QString &key, const QString &iniPath)
{
    saveValue(iniPath, section.toUtf8(), key.toUtf8(), std::nullopt);
}

} // namespace tavio
