#include "app/Mode.h"

#include "app/BackgroundModule.h"
#include "core/modules.h"
#include "core/settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <utility>
#include <vector>

namespace tavio::cli {

Start::Start(QString dataFilePath, RegionalDateSettings dates)
    : m_dataFilePath(std::move(dataFilePath))
    , m_dates(std::move(dates))
    , m_programName(ProgramName().toLocal8Bit())
{
    m_argv[0] = m_programName.data();
}

Start::~Start() = default;

void Start::useTerminal()
{
    if (!m_application) {
        m_application = std::make_unique<QCoreApplication>(m_argc, m_argv);
    }
}

QStringList Start::besideProgram(const char *fileName)
{
    // The file's place in an installation, relative to the program (app/CMakeLists.txt).
    const QString programDirectory
        = QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
    const QString file = QString::fromLatin1(fileName);
    return { QDir::cleanPath(programDirectory + u'/' + file),
        QDir::cleanPath(programDirectory + QStringLiteral("/")
            + QStringLiteral(TAVIO_WINDOWS_MODULE_DIRECTORY) + u'/' + file) };
}

namespace {

// The entry point `entryName` of the module `file`, beside the program in the build tree or in
// its place in an installation (app/CMakeLists.txt). Throws EModuleLoadError when it is
// missing or broken.
void *moduleEntry(const char *file, const char *entryName, const QString &what)
{
    const QString programDirectory
        = QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
    QString error;
    for (const QString &directory : { programDirectory,
             programDirectory + QStringLiteral("/")
                 + QStringLiteral(TAVIO_WINDOWS_MODULE_DIRECTORY) }) {
        const ModuleEntry found = LoadModuleEntry(
            QDir::cleanPath(directory + u'/' + QString::fromLatin1(file)), entryName);
        if (found.entry) {
            return found.entry;
        }
        if (found.loaded) {
            throw EModuleLoadError(found.error);
        }
        error = found.error;
    }
    throw EModuleLoadError(QStringLiteral("Unable to load %1: %2").arg(what, error));
}

} // namespace

void Start::loadWindows()
{
    if (!m_windowsEntry) {
        m_windowsEntry = reinterpret_cast<windows::WindowsEntry>(moduleEntry(
            windows::WindowsModuleFile, windows::WindowsEntryName, QStringLiteral("the windows")));
    }
}

int Start::runWindows(
    windows::WindowsMode mode, std::optional<DueListing> listing, PreloadedEvents *preloaded)
{
    Q_ASSERT(!m_application);
    loadWindows();
    const windows::WindowsRun run { mode, m_dataFilePath, m_dates, std::move(listing), preloaded };
    return m_windowsEntry(&run);
}

void Start::endNow(int status)
{
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
}

int Start::runModule(const char *file, const char *entryName, const QStringList &arguments)
{
    Q_ASSERT(m_application);
    using Entry = int (*)(int count, const char *const *arguments);
    const auto entry
        = reinterpret_cast<Entry>(moduleEntry(file, entryName, QString::fromLatin1(file)));
    std::vector<QByteArray> bytes;
    std::vector<const char *> pointers;
    for (const QString &argument : arguments) {
        bytes.push_back(argument.toUtf8());
    }
    for (const QByteArray &argument : bytes) {
        pointers.push_back(argument.constData());
    }
    return entry(int(pointers.size()), pointers.data());
}

int Start::runBackground()
{
    Q_ASSERT(!m_application);
    const QString program = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    const QList<QByteArray> arguments { BackgroundProgramFile, QFile::encodeName(m_dataFilePath),
        QFile::encodeName(program), m_dates.shortDatePattern.toUtf8(),
        QString(m_dates.dateSeparator).toUtf8() };
    std::vector<char *> argv;
    for (const QByteArray &argument : arguments) {
        argv.push_back(const_cast<char *>(argument.constData()));
    }
    argv.push_back(nullptr);
    QString error;
    for (const QString &path : besideProgram(BackgroundProgramFile)) {
        // Replaced, not loaded: the reminder runs all day in a process that holds Qt Core, Qt
        // D-Bus and core alone, whatever else the program links.
        ::execv(QFile::encodeName(path).constData(), argv.data());
        error = QString::fromLocal8Bit(std::strerror(errno));
    }
    throw EModuleLoadError(
        QStringLiteral("Unable to start the background reminder: %1").arg(error));
}

int RunWindowMode(Start &start)
{
    // A large file is read while the module loads and the windows are made, which take as
    // long as reading it and do not depend on it (a smaller one, as the window shows:
    // Application::show); never for a run that shows no window. On every way out the read is
    // waited for, and it never waits for a writer.
    std::optional<PreloadedEvents> preloaded;
    if (windows::DisplayAvailable()
        && PreloadedEvents::WhenToReadAhead(start.dataFilePath())
            == PreloadedEvents::Moment::BesideLoad) {
        preloaded.emplace(start.dataFilePath(), SettingsFilePath());
    }
    // A module that is missing is the graver fault, and reported first.
    start.loadWindows();
    if (!windows::DisplayAvailable()) {
        PrintError(QStringLiteral("no display to show the window on"));
        return ExitFailure;
    }
    return start.runWindows(
        windows::WindowsMode::Window, std::nullopt, preloaded ? &*preloaded : nullptr);
}

int NumberOption(const QString &name, const QString &value, int minimum, int maximum)
{
    // Nine digits cannot overflow; more are out of range whatever they say.
    const bool digits = !value.isEmpty() && value.size() <= 9
        && std::all_of(value.begin(), value.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    const int number = digits ? value.toInt() : -1;
    if (!digits || number < minimum || number > maximum) {
        throw EUsageError(QStringLiteral("--%1 takes a number from %2 to %3, not '%4'.")
                              .arg(name)
                              .arg(minimum)
                              .arg(maximum)
                              .arg(value));
    }
    return number;
}

int Printed(bool written)
{
    if (!written) {
        PrintError(QStringLiteral("Unable to write to standard output."));
        return ExitFailure;
    }
    return ExitSuccess;
}

void HintIfNothingReminded(int period, const QString &settingsFile)
{
    if (period == 0 && !IsUnreadableSettingsFile(settingsFile)) {
        PrintError(QStringLiteral("note: the warning period is 0 days, so nothing is reminded. "
                                  "Set it in the window's setup dialog (Setup..., Warning "
                                  "Period), or as ScanPeriod=N under [Settings] in %1.")
                       .arg(settingsFile));
    }
}

void HintIfNothingReminded(const QString &settingsFile)
{
    try {
        HintIfNothingReminded(LoadPeriod(settingsFile), settingsFile);
    } catch (const Exception &) {
        // Whatever read the settings reports their failure.
    }
}

QString EventCount(qsizetype count)
{
    return count == 1 ? QStringLiteral("1 event") : QStringLiteral("%1 events").arg(count);
}

} // namespace tavio::cli
