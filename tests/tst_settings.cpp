/*
 * Checks how the scan period and the calendar file path are found, read, limited and written in
 * Tavio.Ini, the first under [Settings] and the second under [Export]. A test that touches a file
 * first builds a ScopedWorkspace, which decides where SettingsFilePath() points, then puts raw
 * bytes in place, calls the load or save function and compares the result. Slots ending in _data
 * supply the rows for the slot of the same name, which fetches its columns by name. Loading
 * returns the stored number as it is, or -1 when there is none; bringing it into 0 to 365 is a
 * separate step by LimitPeriod.
 */
#include "core/errors.h"
#include "core/settings.h"
#include "support/ChildProcess.h"
#include "support/TestEnvironment.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <limits>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tavio;
using tavio::test::readFile;
using tavio::test::ScopedEnv;
using tavio::test::ScopedWorkspace;
using tavio::test::writeFile;

namespace {

// What a test row writes for "leave the variable unset".
const QByteArray Unset;

// Turns a row's bytes into what ScopedEnv takes: a null array becomes nullopt, which leaves the
// variable unset, while QByteArray("") is empty but not null and so sets the variable to an empty
// string. Testing isEmpty() here would merge the "no HOME" and "empty HOME" rows into one case.
std::optional<QByteArray> envValue(const QByteArray &value)
{
    return value.isNull() ? std::nullopt : std::optional(value);
}

} // namespace

class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    void readInteger_data();
    void readInteger();
    void limitPeriod_data();
    void limitPeriod();

    void settingsFilePath();
    void settingsFilePathInOddEnvironments_data();
    void settingsFilePathInOddEnvironments();
    void loadPeriod_data();
    void loadPeriod();
    void loadPeriodWithoutFile_data();
    void loadPeriodWithoutFile();

    void savePeriod_data();
    void savePeriod();
    void saveThenLoad_data();
    void saveThenLoad();
    void saveCreatesDirectory();
    void saveRefused();
    void saveRefusedAccess();

    void loadCalendarFile_data();
    void loadCalendarFile();
    void saveCalendarFile_data();
    void saveCalendarFile();
    void saveCalendarFileMakesPathAbsolute();
    void saveCalendarFileRefusesLineBreak_data();
    void saveCalendarFileRefusesLineBreak();
    void periodAndCalendarFileKeepEachOther();
    void saveKeepsHardLink();
};

// The rows fix the accepted form: leading spaces, at most one sign, then decimal digits or a
// dollar followed by hex digits of either case, and nothing after them. In the refused rows the 0
// only fills the value column, since readInteger compares it just for valid text.
void TestSettings::readInteger_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("value");

    QTest::newRow("decimal") << "14" << true << 14;
    QTest::newRow("zero") << "0" << true << 0;
    QTest::newRow("leading spaces") << "   14" << true << 14;
    QTest::newRow("plus sign") << "+14" << true << 14;
    QTest::newRow("minus sign") << "-3" << true << -3;
    QTest::newRow("leading zeros") << "00000000000000000014" << true << 14;
    QTest::newRow("hex") << "$E" << true << 14;
    QTest::newRow("hex lower case") << "$ff" << true << 255;
    QTest::newRow("negative hex") << "-$E" << true << -14;
    QTest::newRow("space then sign") << "  -$10" << true << -16;
    QTest::newRow("int max") << "2147483647" << true << std::numeric_limits<int>::max();
    QTest::newRow("int max plus one") << "2147483648" << false << 0;
    QTest::newRow("int min") << "-2147483648" << true << std::numeric_limits<int>::min();
    QTest::newRow("int min minus one") << "-2147483649" << false << 0;
    QTest::newRow("hex int max") << "$7FFFFFFF" << true << std::numeric_limits<int>::max();
    // The magnitude is 2147483648, one more than the largest int, so it is refused without a sign.
    // With a minus sign the same digits give exactly the smallest int and are accepted: hex digits
    // are a number to be negated, not a 32-bit pattern.
    QTest::newRow("hex beyond int max") << "$80000000" << false << 0;
    QTest::newRow("hex int min") << "-$80000000" << true << std::numeric_limits<int>::min();
    QTest::newRow("hex beyond 32 bits") << "$100000000" << false << 0;
    QTest::newRow("many digits") << "99999999999999999999999" << false << 0;

    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("only spaces") << "   " << false << 0;
    QTest::newRow("only sign") << "-" << false << 0;
    QTest::newRow("only dollar") << "$" << false << 0;
    QTest::newRow("trailing space") << "14 " << false << 0;
    QTest::newRow("space after sign") << "- 3" << false << 0;
    QTest::newRow("space after dollar") << "$ E" << false << 0;
    QTest::newRow("two signs") << "--3" << false << 0;
    QTest::newRow("sign after dollar") << "$-E" << false << 0;
    QTest::newRow("hex digit without dollar") << "E" << false << 0;
    // LoadPeriod does accept this spelling in the settings file, see the "0x prefix" row of
    // loadPeriod_data, so the prefix is dealt with outside ReadInteger.
    QTest::newRow("0x is no prefix here") << "0x0E" << false << 0;
    QTest::newRow("comma") << "1,2" << false << 0;
    QTest::newRow("decimal point") << "1.0" << false << 0;
    QTest::newRow("letters") << "abc" << false << 0;
    QTest::newRow("tab") << "\t14" << false << 0;
    // QChar::isDigit is true for such digits, so a parser built on it would let this row and the
    // next one through.
    QTest::newRow("non-ASCII digit") << "\u0661\u0664" << false << 0;
    QTest::newRow("full-width digit") << "\uFF11" << false << 0;
}

