#include "core/asciiorder.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace tavio {

namespace {

constexpr char16_t FirstPrintable = 0x20;
constexpr char16_t LastPrintable = 0x7E;

// ICU's root collation of printable ASCII, read off ICU; the tests hold it to ICU's own.
constexpr std::string_view RootOrder
    = " _-,;:!?.'\"()[]{}@*/\\&#%`^+<=>|~$0123456789abcdefghijklmnopqrstuvwxyz";

// Each printable character's weight, from 1: capitals weigh as their small letters.
constexpr std::array<unsigned char, LastPrintable - FirstPrintable + 1> Weights = [] {
    std::array<unsigned char, LastPrintable - FirstPrintable + 1> weights {};
    for (std::size_t i = 0; i < RootOrder.size(); ++i) {
        const auto c = static_cast<unsigned char>(RootOrder[i]);
        weights[c - FirstPrintable] = static_cast<unsigned char>(i + 1);
        if (c >= 'a' && c <= 'z') {
            weights[c - 'a' + 'A' - FirstPrintable] = static_cast<unsigned char>(i + 1);
        }
    }
    return weights;
}();
static_assert(std::none_of(Weights.begin(), Weights.end(), [](unsigned char w) { return w == 0; }),
    "every printable character has its weight");

unsigned char weight(QChar c)
{
    return Weights[c.unicode() - FirstPrintable];
}

} // namespace

bool AsciiOrderAppliesTo(const QLocale &locale)
{
    // The languages whose ICU collation tailors printable ASCII in any of the countries and
    // scripts Qt knows them in, found by asking ICU of each; the tests ask again.
    static constexpr QLocale::Language Tailoring[] { QLocale::Albanian, QLocale::Azerbaijani,
        QLocale::Bosnian, QLocale::Breton, QLocale::Cebuano, QLocale::Croatian, QLocale::Czech,
        QLocale::Danish, QLocale::Estonian, QLocale::Ewe, QLocale::Faroese, QLocale::Filipino,
        QLocale::Hausa, QLocale::Hawaiian, QLocale::Hungarian, QLocale::Igbo, QLocale::Kalaallisut,
        QLocale::Latvian, QLocale::Lithuanian, QLocale::LowerSorbian, QLocale::NorwegianBokmal,
        QLocale::NorwegianNynorsk, QLocale::Oromo, QLocale::Serbian, QLocale::Slovak,
        QLocale::Tongan, QLocale::Turkish, QLocale::UpperSorbian, QLocale::Uzbek, QLocale::Welsh,
        QLocale::WesternFrisian, QLocale::Yoruba };
    return std::find(std::begin(Tailoring), std::end(Tailoring), locale.language())
        == std::end(Tailoring);
}

bool IsPrintableAscii(QStringView text)
{
    return std::all_of(text.begin(), text.end(),
        [](QChar c) { return c.unicode() >= FirstPrintable && c.unicode() <= LastPrintable; });
}

int CompareAscii(QStringView a, QStringView b)
{
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        if (a[i] != b[i]) {
            const int order = int(weight(a[i])) - int(weight(b[i]));
            if (order != 0) {
                return order;
            }
        }
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

void AsciiSortKey(QStringView text, unsigned char *key)
{
    for (const QChar c : text) {
        *key++ = weight(c);
    }
    *key = 0;
}

} // namespace tavio
