/*
 * Manages one desktop entry that starts the program at login, and reads back which data file that
 * entry opens. Nothing is cached: the entry on disk is the only state, and callers see whatever it
 * holds at that moment. Writing quotes each argument, joins them, then escapes the whole value;
 * reading unescapes first, then splits and unquotes. The two directions have to stay mirror
 * images, or an entry written here would no longer be recognised as belonging to its data file.
 */
#include "core/autostart.h"

#include "core/events.h"
#include "core/safefile.h"
#include "core/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace tavio {

namespace {

// Exec takes the name from here, while Icon, TryExec and the entry's file name spell it out
// themselves, so a change has to reach them too.
const QString ProgramName = QStringLiteral("anniversaries");

// The characters that make the Exec key quote an argument.
const QString ReservedCharacters = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");

// Tab, line feed and carriage return pass because escapedValue has an escape for each of them.
void checkWritable(const QString &path)
{
    const auto unwritable = [](QChar c) {
        return (c.unicode() < 0x20 && c != u'\t' && c != u'\n' && c != u'\r')
            || c.unicode() == 0x7F;
    };
    if (std::any_of(path.begin(), path.end(), unwritable)) {
        throw EAutostartError(QStringLiteral("write"), AutostartFilePath(),
            QStringLiteral("the path '%1' holds a control character").arg(path));
    }
}

// The escapes every string value of a desktop entry takes; for Exec they apply on top of its
// quoting.
QString escapedValue(const QString &value)
{
    // A backslash from quotedArgument is doubled here: the path /a/x$y is quoted as "/a/x\$y" and
    // stored as "/a/x\\$y". Only a space at the very start needs an escape, as inner ones survive
    // reading.
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c == u'\\') {
            out += QStringLiteral("\\\\");
        } else if (c == u'\n') {
            out += QStringLiteral("\\n");
        } else if (c == u'\t') {
            out += QStringLiteral("\\t");
        } else if (c == u'\r') {
            out += QStringLiteral("\\r");
        } else if (c == u' ' && i == 0) {
            // Spaces before a value are not part of it.
            out += QStringLiteral("\\s");
        } else {
            out += c;
        }
    }
    return out;
}

// The value of a desktop entry's string, its escapes undone.
QString unescapedValue(const QString &value)
{
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        // A lone backslash at the end has nothing to escape and is kept as it is.
        if (value[i] != u'\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        const QChar next = value[++i];
        // An escaped backslash takes the last branch, as does an unknown escape, which yields its
        // character without the backslash.
        out += next == u's' ? QChar(u' ')
            : next == u'n'  ? QChar(u'\n')
            : next == u't'  ? QChar(u'\t')
            : next == u'r'  ? QChar(u'\r')
                            : next;
    }
    return out;
}

// Exec's arguments, its quoting undone, as a desktop splits them.
QStringList execArguments(const QString &exec)
{
    QStringList arguments;
    QString current;
    // Kept apart from whether current is empty, so that a quoted empty string still counts as an
    // argument.
    bool inArgument = false;
    bool quoted = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (quoted) {
            if (c == u'\\' && i + 1 < exec.size()) {
                current += exec[++i];
            } else if (c == u'"') {
                quoted = false;
            } else {
                current += c;
            }
        } else if (c == u' ' || c == u'\t') {
            if (inArgument) {
                arguments.append(current);
                current.clear();
                inArgument = false;
            }
        } else {
            // A quote may also open in the middle of an argument, and its text joins what came
            // before: a"b c"d gives the single argument ab cd.
            quoted = c == u'"';
            if (!quoted) {
                current += c;
            }
            inArgument = true;
        }
    }
    if (inArgument) {
        arguments.append(current);
    }
    // Done after splitting, as the last step, since quotedArgument doubles percent signs before it
    // quotes.
    for (QString &argument : arguments) {
        argument.replace(QStringLiteral("%%"), QStringLiteral("%"));
    }
    return arguments;
}

QString quotedArgument(const QString &argument)
{
    QString quoted = argument;
    // A single percent sign in Exec starts a field code such as %f, so 50%.dat has to be written
    // 50%%.dat to stay literal.
    quoted.replace(u'%', QStringLiteral("%%"));
    if (std::none_of(argument.begin(), argument.end(),
            [](QChar c) { return ReservedCharacters.contains(c); })) {
        return quoted;
    }
    QString out = QStringLiteral("\"");
    // Inside double quotes only these four characters need a backslash; the other reserved ones
    // are covered by the quotes themselves.
    for (const QChar c : quoted) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') {
            out += u'\\';
        }
        out += c;
    }
    return out + u'"';
}

} // namespace

EAutostartError::EAutostartError(
    const QString &action, const QString &fileName, const QString &reason)
    : Exception(QStringLiteral("Unable to %1 %2: %3").arg(action, fileName, reason))
{ }

QString AutostartFilePath()
{
    return ConfigHomeDirectory() + QStringLiteral("/autostart/anniversaries.desktop");
}

// Looks only for the file and not at its contents, so an entry that starts another data file
// counts as well; IsAutostartEnabledFor tells the two apart.
bool IsAutostartEnabled()
{
    return QFileInfo::exists(AutostartFilePath());
}