void TestSettings::readInteger()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(int, value);
    const std::optional<qint32> read = ReadInteger(text);
    QCOMPARE(read.has_value(), valid);
    if (valid) {
        QCOMPARE(*read, value);
    }
}

// The column is 64 bits wide so that the extreme rows show limiting before narrowing: the highest
// qint64 cut to 32 bits would be -1, which would then give 0 instead of 365.
void TestSettings::limitPeriod_data()
{
    QTest::addColumn<qint64>("value");
    QTest::addColumn<int>("limited");
    QTest::newRow("lowest") << std::numeric_limits<qint64>::min() << 0;
    QTest::newRow("below") << qint64(-1) << 0;
    QTest::newRow("minimum") << qint64(0) << 0;
    QTest::newRow("inside") << qint64(14) << 14;
    QTest::newRow("maximum") << qint64(365) << 365;
    QTest::newRow("above") << qint64(366) << 365;
    QTest::newRow("highest") << std::numeric_limits<qint64>::max() << 365;
}

void TestSettings::limitPeriod()
{
    QFETCH(qint64, value);
    QFETCH(int, limited);
    QCOMPARE(LimitPeriod(value), limited);
}

// Walks through the lookup order: an absolute XDG_CONFIG_HOME wins, otherwise .config below HOME
// is used. The later guards sit in blocks of their own so that each override ends before the next
// begins.
void TestSettings::settingsFilePath()
{
    ScopedWorkspace workspace;
    QCOMPARE(SettingsFilePath(), workspace.configPath() + QStringLiteral("/Tavio.Ini"));
    const ScopedEnv home("HOME", workspace.path().toLocal8Bit());
    const ScopedEnv unset("XDG_CONFIG_HOME", std::nullopt);
    QCOMPARE(SettingsFilePath(), workspace.path() + QStringLiteral("/.config/Tavio.Ini"));
    {
        const ScopedEnv empty("XDG_CONFIG_HOME", QByteArray());
        QCOMPARE(ConfigHomeDirectory(), workspace.path() + QStringLiteral("/.config"));
    }
    {
        // A relative value would make the file depend on the working directory.
        const ScopedEnv relative("XDG_CONFIG_HOME", QByteArray("config"));
        QCOMPARE(ConfigHomeDirectory(), workspace.path() + QStringLiteral("/.config"));
    }
}

