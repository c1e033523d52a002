#include "client/widgets/helpers/filename_validator.h"

QValidator::State FilenameValidator::validate(QString& input, int& position) const
{
    const QByteArray utf8 = input.toUtf8();
    for (const char c : utf8) {
        switch (c) {
        case '"':
        case '*':
        case '/':
        case ':':
        case '<':
        case '>':
        case '?':
        case '\\':
        case '|':
            return Invalid;
        default:
            break;
        }
    }
    return Acceptable;
}