QString AutostartDataFile()
{
    QFile file(AutostartFilePath());
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    // An entry is a few lines; anything far larger is none of ours.
    const QByteArray entry = file.read(64 * 1024);
    QString exec;
    QString directory;
    // Exec and Path also occur in other groups, such as those of desktop actions, and must not
    // override the main group's values.
    bool inMainGroup = false;
    for (const QByteArray &rawLine : entry.split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.startsWith(u'[')) {
            inMainGroup = line == u"[Desktop Entry]";
        } else if (inMainGroup && line.startsWith(u"Exec=")) {
            exec = unescapedValue(line.mid(5));
        } else if (inMainGroup && line.startsWith(u"Path=")) {
            directory = unescapedValue(line.mid(5));
        }
    }
    const QStringList arguments = execArguments(exec);
    const qsizetype fileOption = arguments.indexOf(QStringLiteral("--file"));
    if (fileOption >= 0 && fileOption + 1 < arguments.size()) {
        const QString path = arguments[fileOption + 1];
        // A relative argument counts from the entry's Path, the directory the program is started
        // in; without a Path it counts from the current working directory.
        return QFileInfo(path).isAbsolute() || directory.isEmpty()
            ? QFileInfo(path).absoluteFilePath()
            : QFileInfo(QDir(directory), path).absoluteFilePath();
    }
    // A "--file" that ends the command without a value gives no answer, rather than falling back
    // to the default file.
    if (fileOption >= 0 || directory.isEmpty() || arguments.isEmpty()) {
        return {};
    }
    return QDir::cleanPath(QDir(directory).absoluteFilePath(DataFileName));
}

bool IsAutostartEnabledFor(const QString &dataFilePath)
{
    const QString started = AutostartDataFile();
    if (started.isEmpty()) {
        return false;
    }
    const QFileInfo ours(dataFilePath);
    const QFileInfo theirs(started);
    // Compared as text first, which also works when the data file does not exist yet.
    if (QDir::cleanPath(ours.absoluteFilePath()) == QDir::cleanPath(theirs.absoluteFilePath())) {
        return true;
    }
    // The same file by another path (a link, a bind mount of the folder).
    const QString canonical = ours.canonicalFilePath();
    // The canonical path of a missing file is empty, so without the first test two missing files
    // would count as the same one.
    return !canonical.isEmpty() && canonical == theirs.canonicalFilePath();
}

// Written here rather than through GLib's GKeyFile: the entry is eight fixed lines, and the
// quoting of Exec's arguments, which is most of the work, GKeyFile leaves to its caller.
QByteArray AutostartEntry(const QString &dataFilePath)
{
    const QFileInfo data(dataFilePath);
    const QString directory = data.absolutePath();
    QStringList command { ProgramName, QStringLiteral("--background") };
    // Compares the text as given: "./tavio.dat" names the same file but still gets a "--file". The
    // bare name needs none because Path below sets the directory it is looked up in.
    if (dataFilePath != DataFileName) {
        command << QStringLiteral("--file") << data.absoluteFilePath();
    }
    checkWritable(data.absoluteFilePath());
    // A folder whose name is not UTF-8 comes out of the system with U+FFFD in place of its
    // bytes; an entry written with that would point at no folder.
    if (directory.contains(QChar::ReplacementCharacter) && !QFileInfo::exists(directory)) {
        throw EAutostartError(QStringLiteral("write"), AutostartFilePath(),
            QStringLiteral("the path of the folder '%1' is not UTF-8 text, which a desktop entry "
                           "cannot hold")
                .arg(directory));
    }
    QStringList exec;
    for (const QString &argument : std::as_const(command)) {
        exec.append(quotedArgument(argument));
    }
    // Both values go in through a single arg call, so a "%2" inside a path stays as it is instead
    // of being replaced by the folder.
    const QString entry = QStringLiteral("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Name=Anniversaries\n"
                                         "Comment=Shows the anniversaries due when you log in\n"
                                         "Icon=anniversaries\n"
                                         "Exec=%1\n"
                                         "TryExec=anniversaries\n"
                                         "Path=%2\n"
                                         "Terminal=false\n")
                              .arg(escapedValue(exec.join(u' ')), escapedValue(directory));
    return entry.toUtf8();
}

void EnableAutostart(const QString &dataFilePath)
{
    // Built before anything on disk is touched, so a path that cannot be written leaves an
    // existing entry as it was.
    const QByteArray entry = AutostartEntry(dataFilePath);
    const QString path = AutostartFilePath();
    try {
        const QString folder = QFileInfo(path).absolutePath();
        struct stat inTheWay
        { };
        // stat follows links, so a link to a directory is accepted. When it fails, as for a folder
        // not there yet, mkpath below decides.
        if (::stat(QFile::encodeName(folder).constData(), &inTheWay) == 0
            && !S_ISDIR(inTheWay.st_mode)) {
            // Not an EInOutError, so it passes the handler below unchanged and its message is not
            // wrapped twice.
            throw EAutostartError(QStringLiteral("write"), path,
                QStringLiteral("%1 is not a directory but %2")
                    .arg(folder,
                        S_ISREG(inTheWay.st_mode) ? QStringLiteral("an ordinary file")
                                                  : QStringLiteral("a special file")));
        }
        if (!QDir().mkpath(folder)) {
            throw EInOutError(EInOutError::FileAccessDenied);
        }
        SafeFileWriter file(path);
        file.write(entry.constData(), static_cast<std::size_t>(entry.size()));
        file.commit();
    } catch (const EInOutError &error) {
        throw EAutostartError(QStringLiteral("write"), path, error.message());
    }
}

void DisableAutostart()
{
    const QString path = AutostartFilePath();
    // An entry already gone counts as removed. unlink takes away a symbolic link itself, not the
    // file it points to.
    if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT) {
        // A folder of that name is no entry of ours, and is left alone.
        throw EAutostartError(QStringLiteral("remove"), path,
            errno == EISDIR ? EInOutError::notAFile(path, true).message()
                            : EInOutError::fromErrno(errno).message());
    }
}

} // namespace tavio
