/*
 * A dynamic property marks a widget as a window, and the installed factory reads that mark when Qt
 * first asks for the widget's accessible interface; Qt then caches the answer, so the mark must be
 * set before.
 */
#include "widgets/Accessibility.h"

#include <QAccessibleWidget>
#include <QVariant>
#include <QWidget>

namespace tavio::widgets {

namespace {

constexpr char WindowRoleProperty[] = "tavioAccessibleWindow";

QAccessibleInterface *WindowFactory(const QString &, QObject *object)
{
    if (object && object->isWidgetType() && object->property(WindowRoleProperty).toBool()) {
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Window);
    }
    // Null hands the object on to the remaining factories.
    return nullptr;
}

} // namespace

void InstallAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(WindowFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

void AnnounceAsWindow(QWidget &window)
{
    window.setProperty(WindowRoleProperty, true);
}

} // namespace tavio::widgets
