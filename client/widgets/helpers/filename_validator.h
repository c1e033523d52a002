// Refuses file names with the characters Windows forbids (" * / : < > ? \ |): exports are copied to Windows
// shares too. Never answers Intermediate; non-ASCII characters are always allowed.
#pragma once

#include <QValidator>

class FilenameValidator : public QValidator {
public:
    using QValidator::QValidator;

    State validate(QString& input, int& position) const override;
};
