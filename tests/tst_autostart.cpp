/*
 * Checks the desktop entry that starts the program at login: its bytes, the path it is stored
 * under, the data file it names, and the errors raised when it can't be written or removed. The
 * helpers at the top decode an entry on their own, so a test compares the decoded arguments with
 * the paths it gave. Tests that touch the disk create a ScopedWorkspace first, which also becomes
 * the working directory, so relative names such as events resolve inside it. The config directory
 * comes from the environment, so a test that changes XDG_CONFIG_HOME or HOME does so before it
 * asks for the entry's path.
 */
#include "core/autostart.h"
#include "core/events.h"
#include "core/settings.h"
#include "support/TestEnvironment.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

using namespace tavio;
using tavio::test::readFile;
using tavio::test::ScopedEnv;
using tavio::test::ScopedWorkspace;
using tavio::test::validatorComplaints;
using tavio::test::writeFile;

namespace {

// The Exec and Path values of an entry as a desktop reads them: the string escapes first, then
// (for Exec) the quoting into arguments and %% for a percent sign. Written from freedesktop.org's
// desktop entry rules, independently of the writer, so that a test reads back what it wrote.
QString unescapedValue(const QString &value)
{
    // One pass from left to right. The ++i consumes the character after a backslash, so it is not
    // looked at again: two backslashes and an s give a backslash and an s, not a backslash and a
    // space. An escape outside the four listed gives the character itself, and a lone backslash at
    // the end is kept.
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == u'\\' && i + 1 < value.size()) {
            const QChar next = value[++i];
            out += next == u's' ? QChar(u' ')
                : next == u'n'  ? QChar(u'\n')
                : next == u't'  ? QChar(u'\t')
                : next == u'r'  ? QChar(u'\r')
                                : next;
        } else {
            out += value[i];
        }
    }
    return out;
}

// Splits at spaces outside quotes, with two flags as the state. For example, --file "my file.dat"
// gives the two arguments --file and my file.dat.
QStringList execArguments(const QString &exec)
{
    QStringList arguments;
    QString current;
    // Kept apart from whether current is empty, so that a pair of quotes with nothing between them
    // still counts as an argument.
    bool inArgument = false;
    bool quoted = false;
    // Has to come before the splitting, because both layers use backslashes. Two backslashes and a
    // dollar sign in the file become one backslash and a dollar sign here, and the quoted branch
    // below then leaves the dollar sign alone.
    const QString value = unescapedValue(exec);
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (quoted) {
            // Inside quotes a backslash makes the next character literal, so an escaped quote does
            // not end the quoted part.
            if (c == u'\\' && i + 1 < value.size()) {
                current += value[++i];
            } else if (c == u'"') {
                // Ends the quoting but not the argument, which runs on to the next space: a"b c"d
                // is the single argument ab cd.
                quoted = false;
            } else {
                current += c;
            }
        } else if (c == u' ') {
            if (inArgument) {
                arguments.append(current);
                current.clear();
                inArgument = false;
            }
        } else if (c == u'"') {
            quoted = inArgument = true;
        } else {
            current += c;
            inArgument = true;
        }
    }
    // The last argument has no space after it to end it.
    if (inArgument) {
        arguments.append(current);
    }
    // Done after the splitting, on finished arguments. The replacement does not rescan its own
    // output, so four percent signs give two, and a single one passes unchanged.
    for (QString &argument : arguments) {
        argument.replace(QStringLiteral("%%"), QStringLiteral("%"));
    }
    return arguments;
}

// Returns the first match in the whole entry, whatever group it is in, still escaped; a missing
// key gives a null string. Matching at the line's start keeps Exec from finding TryExec, and the
// added equals sign keeps it from finding a longer key that begins the same way.
QString valueOf(const QByteArray &entry, const QByteArray &key)
{
    for (const QByteArray &line : entry.split('\n')) {
        if (line.startsWith(key + '=')) {
            return QString::fromUtf8(line.mid(key.size() + 1));
        }
    }
    return {};
}

} // namespace

