#pragma once

// The groupware objects of the archive set-up, per company: a category, a group and a filter named after the
// company, the category added to the existing groups, filters, colours and topics, and, once, the settings of the
// archive extension.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

class TZelRpcClient;

// Whether text begins with one of names, byte for byte.
bool StartsWithAnyName(std::span<const std::string_view> names, std::string_view text);

// The groupware's own groups and filters, which keep their categories.
extern const std::span<const std::string_view> kArchiveDefaultGroupNames;
extern const std::span<const std::string_view> kArchiveDefaultFilterNames;

std::int32_t EnsureArchiveCategory(TZelRpcClient& client, std::string_view name, std::int32_t adminId,
                                   std::int32_t relayId, std::int32_t archiveUserId);
// Adds the category to the groups that are not the groupware's own (the contact group always), then creates or
// updates the company's group.
std::int32_t EnsureArchiveGroup(TZelRpcClient& client, std::string_view name, std::string_view companyName,
                                std::string_view sender, std::int32_t categoryId, std::int32_t selectedContactGroup);
std::int32_t EnsureArchiveFilter(TZelRpcClient& client, std::string_view name, std::int32_t categoryId,
                                 std::int32_t groupId);
void AddCategoryToColors(TZelRpcClient& client, std::int32_t categoryId);
void AddCategoryToTopics(TZelRpcClient& client, std::int32_t categoryId);

// "2" tells the archive extension that some account uses OAuth, "1" that none does.
void PutArchiveExtensionSettings(TZelRpcClient& client, bool oauthUsed);

// The archive filter's 16 x 16 PNG picture.
std::string_view ArchiveFilterIcon();