// Each row gives the two variables and the file they must lead to. The choice falls through in
// steps: an absolute XDG_CONFIG_HOME, then .config below an absolute HOME, then .config below the
// home in the password database. Empty and relative values are passed over instead of stopping the
// search.
void TestSettings::settingsFilePathInOddEnvironments_data()
{
    // In the texts, "<ws>" stands for the workspace and "<passwd>" for the home directory the
    // password database gives this user.
    QTest::addColumn<QByteArray>("configHome");
    QTest::addColumn<QByteArray>("home");
    QTest::addColumn<QString>("expected");
    QTest::newRow("absolute XDG_CONFIG_HOME")
        << QByteArray("<ws>/cfg") << QByteArray("<ws>/home") << "<ws>/cfg/Tavio.Ini";
    QTest::newRow("XDG_CONFIG_HOME with a trailing slash")
        << QByteArray("<ws>/cfg//") << QByteArray("<ws>/home") << "<ws>/cfg/Tavio.Ini";
    QTest::newRow("relative XDG_CONFIG_HOME")
        << QByteArray("relative/config") << QByteArray("<ws>/home")
        << "<ws>/home/.config/Tavio.Ini";
    QTest::newRow("XDG_CONFIG_HOME a dot")
        << QByteArray(".") << QByteArray("<ws>/home") << "<ws>/home/.config/Tavio.Ini";
    QTest::newRow("empty XDG_CONFIG_HOME")
        << QByteArray("") << QByteArray("<ws>/home") << "<ws>/home/.config/Tavio.Ini";
    QTest::newRow("HOME with a trailing slash")
        << Unset << QByteArray("<ws>/home/") << "<ws>/home/.config/Tavio.Ini";
    QTest::newRow("HOME the root directory") << Unset << QByteArray("/") << "/.config/Tavio.Ini";
    QTest::newRow("no HOME") << Unset << Unset << "<passwd>/.config/Tavio.Ini";
    QTest::newRow("empty HOME") << Unset << QByteArray("") << "<passwd>/.config/Tavio.Ini";
    QTest::newRow("relative HOME")
        << Unset << QByteArray("relative") << "<passwd>/.config/Tavio.Ini";
    QTest::newRow("no HOME, relative XDG_CONFIG_HOME")
        << QByteArray("relative/config") << Unset << "<passwd>/.config/Tavio.Ini";
    QTest::newRow("no HOME, absolute XDG_CONFIG_HOME")
        << QByteArray("<ws>/cfg") << Unset << "<ws>/cfg/Tavio.Ini";
}

void TestSettings::settingsFilePathInOddEnvironments()
{
    QFETCH(QByteArray, configHome);
    QFETCH(QByteArray, home);
    QFETCH(QString, expected);
    ScopedWorkspace workspace;
    const passwd *user = ::getpwuid(::geteuid());
    // The <passwd> rows need an absolute home directory to compare with. Without one every row is
    // skipped, including those that would not use it.
    if (!user || !user->pw_dir || user->pw_dir[0] != '/') {
        QSKIP("this user has no home directory in the password database");
    }
    // getpwuid returns a pointer into static storage that a later lookup may overwrite, so the
    // home directory is copied out before SettingsFilePath() runs.
    const QString passwordHome = QFile::decodeName(user->pw_dir);
    // Takes its argument by value, so the replacement works on a copy. A null array has to stay
    // null here, because envValue tells unset from empty by it.
    auto filled = [&](QByteArray value) {
        return value.replace("<ws>", QFile::encodeName(workspace.path()));
    };
    const ScopedEnv config("XDG_CONFIG_HOME", envValue(filled(configHome)));
    const ScopedEnv homeGuard("HOME", envValue(filled(home)));
    expected.replace(QStringLiteral("<ws>"), workspace.path());
    // With a home of "/" the placeholder becomes empty, so "<passwd>/.config/Tavio.Ini" turns into
    // "/.config/Tavio.Ini" and not "//.config/Tavio.Ini".
    expected.replace(QStringLiteral("<passwd>"), passwordHome == u"/" ? QString() : passwordHome);
    QCOMPARE(SettingsFilePath(), expected);
}

