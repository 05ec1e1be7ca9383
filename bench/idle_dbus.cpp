// The floor `anniversaries --background` is measured against (bench/background.sh): a Qt Core
// program that links Qt D-Bus, connects to the session bus as any D-Bus program must, and
// otherwise does nothing but wait.
#include <QCoreApplication>
#include <QDBusConnection>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (!QDBusConnection::sessionBus().isConnected()) {
        return 1;
    }
    return QCoreApplication::exec();
}
