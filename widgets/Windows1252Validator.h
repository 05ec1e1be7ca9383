#pragma once

#include <QValidator>

namespace tavio::widgets {

// Accepts only text the data file can hold (Windows-1252) and no control characters, so
// nothing typed is refused or lost when the list is saved.
class Windows1252Validator final : public QValidator
{
    Q_OBJECT
public:
    using QValidator::QValidator;
    State validate(QString &input, int &pos) const override;
};

} // namespace tavio::widgets
