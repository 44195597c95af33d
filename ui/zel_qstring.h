#pragma once

// Where program text (Windows-1252 in std::string) meets a widget, and back.

#include <string>
#include <string_view>

#include <QString>

QString AnsiToQString(std::string_view text);
// Characters without a Windows-1252 form become "?".
std::string QStringToAnsi(const QString& text);
