/*
 * Turns the argument list into a data file path and one function to run, without running anything
 * itself. The options of the modes passed in are gathered with the common ones and parsed
 * together; help and version are answered first, then repeats, clashing modes and stray modifiers
 * are refused. Only after these checks does the chosen mode prepare its run, or the window's is
 * taken when no mode is named. Misuse leaves as `EUsageError`, which the caller must catch.
 */
#include "app/CommandLine.h"

#include "core/events.h"
#include "core/version.h"

#include <QCommandLineParser>
#include <QHash>

#include <algorithm>
#include <utility>

namespace tavio::cli {

namespace {

const QCommandLineOption HelpOption(
    { QStringLiteral("h"), QStringLiteral("help") }, QStringLiteral("Shows this help and exits."));
const QCommandLineOption VersionOption(
    QStringLiteral("version"), QStringLiteral("Shows the program's version and exits."));
const QCommandLineOption FileOption(QStringLiteral("file"),
    QStringLiteral("Uses the data file PATH instead of tavio.dat in the working directory, in "
                   "every mode; in the window it is also the file that OK saves."),
    QStringLiteral("PATH"));

// Compares the names, order included; description and default value play no part.
bool sameOption(const QCommandLineOption &a, const QCommandLineOption &b)
{
    return a.names() == b.names();
}

// Takes the last name, so an option with a short form must list its long one last: { h, help }
// gives "--help".
QString optionText(const QCommandLineOption &option)
{
    return QStringLiteral("--") + option.names().constLast();
}

// Each option at most once: a second value would silently win over the first.
void refuseRepeats(const QCommandLineParser &parser, const QList<QCommandLineOption> &options)
{
    // Maps each spelling to its option's index, so that two names of one option count together.
    QHash<QString, int> optionOfName;
    for (qsizetype i = 0; i < options.size(); ++i) {
        for (const QString &name : options[i].names()) {
            optionOfName.insert(name, int(i));
        }
    }
    // The parser lists a name once for each time it was given. With --file a --file b, "file"
    // comes twice, both times index 2; the second raises its count to 2 and is refused.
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
    // parse() returns errors instead of ending the process as process() would, and needs no
    // application object yet.
    if (!parser->parse(arguments)) {
        throw EUsageError(parser->errorText());
    }
    // Asked before the checks below, so --help with a stray argument or two modes still shows the
    // help; an unknown option has already failed above.
    if (parser->isSet(HelpOption)) {
        return { DataFileName, [parser](Start &start) {
                    start.useTerminal();
                    const QString text = parser->helpText()
                        + QStringLiteral("\nReport bugs at %1\n")
                              .arg(QStringLiteral(TAVIO_BUG_REPORT_URL));
                    return PrintOut(text.toUtf8()) ? ExitSuccess : ExitFailure;
                } };
    }
    if (parser->isSet(VersionOption)) {
        return { DataFileName, [](Start &start) {
                    start.useTerminal();
                    // As GNU programs say it: the version, then the copyright and the licence.
                    const QString text = ProgramName() + u' ' + ProgramVersion()
                        + QStringLiteral("\nCopyright (C) 2026 The Anniversaries developers\n"
                                         "License GPLv3+: GNU GPL version 3 or later "
                                         "<https://gnu.org/licenses/gpl.html>.\n"
                                         "This is free software: you are free to change and "
                                         "redistribute it.\n"
                                         "There is NO WARRANTY, to the extent permitted by "
                                         "law.\n");
                    return PrintOut(text.toUtf8()) ? ExitSuccess : ExitFailure;
                } };
    }
    if (!parser->positionalArguments().isEmpty()) {
        throw EUsageError(
            QStringLiteral("Unexpected argument '%1'.").arg(parser->positionalArguments().first()));
    }
    refuseRepeats(*parser, options);

    // Points into `modes`, which stays alive for the whole call; the pointer is not kept beyond
    // it.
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
    // A modifier may belong to several modes, so it is refused only if the chosen mode does not
    // list it. If A and B both list it and B is chosen, the pass over A finds it among B's
    // modifiers and lets it through.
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

    // Being set is tested apart from the value: without --file the default applies, while an empty
    // one, as in --file=, is refused below instead of quietly meaning the default.
    const QString dataFilePath
        = parser->isSet(FileOption) ? parser->value(FileOption) : DataFileName;
    if (dataFilePath.isEmpty()) {
        throw EUsageError(QStringLiteral("--file needs a path."));
    }
    // Preparing may still throw `EUsageError` for a bad value, so it happens here, within the
    // caller's handling of usage errors, and not when the mode runs.
    return { dataFilePath, chosen ? chosen->prepare(*parser) : window };
}

QString ProgramVersion()
{
    // From the project's version in the top-level CMakeLists.txt (core/version.h.in).
    return QStringLiteral(TAVIO_VERSION);
}

} // namespace tavio::cli
