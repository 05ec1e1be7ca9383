/*
 * Checks the characters one by one, so empty text is Acceptable and a single unfit character makes
 * the whole input Invalid.
 */
#include "widgets/Windows1252Validator.h"

#include "core/events.h"

#include <algorithm>

namespace tavio::widgets {

namespace {

bool IsTypeable(QChar c)
{
    return c.category() != QChar::Other_Control && IsStorableCharacter(c);
}

} // namespace

QValidator::State Windows1252Validator::validate(QString &input, int &) const
{
    return std::all_of(input.cbegin(), input.cend(), IsTypeable) ? Acceptable : Invalid;
}

} // namespace tavio::widgets