// The stored column is what LoadPeriod returns and the period column is that number after
// LimitPeriod. Text that is no integer gives -1, the same as a missing key, and is then limited to
// 0; a stored 900 comes back as 900 and becomes 365 only in the second step.
void TestSettings::loadPeriod_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("period");

    QTest::newRow("decimal") << QByteArray("[Settings]\nScanPeriod=14\n") << 14 << 14;
    QTest::newRow("0x prefix") << QByteArray("[Settings]\nScanPeriod=0x0E\n") << 14 << 14;
    QTest::newRow("0X prefix") << QByteArray("[Settings]\nScanPeriod=0X0e\n") << 14 << 14;
    QTest::newRow("bare 0x") << QByteArray("[Settings]\nScanPeriod=0x\n") << -1 << 0;
    QTest::newRow("dollar hex") << QByteArray("[Settings]\nScanPeriod=$E\n") << 14 << 14;
    QTest::newRow("above the maximum") << QByteArray("[Settings]\nScanPeriod=900\n") << 900 << 365;
    QTest::newRow("negative") << QByteArray("[Settings]\nScanPeriod=-3\n") << -3 << 0;
    QTest::newRow("not a number") << QByteArray("[Settings]\nScanPeriod=abc\n") << -1 << 0;
    QTest::newRow("empty value") << QByteArray("[Settings]\nScanPeriod=\n") << -1 << 0;
    QTest::newRow("leading space") << QByteArray("[Settings]\nScanPeriod= 14\n") << 14 << 14;
    QTest::newRow("trailing space") << QByteArray("[Settings]\nScanPeriod=14 \n") << -1 << 0;
    QTest::newRow("comma is no list") << QByteArray("[Settings]\nScanPeriod=1,2\n") << -1 << 0;
    QTest::newRow("quoted") << QByteArray("[Settings]\nScanPeriod=\"14\"\n") << -1 << 0;
    // 4294967310 is 2^32 + 14, so cutting it to 32 bits would pass off 14 as the stored period.
    // The row demands -1 instead.
    QTest::newRow("beyond 32 bits") << QByteArray("[Settings]\nScanPeriod=4294967310\n") << -1 << 0;
    QTest::newRow("first of two keys")
        << QByteArray("[Settings]\nScanPeriod=14\nScanPeriod=15\n") << 14 << 14;
    QTest::newRow("first of two sections")
        << QByteArray("[Settings]\nScanPeriod=14\n[Settings]\nScanPeriod=15\n") << 14 << 14;
    // A section may come in several parts. The search goes on past [More], whose key of the same
    // name does not count, and finds 15 in the second [Settings].
    QTest::newRow("key in a later section part")
        << QByteArray("[Settings]\nOther=1\n[More]\nScanPeriod=3\n[Settings]\nScanPeriod=15\n")
        << 15 << 15;
    QTest::newRow("names ignore case") << QByteArray("[settings]\nscanperiod=14\n") << 14 << 14;
    QTest::newRow("spaces around names")
        << QByteArray(" [ Settings ] \n  ScanPeriod =14\n") << 14 << 14;
    QTest::newRow("CRLF lines") << QByteArray("[Settings]\r\nScanPeriod=14\r\n") << 14 << 14;
    QTest::newRow("no final line break") << QByteArray("[Settings]\nScanPeriod=14") << 14 << 14;
    QTest::newRow("byte order mark")
        << QByteArray("\xEF\xBB\xBF[Settings]\nScanPeriod=14\n") << 14 << 14;
    QTest::newRow("other section only") << QByteArray("[Other]\nScanPeriod=14\n") << -1 << 0;
    QTest::newRow("key before any section") << QByteArray("ScanPeriod=14\n[Settings]\n") << -1 << 0;
    QTest::newRow("commented out") << QByteArray("[Settings]\n;ScanPeriod=14\n") << -1 << 0;
    QTest::newRow("missing key") << QByteArray("[Settings]\nOther=14\n") << -1 << 0;
    QTest::newRow("empty file") << QByteArray() << -1 << 0;
    // The length is given because the bytes start with a NUL, at which the constructor would
    // otherwise stop and make an empty array.
    QTest::newRow("binary junk") << QByteArray("\0\xFF[\n=\r\r\n]", 9) << -1 << 0;
}

