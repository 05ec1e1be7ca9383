#pragma once

#include "core/dates.h"

#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>

#include <optional>

namespace tavio::test {

// Puts the process-wide date pattern and separator back when the test is done with them.
class ScopedDateSettings
{
public:
    ScopedDateSettings(const QString &pattern, QChar separator)
        : m_pattern(ShortDatePattern())
        , m_separator(DateSeparatorChar())
    {
        SetShortDatePattern(pattern);
        SetDateSeparatorChar(separator);
    }
    ~ScopedDateSettings()
    {
        SetShortDatePattern(m_pattern);
        SetDateSeparatorChar(m_separator);
    }
    ScopedDateSettings(const ScopedDateSettings &) = delete;
    ScopedDateSettings &operator=(const ScopedDateSettings &) = delete;

private:
    QString m_pattern;
    QChar m_separator;
};

// Sets one environment variable (or unsets it, given nullopt) and restores it afterwards.
class ScopedEnv
{
public:
    ScopedEnv(const char *name, std::optional<QByteArray> value)
        : m_name(name)
        , m_previous(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt)
    {
        apply(value);
    }
    ~ScopedEnv() { apply(m_previous); }
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

private:
    void apply(const std::optional<QByteArray> &value)
    {
        if (value) {
            qputenv(m_name, *value);
        } else {
            qunsetenv(m_name);
        }
    }
    const char *m_name;
    std::optional<QByteArray> m_previous;
};

// A fresh temporary directory that is the working directory (where the data file lives) and
// the configuration directory (where the settings file lives) for as long as it exists.
class ScopedWorkspace
{
public:
    ScopedWorkspace()
        : m_previousDir(QDir::currentPath())
        , m_config("XDG_CONFIG_HOME", m_dir.path().toLocal8Bit() + "/config")
    {
        QDir(m_dir.path()).mkpath(QStringLiteral("config"));
        QDir::setCurrent(m_dir.path());
    }
    ~ScopedWorkspace() { QDir::setCurrent(m_previousDir); }
    ScopedWorkspace(const ScopedWorkspace &) = delete;
    ScopedWorkspace &operator=(const ScopedWorkspace &) = delete;

    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }
    QString configPath() const { return m_dir.filePath(QStringLiteral("config")); }

private:
    QTemporaryDir m_dir;
    QString m_previousDir;
    ScopedEnv m_config;
};

} // namespace tavio::test
