#pragma once

#include <QLocale>
#include <QStringView>

#include <cstddef>

namespace tavio {

// The order ICU's collation gives texts of printable ASCII (U+0020 to U+007E) under most
// languages' rules, ignoring letter case as the event list does: punctuation and symbols, then
// digits, then letters, one weight a character. Worked out here rather than by ICU because
// opening ICU's collation is a large part of what a listing of a short list costs
// (docs/performance.md, "printable ASCII ordered without ICU").

// Whether `locale` collates printable ASCII as ICU's root collation does: false for the
// languages that tailor it (Czech 'ch', Danish 'aa', Croatian 'lj', ...).
bool AsciiOrderAppliesTo(const QLocale &locale);

// Whether every character of `text` is printable ASCII.
bool IsPrintableAscii(QStringView text);

// Negative, 0 or positive as `a` sorts before, equal to or after `b`. Both need to be printable
// ASCII (IsPrintableAscii).
int CompareAscii(QStringView a, QStringView b);

// Writes the sort key of `text`, which needs to be printable ASCII: a nonzero byte for each
// character, then 0, text.size() + 1 bytes into `key`. Keys compare as bytes as their texts do.
void AsciiSortKey(QStringView text, unsigned char *key);

} // namespace tavio