void TestSettings::loadPeriod()
{
    QFETCH(QByteArray, content);
    QFETCH(int, stored);
    QFETCH(int, period);
    ScopedWorkspace workspace;
    writeFile(SettingsFilePath(), content);
    QCOMPARE(LoadPeriod(), stored);
    QCOMPARE(LimitPeriod(LoadPeriod()), period);
}

void TestSettings::loadPeriodWithoutFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("no file") << "missing";
    QTest::newRow("no directory") << "no directory";
    QTest::newRow("a directory in its place") << "directory";
}

// A missing file, a missing directory and a directory under the file's name each read as "nothing
// stored": LoadPeriod returns -1 and does not throw. The "missing" kind needs no step, as a fresh
// workspace holds no settings file.
void TestSettings::loadPeriodWithoutFile()
{
    QFETCH(QString, kind);
    ScopedWorkspace workspace;
    if (kind == "no directory") {
        QVERIFY(QDir(workspace.configPath()).removeRecursively());
    } else if (kind == "directory") {
        QVERIFY(QDir().mkdir(SettingsFilePath()));
    }
    QCOMPARE(LoadPeriod(), -1);
}

// The rows compare the entire file, so they also pin what saving must leave alone: comments, other
// keys, blank lines, spacing and line ends. An empty before column means that the test writes no
// file at all, not an empty one.
void TestSettings::savePeriod_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<int>("days");
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("new file") << QByteArray() << 30 << QByteArray("[Settings]\nScanPeriod=30\n");
    QTest::newRow("value replaced in place")
        << QByteArray("[Settings]\nA=1\nScanPeriod=14\nB=2\n") << 30
        << QByteArray("[Settings]\nA=1\nScanPeriod=30\nB=2\n");
    QTest::newRow("other sections and keys kept")
        << QByteArray("; my notes\n[Window]\nList=a,b\nSize = 3 \n\n[Settings]\nScanPeriod=1\n")
        << 30
        << QByteArray("; my notes\n[Window]\nList=a,b\nSize = 3 \n\n[Settings]\nScanPeriod=30\n");
    QTest::newRow("key added to the section")
        << QByteArray("[Settings]\nOther=1\n\n[Window]\nX=2\n") << 7
        << QByteArray("[Settings]\nOther=1\nScanPeriod=7\n\n[Window]\nX=2\n");
    // The old text has no final line break. It gets one first, then a blank line, then the new
    // section; without that break the header would run into X=2.
    QTest::newRow("section added") << QByteArray("[Window]\nX=2") << 7
                                   << QByteArray("[Window]\nX=2\n\n[Settings]\nScanPeriod=7\n");
    // The first key gets the new value and the other two go, their names compared without regard
    // to case. The second [Settings] header stays behind, empty. Loading takes the first key too,
    // so the one kept is the one that is read.
    QTest::newRow("later duplicate dropped")
        << QByteArray("[Settings]\nScanPeriod=1\nScanPeriod=2\n[Settings]\nscanperiod=3\n") << 30
        << QByteArray("[Settings]\nScanPeriod=30\n[Settings]\n");
    QTest::newRow("CRLF kept") << QByteArray("[Settings]\r\nOther=1\r\n") << 30
                               << QByteArray("[Settings]\r\nOther=1\r\nScanPeriod=30\r\n");
    QTest::newRow("negative written as is")
        << QByteArray() << -1 << QByteArray("[Settings]\nScanPeriod=-1\n");
}

void TestSettings::savePeriod()
{
    QFETCH(QByteArray, before);
    QFETCH(int, days);
    QFETCH(QByteArray, after);
    ScopedWorkspace workspace;
    if (!before.isEmpty()) {
        writeFile(SettingsFilePath(), before);
    }
    SavePeriod(days);
    QCOMPARE(readFile(SettingsFilePath()), after);
}

