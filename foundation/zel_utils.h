#pragma once

// The routine library that every part of the program calls directly: folders, files and processes
// (zel_utils_files.cpp, zel_utils_process.cpp), text, encodings, compression, hashes, identifiers, timing and
// formatting (zel_utils_text.cpp, zel_utils_encoding.cpp, zel_utils_compress.cpp, zel_utils_ids.cpp,
// zel_utils_format.cpp). Text is Windows-1252 in std::string; a path is a std::filesystem::path.

#include <array>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/datetime.h"

using TStringList = std::vector<std::string>;

// ---------------------------------------------------------------------------------------------------------------
// Folders

// Every folder returned here ends with the separator, so "/" and text concatenation both give a path inside it.

// The shell folders that the program asks for.
enum class TShellFolder { AppData, LocalAppData, Desktop, Programs, Startup };

// A folder for temporary files that only this user can enter or replace.
std::filesystem::path GetTempDir();
// Empty when the platform cannot name the folder; the folder is not created.
std::filesystem::path GetShellFolderDir(TShellFolder folder);
// The application-data folder followed by "VOLANDRIX".
std::filesystem::path GetVendorAppDataDir();
// The per-installation data folder, created when missing; an empty BaseDir means the program's own folder.
// Throws "Cannot create directory: %s." when it cannot be created.
std::filesystem::path GetDataDir(const std::filesystem::path& baseDir = {});
// GetDataDir(baseDir) followed by the file-name part of name with the extension ".ini".
std::filesystem::path GetIniFileName(const std::filesystem::path& name, const std::filesystem::path& baseDir = {});
// The folder of the running program.
std::filesystem::path GetProgramDir();
// The running program's own file.
std::filesystem::path GetProgramFile();

// ---------------------------------------------------------------------------------------------------------------
// Files

// The whole content, byte for byte; throws std::system_error when the file cannot be opened or read whole.
std::string LoadFileToString(const std::filesystem::path& fileName);
// Replaces the file whole or not at all: writes beside it, flushes to disk and renames. Throws when the file cannot
// be created; false when not every byte could be written (the old content then stays).
bool SaveStringToFile(const std::filesystem::path& fileName, std::string_view text);
// False when source does not exist; throws when it cannot be opened or dest cannot be written.
bool CopyFileByStream(const std::filesystem::path& source, const std::filesystem::path& dest);
// Never throws.
bool DeleteFileSafe(const std::filesystem::path& fileName) noexcept;
// Appends dir/name for every entry of dir that matches mask and is not a folder; no descent.
void ListFiles(const std::filesystem::path& dir, std::string_view mask, std::vector<std::filesystem::path>& list);
// Creates every missing level; false instead of an error.
bool ForceDirs(const std::filesystem::path& dir) noexcept;
bool DeleteDirectory(const std::filesystem::path& dir, bool recursive);
// Removes what dir holds, a link as a link (never what it points at), except entries whose name matches one of
// excludeMasks; removes dir itself when it ends up empty. True when nothing failed; a missing folder gives true.
bool DeleteDirectoryContents(const std::filesystem::path& dir, bool recursive, const TStringList& excludeMasks);
// The file-name mask rule: "*" any run, "?" one character, [set], letter case ignored. False for an empty list.
bool MatchesAnyMask(std::string_view name, const TStringList& masks);

// ---------------------------------------------------------------------------------------------------------------
// Processes and shell

// How a started program's first window is shown. Ignored where the platform has no such notion.
enum class TShowWindow : std::uint16_t { Hidden = 0, Normal = 1 };

// Starts the program named by the first (quoted) word of commandLine in its own folder; waits without a limit when
// wait. False when it could not be started.
bool RunProcess(std::string_view commandLine, bool wait, TShowWindow show = TShowWindow::Normal);
// Runs commandLine in workDir with standard output and error captured into output. False when it could not be
// started or was ended by the time limit (timeoutSeconds above 0; ended once more whole seconds have passed), in
// which case exitCode stays 0 and output holds what was read so far; timedOut, when given, tells the two apart.
bool RunProcessCaptured(std::string_view commandLine, const std::filesystem::path& workDir, std::string& output,
                        std::uint32_t& exitCode, TShowWindow show, std::int32_t timeoutSeconds,
                        bool* timedOut = nullptr);
