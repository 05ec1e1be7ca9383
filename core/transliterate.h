#pragma once

#include <QString>

namespace tavio {

// `text` with every character IsStorableCharacter accepts, so that it fits the data file's
// code page. Characters it already accepts are kept as they are (after composing, NFC, the
// letters written as a letter and a combining accent: "Zoe" + U+0308 is "Zoë"); each run of
// others is written in Latin letters by ICU ("Łukasz" is "Lukasz", "Иван" is "Ivan", Chinese
// comes out as pinyin without tones). Invisible marks ICU leaves alone are dropped, and any
// other character it leaves alone (an emoji, say) becomes one '?' per character. The result
// may be longer than `text`; cutting it to a length is the caller's business.
// Not for use from two threads at once.
QString TransliterateToStorable(const QString &text);

} // namespace tavio
