// Which cards need attention: every card found is read (with the fleet's credentials where it has
// a password) and checked for what is insecure or misconfigured, alone and against the others.
// Each finding has a code, a severity and a sentence; a policy file can drop codes, change their
// severity and set the lowest firmware each hardware may run.
#pragma once

#include <compare>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fleet/CardMatch.h"
#include "fleet/Credentials.h"
#include "flows/DeviceSearch.h"
#include "flows/Session.h"

namespace quillon::fleet {

// Ordered: a finding counts for --fail-on when its severity is at or above it.
enum class Severity { kInfo, kWarning, kError };
inline constexpr const char* kSeverityNames[] = {"info", "warning", "error"};
const char* SeverityName(Severity severity);
std::optional<Severity> ParseSeverity(std::string_view name);

namespace finding {
inline constexpr char kNoPassword[] = "no-password";
inline constexpr char kTelnetOn[] = "telnet-on";
inline constexpr char kHttpOnly[] = "http-only";
inline constexpr char kDuplicateAddress[] = "duplicate-address";
inline constexpr char kAddressConflict[] = "address-conflict";
inline constexpr char kGatewayOutsideSubnet[] = "gateway-outside-subnet";
inline constexpr char kNoAddress[] = "no-address";
inline constexpr char kFactorySerial[] = "factory-serial";
inline constexpr char kFirmwareBehind[] = "firmware-behind";
inline constexpr char kNotAnswering[] = "not-answering";
inline constexpr char kLocked[] = "locked";
}  // namespace finding

// Every code with the severity it has unless a policy says otherwise, in report order.
struct FindingKind {
  const char* code;
  Severity severity;
};
inline constexpr FindingKind kFindingKinds[] = {
    {finding::kNotAnswering, Severity::kError},
    {finding::kNoPassword, Severity::kError},
    {finding::kDuplicateAddress, Severity::kError},
    {finding::kAddressConflict, Severity::kError},
    {finding::kTelnetOn, Severity::kWarning},
    {finding::kHttpOnly, Severity::kWarning},
    {finding::kGatewayOutsideSubnet, Severity::kWarning},
    {finding::kNoAddress, Severity::kWarning},
    {finding::kFactorySerial, Severity::kWarning},
    {finding::kFirmwareBehind, Severity::kWarning},
    {finding::kLocked, Severity::kInfo},
};
std::optional<Severity> DefaultSeverity(std::string_view code);

struct Finding {
  std::string serial;
  std::string mac;
  std::string adapter;
  std::string code;
  Severity severity = Severity::kWarning;
  std::string message;
};

struct AuditPolicy {
  std::set<std::string> ignored;
  std::map<std::string, Severity> severities;
  std::map<std::string, std::string> minimum_firmware;  // by hardware version text
};

class AuditPolicyError : public std::runtime_error {
 public:
  AuditPolicyError(int line, const std::string& message)
      : std::runtime_error(line > 0 ? "line " + std::to_string(line) + ": " + message : message) {}
};

// The policy file (YAML):
//   version: 1
//   ignore: [factory-serial]
//   severity: {telnet-on: error, firmware-behind: info}
//   minimum-firmware: {"QN-9100 rev B": "v3.3.0"}
// Throws AuditPolicyError naming the line.
AuditPolicy ParseAuditPolicy(const std::string& text);
// Throws AuditPolicyError (line 0 when the file cannot be read).
AuditPolicy LoadAuditPolicy(const std::filesystem::path& path);

// How firmware versions are ordered: each is read as a list of parts, runs of digits (compared
// as numbers) and runs of letters (compared without regard to case); everything else, and a
// "v" before a digit, only separates them. Parts compare in turn; a number is newer than
// letters in the same place, and a version that goes on where the other ends is the newer.
std::strong_ordering CompareFirmware(std::string_view a, std::string_view b);

struct AuditedCard {
  std::string serial;
  std::string mac;
  std::string adapter;
};

struct Audit {
  std::vector<AuditedCard> cards;  // by serial number
  std::vector<Finding> findings;   // card by card, each card's in the order of kFindingKinds
};

struct AuditOptions {
  const CardMatch* only = nullptr;  // --match: the other cards are compared with, not audited
  const Credentials* credentials = nullptr;
  const AuditPolicy* policy = nullptr;
};

// Reads and checks the cards found. Probes the address of every audited card on its adapter, all
// cards at once; the cards that hold the address themselves do not count as its other host.
Audit RunAudit(Session& session, const SearchResult& found, const AuditOptions& options = {});

// How many findings there are of each code and severity; the pairs without findings are absent.
std::map<std::pair<std::string, Severity>, int> FindingCounts(const std::vector<Finding>& findings);

// Whether a finding is at or above `threshold`.
bool AnyAtOrAbove(const std::vector<Finding>& findings, Severity threshold);

}  // namespace quillon::fleet