// The extremes of int come back unchanged, which shows that neither saving nor loading applies the
// 0 to 365 range.
void TestSettings::saveThenLoad_data()
{
    QTest::addColumn<int>("days");
    QTest::newRow("minimum") << 0;
    QTest::newRow("maximum") << 365;
    QTest::newRow("int min") << std::numeric_limits<int>::min();
    QTest::newRow("int max") << std::numeric_limits<int>::max();
}

void TestSettings::saveThenLoad()
{
    QFETCH(int, days);
    ScopedWorkspace workspace;
    SavePeriod(days);
    QCOMPARE(LoadPeriod(), days);
}

// Two levels are missing, new and config below it, so saving has to make the whole path and not
// just the last directory.
void TestSettings::saveCreatesDirectory()
{
    ScopedWorkspace workspace;
    const ScopedEnv config("XDG_CONFIG_HOME", (workspace.path() + "/new/config").toLocal8Bit());
    SavePeriod(30);
    QCOMPARE(readFile(workspace.filePath(QStringLiteral("new/config/Tavio.Ini"))),
        QByteArray("[Settings]\nScanPeriod=30\n"));
}

void TestSettings::saveRefused()
{
    ScopedWorkspace workspace;
    // A file where the configuration directory should be: no directory can be made there.
    writeFile(workspace.filePath(QStringLiteral("blocked")), "keep");
    const QString path = workspace.filePath(QStringLiteral("blocked/Tavio.Ini"));
    try {
        SavePeriod(30, path);
        QFAIL("saved");
    } catch (const EIniFileException &error) {
        QCOMPARE(error.message(), QStringLiteral("Unable to write to ") + path);
    }
    QCOMPARE(readFile(workspace.filePath(QStringLiteral("blocked"))), QByteArray("keep"));
}

// Tries to overwrite a read-only file. Root may write whatever the mode bits say, so the save runs
// in a child process that first gives up its privileges, and the directories and the file are
// handed over beforehand so that the child can reach them.
void TestSettings::saveRefusedAccess()
{
    ScopedWorkspace workspace;
    const QString path = SettingsFilePath();
    const QByteArray old("[Settings]\nScanPeriod=14\n");
    writeFile(path, old);
    QVERIFY(test::handToUnprivileged(workspace.path()));
    QVERIFY(test::handToUnprivileged(workspace.configPath()));
    QVERIFY(test::handToUnprivileged(path));
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0444), 0);

    // The child answers in bytes and the parent does the comparing: an error message, "saved", or
    // a note that privileges could not be dropped, which skips the test. An empty result means
    // that no answer came and fails it.
    const auto report = test::runInChild([&]() -> QByteArray {
        if (!test::dropPrivileges()) {
            return "cannot drop privileges";
        }
        try {
            SavePeriod(30, path);
        } catch (const EIniFileException &error) {
            return error.message().toUtf8();
        }
        return "saved";
    });
    QVERIFY(report);
    if (*report == "cannot drop privileges") {
        QSKIP("running as root without the right to become another user");
    }
    QCOMPARE(*report, "Unable to write to " + path.toUtf8());
    QCOMPARE(readFile(path), old);
}

