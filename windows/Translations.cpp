#include "windows/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>

namespace tavio::windows {

Translations::Translations(const QLocale &locale)
{
    // Embedded by the build (qt_add_translations), so a program run from its build tree speaks
    // the same languages as an installed one.
    if (m_program.load(locale, QStringLiteral("anniversaries"), QStringLiteral("_"),
            QStringLiteral(":/i18n"))) {
        QCoreApplication::installTranslator(&m_program);
    }
    // Qt's own come with Qt (Debian's qt6-translations-l10n); without them Qt's few texts of
    // ours stay English.
    if (m_qt.load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
            QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(&m_qt);
    }
}

Translations::~Translations()
{
    QCoreApplication::removeTranslator(&m_qt);
    QCoreApplication::removeTranslator(&m_program);
}

} // namespace tavio::windows
