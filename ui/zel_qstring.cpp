#include "ui/zel_qstring.h"

#include <QList>

#include "foundation/ansi.h"

QString AnsiToQString(std::string_view text) {
    QString result;
    result.reserve(static_cast<qsizetype>(text.size()));
    // Every Windows-1252 byte maps to a character of the Basic Multilingual Plane.
    for (const char c : text) result += QChar(static_cast<char16_t>(AnsiCharToUnicode(c)));
    return result;
}

std::string QStringToAnsi(const QString& text) {
    std::string result;
    result.reserve(static_cast<std::size_t>(text.size()));
    for (const char32_t code : text.toUcs4()) {
        char c = '?';
        if (!UnicodeToAnsiChar(code, c)) c = '?';
        result += c;
    }
    return result;
}
