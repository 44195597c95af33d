#pragma once

// The ERP side of the archive set-up: the check of the ERP's version and the workflows that file the documents the
// ERP mails out (output workflows) and that open the groupware client at a contact, a search or a new message
// (process workflows). A workflow is known by its name and object; one that is there is never added again.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

class TErpConnection;

// The action texts before their placeholders are replaced.
extern const std::string_view kOutputActionXml;
extern const std::string_view kProcessActionXml;

// Whether a version text of the ERP has four parts and is 1.9 or above.
bool IsSupportedErpVersion(std::string_view version);
// Reads the ERP's version into version; true when it is one row and supported.
bool CheckErpVersion(TErpConnection& connection, std::string& version);

// The groupware client's protocol handler, when the client's folder and the handler are there; else empty.
std::filesystem::path GetProtocolHandlerPath(const std::filesystem::path& clientInstallDir);

std::int32_t GetNextWorkflowPosition(TErpConnection& connection, std::int32_t event, std::int32_t object);
std::int32_t GetNextWorkflowEvent(TErpConnection& connection);
// 0 when the ERP has no such template set.
std::int32_t GetReportTemplateSetId(TErpConnection& connection, std::string_view name, std::int32_t setType);

// The action texts with their placeholders replaced; the version and the command are escaped for XML, the
// parameter texts are already.
std::string OutputActionXml(std::int32_t templateSet, std::string_view erpVersion, std::string_view parentType);
std::string ProcessActionXml(std::string_view command, std::string_view erpVersion, std::string_view parameters,
                             std::string_view useCommandLine);

// Each adds the rows of one workflow in one transaction, so that a workflow is either whole or absent: a run
// would take a workflow without its action for one that is there. An output workflow whose template set the ERP
// lacks is left out.
void AddOutputWorkflow(TErpConnection& connection, std::string_view name, std::string_view templateSetName,
                       std::int32_t templateSetType, std::int32_t object, std::int32_t event,
                       std::string_view parentType, std::string_view erpVersion);
void AddProcessWorkflow(TErpConnection& connection, std::string_view name, std::string_view command,
                        std::int32_t object, std::string_view useCommandLine, std::string_view parameters,
                        std::string_view erpVersion);

// The protocol handler's command for one of the five actions of a process workflow on object 3, 5 or 6.
enum class TProcessAction { NumberSearch, EmailSearch, History, Contact, NewMessage };
std::string ProcessParameters(TProcessAction action, std::int32_t object);

// Adds the twelve output workflows and, with a protocol handler, the fifteen process workflows that are missing.
void AddArchiveWorkflows(TErpConnection& connection, const std::string& erpVersion,
                         const std::filesystem::path& handlerPath);