// Opens path with its associated program. No command interpreter sees the path.
bool StartViaShell(const std::string& path, TShowWindow show = TShowWindow::Normal);
// Takes the named single-instance lock for the rest of the process; false when another process holds it.
// Throws std::system_error when the lock cannot be made at all.
bool IsFirstInstance(std::string_view mutexName);

// ---------------------------------------------------------------------------------------------------------------
// File version

struct TFileVersion {
    std::uint16_t Major = 0, Minor = 0, Release = 0, Build = 0;
};
bool GetFileVersionParts(const std::filesystem::path& fileName, TFileVersion& version);
// "5.2.1.40" when fourPart, else "5.2.1 build 40"; empty without version information.
std::string GetFileVersionStr(const std::filesystem::path& fileName, bool fourPart);

// ---------------------------------------------------------------------------------------------------------------
// Text

void SplitString(std::string_view text, std::string_view separator, TStringList& list, bool keepEmpty, bool trimParts);
enum TReplaceFlag : unsigned { rfReplaceAll = 1, rfIgnoreCase = 2 };
std::string FastStringReplace(std::string_view text, std::string_view oldPattern, std::string_view newPattern,
                              unsigned flags);
std::string PadLeft(std::string_view text, char padChar, std::int32_t length);
// 1-based positions; 0 when not found.
std::int32_t LastPosText(std::string_view subText, std::string_view text, std::int32_t from = 0);
std::int32_t PosExText(std::string_view subText, std::string_view text, std::int32_t offset = 1);
std::string QuoteIfSpaces(std::string_view text);
std::string StripCharSet(std::string_view text, std::string_view chars);
// Without the blanks and control characters at both ends: text as the ERP pads it, a header value, a program's
// output with its last line break.
std::string TrimText(std::string_view text);
// At most length bytes: the groupware server refuses a field that is longer than its column.
std::string Truncated(std::string text, std::size_t length);
std::string MakeValidFileName(std::string_view text, bool slashToDash, bool keepExtensionDot);
// Multi-line, dot matches line ends, case-sensitive; throws when the pattern does not compile.
bool RegExMatch(std::string_view subject, std::string_view pattern);

// ---------------------------------------------------------------------------------------------------------------
// Encodings

bool IsUtf8(std::string_view text);
std::string Utf8ToAnsi1252(std::string_view text, bool force = false);
std::string AnsiToUtf8Str(std::string_view text);
std::string CharsetToAnsi(std::string_view text, std::string_view charset, bool force = false);
std::string AnsiToCharset(std::string_view text, std::string_view charset);
std::string Base64EncodeStr(std::string_view text, bool withLineBreaks = false);
std::string Base64DecodeStr(std::string_view text);
std::string UrlEncode(std::string_view text);
std::string UrlDecode(std::string_view text);

// ---------------------------------------------------------------------------------------------------------------
// Compression: zlib streams (RFC 1950) at the fastest level.

// Throw std::runtime_error with zlib's reason. Input cut short decompresses to what was there.
std::string CompressString(std::string_view text);
std::string DecompressString(std::string_view text);
// Both streams start at position 0; the source is left just after the compressed data. False on any error, and
// when the compressed data ends before its end mark (a cut-off download must not pass for a whole one).
bool CompressStreamFast(std::iostream& source, std::iostream& dest);
bool DecompressStream(std::iostream& source, std::iostream& dest);
// False when sourceFile is missing or on any error; destFile is created or truncated.
bool DecompressFile(const std::filesystem::path& sourceFile, const std::filesystem::path& destFile);

// ---------------------------------------------------------------------------------------------------------------
// Hashes and identifiers

std::string MD5Hex(std::string_view text);
// CRC-16/MODBUS (reflected 0x8005, initial FFFF, no final XOR) and CRC-32/JAMCRC (reflected 0x04C11DB7, initial
// FFFFFFFF, no final XOR: the complement of the usual CRC-32).
std::uint16_t Crc16Modbus(std::string_view bytes);
std::uint32_t Crc32Jamcrc(std::string_view bytes);
// Ten digits and upper-case letters from the clock, a process-wide counter and a random number.
std::string GenerateShortId();
std::string GenerateUniqueHash();

