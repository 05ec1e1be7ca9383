/*
 * Sends results to stdout and messages to stderr through C stdio, and turns an exception that
 * escapes a run into one stderr line and a failure status.
 */
#include "core/terminal.h"

#include "core/errors.h"

#include <QFileInfo>

#include <cstdio>
#include <new>

namespace tavio {

QString ProgramName()
{
    return QStringLiteral("anniversaries");
}

bool WriteOut(QByteArrayView bytes)
{
    // With items of one byte fwrite returns the bytes taken, so 10 of 12 gives false and an empty
    // view, 0 == 0, true.
    return std::fwrite(bytes.data(), 1, static_cast<std::size_t>(bytes.size()), stdout)
        == static_cast<std::size_t>(bytes.size());
}

bool FlushOut()
{
    return std::fflush(stdout) == 0;
}

bool PrintOut(const QByteArray &bytes)
{
    // Flushed whether or not the write went through: either failing fails the print.
    const bool written = WriteOut(bytes);
    // FlushOut() stands first because && would skip it after a failed write.
    return FlushOut() && written;
}

void PrintError(const QString &message)
{
    const QByteArray line = (ProgramName() + QStringLiteral(": ") + message + u'\n').toLocal8Bit();
    std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stderr);
    std::fflush(stderr);
}

QString NamingFile(const QString &filePath, const Exception &error)
{
    const auto *inOut = dynamic_cast<const EInOutError *>(&error);
    // The cast gives null for any other kind of exception, whose message then stays unchanged.
    if (!inOut || inOut->namesFile()) {
        return error.message();
    }
    return EInOutError::inFile(QFileInfo(filePath).absoluteFilePath(), *inOut).message();
}

int RunReportingFailure(const std::function<int()> &run)
{
    try {
        return run();
    } catch (const Exception &error) {
        PrintError(error.message() + u'.');
    } catch (const std::bad_alloc &) {
        PrintError(EOutOfMemory().message() + u'.');
    } catch (...) {
        PrintError(QStringLiteral("Unknown error."));
    }
    return ExitFailure;
}

} // namespace tavio
