#pragma once

// The stored passwords of the settings are enciphered with Blowfish under the system password, a key text that the
// deployment supplies (see app/settings/deployment.h). Nothing is compiled in: until SetSystemPassword has been
// called, enciphering and deciphering fail.

#include <optional>
#include <string>
#include <string_view>

// Safe to call from any thread; the callers set it once at start-up, before the settings are read.
void SetSystemPassword(std::string_view password);
[[nodiscard]] bool HasSystemPassword();

// Throw std::runtime_error "Cannot encode string with system password" and "Cannot decode string with system
// password", also when no system password has been set.
std::string EncodeWithSystemPassword(std::string_view text);
std::string DecodeWithSystemPassword(std::string_view text);

// A stored password as the settings window entered it, or nothing when text cannot be one that this program
// enciphered with the system password in use: text that is not the exact Base64 form that enciphering writes (a
// password written in clear text, mostly), or a deciphered text that no one could have typed (control characters,
// the bytes that Windows-1252 leaves undefined), which is what another key gives nearly always. The cipher carries no
// check of its own, so a short text enciphered with another key can still pass. Throws like DecodeWithSystemPassword
// when no system password has been set.
std::optional<std::string> DecodeEnteredWithSystemPassword(std::string_view text);

// 32 upper-case hexadecimal characters from the system's random source, for an installation without one of its own.
std::string GenerateSystemPassword();