// A path is the raw rest of the line, decoded as UTF-8. Missing, cleared and misplaced keys give
// an empty string, so a caller cannot tell them apart by the result.
void TestSettings::loadCalendarFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("calendarFile");

    QTest::newRow("set") << QByteArray("[Export]\nCalendarFile=/home/ann/cal.ics\n")
                         << "/home/ann/cal.ics";
    QTest::newRow("UTF-8") << QByteArray(
        "[Export]\nCalendarFile=/home/zo\xC3\xAB/\xE2\x82\xAC.ics\n")
                           << QString::fromUtf8("/home/zoë/€.ics");
    // The line is split at its first equals sign; later ones belong to the path. A semicolon
    // inside the value starts no comment, and the spaces at both ends are kept, as a file name may
    // contain them.
    QTest::newRow("whole rest of the line")
        << QByteArray("[Export]\nCalendarFile= /a=b; c.ics \n") << " /a=b; c.ics ";
    QTest::newRow("names ignore case")
        << QByteArray("[ export ]\n calendarfile=/cal.ics\n") << "/cal.ics";
    QTest::newRow("CRLF lines") << QByteArray("[Export]\r\nCalendarFile=/cal.ics\r\n")
                                << "/cal.ics";
    QTest::newRow("first of two keys")
        << QByteArray("[Export]\nCalendarFile=/one.ics\nCalendarFile=/two.ics\n") << "/one.ics";
    QTest::newRow("beside the period")
        << QByteArray("[Settings]\nScanPeriod=14\n[Export]\nCalendarFile=/cal.ics\n") << "/cal.ics";
    QTest::newRow("cleared") << QByteArray("[Export]\nCalendarFile=\n") << "";
    QTest::newRow("in the Settings section")
        << QByteArray("[Settings]\nCalendarFile=/cal.ics\n") << "";
    QTest::newRow("before any section") << QByteArray("CalendarFile=/cal.ics\n[Export]\n") << "";
    QTest::newRow("missing key") << QByteArray("[Export]\nOther=/cal.ics\n") << "";
    QTest::newRow("empty file") << QByteArray() << "";
}

void TestSettings::loadCalendarFile()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, calendarFile);
    ScopedWorkspace workspace;
    writeFile(SettingsFilePath(), content);
    QCOMPARE(LoadCalendarFile(), calendarFile);
    QCOMPARE(LoadCalendarFile(workspace.filePath(QStringLiteral("missing.ini"))), QString());
}

void TestSettings::saveCalendarFile_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("calendarFile");
    QTest::addColumn<QByteArray>("after");

    const QString zoe = QString::fromUtf8("/home/zoë/€.ics");
    const QByteArray zoeBytes("/home/zo\xC3\xAB/\xE2\x82\xAC.ics");
    QTest::newRow("new file") << QByteArray() << zoe << "[Export]\nCalendarFile=" + zoeBytes + "\n";
    QTest::newRow("Settings section left alone")
        << QByteArray("[Settings]\nScanPeriod=14\n") << "/cal.ics"
        << QByteArray("[Settings]\nScanPeriod=14\n\n[Export]\nCalendarFile=/cal.ics\n");
    // Sections are kept apart on writing too: the key under [Settings] is no match, so a new
    // [Export] section is added and the old line stays.
    QTest::newRow("key of the same name in Settings left alone")
        << QByteArray("[Settings]\nCalendarFile=/old.ics\n") << "/cal.ics"
        << QByteArray("[Settings]\nCalendarFile=/old.ics\n\n[Export]\nCalendarFile=/cal.ics\n");
    QTest::newRow("value replaced in place")
        << QByteArray("[Export]\nA=1\nCalendarFile=/old.ics\nB=2\n") << "/cal.ics"
        << QByteArray("[Export]\nA=1\nCalendarFile=/cal.ics\nB=2\n");
    QTest::newRow("other sections and keys kept")
        << QByteArray("; my notes\n[Window]\nList=a,b\n[Export]\nFormat=ics\n\n[Settings]\n"
                      "ScanPeriod=1\n")
        << "/cal.ics"
        << QByteArray(
               "; my notes\n[Window]\nList=a,b\n[Export]\nFormat=ics\nCalendarFile=/cal.ics\n"
               "\n[Settings]\nScanPeriod=1\n");
    QTest::newRow("later duplicate dropped")
        << QByteArray("[Export]\nCalendarFile=/a.ics\n[Export]\ncalendarfile=/b.ics\n")
        << "/cal.ics" << QByteArray("[Export]\nCalendarFile=/cal.ics\n[Export]\n");
    QTest::newRow("CRLF kept") << QByteArray("[Settings]\r\nScanPeriod=1\r\n") << "/cal.ics"
                               << QByteArray("[Settings]\r\nScanPeriod=1\r\n\r\n[Export]\r\n"
                                             "CalendarFile=/cal.ics\r\n");
    // Clearing keeps the key with an empty value and does not remove the line. An empty path must
    // also escape being made absolute, which would turn it into the working directory.
    QTest::newRow("cleared") << QByteArray("[Export]\nCalendarFile=/old.ics\n") << ""
                             << QByteArray("[Export]\nCalendarFile=\n");
}