// Qt Test calls a slot ending in _data first, then runs the slot of the same name without the
// suffix once for each row. QFETCH looks columns up by name, so names and types have to agree
// within a pair.
class TestAutostart : public QObject
{
    Q_OBJECT

private slots:
    // Runs before the other slots, and a failure here stops them from running. A missing validator
    // is thus reported once, with the remedy, and not as a puzzling failure in the tests that call
    // validatorComplaints.
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate")).isEmpty()) {
            QFAIL("desktop-file-validate is missing (scripts/install-deps.sh test installs it)");
        }
    }

    void entryForTheWorkingDirectory()
    {
        // Created before the expected text is built, because Path is taken from the current
        // directory. For DataFileName the Exec line has no --file, so Path alone tells where the
        // data file is.
        ScopedWorkspace workspace;
        const QByteArray expected = "[Desktop Entry]\n"
                                    "Type=Application\n"
                                    "Name=Anniversaries\n"
                                    "Comment=Shows the anniversaries due when you log in\n"
                                    "Icon=anniversaries\n"
                                    "Exec=anniversaries --background\n"
                                    "TryExec=anniversaries\n"
                                    "Path="
            + QDir::currentPath().toUtf8()
            + "\n"
              "Terminal=false\n";
        QCOMPARE(AutostartEntry(DataFileName), expected);
    }

    void entrySkippedOnceTheProgramIsGone()
    {
        // A desktop runs the entry only while TryExec names a program on PATH.
        const QByteArray entry = AutostartEntry(QStringLiteral("/home/e.dat"));
        QCOMPARE(valueOf(entry, "TryExec"), QStringLiteral("anniversaries"));
        // Ties the two keys together: if they named different programs, the desktop would look for
        // one and start the other.
        QCOMPARE(execArguments(valueOf(entry, "Exec")).value(0), valueOf(entry, "TryExec"));
    }

    // Which data file an entry on disk starts with, and whether that is the file asked about.
    void startsWithTheDataFile_data()
    {
        // A row takes one of two routes. With enabledFor set, the entry comes from
        // EnableAutostart; with it empty, the row's own text is written to disk, which allows
        // forms such as a relative --file.
        QTest::addColumn<QString>("enabledFor"); // EnableAutostart's path; "" for `entry`
        QTest::addColumn<QByteArray>("entry"); // written as it is; "WORK" is the workspace
        QTest::addColumn<QString>("asked"); // relative to the workspace
        QTest::addColumn<QString>("started"); // relative to the workspace; "" for none
        QTest::addColumn<bool>("same");
        QTest::newRow("this folder's tavio.dat") << "tavio.dat" << QByteArray() << "tavio.dat"
                                                 << "tavio.dat" << true;
        QTest::newRow("this file by --file") << "events/my.dat" << QByteArray() << "events/my.dat"
                                             << "events/my.dat" << true;
        QTest::newRow("this file by another spelling")
            << "events/my.dat" << QByteArray() << "./events/../events/my.dat"
            << "events/my.dat" << true;
        // The test makes linked a symbolic link to events, so the two paths differ as text but
        // lead to one file.
        QTest::newRow("this file through a link") << "events/my.dat" << QByteArray()
                                                  << "linked/my.dat"
                                                  << "events/my.dat" << true;
        QTest::newRow("another file") << "events/other.dat" << QByteArray() << "events/my.dat"
                                      << "events/other.dat" << false;
        // The file names are equal here and only the folders differ, so comparing names would
        // wrongly report a match.
        QTest::newRow("tavio.dat of another folder")
            << "events/tavio.dat" << QByteArray() << "tavio.dat"
            << "events/tavio.dat" << false;
        QTest::newRow("a relative --file counts from Path")
            << "" << QByteArray("[Desktop Entry]\nType=Application\nName=A\n"
                                "Exec=anniversaries --notify --file \"my file.dat\"\n"
                                "Path=WORK/events\n")
            << "events/my file.dat"
            << "events/my file.dat" << true;
        // The file holds 100%%, a space, two backslashes and $x.dat inside quotes. Undoing the
        // string escapes leaves one backslash, undoing the quoting removes it, and %% becomes %,
        // which gives 100% $x.dat.
        QTest::newRow("escapes and quoting undone")
            << "" << QByteArray("[Desktop Entry]\nType=Application\nName=A\n"
                                "Exec=anniversaries --notify --file \"WORK/100%% \\\\$x.dat\"\n"
                                "Path=WORK\n")
            << "100% $x.dat"
            << "100% $x.dat" << true;
        QTest::newRow("no Exec") << "" << QByteArray("[Desktop Entry]\nType=Application\nPath=WORK\n")
                                 << "tavio.dat"
                                 << "" << false;
        // A --file with nothing after it yields no data file at all, rather than falling back to
        // the one in Path.
        QTest::newRow("--file without a path")
            << "" << QByteArray("[Desktop Entry]\nExec=anniversaries --file\nPath=WORK\n")
            << "tavio.dat"
            << "" << false;
        // Exec and Path count only inside the [Desktop Entry] group.
        QTest::newRow("Exec in another group")
            << "" << QByteArray("[Desktop Action x]\nExec=anniversaries\nPath=WORK\n")
            << "tavio.dat"
            << "" << false;
    }

    void startsWithTheDataFile()
    {
        QFETCH(QString, enabledFor);
        QFETCH(QByteArray, entry);
        QFETCH(QString, asked);
        QFETCH(QString, started);
        QFETCH(bool, same);
        ScopedWorkspace workspace;
        QVERIFY(QDir().mkpath(QStringLiteral("events")));
        QVERIFY(QFile::link(workspace.filePath(QStringLiteral("events")),
            workspace.filePath(QStringLiteral("linked"))));
        // Gives the link row a real file to lead to. The rows with my file.dat and 100% $x.dat
        // name files this test does not create, so a match must not depend on the file existing.
        writeFile(workspace.filePath(QStringLiteral("events/my.dat")), "");
        if (enabledFor.isEmpty()) {
            // This route bypasses EnableAutostart, so the directory has to be made here before the
            // file is written.
            QVERIFY(QDir().mkpath(QFileInfo(AutostartFilePath()).absolutePath()));
            writeFile(AutostartFilePath(), entry.replace("WORK", workspace.path().toUtf8()));
        } else {
            EnableAutostart(enabledFor);
        }

        QCOMPARE(AutostartDataFile(),
            started.isEmpty() ? QString() : workspace.filePath(started));
        QCOMPARE(IsAutostartEnabledFor(asked), same);
        // Holds for the rows without a usable Exec too: being enabled depends on the entry being
        // there, not on a data file being found in it.
        QVERIFY(IsAutostartEnabled());
        DisableAutostart();
        QVERIFY(!IsAutostartEnabledFor(asked));
        QCOMPARE(AutostartDataFile(), QString());
    }

    void entryForAGivenFile_data()
    {
        QTest::addColumn<QString>("given"); // relative to the workspace
        QTest::addColumn<QString>("file"); // the absolute path, relative to the workspace
        QTest::newRow("relative") << "events/my.dat"
                                  << "events/my.dat";
        QTest::newRow("dot segments") << "./events/../events/my.dat"
                                      << "events/my.dat";
        // Spelled with a leading ./ the name still gets a --file argument holding the absolute
        // path, while entryForTheWorkingDirectory expects none for DataFileName.
        QTest::newRow("tavio.dat by another path") << "./tavio.dat"
                                                   << "tavio.dat";
    }

    void entryForAGivenFile()
    {
        QFETCH(QString, given);
        QFETCH(QString, file);
        ScopedWorkspace workspace;
        const QString absolute = QDir(workspace.path()).absoluteFilePath(file);
        const QByteArray entry = AutostartEntry(given);
        QCOMPARE(execArguments(valueOf(entry, "Exec")),
            (QStringList { "anniversaries", "--background", "--file", QDir::cleanPath(absolute) }));
        // Path is the folder of the data file, not the working directory: events/my.dat gives the
        // workspace's events folder.
        QCOMPARE(unescapedValue(valueOf(entry, "Path")), QFileInfo(absolute).absolutePath());
    }

    void pathsAreQuoted_data()
    {
        QTest::addColumn<QString>("directory");
        QTest::addColumn<QString>("exec"); // the file's argument as written, with DIR for it
        QTest::newRow("plain") << "plain"
                               << "DIR/e.dat";
        QTest::newRow("space") << "my events"
                               << "\"DIR/e.dat\"";
        QTest::newRow("double quote") << "say \"hi\""
                                      << "\"DIR/e.dat\"";
        QTest::newRow("single quote") << "Anna's"
                                      << "\"DIR/e.dat\"";
        QTest::newRow("dollar") << "$HOME"
                                << "\"DIR/e.dat\"";
        QTest::newRow("backtick") << "`date`"
                                  << "\"DIR/e.dat\"";
        // Exec is decoded in two layers that each halve the backslashes, so the one in this name
        // has to stand as four there. Path goes through the string escapes only, where two are
        // enough.
        QTest::newRow("backslash") << "back\\slash"
                                   << "\"DIR/e.dat\"";
        // Doubling belongs to Exec alone. In Path a percent sign stands for itself, and the test
        // decodes no %% there.
        QTest::newRow("percent") << "100%"
                                 << "DIR/e.dat";
        QTest::newRow("percent and space") << "100 %"
                                           << "\"DIR/e.dat\"";
        QTest::newRow("field code lookalike") << "%f"
                                              << "DIR/e.dat";
        QTest::newRow("tilde") << "~x"
                               << "\"DIR/e.dat\"";
        QTest::newRow("shell characters") << "a|b&c;d<e>f*g?h#i(j)"
                                          << "\"DIR/e.dat\"";
        QTest::newRow("equals sign") << "a=b"
                                     << "DIR/e.dat";
        QTest::newRow("tab") << "a\tb"
                             << "\"DIR/e.dat\"";
        // A raw line feed would end the line, and valueOf would return only the part before it, so
        // it has to be written as an escape.
        QTest::newRow("line feed") << "a\nb"
                                   << "\"DIR/e.dat\"";
        QTest::newRow("non-ASCII") << QStringLiteral("\u00C9mile \u20AC") << "\"DIR/e.dat\"";
    }

    void pathsAreQuoted()
    {
        QFETCH(QString, directory);
        ScopedWorkspace workspace;
        QVERIFY(QDir(workspace.path()).mkdir(directory));
        const QString file = workspace.path() + u'/' + directory + QStringLiteral("/e.dat");
        // Set before EnableAutostart, since AutostartFilePath follows this variable.
        const ScopedEnv config("XDG_CONFIG_HOME", workspace.configPath().toLocal8Bit());

        EnableAutostart(file);
        const QByteArray entry = readFile(AutostartFilePath());
        QCOMPARE(execArguments(valueOf(entry, "Exec")),
            (QStringList { "anniversaries", "--background", "--file", file }));
        QCOMPARE(unescapedValue(valueOf(entry, "Path")), workspace.path() + u'/' + directory);
        // A second opinion: the round trip above shows only that the writer and this file's
        // decoder agree.
        QCOMPARE(validatorComplaints(AutostartFilePath()), QString());
    }

    void spaceFirstInPathIsKept()
    {
        // A value's leading spaces would be lost; the entry never starts a value with one. Only
        // a relative start can give a path beginning with a space, so this probes the escape.
        QCOMPARE(
            unescapedValue(valueOf(AutostartEntry(QStringLiteral("/ x/e.dat")), "Path")), "/ x");
    }

    void controlCharacterRefused()
    {
        ScopedWorkspace workspace;
        try {
            // Tab and line feed have string escapes, but this character has none, so the path
            // can't be expressed in an entry and has to be refused.
            EnableAutostart(workspace.path() + QStringLiteral("/a\x01/e.dat"));
            // Reached only if EnableAutostart returned normally; QFAIL records the failure and
            // leaves the test.
            QFAIL("no error");
        } catch (const EAutostartError &error) {
            QVERIFY2(error.message().startsWith(
                         QStringLiteral("Unable to write %1: ").arg(AutostartFilePath())),
                qPrintable(error.message()));
        }
        // The refusal must not leave a partial entry behind.
        QVERIFY(!IsAutostartEnabled());
    }

    void enableThenDisable()
    {
        ScopedWorkspace workspace;
        const QString expectedPath
            = workspace.configPath() + QStringLiteral("/autostart/anniversaries.desktop");
        QCOMPARE(AutostartFilePath(), expectedPath);
        QVERIFY(!IsAutostartEnabled());

        EnableAutostart(DataFileName);
        QVERIFY(IsAutostartEnabled());
        QCOMPARE(readFile(expectedPath), AutostartEntry(DataFileName));
        QCOMPARE(validatorComplaints(expectedPath), QString());
        // No temporary file is left beside it.
        QCOMPARE(QDir(workspace.configPath() + QStringLiteral("/autostart"))
                     .entryList(QDir::Files | QDir::Hidden),
            QStringList { "anniversaries.desktop" });

        // Enabling again replaces the entry whole.
        EnableAutostart(QStringLiteral("other.dat"));
        QCOMPARE(readFile(expectedPath), AutostartEntry(QStringLiteral("other.dat")));

        DisableAutostart();
        QVERIFY(!IsAutostartEnabled());
        QVERIFY(!QFile::exists(expectedPath));
        DisableAutostart(); // nothing there: nothing to do
    }

    void configDirectoryRules()
    {
        ScopedWorkspace workspace;
        const ScopedEnv home("HOME", workspace.path().toLocal8Bit());
        {
            // The XDG base directory rules have relative values ignored, so the path falls back to
            // .config under HOME. The braces end this setting before the unset case begins.
            const ScopedEnv relative("XDG_CONFIG_HOME", QByteArray("relative"));
            QCOMPARE(AutostartFilePath(),
                workspace.path() + QStringLiteral("/.config/autostart/anniversaries.desktop"));
            EnableAutostart(DataFileName);
            QVERIFY(QFile::exists(QStringLiteral(".config/autostart/anniversaries.desktop")));
            QVERIFY(!QFile::exists(QStringLiteral("relative")));
        }
        const ScopedEnv unset("XDG_CONFIG_HOME", std::nullopt);
        QCOMPARE(AutostartFilePath(),
            workspace.path() + QStringLiteral("/.config/autostart/anniversaries.desktop"));
    }

    void enableFails()
    {
        // The obstacle below does not rely on permissions, so the failure is the same when the
        // tests run as root.
        ScopedWorkspace workspace;
        // A file where the autostart directory belongs.
        writeFile(workspace.configPath() + QStringLiteral("/autostart"), "x");
        try {
            EnableAutostart(DataFileName);
            QFAIL("no error");
        } catch (const EAutostartError &error) {
            QVERIFY2(error.message().startsWith(
                         QStringLiteral("Unable to write %1: ").arg(AutostartFilePath())),
                qPrintable(error.message()));
        }
        // A failed attempt leaves the obstructing file as it was.
        QCOMPARE(readFile(workspace.configPath() + QStringLiteral("/autostart")), "x");
    }

    void disableFails()
    {
        ScopedWorkspace workspace;
        // A directory, not empty, by the entry's name.
        QVERIFY(QDir().mkpath(AutostartFilePath() + QStringLiteral("/inside")));
        try {
            DisableAutostart();
            QFAIL("no error");
        } catch (const EAutostartError &error) {
            // One arg() call fills both places marked %1, so the path appears twice in the
            // message.
            QCOMPARE(error.message(),
                QStringLiteral("Unable to remove %1: %1 is a directory").arg(AutostartFilePath()));
        }
    }
};

// Needs no display, as this main creates a QCoreApplication and no widgets are used.
QTEST_GUILESS_MAIN(TestAutostart)
#include "tst_autostart.moc"
