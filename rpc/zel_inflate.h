#pragma once

// Inflating what a peer sent, with a ceiling: a few kilobytes of deflated data can stand for gigabytes, so the size of
// the result is bounded rather than trusted.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

// The largest answer of a remote call that is held in memory, before and after inflating.
inline constexpr std::size_t kMaxAnswerSize = 256u << 20;
// The largest file that an inflated download may become.
inline constexpr std::uint64_t kMaxInflatedFileSize = 4ull << 30;

// Inflates a zlib stream (or a raw deflate stream, which some HTTP servers send as "deflate"). Throws
// std::runtime_error when the data is corrupt or cut short, or when the result would pass limit.
std::string InflateBounded(std::string_view data, std::size_t limit = kMaxAnswerSize);
// The same from file to file; false when the source cannot be read, is corrupt, or would inflate beyond limit.
bool InflateFileBounded(const std::filesystem::path& source, const std::filesystem::path& dest,
                        std::uint64_t limit = kMaxInflatedFileSize);
