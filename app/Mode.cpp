#include "app/Mode.h"

#include "app/BackgroundModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <dlfcn.h>
#include <utility>

namespace tavio::ui {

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

void *Start::loadModuleEntry(const char *fileName, const char *entryName, const char *what)
{
    // The module's place in an installation, relative to the program (app/CMakeLists.txt).
    const QString programDirectory
        = QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
    const QString file = QString::fromLatin1(fileName);
    QString error;
    for (const QString &directory : { programDirectory,
             programDirectory + QStringLiteral("/")
                 + QStringLiteral(TAVIO_WINDOWS_MODULE_DIRECTORY) }) {
        const QByteArray path = QFile::encodeName(QDir::cleanPath(directory + u'/' + file));
        // Never unloaded: Qt's libraries it brings keep state to the end of the process. Bound
        // lazily, as the program itself is: resolving every symbol up front costs the window's
        // start-up most of a millisecond, for a module built with the program.
        void *module = ::dlopen(path.constData(), RTLD_LAZY | RTLD_LOCAL);
        if (!module) {
            error = QString::fromLocal8Bit(::dlerror());
            continue;
        }
        void *entry = ::dlsym(module, entryName);
        if (!entry) {
            throw EWindowsModuleError(QString::fromLocal8Bit(::dlerror()));
        }
        return entry;
    }
    throw EWindowsModuleError(
        QStringLiteral("Unable to load %1: %2").arg(QLatin1String(what), error));
}

int Start::runWindows(WindowsMode mode, std::optional<DueListing> listing)
{
    Q_ASSERT(!m_application);
    const auto entry = reinterpret_cast<WindowsEntry>(
        loadModuleEntry(WindowsModuleFile, WindowsEntryName, "the windows"));
    const WindowsRun run { mode, m_dataFilePath, m_dates, std::move(listing) };
    return entry(&run);
}

int Start::runBackground()
{
    Q_ASSERT(!m_application);
    const auto entry = reinterpret_cast<BackgroundEntry>(
        loadModuleEntry(BackgroundModuleFile, BackgroundEntryName, "the background reminder"));
    const BackgroundRun run { m_dataFilePath, m_dates };
    return entry(&run);
}

int RunWindowMode(Start &start)
{
    return start.runWindows(WindowsMode::Window);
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

} // namespace tavio::ui
