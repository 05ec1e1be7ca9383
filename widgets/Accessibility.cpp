#include "widgets/Accessibility.h"

#include "windows/Main.h"

#include <QAccessibleWidget>

namespace tavio::ui {

namespace {

// Qt calls a top-level QWidget a client area; the main window is a window to the user.
QAccessibleInterface *MainWindowFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String(TReminderFrm::staticMetaObject.className())
        && object->isWidgetType()) {
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Window);
    }
    return nullptr;
}

} // namespace

void InstallAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(MainWindowFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace tavio::ui
