#pragma once

// The library texts: the texts that the program's own dialogs, the date and memo editors and the wait overlay
// take from the library rather than from a call site. Each has a compiled text and a row that the language
// overrides under a key beginning with "TZelData.". Widget-free; the widgets read GetResString when they build
// a caption, so a language switch shows in every dialog built afterwards.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One row: the language key, its German default and the library text (by name) that it overrides. The key
// "TZelData.cxSDatePopupOK" serves two rows, the date popup's "OK" and the memo editor's "&OK".
struct TZelResStringRow {
    std::string_view Key;
    std::string_view Default; // Windows-1252
    std::string_view Text;    // the library text's name, for example "strSZelMessageDlgYes" or "cxSBlobButtonOK"
};

// The 225 rows in the order in which SetResStrings writes them.
const std::vector<TZelResStringRow>& ResStringRows();

// The current text of a library text: the last override, else its compiled text. The names are those of
// TZelResStringRow::Text; an unknown name gives the empty text. Thread-safe.
std::string GetResString(std::string_view text);
void SetResString(std::string_view text, std::string_view value);

// Overrides every library text with the language's value of its key, or the row's German default. Safe with or
// without a loaded language; a row missing from the language gets its default back.
void SetResStrings();