// ---------------------------------------------------------------------------------------------------------------
// Timing

std::int64_t PerfCounter();
double PerfSecondsSince(std::int64_t start);
double PerfSecondsBetween(std::int64_t start, std::int64_t stop);

// ---------------------------------------------------------------------------------------------------------------
// Formatting

// The locale's formats, which the language system sets; German until then. Names are Windows-1252.
struct TLocaleFormats {
    char DecimalSeparator = ',';
    char ThousandSeparator = '.';
    char DateSeparator = '.';
    char TimeSeparator = ':';
    std::string ShortDateFormat = "dd.mm.yyyy";
    std::string LongTimeFormat = "hh:nn:ss";
    // The rest of the formats that a language file can set or that stay as the user's locale gave them. Text is
    // Windows-1252, so "\x80" is the euro sign and "M\xE4rz" is March.
    std::string CurrencyString = "\x80";
    std::uint8_t CurrencyFormat = 3; // 0 "€1", 1 "1€", 2 "€ 1", 3 "1 €"
    std::uint8_t NegCurrFormat = 8;  // "-1 €"
    std::uint8_t CurrencyDecimals = 2;
    char ListSeparator = ';';
    std::string LongDateFormat = "dddd, d. mmmm yyyy";
    std::string ShortTimeFormat = "hh:nn";
    std::string TimeAMString;
    std::string TimePMString;
    std::array<std::string, 12> ShortMonthNames = {"Jan", "Feb", "M\xE4r", "Apr", "Mai", "Jun",
                                                   "Jul", "Aug", "Sep",    "Okt", "Nov", "Dez"};
    std::array<std::string, 12> LongMonthNames = {"Januar", "Februar", "M\xE4rz",   "April",   "Mai",      "Juni",
                                                  "Juli",   "August",  "September", "Oktober", "November", "Dezember"};
    std::array<std::string, 7> ShortDayNames = {"So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"}; // Sunday first
    std::array<std::string, 7> LongDayNames = {"Sonntag",    "Montag",  "Dienstag", "Mittwoch",
                                               "Donnerstag", "Freitag", "Samstag"};
    std::uint16_t TwoDigitYearCenturyWindow = 50;
};
// A copy of the process's formats; any thread may read them while the main thread switches language.
TLocaleFormats GetLocaleFormats();
void SetLocaleFormats(const TLocaleFormats& formats);
// A date-time in a picture format: d dd ddd dddd ddddd (short date) dddddd (long date), m mm mmm mmmm (minutes
// right after an hour), yy yyyy, h hh, n nn, s ss, z zzz, t (short time) tt (long time), c (short date and, unless
// midnight, long time), am/pm a/p ampm (12-hour clock), "/" and ":" the separators, text in quotes as it stands.
std::string FormatDateTime(std::string_view format, TDateTime value, const TLocaleFormats& formats);

std::string FormatByteSize(std::int64_t size);
std::string FormatDuration(std::uint32_t seconds, bool hideZeroHours, bool hideZeroMinutes);
std::string DateTimeToSqlStr(TDateTime value);
std::string DateTimeToDisplayStr(TDateTime value, bool emptyWhenZero);
std::string FloatToStrDot(double value, char decimalChar = '.');
// Throws std::invalid_argument "%s is not a valid floating point value".
double StrToFloatDot(std::string_view text, char decimalChar = '.');

// ---------------------------------------------------------------------------------------------------------------
// Enciphering under a key text (zel_utils_blowfish.cpp)

// Blowfish under the RIPEMD-256 digest of key, in cipher-block chaining from the encryption of eight bytes FF, a
// short tail enciphered as a stream so that the ciphertext is as long as text; written as Base64. The empty text
// gives the empty text. Stored passwords depend on every byte of this. False instead of an error, result unchanged.
bool BlowfishEncodeString(std::string_view text, std::string_view key, std::string& result) noexcept;
// The reverse. False also when text is not Base64 (blanks, line breaks and the marks $()[]{},;:-_\*"' are skipped).
bool BlowfishDecodeString(std::string_view text, std::string_view key, std::string& result) noexcept;
