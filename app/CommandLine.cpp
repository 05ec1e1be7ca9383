#include "app/CommandLine.h"

#include "core/safefile.h"
#include "core/version.h"

#include "app/BackgroundModule.h"
#include "app/Modes.h"
#include "core/dates.h"
#include "core/events.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <cstdio>
#include <dlfcn.h>
#include <new>
#include <utility>

namespace tavio::ui {

namespace {

const QCommandLineOption HelpOption(
    { QStringLiteral("h"), QStringLiteral("help") }, QStringLiteral("Shows this help and exits."));
const QCommandLineOption VersionOption(
    QStringLiteral("version"), QStringLiteral("Shows the program's version and exits."));
const QCommandLineOption FileOption(QStringLiteral("file"),
    QStringLiteral("Uses the data file PATH instead of tavio.dat in the working directory, in "
                   "every mode; in the window it is also the file that OK saves."),
    QStringLiteral("PATH"));

bool sameOption(const QCommandLineOption &a, const QCommandLineOption &b)
{
    return a.names() == b.names();
}

QString optionText(const QCommandLineOption &option)
{
    return QStringLiteral("--") + option.names().constLast();
}

// Each option at most once: a second value would silently win over the first.
void refuseRepeats(const QCommandLineParser &parser, const QList<QCommandLineOption> &options)
{
    QHash<QString, int> optionOfName;
    for (qsizetype i = 0; i < options.size(); ++i) {
        for (const QString &name : options[i].names()) {
            optionOfName.insert(name, int(i));
        }
    }
    QHash<int, int> seen;
    for (const QString &name : parser.optionNames()) {
        const int option = optionOfName.value(name, -1);
        if (option >= 0 && ++seen[option] > 1) {
            throw EUsageError(
                QStringLiteral("%1 is given more than once.").arg(optionText(options[option])));
        }
    }
}

} // namespace

Start::Start(QString dataFilePath)
    : m_dataFilePath(std::move(dataFilePath))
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
    // The module's place in an installation, relative to the program (CMakeLists.txt).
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

int Start::runWindows(WindowsMode mode)
{
    Q_ASSERT(!m_application);
    const auto entry = reinterpret_cast<WindowsEntry>(
        loadModuleEntry(WindowsModuleFile, WindowsEntryName, "the windows"));
    return entry(int(mode), m_dataFilePath.toUtf8().constData());
}

int Start::runBackground()
{
    Q_ASSERT(!m_application);
    const auto entry = reinterpret_cast<BackgroundEntry>(
        loadModuleEntry(BackgroundModuleFile, BackgroundEntryName, "the background reminder"));
    return entry(m_dataFilePath.toUtf8().constData());
}

int RunWindowMode(Start &start)
{
    return start.runWindows(WindowsMode::Window);
}

CommandLine ParseCommandLine(
    const QStringList &arguments, const std::vector<Mode> &modes, const ModeRun &window)
{
    // Shared with the help mode, which asks it for the text once the application object exists.
    auto parser = std::make_shared<QCommandLineParser>();
    parser->setApplicationDescription(
        QStringLiteral("Reminds you of birthdays, wedding days and other yearly events. Without "
                       "options it opens the window."));
    QList<QCommandLineOption> options { HelpOption, VersionOption, FileOption };
    for (const Mode &mode : modes) {
        options.append(mode.option);
        options.append(mode.modifiers);
    }
    for (const QCommandLineOption &option : std::as_const(options)) {
        parser->addOption(option);
    }
    if (!parser->parse(arguments)) {
        throw EUsageError(parser->errorText());
    }
    if (parser->isSet(HelpOption)) {
        return { DataFileName, [parser](Start &start) {
                    start.useTerminal();
                    return PrintOut(parser->helpText().toUtf8()) ? ExitSuccess : ExitFailure;
                } };
    }
    if (parser->isSet(VersionOption)) {
        return { DataFileName, [](Start &start) {
                    start.useTerminal();
                    const QString line = ProgramName() + u' ' + ProgramVersion() + u'\n';
                    return PrintOut(line.toUtf8()) ? ExitSuccess : ExitFailure;
                } };
    }
    if (!parser->positionalArguments().isEmpty()) {
        throw EUsageError(
            QStringLiteral("Unexpected argument '%1'.").arg(parser->positionalArguments().first()));
    }
    refuseRepeats(*parser, options);

    const Mode *chosen = nullptr;
    for (const Mode &mode : modes) {
        if (parser->isSet(mode.option)) {
            if (chosen) {
                throw EUsageError(QStringLiteral("%1 and %2 cannot be used together.")
                                      .arg(optionText(chosen->option), optionText(mode.option)));
            }
            chosen = &mode;
        }
    }
    for (const Mode &mode : modes) {
        for (const QCommandLineOption &modifier : mode.modifiers) {
            const auto taken
                = [&modifier](const QCommandLineOption &own) { return sameOption(own, modifier); };
            if (parser->isSet(modifier)
                && (!chosen
                    || std::none_of(chosen->modifiers.begin(), chosen->modifiers.end(), taken))) {
                throw EUsageError(QStringLiteral("%1 needs %2.")
                                      .arg(optionText(modifier), optionText(mode.option)));
            }
        }
    }

    const QString dataFilePath
        = parser->isSet(FileOption) ? parser->value(FileOption) : DataFileName;
    if (dataFilePath.isEmpty()) {
        throw EUsageError(QStringLiteral("--file needs a path."));
    }
    return { dataFilePath, chosen ? chosen->prepare(*parser) : window };
}

int RunProgram(int argc, char *argv[])
{
    // A save past the file-size limit must fail with "Disk full", not end the process.
    IgnoreFileSizeSignal();
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments.append(QString::fromLocal8Bit(argv[i]));
    }
    CommandLine commandLine;
    try {
        commandLine = ParseCommandLine(arguments, ProgramModes(), &RunWindowMode);
    } catch (const EUsageError &error) {
        PrintError(error.message() + QStringLiteral(" See --help."));
        return ExitUsage;
    }
    ReadRegionalDateSettings();
    Start start(commandLine.dataFilePath);
    // The windows report their errors themselves; what reaches here is a terminal mode's.
    try {
        return commandLine.run(start);
    } catch (const Exception &error) {
        PrintError(error.message() + u'.');
    } catch (const std::bad_alloc &) {
        PrintError(EOutOfMemory().message() + u'.');
    }
    return ExitFailure;
}

QString ProgramName()
{
    return QStringLiteral("anniversaries");
}

QString ProgramVersion()
{
    // From the project's version in the top-level CMakeLists.txt (core/version.h.in).
    return QStringLiteral(TAVIO_VERSION);
}

bool PrintOut(const QByteArray &bytes)
{
    const bool written
        = std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout)
        == static_cast<std::size_t>(bytes.size());
    return std::fflush(stdout) == 0 && written;
}

void PrintError(const QString &message)
{
    const QByteArray line = (ProgramName() + QStringLiteral(": ") + message + u'\n').toLocal8Bit();
    std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stderr);
    std::fflush(stderr);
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
