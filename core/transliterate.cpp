#include "core/transliterate.h"

#include "core/events.h"

#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <memory>

namespace tavio {

namespace {

// Russian names read best in the BGN/PCGN romanisation ("Zhanna", not Any-Latin's "Žanna", which
// Latin-ASCII then flattens to "Zanna"); every other script goes through Any-Latin, and Latin
// letters the code page has no place for lose their accents.
constexpr char16_t TransliteratorId[] = u"Russian-Latin/BGN; Any-Latin; Latin-ASCII";

// Made once: building a transliterator from its rules takes milliseconds.
const icu::Transliterator *transliterator()
{
    static const std::unique_ptr<icu::Transliterator> instance = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Transliterator> made(icu::Transliterator::createInstance(
            icu::UnicodeString(TransliteratorId), UTRANS_FORWARD, status));
        // Without ICU's data every character to replace becomes '?', which still stores.
        return U_SUCCESS(status) ? std::move(made) : nullptr;
    }();
    return instance.get();
}

QString transliterated(const QString &run)
{
    const icu::Transliterator *latin = transliterator();
    if (!latin) {
        return run;
    }
    icu::UnicodeString text(
        reinterpret_cast<const UChar *>(run.utf16()), static_cast<int32_t>(run.size()));
    latin->transliterate(text);
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

bool isInvisible(char32_t code)
{
    switch (QChar::category(code)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_Enclosing:
    case QChar::Other_Format:
        return true;
    default:
        return false;
    }
}

// What ICU left that the code page still cannot hold.
void appendStorable(QString &out, const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (IsStorableCharacter(c)) {
            out.append(c);
            continue;
        }
        char32_t code = c.unicode();
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            code = QChar::surrogateToUcs4(c, text.at(i + 1));
            ++i;
        }
        if (!isInvisible(code)) {
            out.append(QLatin1Char('?'));
        }
    }
}

} // namespace

QString TransliterateToStorable(const QString &text)
{
    const QString composed = text.normalized(QString::NormalizationForm_C);
    QString out;
    out.reserve(composed.size());
    qsizetype i = 0;
    while (i < composed.size()) {
        qsizetype end = i;
        while (end < composed.size() && IsStorableCharacter(composed.at(end))) {
            ++end;
        }
        out.append(QStringView(composed).sliced(i, end - i));
        i = end;
        while (end < composed.size() && !IsStorableCharacter(composed.at(end))) {
            ++end;
        }
        if (end > i) {
            // A run at a time, so the transliteration of a word sees the whole word.
            appendStorable(out, transliterated(composed.sliced(i, end - i)));
            i = end;
        }
    }
    return out;
}

} // namespace tavio
