// The built program run as a process, as a user runs it from a terminal: no display, no
// session bus, a date faked with faketime.
#include "core/autostart.h"
#include "core/dates.h"
#include "core/events.h"
#include "core/listing.h"
#include "core/settings.h"
#include "support/Days.h"
#include "support/TestEnvironment.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <algorithm>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace tavio;
using tavio::test::day;
using tavio::test::otherFilesIn;
using tavio::test::readFile;
using tavio::test::ScopedDateSettings;
using tavio::test::ScopedWorkspace;
using tavio::test::validatorComplaints;
using tavio::test::writeFile;

namespace {

// Both macros have to expand to string literals, since QStringLiteral works on literals only.
const QString Program = QStringLiteral(ANNIVERSARIES_PROGRAM);
const QString ProjectVersion = QStringLiteral(PROJECT_VERSION_TEXT);
// A moment of the day, so that the clock can run on for a while without the date changing.
const QString FakeNow = QStringLiteral("@1997-03-01 12:00:00");

// faketime's library, preloaded into the program itself: the faketime wrapper names its
// shared memory by its process id and refuses to start where a killed run left one behind.
QString libFaketime()
{
    // The library sits in a subdirectory of /usr/lib named after the architecture, so each one is
    // tried and the first hit wins. An empty result means faketime is not installed, which
    // initTestCase turns into a failure.
    for (const QString &directory : QDir(QStringLiteral("/usr/lib")).entryList(QDir::Dirs)) {
        const QString library
            = QStringLiteral("/usr/lib/%1/faketime/libfaketime.so.1").arg(directory);
        if (QFile::exists(library)) {
            return library;
        }
    }
    return {};
}

// An exit code of -1 means there was no normal exit, whether the program crashed or hung. It
// cannot be confused with the 0, 1 or 2 the tests expect.
struct Run
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

struct Event
{
    QString description;
    DayNumber date;
};

// The list is saved through the program's own EventList and SaveList, so the tests do not carry a
// second description of the file format that could drift from the real one.
void writeEvents(const QString &path, const QList<Event> &events)
{
    EventList list;
    for (const Event &event : events) {
        list.Insert(event.description, TavioItem(event.date));
    }
    SaveList(list, path);
}

// Due today (in an earlier year), tomorrow and in three days; an event without a known year;
// one that fell two days ago; one not due.
const QList<Event> Events = {
    { QStringLiteral("Wedding"), day(1980, 3, 4) },
    { QStringLiteral("Dentist"), day(1990, 3, 1) },
    { QStringLiteral("Mum"), day(1960, 3, 2) },
    { QStringLiteral("\u00C9mile"), day(YearUnknown, 3, 10) },
    { QStringLiteral("Grandad"), day(1930, 2, 27) },
    { QStringLiteral("Holiday"), day(1990, 8, 1) },
};

// What a mode says, once, when the stored warning period is 0.
QString nothingRemindedNote(const QString &settingsFile)
{
    // The wording has to match the program's letter for letter, final newline included: one test
    // compares the whole of standard error with it, another counts how often it occurs.
    return QStringLiteral("anniversaries: note: the warning period is 0 days, so nothing is "
                          "reminded. Set it in the window's setup dialog (Setup..., Warning "
                          "Period), or as ScanPeriod=N under [Settings] in %1.\n")
        .arg(settingsFile);
}

// Gives one test a workspace of its own and runs the program inside it. start() builds the
// environment and launches the process, finish() waits and collects the result, and run() does
// both in turn. The language, standard input and output file are read in start(), so their setters
// have to be called before it.
class ProgramFixture
{
public:
    ProgramFixture()
    {
        QVERIFY(QDir().mkpath(m_workspace.path() + QStringLiteral("/home")));
        QVERIFY(QDir().mkpath(m_workspace.path() + QStringLiteral("/runtime")));
        // The XDG base directory specification asks for a runtime directory that only its owner
        // can use, and Qt warns on standard error about other permissions. Tests here compare
        // standard error byte for byte, so such a warning would fail them.
        QFile::setPermissions(m_workspace.path() + QStringLiteral("/runtime"),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    // The program in the workspace, with an environment of its own: no display, no bus.
    Run run(const QStringList &arguments, const QString &fakeNow = FakeNow,
        const QString &program = Program) const
    {
        // Blocks until the program has ended or finish() has given up on it. Tests that need
        // several programs at once call start() and finish() themselves.
        const std::unique_ptr<QProcess> process = start(arguments, fakeNow, program);
        return finish(*process);
    }

    // The same, started and left running.
    std::unique_ptr<QProcess> start(const QStringList &arguments, const QString &fakeNow = FakeNow,
        const QString &program = Program) const
    {
        // The environment starts empty and is not copied from the test's own, so DISPLAY,
        // WAYLAND_DISPLAY and the developer's settings cannot reach the program. Whatever it does
        // need has to be inserted below.
        QProcessEnvironment env;
        env.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
        env.insert(QStringLiteral("HOME"), m_workspace.path() + QStringLiteral("/home"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_workspace.configPath());
        env.insert(
            QStringLiteral("XDG_RUNTIME_DIR"), m_workspace.path() + QStringLiteral("/runtime"));
        // The address names a socket that the fixture does not create. Connecting to it fails,
        // whereas an unset address could lead a D-Bus library to look for a real session bus or
        // start one.
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
            QStringLiteral("unix:path=") + m_workspace.path() + QStringLiteral("/no-bus"));
        // LC_ALL and the other LC_ variables are not passed on, so LANG alone decides the date
        // format the program prints.
        env.insert(QStringLiteral("LANG"), m_lang);
        // With a fixed zone the faked noon falls on the same date on whatever machine runs the
        // tests.
        env.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
        // faketime preloads its library ahead of the sanitizer runtime, which would refuse to
        // start for that alone.
        QString asan = qEnvironmentVariable("ASAN_OPTIONS");
        // Options already set are kept in front and joined with a colon, the separator ASan
        // expects: "detect_leaks=0" becomes "detect_leaks=0:verify_asan_link_order=0".
        env.insert(QStringLiteral("ASAN_OPTIONS"),
            (asan.isEmpty() ? QString() : asan + u':')
                + QStringLiteral("verify_asan_link_order=0"));
        // The tests' own font cache (tests/CMakeLists.txt): under a faked clock a window would
        // otherwise rewrite the machine's.
        for (const char *name : { "UBSAN_OPTIONS", "LSAN_OPTIONS", "FONTCONFIG_FILE" }) {
            // A variable is passed on only if it is set. Reading an unset one gives an empty
            // string, and inserting that would hand the program a variable that is present but
            // empty.
            if (qEnvironmentVariableIsSet(name)) {
                env.insert(QString::fromLatin1(name), qEnvironmentVariable(name));
            }
        }
        auto process = std::make_unique<QProcess>();
        // Relative names such as all.ics, and the data file used when --file is not given, are
        // looked up from here, so they land in the workspace.
        process->setWorkingDirectory(m_workspace.path());
        // Output sent to a file bypasses the pipe, so Run::out stays empty. The tests use this
        // with /dev/full to make writing fail.
        if (!m_stdoutFile.isEmpty()) {
            process->setStandardOutputFile(m_stdoutFile);
        }
        // An empty time means the real clock and no preloaded library. The runs that go through
        // /bin/sh rely on it, as does the one with a nearly full list.
        if (!fakeNow.isEmpty()) {
            env.insert(QStringLiteral("LD_PRELOAD"), libFaketime());
            env.insert(QStringLiteral("FAKETIME"), fakeNow);
        }
        // The process takes its environment when it starts, so this has to follow the last insert
        // and precede start().
        process->setProcessEnvironment(env);
        process->start(program, arguments);
        if (!m_stdin.isEmpty() && process->waitForStarted()) {
            process->write(m_stdin);
        }
        // The channel closes once the bytes written have gone out. It is closed without input as
        // well, so that a program reading standard input meets the end of the file and does not
        // wait.
        process->closeWriteChannel();
        return process;
    }

    // The caller keeps ownership of the process, which lets a test hold many in a vector and
    // finish them one after another.
    static Run finish(QProcess &process)
    {
        Run result;
        // A bound on a hung program, not a timing: every run here ends at once.
        if (!process.waitForFinished(120000)) {
            // A hung program is killed and then waited for, so no process outlives the test. The
            // exit code stays at -1 and the error text says why.
            process.kill();
            process.waitForFinished();
            result.err = "did not end";
            return result;
        }
        // QProcess's exit code means something only after a normal exit, so a crash is reported as
        // -1 whatever number is there.
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.out = process.readAllStandardOutput();
        result.err = process.readAllStandardError();
        return result;
    }

    QString path(const QString &name) const { return m_workspace.filePath(name); }
    QString workspacePath() const { return m_workspace.path(); }
    // Tests pass this path to the settings functions and also expect it word for word in the
    // program's messages, so it has to be the path the program derives from XDG_CONFIG_HOME.
    QString settingsPath() const { return m_workspace.configPath() + QStringLiteral("/Tavio.Ini"); }
    // Writes under the default name in the workspace. As that is also the working directory, the
    // program finds the file without --file.
    void writeData(const QList<Event> &events) const { writeEvents(path(DataFileName), events); }
    void writePeriod(int days) const { SavePeriod(days, settingsPath()); }
    void setLang(const QString &lang) { m_lang = lang; }
    void setStdoutFile(const QString &file) { m_stdoutFile = file; }
    void setStdin(const QByteArray &bytes) { m_stdin = bytes; }
    // The desktop's autostart folder lies under XDG_CONFIG_HOME, which start() points into the
    // workspace; the developer's own login entries stay untouched.
    QString autostartPath() const
    {
        return m_workspace.configPath() + QStringLiteral("/autostart/anniversaries.desktop");
    }

private:
    ScopedWorkspace m_workspace;
    QString m_lang = QStringLiteral("en_GB.UTF-8");
    // Empty means that nothing is written before the channel is closed.
    QByteArray m_stdin;
    // Empty means that standard output is captured through a pipe.
    QString m_stdoutFile;
};

// A contacts file of `count` cards, each a birthday no other file of another `batch` holds.
QByteArray contactCards(int batch, int count)
{
    // Card 0 of batch 1 is "Guest 1-0", born 1951-01-10. Months run from 1 to 9 behind a fixed
    // zero and days from 10 to 27, so each date has the right width and exists in its month. The
    // year is "19" followed by 50 + batch, so a batch has to stay below 50; the largest used here
    // is 19.
    QByteArray cards;
    for (int i = 0; i < count; ++i) {
        cards += "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Guest " + QByteArray::number(batch) + '-'
            + QByteArray::number(i) + "\r\nBDAY:19" + QByteArray::number(50 + batch) + "-0"
            + QByteArray::number(1 + i % 9) + '-' + QByteArray::number(10 + i % 18)
            + "\r\nEND:VCARD\r\n";
    }
    return cards;
}

// The texts are sorted so that two lists compare equal whatever order the file keeps its events
// in. Expected lists have to be sorted the same way.
QStringList descriptionsIn(const QString &path)
{
    EventList list;
    LoadList(list, path);
    QStringList texts;
    for (int i = 0; i < list.Count(); ++i) {
        texts.append(list.Description(i));
    }
    texts.sort();
    return texts;
}

} // namespace

// Each test sets up a ProgramFixture, runs the program and compares exit code, standard output and
// standard error. Usage errors are expected to end with 2, runs that fail with 1 and successful
// ones with 0. Standard error is mostly compared in full, so a stray warning from a library fails
// a test too.
class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Qt Test skips the remaining tests when initTestCase fails, so a machine without these
        // tools gives one clear message and not a failure for each row.
        if (libFaketime().isEmpty()
            || QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate")).isEmpty()) {
            QFAIL("faketime or desktop-file-utils is missing (scripts/install-deps.sh test)");
        }
    }

