#pragma once

#include <QLocale>
#include <QTranslator>

namespace tavio::windows {

// The program's texts, and Qt's own (the standard buttons of the error report), in the first
// of the languages `locale` lists for its user interface that the program speaks, installed
// for as long as this lives. The program is written in English: for English, and for a language
// it has no translation for, the texts stay as written.
// The languages of QLocale() are those the user's environment asks for (LANGUAGE, LC_ALL,
// LC_MESSAGES, LANG), as in every Qt program.
class Translations
{
public:
    explicit Translations(const QLocale &locale = QLocale());
    ~Translations();
    Translations(const Translations &) = delete;
    Translations &operator=(const Translations &) = delete;

    // The language the program's texts are shown in, as the name of its translation file gives
    // it ("de", "fr"); empty for the English they are written in.
    QString language() const { return m_program.language(); }

private:
    QTranslator m_program;
    QTranslator m_qt;
};

} // namespace tavio::windows