void TestSettings::saveCalendarFile()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, calendarFile);
    QFETCH(QByteArray, after);
    ScopedWorkspace workspace;
    if (!before.isEmpty()) {
        writeFile(SettingsFilePath(), before);
    }
    SaveCalendarFile(calendarFile);
    QCOMPARE(readFile(SettingsFilePath()), after);
    QCOMPARE(LoadCalendarFile(), calendarFile);
}

// The expected path holds because the workspace is the working directory, against which the
// relative name is resolved at saving. Stored as given, it would mean another file whenever the
// program ran elsewhere.
void TestSettings::saveCalendarFileMakesPathAbsolute()
{
    ScopedWorkspace workspace;
    SaveCalendarFile(QStringLiteral("calendars/cal.ics"));
    QCOMPARE(LoadCalendarFile(), workspace.filePath(QStringLiteral("calendars/cal.ics")));
}

// Written as it stands, the first text would end the key's line at "/cal" and the rest would be
// read as a [Settings] section of its own. The second would put a carriage return before the line
// feed, which reads as a CRLF line end, so the path would come back without it.
void TestSettings::saveCalendarFileRefusesLineBreak_data()
{
    QTest::addColumn<QString>("calendarFile");
    QTest::newRow("line feed") << "/cal\n[Settings]\nScanPeriod=1.ics";
    QTest::newRow("carriage return") << "/cal.ics\r";
}

// Refusal uses the same exception and message as a file that cannot be written, and leaves the old
// bytes in place.
void TestSettings::saveCalendarFileRefusesLineBreak()
{
    QFETCH(QString, calendarFile);
    ScopedWorkspace workspace;
    const QByteArray old("[Settings]\nScanPeriod=14\n");
    writeFile(SettingsFilePath(), old);
    try {
        SaveCalendarFile(calendarFile);
        QFAIL("saved");
    } catch (const EIniFileException &error) {
        QCOMPARE(error.message(), QStringLiteral("Unable to write to ") + SettingsFilePath());
    }
    QCOMPARE(readFile(SettingsFilePath()), old);
}

// Alternates the two saves so that each meets a file already holding the other's section. The
// final bytes also show the order: [Export] was added behind [Settings] after a blank line and
// later emptied in place.
void TestSettings::periodAndCalendarFileKeepEachOther()
{
    ScopedWorkspace workspace;
    SavePeriod(14);
    SaveCalendarFile(QStringLiteral("/cal.ics"));
    SavePeriod(30);
    QCOMPARE(LoadPeriod(), 30);
    QCOMPARE(LoadCalendarFile(), QStringLiteral("/cal.ics"));
    SaveCalendarFile(QString());
    QCOMPARE(LoadPeriod(), 30);
    QCOMPARE(readFile(SettingsFilePath()),
        QByteArray("[Settings]\nScanPeriod=30\n\n[Export]\nCalendarFile=\n"));
}

// Saving has to write into the existing file. If it renamed a new file over the old one, path
// would lead to a new inode with a link count of 1, and shared.ini would still hold 14.
void TestSettings::saveKeepsHardLink()
{
    ScopedWorkspace workspace;
    const QString path = SettingsFilePath();
    const QString other = workspace.filePath(QStringLiteral("shared.ini"));
    writeFile(path, "[Settings]\nScanPeriod=14\n");
    QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()), 0);
    SavePeriod(30);
    QCOMPARE(readFile(other), QByteArray("[Settings]\nScanPeriod=30\n"));
    struct stat info
    { };
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
    QCOMPARE(info.st_nlink, nlink_t(2));
}

// A QCoreApplication is enough, since no windows are made.
QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
