#pragma once

#include "core/dailyreminder.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace tavio {

// The settings file is read and written by our own code rather than QSettings, which rewrites
// the whole file in its own form (losing other sections' layout and comments) and reads values
// by rules of its own rather than the period's.

// Reads an integer as the period field does: leading spaces, then an optional sign, then
// either decimal digits or "$" and hexadecimal digits (either case), and nothing after them,
// not even a space. The value, sign included, must lie in the signed 32-bit range, for hex
// as for decimal ("$80000000" is refused, "-$80000000" is -2147483648).
// Empty when the text is not such an integer.
std::optional<qint32> ReadInteger(const QString &text);

// A warning period in [0, 365]: lower values give 0, higher ones 365.
int LimitPeriod(qint64 value);

// The user's configuration directory: $XDG_CONFIG_HOME when it is an absolute path (the XDG
// convention ignores a relative one, as an unset or empty one), else ".config" in the home
// directory, which is $HOME when that is an absolute path and otherwise the one the password
// database gives this user. Never throws.
QString ConfigHomeDirectory();

// The user's state directory, as ConfigHomeDirectory with $XDG_STATE_HOME and ".local/state".
// Never throws.
QString StateHomeDirectory();

// "Tavio.Ini" in ConfigHomeDirectory(). Never throws.
QString SettingsFilePath();

// The ScanPeriod of section Settings, read with ReadInteger after a leading "0x" or "0X" is
// turned into "$"; not limited to a period, so 900 stays 900. -1 when the file, the key or
// a readable integer is missing. The value is the whole rest of the line after the first
// "=", so "ScanPeriod= 14" reads 14 but "ScanPeriod=14 " does not. Section and key names
// ignore letter case and surrounding spaces; of several ScanPeriod keys the first counts.
// Never throws.
int LoadPeriod(const QString &iniPath = SettingsFilePath());

// Whether iniPath names an ordinary file that LoadPeriod cannot read (refused, a read error, or
// larger than any settings file), which it then takes for a missing one. Never throws.
bool IsUnreadableSettingsFile(const QString &iniPath = SettingsFilePath());

// Stores `days` as decimal text under Settings / ScanPeriod, creating the directory and file
// when missing and keeping every other line of the file as it was (a later duplicate of the
// key is dropped, so that no reader can take it for the value).
// Throws EIniFileException "Unable to write to <iniPath>" when that fails.
void SavePeriod(int days, const QString &iniPath = SettingsFilePath());

// The calendar file the program rewrites after every save of the data file, as Export /
// CalendarFile holds it (UTF-8, the whole rest of the line after the first "=", names read
// as LoadPeriod reads them). Empty when the file, the key or a value is missing: none is kept.
// Never throws.
QString LoadCalendarFile(const QString &iniPath = SettingsFilePath());

// Stores `calendarFile`, made absolute (the program may next start in another directory),
// under Export / CalendarFile, keeping every other line as SavePeriod does; the empty text
// stores "no calendar file". Throws EIniFileException "Unable to write to <iniPath>" when that
// fails, or, before touching the file, for a name holding a line break.
void SaveCalendarFile(const QString &calendarFile, const QString &iniPath = SettingsFilePath());

// The background reminder's settings, section Notify, names read as LoadPeriod reads them.
struct NotifySettings
{
    // Time: minutes after midnight, as ReadNotifyTime reads them; DefaultNotifyMinute when the
    // key is missing or does not read as a time.
    int minutes = DefaultNotifyMinute;
    // Days: the value as it stands, for LeadDays; nothing when the key is missing.
    std::optional<QString> days;
};
// Never throws: a missing or unreadable file gives the defaults.
NotifySettings LoadNotifySettings(const QString &iniPath = SettingsFilePath());

// Stores Time as "HH:MM" (needs minutes in [0, 1439]) and Days as LeadDaysText writes it, or
// removes Days for nothing (the default, which follows the period), in one write that keeps
// every other line as SavePeriod does. Throws EIniFileException "Unable to write to <iniPath>".
void SaveNotifySettings(int minutes, const std::optional<QList<int>> &days,
    const QString &iniPath = SettingsFilePath());

// Any other value of the settings file, as LoadCalendarFile reads it: UTF-8, the whole rest of
// the line; empty when missing. Never throws.
QString LoadSetting(
    const QString &section, const QString &key, const QString &iniPath = SettingsFilePath());

// Stores `value` as SavePeriod stores the period. Throws EIniFileException "Unable to write to
// <iniPath>" when that fails, or, before touching the file, for a value holding a line break.
void SaveSetting(const QString &section, const QString &key, const QString &value,
    const QString &iniPath = SettingsFilePath());

// Removes every `key` line of the sections named `section`, keeping every other line; a missing
// file stays missing. Throws EIniFileException as SaveSetting.
void RemoveSetting(
    const QString &section, const QString &key, const QString &iniPath = SettingsFilePath());

} // namespace tavio