    // The expected message is only the middle of what is printed: usageErrors() adds the program's
    // name in front and " See --help." behind it.
    void usageErrors_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        const auto row
            = [](const char *name, const QStringList &arguments, const QString &message) {
                  QTest::newRow(name) << arguments << message;
              };
        row("unknown option", { "--frob" }, "Unknown option 'frob'.");
        row("unknown short option", { "-x" }, "Unknown option 'x'.");
        // A single dash introduces a run of one-letter options, so -list is read as l, i, s and t,
        // and each is reported.
        row("long option with one dash", { "-list" }, "Unknown options: l, i, s, t.");
        row("value missing", { "--list", "--days" }, "Missing value after '--days'.");
        row("value on a flag", { "--list=yes" }, "Unexpected value after '--list'.");
        row("days not a number", { "--list", "--days", "ten" },
            "--days takes a number from 0 to 365, not 'ten'.");
        row("days negative", { "--list", "--days", "-1" },
            "--days takes a number from 0 to 365, not '-1'.");
        // Only plain digits are accepted: the next rows refuse a sign, a blank and an empty value
        // too, and the message quotes the argument exactly as it was given.
        row("days with a sign", { "--list", "--days", "+5" },
            "--days takes a number from 0 to 365, not '+5'.");
        row("days with a space", { "--list", "--days", " 5" },
            "--days takes a number from 0 to 365, not ' 5'.");
        row("days empty", { "--list", "--days", "" },
            "--days takes a number from 0 to 365, not ''.");
        // 365 is the largest period, so 366 is the first number above the range.
        row("days above the period", { "--list", "--days", "366" },
            "--days takes a number from 0 to 365, not '366'.");
        // Twenty digits do not fit an int. The value has to be refused as it stands, not wrapped
        // or cut to something inside the range.
        row("days far beyond int", { "--list", "--days=99999999999999999999" },
            "--days takes a number from 0 to 365, not '99999999999999999999'.");
        row("past zero", { "--list", "--past", "0" },
            "--past takes a number from 1 to 31, not '0'.");
        row("past above a month", { "--list", "--past", "32" },
            "--past takes a number from 1 to 31, not '32'.");
        row("tsv without list", { "--tsv" }, "--tsv needs --list.");
        row("days without list", { "--days", "3" }, "--days needs --list.");
        row("past with notify", { "--notify", "--past", "3" }, "--past needs --list.");
        row("two modes", { "--list", "--notify" }, "--list and --notify cannot be used together.");
        row("if-due and autostart", { "--if-due", "--autostart", "on" },
            "--if-due and --autostart cannot be used together.");
        row("autostart maybe", { "--autostart", "maybe" },
            "--autostart takes 'on' or 'off', not 'maybe'.");
        row("autostart in capitals", { "--autostart", "ON" },
            "--autostart takes 'on' or 'off', not 'ON'.");
        row("autostart without value", { "--autostart" }, "Missing value after '--autostart'.");
        // Repeating an option is an error even when both values agree, so the program does not
        // have to choose between them.
        row("option twice", { "--list", "--days", "3", "--days", "3" },
            "--days is given more than once.");
        row("mode twice", { "--list", "--list" }, "--list is given more than once.");
        row("file twice", { "--file", "a", "--file", "b" }, "--file is given more than once.");
        row("file empty", { "--file", "" }, "--file needs a path.");
        row("argument", { "--list", "tavio.dat" }, "Unexpected argument 'tavio.dat'.");
        row("import without file", { "--import" }, "Missing value after '--import'.");
        row("dry run without import", { "--dry-run" }, "--dry-run needs --import.");
        row("dry run with list", { "--list", "--dry-run" }, "--dry-run needs --import.");
        row("import and export", { "--import", "a.vcf", "--export", "b.ics" },
            "--import and --export cannot be used together.");
        row("export without file", { "--export" }, "Missing value after '--export'.");
        row("allowing mass removal without sync", { "--allow-mass-removal" },
            "--allow-mass-removal needs --sync.");
        row("allowing mass removal with list", { "--list", "--allow-mass-removal" },
            "--allow-mass-removal needs --sync.");
        // Qt's GUI applications take -platform for themselves. Here it has to be refused like
        // other unknown options, which shows that the arguments are checked before such an
        // application could swallow it.
        row("Qt's own option", { "-platform", "offscreen" },
            "Unknown options: p, l, a, t, f, o, r, m.");
    }

    void usageErrors()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        ProgramFixture f;
        const Run run = f.run(arguments);
        QCOMPARE(run.exitCode, 2);
        QCOMPARE(run.out, QByteArray());
        QCOMPARE(QString::fromUtf8(run.err),
            QStringLiteral("anniversaries: ") + message + QStringLiteral(" See --help.\n"));
        // The fixture wrote neither file, so finding one would mean that the program had saved
        // something before refusing its arguments.
        QVERIFY(!QFile::exists(f.path(DataFileName)));
        QVERIFY(!QFile::exists(f.settingsPath()));
    }

    void helpAndVersion()
    {
        ProgramFixture f;
        const Run help = f.run({ QStringLiteral("--help") });
        QCOMPARE(help.exitCode, 0);
        QCOMPARE(help.err, QByteArray());
        // A failing row prints the option's own name, because QVERIFY2 gets it as the message.
        for (const char *option : { "--list", "--tsv", "--days <N>", "--past <N>", "--file <PATH>",
                 "--if-due", "--notify", "--background", "--autostart <on|off>", "--version" }) {
            QVERIFY2(help.out.contains(option), option);
        }
        // The last line says where bugs go; --days is worded as the manual page words it.
        QVERIFY(help.out.endsWith(
            "\nReport bugs at https://github.com/anniversaries/anniversaries/issues\n"));
        // simplified() turns line breaks and runs of blanks into single spaces, so a phrase is
        // found wherever the help text happens to wrap.
        const QString words = QString::fromUtf8(help.out).simplified();
        QVERIFY(words.contains(u"lists the events fewer than N days away"));
        QVERIFY(!words.contains(u"within N days"));
        const Run version = f.run({ QStringLiteral("--version") });
        QCOMPARE(version.exitCode, 0);
        // GNU's convention: the version line, then the copyright and the licence.
        const QList<QByteArray> lines = version.out.split('\n');
        // value() gives an empty element where a line does not exist, so output that is too short
        // fails the comparison and does not read past the end of the list.
        QCOMPARE(lines.value(0), QByteArray("anniversaries " + ProjectVersion.toUtf8()));
        QCOMPARE(lines.value(1), QByteArray("Copyright (C) 2026 The Anniversaries developers"));
        QVERIFY(lines.value(2).startsWith("License GPLv3+: GNU GPL version 3 or later"));
        QVERIFY(version.out.endsWith("There is NO WARRANTY, to the extent permitted by law.\n"));
        // --help wins over whatever else is given.
        QCOMPARE(f.run({ QStringLiteral("--list"), QStringLiteral("--help") }).out, help.out);
    }

    // At the end of the calendar the occurrences that exist are listed, and the rest noted once.
    void listsAtTheEndOfTime_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<QByteArray>("error");
        QTest::newRow("days 0") << QStringList { "--list", "--days", "0" } << QByteArray()
                                << QByteArray();
        QTest::newRow("within December 9999")
            << QStringList { "--list", "--days", "30", "--tsv" }
            << QByteArray("9999-12-25\t24\t8009\tChristmas\n") << QByteArray();
        QTest::newRow("into the year 10000")
            << QStringList { "--list", "--days", "100", "--tsv" }
            << QByteArray("9999-12-25\t24\t8009\tChristmas\n")
            << QByteArray("anniversaries: note: 4 events due after 31 December 9999, the last day "
                          "there is, are not listed.\n");
    }

    void listsAtTheEndOfTime()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, output);
        QFETCH(QByteArray, error);
        ProgramFixture f;
        // Christmas is the one event with an occurrence left before the calendar ends; the shared
        // events come round again only in the year after.
        f.writeData(Events + QList<Event> { { QStringLiteral("Christmas"), day(1990, 12, 25) } });
        const Run run = f.run(arguments, QStringLiteral("@9999-12-01 12:00:00"));
        QCOMPARE(run.err, error);
        QCOMPARE(run.out, output);
        QCOMPARE(run.exitCode, 0);
    }

    // On the faked 1 March 1997 with a stored period of 14 days, four of the six shared events are
    // due. Grandad has just passed and Holiday is months off. The years are plain differences,
    // such as 1997 - 1960 = 37 for Mum.
    void listsAtTheFakedDate_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("output");
        const QStringList list { QStringLiteral("--list") };
        QTest::newRow("human") << "en_GB.UTF-8" << list
                               << QByteArray("01/03/1997, Dentist  today      7 years\n"
                                             "02/03/1997, Mum      tomorrow   37 years\n"
                                             "04/03/1997, Wedding  in 3 days  17 years\n"
                                             "10/03/1997, \xC3\x89mile    in 9 days\n");
        // The columns are date, days away, years and description. The third is left empty for an
        // event without a known year, so the number of columns stays the same for a reader that
        // splits on tabs.
        QTest::newRow("tsv") << "en_GB.UTF-8" << list + QStringList { "--tsv" }
                             << QByteArray("1997-03-01\t0\t7\tDentist\n"
                                           "1997-03-02\t1\t37\tMum\n"
                                           "1997-03-04\t3\t17\tWedding\n"
                                           "1997-03-10\t9\t\t\xC3\x89mile\n");
        // The window's dates: a two-digit year in the locale becomes four, as the setup dialog
        // makes it; the TSV dates stay ISO.
        QTest::newRow("German dates") << "de_DE.UTF-8" << list + QStringList { "--days", "3" }
                                      << QByteArray("01.03.1997, Dentist  today     7 years\n"
                                                    "02.03.1997, Mum      tomorrow  37 years\n");
        QTest::newRow("German TSV") << "de_DE.UTF-8" << list + QStringList { "--days=2", "--tsv" }
                                    << QByteArray("1997-03-01\t0\t7\tDentist\n"
                                                  "1997-03-02\t1\t37\tMum\n");
        // A period of N covers the days 0 to N - 1, so 0 covers not even today, and 2 covers today
        // and tomorrow. That is also why --days 3 above leaves out Wedding, which is exactly three
        // days away.
        QTest::newRow("days 0 lists nothing")
            << "en_GB.UTF-8" << list + QStringList { "--days", "0" } << QByteArray();
        // Grandad fell on 27 February, two days before the faked date, and is shown with -2 and
        // the 67 years reached then. Past events come first, in front of today's.
        QTest::newRow("just missed first")
            << "en_GB.UTF-8" << list + QStringList { "--past", "3", "--days", "2", "--tsv" }
            << QByteArray("1997-02-27\t-2\t67\tGrandad\n"
                          "1997-03-01\t0\t7\tDentist\n"
                          "1997-03-02\t1\t37\tMum\n");
        QTest::newRow("just missed, in words")
            << "en_GB.UTF-8" << list + QStringList { "--past=31", "--days=1" }
            << QByteArray("27/02/1997, Grandad  2 days ago  67 years\n"
                          "01/03/1997, Dentist  today       7 years\n");
        // The C locale puts the month first: 03/01/1997 is 1 March.
        QTest::newRow("C locale") << "C" << list + QStringList { "--days", "2" }
                                  << QByteArray("03/01/1997, Dentist  today     7 years\n"
                                                "03/02/1997, Mum      tomorrow  37 years\n");
    }

    void listsAtTheFakedDate()
    {
        QFETCH(QString, lang);
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, output);
        ProgramFixture f;
        f.setLang(lang);
        f.writeData(Events);
        f.writePeriod(14);
        // Both files are read back before the run, so that a listing which rewrote either of them,
        // even with the same meaning, would be noticed.
        const QByteArray settings = readFile(f.settingsPath());
        const QByteArray data = readFile(f.path(DataFileName));

        const Run run = f.run(arguments);
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, output);
        // Nothing is saved, --days included.
        QCOMPARE(readFile(f.settingsPath()), settings);
        QCOMPARE(readFile(f.path(DataFileName)), data);
    }

    void givenFileAndNoFiles()
    {
        ProgramFixture f;
        QVERIFY(QDir().mkpath(f.path(QStringLiteral("elsewhere"))));
        writeEvents(f.path(QStringLiteral("elsewhere/mine.dat")),
            { { QStringLiteral("Mine"), day(1990, 3, 2) } });
        // The default data file holds an event due on the same day, so its absence from the output
        // shows that --file replaces the default and does not add to it.
        writeEvents(f.path(DataFileName), { { QStringLiteral("Not mine"), day(1990, 3, 2) } });
        Run run = f.run({ "--list", "--days", "5", "--file", "elsewhere/mine.dat" });
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, QByteArray("02/03/1997, Mine  tomorrow  7 years\n"));

        // Neither file there: nothing due, and no complaint, as on a first run; only the note
        // that a period of 0 reminds of nothing.
        run = f.run({ "--list", "--file", "missing.dat" });
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, QByteArray());
        QCOMPARE(QString::fromUtf8(run.err), nothingRemindedNote(f.settingsPath()));
    }

    void notOrdinaryDataFileLoadsNothing_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("fifo") << "fifo";
        QTest::newRow("directory") << "directory";
        QTest::newRow("device") << "device";
    }

    // Each mode has to treat such a file as holding no events and end normally. A period of 14 is
    // stored so that the note about a period of 0 does not appear in standard error.
    void notOrdinaryDataFileLoadsNothing()
    {
        QFETCH(QString, kind);
        ProgramFixture f;
        f.writePeriod(14);
        QString file = f.path(QStringLiteral("odd.dat"));
        if (kind == u"fifo") {
            // Nobody ever writes to it: a read would wait for ever.
            QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
        } else if (kind == u"directory") {
            QVERIFY(QDir().mkdir(file));
        } else {
            // This device yields zero bytes without end, so reading it up to the end of the file
            // would not finish.
            file = QStringLiteral("/dev/zero");
        }
        // The three modes share the loading of the data file but differ in what they do with the
        // result, so each is run against it.
        for (const QString &mode :
            { QStringLiteral("--list"), QStringLiteral("--if-due"), QStringLiteral("--notify") }) {
            const Run run = f.run({ mode, QStringLiteral("--file"), file });
            QCOMPARE(run.err, QByteArray());
            QCOMPARE(run.exitCode, 0);
            QCOMPARE(run.out, QByteArray());
        }
    }

    void failedReadStillLists()
    {
        ProgramFixture f;
        f.writeData(Events);
        f.writePeriod(14);
        // A last record cut short: the whole ones before it are listed.
        QFile file(f.path(DataFileName));
        // 100 bytes are less than the 264 that a record takes, so the read fails partway through
        // the last one. The exit code reports the failure although the four due events are still
        // printed.
        QVERIFY(file.open(QIODevice::Append));
        file.write(QByteArray(100, 'x'));
        file.close();
        const Run run = f.run({ QStringLiteral("--list"), QStringLiteral("--tsv") });
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(QString::fromUtf8(run.err),
            QStringLiteral("anniversaries: %1: Read beyond end of file.\n")
                .arg(QFileInfo(f.path(DataFileName)).absoluteFilePath()));
        QCOMPARE(run.out,
            QByteArray("1997-03-01\t0\t7\tDentist\n1997-03-02\t1\t37\tMum\n"
                       "1997-03-04\t3\t17\tWedding\n1997-03-10\t9\t\t\xC3\x89mile\n"));
    }

    void longListingAsFormatted()
    {
        // Many pieces of output: what the program writes is the listing FormatListing makes.
        ProgramFixture f;
        QList<Event> events;
        for (int i = 0; i < 6000; ++i) {
            // Days stay at 28 or below, so each date exists in its month and none is 29 February.
            // A period of 365 days from 1 March 1997 reaches 28 February 1998, which makes all
            // 6000 events due.
            events.append({ QStringLiteral("Fran\u00E7oise's day %1").arg(i),
                day(1950 + i % 40, 1 + i % 12, 1 + i % 28) });
        }
        f.writeData(events);
        // The expected listing is computed in this process, so its idea of today has to be pinned
        // to the date faked for the program.
        const FixedToday today(day(1997, 3, 1));
        // Matches what the program derives from the en_GB locale, including the year widened to
        // four digits. Without it the human format would differ only in its dates.
        const ScopedDateSettings dates(QStringLiteral("dd/mm/yyyy"), u'/');
        const DueListing listing = ListDue(f.path(DataFileName), 365);
        QCOMPARE(listing.entries.size(), std::size_t(6000));
        for (const ListingFormat format : { ListingFormat::Tsv, ListingFormat::Human }) {
            QStringList arguments { QStringLiteral("--list"), QStringLiteral("--days=365") };
            if (format == ListingFormat::Tsv) {
                arguments.append(QStringLiteral("--tsv"));
            }
            const Run run = f.run(arguments);
            QCOMPARE(run.exitCode, 0);
            // A pipe on Linux usually holds 64 KiB, so output above three times that has to be
            // written in several pieces while the test drains it. The check keeps the test from
            // passing with a listing too short to show this.
            QVERIFY(run.out.size() > 3 * 64 * 1024);
            QCOMPARE(run.out, FormatListing(listing.entries, format));
        }
    }

    void unplaceableDateStopsTheListing()
    {
        ProgramFixture f;
        // Event c has a date that cannot be turned into a calendar day. The scan stops there, so d
        // is not listed although it would be due tomorrow.
        f.writeData(
            { { QStringLiteral("a"), day(1990, 3, 10) }, { QStringLiteral("b"), day(1990, 3, 5) },
                { QStringLiteral("c"), 0.0 }, { QStringLiteral("d"), day(1990, 3, 2) } });
        f.writePeriod(30);
        const Run run = f.run({ QStringLiteral("--list"), QStringLiteral("--tsv") });
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.err, QByteArray("anniversaries: Invalid argument to date encode.\n"));
        // As the window's list: what the scan made before it, unsorted.
        QCOMPARE(run.out, QByteArray("1997-03-10\t9\t7\ta\n1997-03-05\t4\t7\tb\n"));
    }

    void unreadableSettingsFile()
    {
        ProgramFixture f;
        // The file begins with a valid period and is then padded with 16 MiB of newlines. A
        // program that read it anyway would list events, so the empty output shows that it was
        // refused as a whole.
        f.writeData(Events);
        // Larger than any settings file, so the period is not read from it.
        writeFile(
            f.settingsPath(), "[Settings]\nScanPeriod=14\n" + QByteArray(16 * 1024 * 1024, '\n'));
        Run run = f.run({ QStringLiteral("--list") });
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(QString::fromUtf8(run.err),
            QStringLiteral("anniversaries: Unable to read %1.\n").arg(f.settingsPath()));
        QCOMPARE(run.out, QByteArray());
        // --days does without the settings file.
        run = f.run({ QStringLiteral("--list"), QStringLiteral("--days"), QStringLiteral("1") });
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, QByteArray("01/03/1997, Dentist  today  7 years\n"));
    }

    void stdoutThatCannotTakeIt()
    {
        ProgramFixture f;
        f.writeData(Events);
        f.writePeriod(14);
        // Writes to /dev/full fail as on a full disk. Such an error may show up only when buffered
        // output is flushed, so the program has to check that as well before it reports success.
        f.setStdoutFile(QStringLiteral("/dev/full"));
        const Run run = f.run({ QStringLiteral("--list") });
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.err, QByteArray("anniversaries: Unable to write to standard output.\n"));
    }

    void terminalModesNeedNoWindows()
    {
        // The program alone, without the windows module beside it or installed.
        ProgramFixture f;
        const QString alone = f.path(QStringLiteral("bin/anniversaries"));
        QVERIFY(QDir().mkpath(f.path(QStringLiteral("bin"))));
        // Only the executable is copied. The modules the program looks for beside itself stay
        // behind, so a mode that depends on one has to fail here.
        QVERIFY(QFile::copy(Program, alone));
        f.writeData(Events);
        f.writePeriod(2);
        Run run = f.run({ QStringLiteral("--list"), QStringLiteral("--tsv") }, FakeNow, alone);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, QByteArray("1997-03-01\t0\t7\tDentist\n1997-03-02\t1\t37\tMum\n"));
        run = f.run({ QStringLiteral("--autostart"), QStringLiteral("on") }, FakeNow, alone);
        QCOMPARE(run.exitCode, 0);
        // With nothing due, neither needs them either.
        f.writePeriod(0);
        QCOMPARE(f.run({ QStringLiteral("--if-due") }, FakeNow, alone).exitCode, 0);
        QCOMPARE(f.run({ QStringLiteral("--notify") }, FakeNow, alone).exitCode, 0);
        // The window does, and says so.
        run = f.run({}, FakeNow, alone);
        QCOMPARE(run.exitCode, 1);
        // Only the start of the message is compared, as the rest is the loader's own reason and
        // depends on the system.
        QVERIFY2(run.err.startsWith("anniversaries: Unable to load the windows: "), run.err);
        QCOMPARE(run.out, QByteArray());
    }

    // The modes that write a calendar file live in a module: without it they say so, and touch
    // neither the data file nor the calendar.
    void calendarModesNeedTheirModule_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("export") << QStringList { "--export", "all.ics" };
        QTest::newRow("export to standard output") << QStringList { "--export", "-" };
        QTest::newRow("import") << QStringList { "--import", "guest.vcf" };
        QTest::newRow("import, dry run") << QStringList { "--import", "guest.vcf", "--dry-run" };
    }

    // For the import rows the unchanged data file shows the order that matters: the module has to
    // be loaded before the events are saved, or the list would grow while its calendar stayed
    // behind.
    void calendarModesNeedTheirModule()
    {
        QFETCH(QStringList, arguments);
        ProgramFixture f;
        const QString alone = f.path(QStringLiteral("bin/anniversaries"));
        QVERIFY(QDir().mkpath(f.path(QStringLiteral("bin"))));
        QVERIFY(QFile::copy(Program, alone));
        f.writeData(Events);
        const QByteArray data = readFile(f.path(DataFileName));
        writeFile(f.path(QStringLiteral("guest.vcf")), contactCards(1, 1));
        // Records kept.ics in the settings as the calendar to keep up to date. A successful import
        // would write it, so its absence afterwards is a real check.
        SaveCalendarFile(f.path(QStringLiteral("kept.ics")), f.settingsPath());
        const Run run = f.run(arguments, FakeNow, alone);
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.startsWith("anniversaries: Unable to load anniversaries-calendar.so: "),
            run.err);
        // The message has to be one complete line, whatever reason the loader gives in the middle.
        QVERIFY2(run.err.endsWith(".\n") && run.err.count('\n') == 1, run.err);
        QCOMPARE(run.out, QByteArray());
        QCOMPARE(readFile(f.path(DataFileName)), data);
        QVERIFY(!QFile::exists(f.path(QStringLiteral("all.ics"))));
        QVERIFY(!QFile::exists(f.path(QStringLiteral("kept.ics"))));
    }

    // Each start maps what the modes need and no more: the terminal modes' libraries are Qt Core
    // and what the listing itself calls; the calendar library comes with the module that writes
    // calendars, the windows' with theirs.
    void loadsOnlyTheLibrariesItNeeds_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("library");
        QTest::addColumn<bool>("needed");
        // The module is expected in the same folder as the program.
        const QString calendarModule
            = QFileInfo(Program).absolutePath() + QStringLiteral("/anniversaries-calendar.so");
        QTest::newRow("the program: Qt Core") << Program << "libQt6Core.so" << true;
        QTest::newRow("the program: no libical") << Program << "libical.so" << false;
        QTest::newRow("the program: no Qt Gui") << Program << "libQt6Gui.so" << false;
        QTest::newRow("the program: no Qt Network") << Program << "libQt6Network.so" << false;
        QTest::newRow("the program: no Qt D-Bus") << Program << "libQt6DBus.so" << false;
        QTest::newRow("the calendar module: libical") << calendarModule << "libical.so" << true;
    }

    void loadsOnlyTheLibrariesItNeeds()
    {
        QFETCH(QString, file);
        QFETCH(QString, library);
        QFETCH(bool, needed);
        QProcess readelf;
        // The names come from the NEEDED entries in the file's dynamic section, which hold direct
        // dependencies only. A library pulled in by another library does not show up.
        readelf.start(QStringLiteral("readelf"), { "--dynamic", "--wide", file });
        QVERIFY2(readelf.waitForFinished(60000) && readelf.exitCode() == 0,
            readelf.readAllStandardError().constData());
        QStringList libraries;
        for (const QByteArray &line : readelf.readAllStandardOutput().split('\n')) {
            // A matching line ends like "(NEEDED) Shared library: [libical.so.3]", and the text
            // between the brackets is taken. Other entries may have brackets too, so lines without
            // the tag give -1 and are passed over.
            const qsizetype open = line.indexOf("(NEEDED)") < 0 ? -1 : line.indexOf('[');
            if (open >= 0) {
                libraries.append(
                    QString::fromUtf8(line.mid(open + 1, line.indexOf(']') - open - 1)));
            }
        }
        // An empty list would let the rows that expect a library to be absent pass for the wrong
        // reason, for instance if the output had another layout.
        QVERIFY2(!libraries.isEmpty(), qPrintable(file));
        // Comparing only the start leaves the version open: libQt6Core.so also matches
        // libQt6Core.so.6.
        const bool found = std::any_of(libraries.cbegin(), libraries.cend(),
            [&](const QString &name) { return name.startsWith(library); });
        QVERIFY2(found == needed, qPrintable(libraries.join(u' ')));
    }

    void ifDueWithNothingDueShowsNothing()
    {
        // No display at all: a window would fail to open, so this ends only by opening none.
        ProgramFixture f;
        f.writeData(Events);
        f.writePeriod(14);
        // On 1 May the spring events are about two months past and Holiday is three months off, so
        // a period of 14 days finds nothing.
        const Run run
            = f.run({ QStringLiteral("--if-due") }, QStringLiteral("@1997-05-01 12:00:00"));
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, QByteArray());
    }

    void notifyWithNothingDueSendsNothing()
    {
        ProgramFixture f;
        f.writeData(Events);
        f.writePeriod(14);
        // The date is again one without reminders. The run has neither a bus nor a display, so an
        // attempt to notify would fall back to printing and show up in the output.
        const Run run
            = f.run({ QStringLiteral("--notify") }, QStringLiteral("@1997-05-01 12:00:00"));
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, QByteArray());
    }

    // Without a display no window is tried: --if-due lists, the window says why it cannot open.
    void noDisplay_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<QByteArray>("error");
        // With reminders due but no display, the mode falls back to the listing and still
        // succeeds. Opening the window is all the other two rows ask for, so for them the same
        // lack is a failure.
        QTest::newRow("if due, reminders due")
            << QStringList { "--if-due" } << 0
            << QByteArray("01/03/1997, Dentist  today     7 years\n"
                          "02/03/1997, Mum      tomorrow  37 years\n")
            << QByteArray();
        QTest::newRow("the window")
            << QStringList {} << 1 << QByteArray()
            << QByteArray("anniversaries: no display to show the window on\n");
        QTest::newRow("the window of another file")
            << QStringList { "--file", "other.dat" } << 1 << QByteArray()
            << QByteArray("anniversaries: no display to show the window on\n");
    }

    void noDisplay()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, output);
        QFETCH(QByteArray, error);
        ProgramFixture f;
        f.writeData(Events);
        // A period of 3 covers the days 0 to 2: Dentist and Mum are due, while Wedding, exactly
        // three days away, is not.
        f.writePeriod(3);
        const Run run = f.run(arguments);
        QCOMPARE(run.err, error);
        QCOMPARE(run.out, output);
        QCOMPARE(run.exitCode, exitCode);
    }

    void notifyWithoutBusOrDisplayPrints()
    {
        ProgramFixture f;
        f.writeData(Events);
        f.writePeriod(3);
        const Run run = f.run({ QStringLiteral("--notify") });
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.exitCode, 0);
        // The fallback prints the same text as the listing, and counts as success because the
        // reminders did reach the user.
        QCOMPARE(run.out,
            QByteArray("01/03/1997, Dentist  today     7 years\n"
                       "02/03/1997, Mum      tomorrow  37 years\n"));
    }

    void autostartOnAndOff()
    {
        ProgramFixture f;
        QVERIFY(QDir().mkpath(f.path(QStringLiteral("my events"))));
        // The folder name holds a space on purpose: the Exec line has to quote the path, or the
        // desktop would split it into two arguments.
        Run run = f.run({ "--autostart", "on", "--file", "my events/family.dat" });
        QCOMPARE(run.exitCode, 0);
        const QString dataFile = f.path(QStringLiteral("my events/family.dat"));
        QCOMPARE(QString::fromUtf8(run.out),
            QStringLiteral("Anniversaries will start at login with the events of %1 (wrote %2).\n")
                .arg(dataFile, f.autostartPath()));
        // The relative --file has become absolute in the entry, since a login does not start in
        // the directory this command ran in. Path= names the folder of the data file.
        const QByteArray entry = readFile(f.autostartPath());
        QVERIFY2(entry.contains(
                     "\nExec=anniversaries --background --file \"" + dataFile.toUtf8() + "\"\n"),
            entry);
        QVERIFY2(
            entry.contains("\nPath=" + f.path(QStringLiteral("my events")).toUtf8() + '\n'), entry);
        // The validator reads the entry as a desktop would; an empty text means it found nothing
        // to complain about.
        QCOMPARE(validatorComplaints(f.autostartPath()), QString());

        run = f.run({ "--autostart", "off" });
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(QString::fromUtf8(run.out),
            QStringLiteral("Anniversaries will no longer start at login (removed %1).\n")
                .arg(f.autostartPath()));
        QVERIFY(!QFile::exists(f.autostartPath()));

        // Turning it off a second time is not an error, but the message says that nothing was
        // there to remove.
        run = f.run({ "--autostart", "off" });
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(QString::fromUtf8(run.out),
            QStringLiteral("Anniversaries was not set to start at login (there is no %1).\n")
                .arg(f.autostartPath()));
    }

    void autostartForTheWorkingDirectory()
    {
        ProgramFixture f;
        // Without --file the entry names no data file. It records the working directory in Path=,
        // so that at login the default name is looked up in the same folder.
        const Run run = f.run({ "--autostart", "on" });
        QCOMPARE(run.exitCode, 0);
        const QByteArray entry = readFile(f.autostartPath());
        QVERIFY2(entry.contains("\nExec=anniversaries --background\n"), entry);
        QVERIFY2(entry.contains("\nPath=" + f.workspacePath().toUtf8() + '\n'), entry);
        QCOMPARE(validatorComplaints(f.autostartPath()), QString());
    }

    void autostartUpgradesANotifyEntry()
    {
        ProgramFixture f;
        QVERIFY(QDir().mkpath(QFileInfo(f.autostartPath()).absolutePath()));
        // An entry that uses --notify is written by hand, and switching autostart on has to
        // replace it without being told to remove it first.
        QFile old(f.autostartPath());
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("[Desktop Entry]\nType=Application\nName=Anniversaries\n"
                  "Exec=anniversaries --notify\nTerminal=false\n");
        old.close();
        QCOMPARE(f.run({ "--autostart", "on" }).exitCode, 0);
        const QByteArray entry = readFile(f.autostartPath());
        QVERIFY2(entry.contains("\nExec=anniversaries --background\n"), entry);
        QVERIFY2(!entry.contains("--notify"), entry);
    }

    void importFromContacts()
    {
        ProgramFixture f;
        f.writeData({ { QStringLiteral("Ann's birthday"), day(1990, 5, 1) } });
        writeFile(f.path(QStringLiteral("contacts.vcf")),
            "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann\r\nBDAY:1990-05-01\r\nEND:VCARD\r\n"
            "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:\xC5\x81ukasz\r\nBDAY:19850412\r\nEND:VCARD\r\n"
            "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Bob\r\nBDAY:--0612\r\nEND:VCARD\r\n"
            "BEGIN:VCARD\r\nVERSION:3.0\r\nBDAY:1970-01-01\r\nEND:VCARD\r\n");
        const QByteArray before = readFile(f.path(DataFileName));
        // %1 is filled with "would add" or "added", so the dry run and the real one are held to
        // the same report. Lukasz is the name as the list stores it, with the card's own spelling
        // beside it. The birthday without a year is shown with 1604 and marked as unknown.
        const QByteArray report
            = "already in the list: 01/05/1990  Ann's birthday, line 4\n"
              "%1: 12/04/1985  Lukasz's birthday  (on the card: \xC5\x81ukasz's birthday), line 9\n"
              "%1: 12/06/1604 (year unknown)  Bob's birthday, line 14\n"
              "skipped: line 16: the card has no name (FN, N or ORG); its date is not imported\n";

        const Run dry = f.run({ "--import", "contacts.vcf", "--dry-run" });
        QCOMPARE(dry.exitCode, 0);
        QCOMPARE(dry.err, QByteArray());
        QCOMPARE(QString::fromUtf8(dry.out),
            QString::fromUtf8(report).arg(QStringLiteral("would add"))
                + QStringLiteral("Would add 2 events from contacts.vcf to %1; 1 already in the "
                                 "list, 1 skipped. Nothing was saved (--dry-run).\n")
                      .arg(f.path(DataFileName)));
        // The dry run has to leave the file byte for byte as it was; the real import below starts
        // from that same state.
        QCOMPARE(readFile(f.path(DataFileName)), before);

        const Run run = f.run({ "--import", "contacts.vcf" });
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(QString::fromUtf8(run.out),
            QString::fromUtf8(report).arg(QStringLiteral("added"))
                + QStringLiteral("Added 2 events from contacts.vcf to %1; 1 already in the list, "
                                 "1 skipped.\n")
                      .arg(f.path(DataFileName)));
        EventList saved;
        LoadList(saved, f.path(DataFileName));
        // One event was there and two were added. The duplicate and the nameless card add nothing.
        QCOMPARE(saved.Count(), 3);

        // Again: everything is there already, and the file stays as it is.
        const QByteArray afterFirst = readFile(f.path(DataFileName));
        QCOMPARE(f.run({ "--import", "contacts.vcf" }).exitCode, 0);
        QCOMPARE(readFile(f.path(DataFileName)), afterFirst);
    }

    // Empty contacts stand for a file that does not exist, and an empty data file for none
    // written. The message is compared in full, so it has to name the file at fault.
    void importFailures_data()
    {
        QTest::addColumn<QByteArray>("contacts");
        QTest::addColumn<QByteArray>("dataFile");
        QTest::addColumn<QString>("message");
        const QByteArray card = "BEGIN:VCARD\r\nFN:Ann\r\nBDAY:1990-05-01\r\nEND:VCARD\r\n";
        const QByteArray record(264, '\0');
        QTest::newRow("no contacts file")
            << QByteArray() << QByteArray() << "missing.vcf: File not found.";
        // The length is given because the text starts with a NUL, which would otherwise end it at
        // once: three control bytes, a blank and four letters make 8. In the message each control
        // byte appears as the replacement character U+FFFD.
        QTest::newRow("not a contacts file")
            << QByteArray("\x00\x01\x02 junk", 8) << QByteArray()
            << QString::fromUtf8("contacts.vcf: The file holds no contact cards (no line "
                                 "BEGIN:VCARD); line 1 reads '\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD "
                                 "junk'.");
        // 100 of a record's 264 bytes make a file that breaks off inside its first record. The
        // cards are good, so the failure comes from the data file alone.
        QTest::newRow("data file damaged")
            << card << record.left(100) << "tavio.dat: Read beyond end of file.";
    }

    void importFailures()
    {
        QFETCH(QByteArray, contacts);
        QFETCH(QByteArray, dataFile);
        QFETCH(QString, message);
        ProgramFixture f;
        if (!contacts.isEmpty()) {
            writeFile(f.path(QStringLiteral("contacts.vcf")), contacts);
        }
        if (!dataFile.isEmpty()) {
            writeFile(f.path(DataFileName), dataFile);
        }
        const Run run = f.run({ "--import", contacts.isEmpty() ? "missing.vcf" : "contacts.vcf" });
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.out, QByteArray());
        QCOMPARE(QString::fromUtf8(run.err), QStringLiteral("anniversaries: ") + message + u'\n');
        // A data file that cannot be read whole has to be left alone: saving the part that was
        // read would lose the rest. In the rows without one, the comparison counts on readFile
        // giving nothing.
        QCOMPARE(readFile(f.path(DataFileName)), dataFile);
    }

    // What libical cannot write is said to be out of this program's range, not of calendars'.
    void exportLeavesOutWhatItCannotWrite()
    {
        ProgramFixture f;
        // Two of the three dates fall outside the range, in the years 1 and 3001. The export still
        // succeeds with the one event that fits and names each event it left out, so the loss is
        // visible.
        f.writeData({ { QStringLiteral("First day"), day(1, 1, 1) },
            { QStringLiteral("Mum"), day(1960, 3, 2) },
            { QStringLiteral("Voyage"), day(3001, 5, 5) } });
        const Run run = f.run({ "--export", "all.ics" });
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(QString::fromUtf8(run.out),
            QStringLiteral("Wrote 1 event to %1.\n"
                           "Left out, as its date is outside the range this program can export: "
                           "First day\n"
                           "Left out, as its date is outside the range this program can export: "
                           "Voyage\n")
                .arg(f.path(QStringLiteral("all.ics"))));
    }

    void exportToCalendar()
    {
        ProgramFixture f;
        f.writeData(Events);
        const Run run = f.run({ "--export", "all.ics" });
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(QString::fromUtf8(run.out),
            QStringLiteral("Wrote 6 events to %1.\n").arg(f.path(QStringLiteral("all.ics"))));
        // All six shared events are written, including the one whose year is unknown and those
        // that are not due: an export does not depend on the warning period.
        QCOMPARE(readFile(f.path(QStringLiteral("all.ics"))).count("BEGIN:VEVENT"), 6);

        // The folder does not exist. The export reports that and does not create it.
        const Run refused = f.run({ "--export", "missing/all.ics" });
        QCOMPARE(refused.exitCode, 1);
        QCOMPARE(refused.out, QByteArray());
        QCOMPARE(refused.err, QByteArray("anniversaries: missing/all.ics: File not found.\n"));
    }

    // A save of --import rewrites the calendar file kept up to date, as --export writes it.
    void importKeepsTheCalendarUpToDate()
    {
        ProgramFixture f;
        f.writeData(Events);
        writeFile(f.path(QStringLiteral("guest.vcf")), contactCards(1, 1));
        // This setting is what makes the import below write a calendar. Without it the import
        // would save the data file only.
        SaveCalendarFile(f.path(QStringLiteral("kept.ics")), f.settingsPath());
        const Run import = f.run({ "--import", "guest.vcf" });
        QCOMPARE(import.err, QByteArray());
        QCOMPARE(import.exitCode, 0);
        const QByteArray kept = readFile(f.path(QStringLiteral("kept.ics")));
        // The calendar holds the imported event beside the old ones, so it was written from the
        // list as it was after the import.
        QCOMPARE(kept.count("BEGIN:VEVENT"), Events.size() + 1);
        QVERIFY2(kept.contains("\r\nSUMMARY:Guest 1-0's birthday\r\n"), kept.constData());

        const Run exported = f.run({ "--export", "-" });
        QCOMPARE(exported.exitCode, 0);
        // DTSTAMP holds the time of writing. The faked clock keeps running between the two runs,
        // so these lines may differ and are dropped before the comparison; the rest has to agree
        // line by line.
        const auto withoutStamps = [](const QByteArray &calendar) {
            QList<QByteArray> lines = calendar.split('\n');
            lines.removeIf([](const QByteArray &line) { return line.startsWith("DTSTAMP:"); });
            return lines;
        };
        QCOMPARE(withoutStamps(kept), withoutStamps(exported.out));
    }

    // "-" is standard input for --import and standard output for --export; any other
    // spelling of a file by that name is the file.
    void standardStreams_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("outStart"); // what standard output starts with
        QTest::addColumn<int>("events"); // in the data file afterwards
        QTest::addColumn<QString>("file"); // a file the run must have made, or ""
        const QByteArray card = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Bob\r\nBDAY:1985-04-12\r\n"
                                "END:VCARD\r\n";
        // The one card takes the list from six events to seven. In the dry run below it stays at
        // six although the report names the same event.
        QTest::newRow("--import - reads standard input")
            << QStringList { "--import", "-" } << card
            << QByteArray("added: 12/04/1985  Bob's birthday, line 4\nAdded 1 event from "
                          "standard input to ")
            << 7 << "";
        QTest::newRow("--import - --dry-run saves nothing")
            << QStringList { "--import", "-", "--dry-run" } << card
            << QByteArray("would add: 12/04/1985  Bob's birthday, line 4\nWould add 1 event "
                          "from standard input to ")
            << 6 << "";
        QTest::newRow("--export - writes standard output")
            << QStringList { "--export", "-" } << QByteArray() << QByteArray("BEGIN:VCALENDAR\r\n")
            << 6 << "";
        // Only the bare "-" means a stream. With a folder in front it is an ordinary file name,
        // and the usual report goes to standard output.
        QTest::newRow("--export ./- writes the file -")
            << QStringList { "--export", "./-" } << QByteArray() << QByteArray("Wrote 6 events to ")
            << 6 << "-";
    }

    void standardStreams()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, outStart);
        QFETCH(int, events);
        QFETCH(QString, file);
        ProgramFixture f;
        f.writeData(Events);
        // Has to come before run(), which hands the bytes to the program when it starts.
        f.setStdin(input);
        const Run run = f.run(arguments);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.err, QByteArray());
        QVERIFY2(run.out.startsWith(outStart), run.out.left(200));
        EventList saved;
        LoadList(saved, f.path(DataFileName));
        QCOMPARE(saved.Count(), events);
        // Checked in both directions: the file "-" has to exist in the row that asks for it and
        // must not appear in the rows that mean a stream.
        QCOMPARE(QFile::exists(f.path(QStringLiteral("-"))), file == u"-");
        // An export to standard output must not mix its report into the calendar, so the output
        // has to end with the calendar's last line.
        if (arguments.value(1) == u"-" && arguments.value(0) == u"--export") {
            // The whole calendar and nothing else.
            QCOMPARE(run.out.count("BEGIN:VEVENT"), 6);
            QVERIFY(run.out.endsWith("END:VCALENDAR\r\n"));
        }
    }

    void importFromEmptyStandardInput()
    {
        ProgramFixture f;
        f.writeData(Events);
        // The fixture closes the channel without writing, so the program reads an end of file at
        // once. That has to be an error that says so, not an import of no events.
        const Run run = f.run({ "--import", "-" });
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.out, QByteArray());
        QCOMPARE(run.err,
            QByteArray("anniversaries: standard input: The file holds no contact cards: it is "
                       "empty.\n"));
    }

    // Each mode that reminds, or sets reminding up, says once when the stored period is 0.
    void periodZeroIsNoted_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("period"); // stored; -1 for no settings file
        QTest::addColumn<bool>("noted");
        const QStringList list { "--list" };
        QTest::newRow("--list, no settings file") << list << -1 << true;
        QTest::newRow("--list, period 0 stored") << list << 0 << true;
        QTest::newRow("--list, period 1") << list << 1 << false;
        QTest::newRow("--list --tsv, period 0") << QStringList { "--list", "--tsv" } << 0 << true;
        // An explicit --days overrides the stored period, so the note would be beside the point,
        // even for the value 0.
        QTest::newRow("--list --days 0 asks for it")
            << QStringList { "--list", "--days", "0" } << 0 << false;
        QTest::newRow("--list --days 5 over period 0")
            << QStringList { "--list", "--days", "5" } << 0 << false;
        QTest::newRow("--if-due, period 0") << QStringList { "--if-due" } << 0 << true;
        QTest::newRow("--notify, period 0") << QStringList { "--notify" } << 0 << true;
        QTest::newRow("--notify, period 30") << QStringList { "--notify" } << 30 << false;
        QTest::newRow("--autostart on, period 0")
            << QStringList { "--autostart", "on" } << 0 << true;
        QTest::newRow("--autostart on, period 7")
            << QStringList { "--autostart", "on" } << 7 << false;
        // Switching reminders off, like the export in the last row, does not rely on the period,
        // so there is nothing to warn about.
        QTest::newRow("--autostart off, period 0")
            << QStringList { "--autostart", "off" } << 0 << false;
        // An import adds events the user expects to be reminded of, so it carries the note, and so
        // does its dry run.
        QTest::newRow("--import, period 0") << QStringList { "--import", "c.vcf" } << 0 << true;
        QTest::newRow("--import --dry-run, period 0")
            << QStringList { "--import", "c.vcf", "--dry-run" } << 0 << true;
        QTest::newRow("--import, period 14") << QStringList { "--import", "c.vcf" } << 14 << false;
        QTest::newRow("--export, period 0") << QStringList { "--export", "e.ics" } << 0 << false;
    }

    void periodZeroIsNoted()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, period);
        QFETCH(bool, noted);
        ProgramFixture f;
        // Nothing due within 30 days either, so that no mode opens a window.
        f.writeData({ { QStringLiteral("Far off"), day(1990, 9, 1) } });
        // -1 leaves the settings file unwritten, which has to behave like a stored period of 0.
        if (period >= 0) {
            f.writePeriod(period);
        }
        writeFile(f.path(QStringLiteral("c.vcf")),
            "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Bob\r\nBDAY:1985-04-12\r\nEND:VCARD\r\n");
        const Run run = f.run(arguments);
        QCOMPARE(run.exitCode, 0);
        const QString err = QString::fromUtf8(run.err);
        const QString note = nothingRemindedNote(f.settingsPath());
        // Counting the whole note catches one printed twice as well as one not printed.
        QCOMPARE(err.count(note), noted ? 1 : 0);
        // A looser search for the rows that expect no note, so that a variant in other words or
        // with another path would be noticed as well.
        QVERIFY2(noted || !err.contains(u"warning period is 0"), qPrintable(err));
        // The note is never part of what is printed for a pipe.
        QVERIFY(!run.out.contains("warning period"));
    }

    // Imports started together each wait for the one saving before them, and keep its events.
    void concurrentImports_data()
    {
        QTest::addColumn<bool>("inPlace");
        QTest::newRow("renamed into place") << false;
        QTest::newRow("written in place") << true;
    }

    void concurrentImports()
    {
        QFETCH(bool, inPlace);
        // 20 imports of 50 cards make 1000 new events on top of the 2000 there. A larger list
        // takes longer to load and save, which gives the imports more time to overlap.
        constexpr int Imports = 20;
        constexpr int PerImport = 50;
        constexpr int Existing = 2000;
        ProgramFixture f;
        QList<Event> existing;
        QStringList expected;
        for (int i = 0; i < Existing; ++i) {
            existing.append({ QStringLiteral("Existing %1").arg(i), day(1970, 1 + i % 12, 1) });
            expected.append(existing.last().description);
        }
        f.writeData(existing);
        const QString data = f.path(DataFileName);
        // A hard link gives the data file a second name. Renaming a new file over the first name
        // would leave the second with the old contents, so the program has to write into the
        // existing file.
        const QString link = f.path(QStringLiteral("second-name.dat"));
        if (inPlace) {
            // A second name keeps a rename from taking place.
            QCOMPARE(
                ::link(QFile::encodeName(data).constData(), QFile::encodeName(link).constData()),
                0);
        }
        for (int batch = 0; batch < Imports; ++batch) {
            // Batch numbers go into the guests' names and years of birth, so no import finds its
            // events already in the list. Each one has to report exactly 50 added.
            writeFile(
                f.path(QStringLiteral("guests%1.vcf").arg(batch)), contactCards(batch, PerImport));
            for (int i = 0; i < PerImport; ++i) {
                expected.append(QStringLiteral("Guest %1-%2's birthday").arg(batch).arg(i));
            }
        }
        expected.sort();
        // The processes are started in one loop and waited for in another, so they run side by
        // side. Finishing each before starting the next would test nothing about waiting for one
        // another.
        std::vector<std::unique_ptr<QProcess>> processes;
        for (int batch = 0; batch < Imports; ++batch) {
            processes.push_back(
                f.start({ QStringLiteral("--import"), QStringLiteral("guests%1.vcf").arg(batch) }));
        }
        for (auto &process : processes) {
            const Run run = ProgramFixture::finish(*process);
            QVERIFY2(run.exitCode == 0, run.err.constData());
            QVERIFY2(run.out.contains("Added 50 events"), run.out.constData());
        }
        // Each import has to load the list after the one before it has saved. If two loaded the
        // same state, the later save would drop the other's 50 events, and the size comparison
        // shows that before the longer one does.
        const QStringList stored = descriptionsIn(data);
        QCOMPARE(stored.size(), Existing + Imports * PerImport);
        QCOMPARE(stored, expected);
        if (inPlace) {
            // The keyword struct is needed because stat is also the name of the function called
            // below.
            struct stat a
            { };
            struct stat b
            { };
            QCOMPARE(::stat(QFile::encodeName(data).constData(), &a), 0);
            QCOMPARE(::stat(QFile::encodeName(link).constData(), &b), 0);
            // Equal inode numbers show that both names still lead to one file, so no import
            // replaced it.
            QCOMPARE(a.st_ino, b.st_ino);
        }
        // No partial file of any writer is left.
        QStringList known { "tavio.dat", "second-name.dat", "home", "runtime", "config" };
        for (int batch = 0; batch < Imports; ++batch) {
            known.append(QStringLiteral("guests%1.vcf").arg(batch));
        }
        QCOMPARE(otherFilesIn(f.workspacePath(), known), QStringList {});
    }

    // Whatever path reaches the data file or a file that is no calendar, nothing is written.
    void calendarFileRefused_data()
    {
        QTest::addColumn<QString>("calendar");
        QTest::addColumn<QString>("message");
        QTest::newRow("the data file") << "tavio.dat"
                                       << "tavio.dat is the data file itself; the calendar must "
                                          "go to a file of its own";
        // The path is spelled differently but leads to the same file, so comparing the texts is
        // not enough.
        QTest::newRow("through another path") << "./sub/../tavio.dat"
                                              << "./sub/../tavio.dat is the data file itself; the "
                                                 "calendar must go to a file of its own";
        QTest::newRow("through a link") << "link.ics"
                                        << "link.ics is the data file itself; the calendar must "
                                           "go to a file of its own";
        // A hard link has a path of its own that resolves to nothing else. Only the identity of
        // the file itself shows that it is the data file.
        QTest::newRow("a second name") << "hard.ics"
                                       << "hard.ics is the data file itself; the calendar must "
                                          "go to a file of its own";
        QTest::newRow("its backup") << "tavio.dat.backup-20240101-120000"
                                    << "tavio.dat.backup-20240101-120000 is a backup of the data "
                                       "file; the calendar must go to a file of its own";
        // An existing file is overwritten only if it already holds a calendar; a mistyped name
        // must not cost the user another document.
        QTest::newRow("not iCalendar") << "notes.txt"
                                       << "notes.txt is not an iCalendar file; it was left as it "
                                          "is, and no calendar written";
        QTest::newRow("a directory") << "sub"
                                     << "sub is a directory";
        QTest::newRow("a FIFO") << "fifo.ics"
                                << "fifo.ics is not an ordinary file";
    }

    void calendarFileRefused()
    {
        QFETCH(QString, calendar);
        QFETCH(QString, message);
        ProgramFixture f;
        f.writeData(Events);
        const QByteArray data = readFile(f.path(DataFileName));
        QVERIFY(QDir().mkdir(f.path(QStringLiteral("sub"))));
        // The link holds the bare file name, which is resolved from the folder the link lies in,
        // so it leads to the data file beside it.
        QVERIFY(QFile::link(DataFileName, f.path(QStringLiteral("link.ics"))));
        QCOMPARE(::link(QFile::encodeName(f.path(DataFileName)).constData(),
                     QFile::encodeName(f.path(QStringLiteral("hard.ics"))).constData()),
            0);
        writeFile(f.path(QStringLiteral("tavio.dat.backup-20240101-120000")), data);
        writeFile(f.path(QStringLiteral("notes.txt")), "Shopping: bread\n");
        // Opening a FIFO for writing can block until somebody reads from it, so the program has to
        // see what it is before it opens it.
        QCOMPARE(
            ::mkfifo(QFile::encodeName(f.path(QStringLiteral("fifo.ics"))).constData(), 0600), 0);
        const Run run = f.run({ QStringLiteral("--export"), calendar });
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.out, QByteArray());
        QCOMPARE(QString::fromUtf8(run.err), QStringLiteral("anniversaries: %1.\n").arg(message));
        // The data file, its backup and the notes are compared after the refusal, because an open
        // that truncated one of them first would have done its harm by then.
        QCOMPARE(readFile(f.path(DataFileName)), data);
        QCOMPARE(readFile(f.path(QStringLiteral("tavio.dat.backup-20240101-120000"))), data);
        QCOMPARE(readFile(f.path(QStringLiteral("notes.txt"))), QByteArray("Shopping: bread\n"));

        // A calendar file kept up to date that has become one of them is refused at every save.
        SaveCalendarFile(f.path(calendar), f.settingsPath());
        writeFile(f.path(QStringLiteral("guest.vcf")), contactCards(1, 1));
        const Run import = f.run({ QStringLiteral("--import"), QStringLiteral("guest.vcf") });
        // The import itself goes through and the new event is saved, one more than before. The
        // exit code is still 1 because the calendar could not follow.
        QCOMPARE(import.exitCode, 1);
        QVERIFY2(import.err.contains(" could not be brought up to date: "), import.err.constData());
        QCOMPARE(descriptionsIn(f.path(DataFileName)).size(), Events.size() + 1);
        QCOMPARE(readFile(f.path(QStringLiteral("notes.txt"))), QByteArray("Shopping: bread\n"));
    }

    // Every mode that prints fails when its report cannot be written.
    void printingFailures_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("import, dry run") << QStringList { "--import", "guest.vcf", "--dry-run" };
        QTest::newRow("import") << QStringList { "--import", "guest.vcf" };
        QTest::newRow("export") << QStringList { "--export", "all.ics" };
        QTest::newRow("autostart on") << QStringList { "--autostart", "on" };
        QTest::newRow("autostart off, nothing to remove") << QStringList { "--autostart", "off" };
    }

    void printingFailures()
    {
        QFETCH(QStringList, arguments);
        ProgramFixture f;
        f.writeData(Events);
        // One card is enough to give the import rows something to report; the other rows ignore
        // the file.
        writeFile(f.path(QStringLiteral("guest.vcf")), contactCards(1, 1));
        f.setStdoutFile(QStringLiteral("/dev/full"));
        const Run run = f.run(arguments);
        // Only the end of standard error is compared: no settings file exists here, so the import
        // and the autostart row print the note about a period of 0 first.
        QVERIFY2(run.err.endsWith("anniversaries: Unable to write to standard output.\n"),
            run.err.constData());
        QCOMPARE(run.exitCode, 1);
    }

    // Near the limit the dry run says what the import would say: how many still fit.
    void importAtTheLimit_data()
    {
        QTest::addColumn<bool>("dryRun");
        QTest::newRow("dry run") << true;
        QTest::newRow("import") << false;
    }

    void importAtTheLimit()
    {
        QFETCH(bool, dryRun);
        ProgramFixture f;
        {
            // The inner block closes the file before the program opens it.
            QFile file(f.path(DataFileName));
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Empty records of day 0, ten short of the limit, taking no room on disk.
            if (!file.resize(qint64(264) * (EventList::Capacity - 10))) {
                QSKIP("This file system holds no sparse file");
            }
        }
        writeFile(f.path(QStringLiteral("guests.vcf")), contactCards(1, 20));
        QStringList arguments { QStringLiteral("--import"), QStringLiteral("guests.vcf") };
        if (dryRun) {
            arguments << QStringLiteral("--dry-run");
        }
        // The empty time runs the program on the real clock without the preloaded library; nothing
        // checked here depends on the date.
        const Run run = f.run(arguments, QString());
        QCOMPARE(run.exitCode, 1);
        // 20 events meet room for 10. The import is refused as a whole and does not add the half
        // that would fit, and the message says how many would.
        QCOMPARE(run.err,
            QByteArray("anniversaries: The list cannot take 20 events: a list holds at most "
                       "1,000,000 events, and 10 more would fit.\n"));
        // The dry run still prints what it would add before it fails. The real import must not
        // print those words.
        QCOMPARE(run.out.contains("Would add 20 events"), dryRun);
        // The size shows that no part of the batch was appended.
        QCOMPARE(QFileInfo(f.path(DataFileName)).size(), qint64(264) * (EventList::Capacity - 10));
    }

    // What is in the way is named, and said what it is.
    void notAFileInTheWay_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("inTheWay");
        QTest::addColumn<QString>("message");
        const QStringList import { "--import", "guest.vcf" };
        QTest::newRow("data file a directory") << QStringList { "--file", "adir" } + import << ""
                                               << "adir is a directory";
        QTest::newRow("data file a FIFO") << QStringList { "--file", "fifo" } + import << ""
                                          << "fifo is not an ordinary file";
        QTest::newRow("data file a device") << QStringList { "--file", "/dev/null" } + import << ""
                                            << "/dev/null is not an ordinary file";
        // %1 stands for the autostart folder, whose path is known only once the fixture exists, so
        // the test fills it in.
        QTest::newRow("autostart folder a file")
            << QStringList { "--autostart", "on" } << "file"
            << "Unable to write %1/anniversaries.desktop: %1 is not a directory but an ordinary "
               "file";
        QTest::newRow("autostart entry a directory")
            << QStringList { "--autostart", "off" } << "entry directory"
            << "Unable to remove %1/anniversaries.desktop: %1/anniversaries.desktop is a "
               "directory";
        QTest::newRow("autostart folder a FIFO")
            << QStringList { "--autostart", "on" } << "fifo"
            << "Unable to write %1/anniversaries.desktop: %1 is not a directory but a special "
               "file";
    }

    void notAFileInTheWay()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, inTheWay);
        QFETCH(QString, message);
        ProgramFixture f;
        QVERIFY(QDir().mkdir(f.path(QStringLiteral("adir"))));
        QCOMPARE(::mkfifo(QFile::encodeName(f.path(QStringLiteral("fifo"))).constData(), 0600), 0);
        writeFile(f.path(QStringLiteral("guest.vcf")), contactCards(1, 1));
        const QString folder = QFileInfo(f.autostartPath()).absolutePath();
        // Creates the parent of the autostart folder but not the folder, so that its place is free
        // for whatever the row puts there.
        QVERIFY(QDir().mkpath(QFileInfo(folder).absolutePath()));
        if (inTheWay == u"file") {
            writeFile(folder, "in the way");
        } else if (inTheWay == u"fifo") {
            QCOMPARE(::mkfifo(QFile::encodeName(folder).constData(), 0600), 0);
        } else if (inTheWay == u"entry directory") {
            // Creates a directory under the very name of the desktop file, which a plain file
            // removal cannot delete.
            QVERIFY(QDir().mkpath(f.autostartPath()));
        }
        const Run run = f.run(arguments);
        QCOMPARE(run.exitCode, 1);
        // Messages without a placeholder are used as they are, since arg() warns when it finds
        // none. It replaces each %1 in the text, so one call serves the rows that name the folder
        // twice.
        QCOMPARE(QString::fromUtf8(run.err),
            QStringLiteral("anniversaries: %1.\n")
                .arg(message.contains(u'%') ? message.arg(folder) : message));
    }

    // Names whose bytes are no UTF-8 are refused, not read as other names.
    void pathsThatAreNotUtf8_data()
    {
        // Octal 351 is the byte E9, an é in Latin-1 but not valid UTF-8 on its own. The shell
        // makes the name with printf, because a QString argument could not carry that byte.
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("message");
        QTest::newRow("data file in a Latin-1 folder")
            << "mkdir \"$(printf 'caf\\351')\" && exec \"$0\" --file \"$(printf "
               "'caf\\351')/tavio.dat\" --list"
            << "anniversaries: 'caf\\xE9/tavio.dat' is not text in the system's character set, so "
               "the file it names cannot be reached; please rename it.\n";
        QTest::newRow("autostart from a Latin-1 folder")
            << "mkdir \"$(printf 'caf\\351')\" && cd \"$(printf 'caf\\351')\" && exec \"$0\" "
               "--autostart on"
            << "";
    }

    void pathsThatAreNotUtf8()
    {
        QFETCH(QString, script);
        QFETCH(QString, message);
        ProgramFixture f;
        // The first argument after the script becomes $0, so exec "$0" replaces the shell with the
        // program, and the exit code and output are the program's own. The empty time keeps
        // faketime's library out of the shell.
        const Run run = f.run(
            { QStringLiteral("-c"), script, Program }, QString(), QStringLiteral("/bin/sh"));
        // Qt cannot name the folder to remove it.
        f.run({ QStringLiteral("-c"), QStringLiteral("rm -r \"$(printf 'caf\\351')\"") }, QString(),
            QStringLiteral("/bin/sh"));
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.out, QByteArray());
        // An empty message marks the autostart row. Its text names paths, so only the reason is
        // looked for, and no entry may have been written.
        if (message.isEmpty()) {
            QVERIFY2(run.err.contains("is not UTF-8 text, which a desktop entry cannot hold"),
                run.err.constData());
            QVERIFY(!QFileInfo::exists(f.autostartPath()));
        } else {
            QCOMPARE(QString::fromUtf8(run.err), message);
        }
    }

    void autostartFailure()
    {
        ProgramFixture f;
        // An ordinary file takes the place of the autostart folder, so the entry cannot be created
        // beneath it. The message has to name the entry that could not be written; the reason
        // after the colon is left open here.
        writeFile(QFileInfo(f.autostartPath()).absolutePath(), "in the way");
        const Run run = f.run({ "--autostart", "on" });
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.out, QByteArray());
        QVERIFY2(run.err.startsWith(
                     "anniversaries: Unable to write " + f.autostartPath().toUtf8() + ": "),
            run.err);
    }
};

// The test process needs no display of its own either: it runs on a QCoreApplication, which also
// serves QProcess.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
