/*
 * Audits the cards a search found and reports findings per card. It parses a YAML policy and
 * orders firmware version strings. RunAudit builds one CardView per found row, then reads and
 * checks each audited card. Cross-card checks follow (duplicate addresses, firmware behind, ARP
 * probes), using every card including those outside --match. Finally the policy's severities and
 * ignores are applied and the findings are flattened. Policy problems are thrown as
 * AuditPolicyError carrying a one-based line, or 0 for an unreadable file.
 */
#include "fleet/Audit.h"

#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <thread>

#include "protocol/ConfigSettings.h"
#include "protocol/DeviceCommands.h"
#include "protocol/MakerAddress.h"

namespace quillon::fleet {

// Indexes the names table by the enum value, so the table's order must follow the Severity enum.
const char* SeverityName(Severity severity) {
  return kSeverityNames[static_cast<std::size_t>(severity)];
}

// Exact, case-sensitive match against the same table; the position found is cast back to Severity.
std::optional<Severity> ParseSeverity(std::string_view name) {
  for (std::size_t i = 0; i < std::size(kSeverityNames); ++i) {
    if (name == kSeverityNames[i]) return static_cast<Severity>(i);
  }
  return std::nullopt;
}

// Known codes are those in kFindingKinds; nullopt marks an unknown code, which Code uses to reject
// it.
std::optional<Severity> DefaultSeverity(std::string_view code) {
  for (const FindingKind& kind : kFindingKinds) {
    if (code == kind.code) return kind.severity;
  }
  return std::nullopt;
}

// ---- The policy file

namespace {

// YAML marks are zero-based, hence the +1 to give the line number a person sees.
[[noreturn]] void Fail(const YAML::Node& node, const std::string& message) {
  throw AuditPolicyError(node.Mark().line + 1, message);
}

std::string Scalar(const YAML::Node& node, const std::string& what) {
  if (!node.IsScalar()) Fail(node, what + " takes a single value");
  return node.Scalar();
}

std::string Code(const YAML::Node& node) {
  std::string code = Scalar(node, "a finding code");
  if (!DefaultSeverity(code)) Fail(node, "no finding is called " + code);
  return code;
}

void ForEachPair(const YAML::Node& node, const std::string& what,
                 const std::function<void(const YAML::Node&, const YAML::Node&)>& each) {
  if (!node.IsMap()) Fail(node, what + " takes a mapping");
  for (const auto& item : node) each(item.first, item.second);
}

}  // namespace

// Keys are checked one by one. version must be the scalar 1 and must appear, but may come after
// other keys. Unknown keys, non-scalar values and unknown codes throw at the offending node's
// line; for example, "ignore: [x]" with no finding called x throws "no finding is called x".
AuditPolicy ParseAuditPolicy(const std::string& text) {
  YAML::Node root;
  try {
    root = YAML::Load(text);
  } catch (const YAML::ParserException& e) {
    throw AuditPolicyError(e.mark.line + 1, e.msg);
  }
  if (!root.IsMap()) throw AuditPolicyError(1, "a policy file is a mapping with version 1");
  AuditPolicy policy;
  bool versioned = false;
  for (const auto& item : root) {
    const std::string key = Scalar(item.first, "a key");
    const YAML::Node& value = item.second;
    if (key == "version") {
      if (Scalar(value, "version") != "1") Fail(value, "only version 1 is known");
      versioned = true;
    } else if (key == "ignore") {
      if (!value.IsSequence()) Fail(value, "ignore takes a list of finding codes");
      for (const YAML::Node& code : value) policy.ignored.insert(Code(code));
    } else if (key == "severity") {
      ForEachPair(value, "severity", [&](const YAML::Node& code, const YAML::Node& severity) {
        const std::string name = Scalar(severity, "severity." + Code(code));
        const std::optional<Severity> parsed = ParseSeverity(name);
        if (!parsed) Fail(severity, "not a severity (error, warning, info): " + name);
        // A code given twice keeps the severity read last.
        policy.severities[Code(code)] = *parsed;
      });
    } else if (key == "minimum-firmware") {
      ForEachPair(value, key, [&](const YAML::Node& hardware, const YAML::Node& firmware) {
        const std::string name = Scalar(hardware, "a hardware version");
        // Hardware names are taken as written, without checking them against known hardware; the
        // minimum is compared later with CompareFirmware.
        policy.minimum_firmware[name] = Scalar(firmware, "minimum-firmware." + name);
      });
    } else {
      Fail(item.first, "unknown key " + key);
    }
  }
  if (!versioned) throw AuditPolicyError(1, "the file says no version (version: 1)");
  return policy;
}

AuditPolicy LoadAuditPolicy(const std::filesystem::path& path) {
  std::ifstream in(path);
  if (!in) throw AuditPolicyError(0, "cannot be read");
  std::stringstream text;
  text << in.rdbuf();
  return ParseAuditPolicy(text.str());
}

// ---- Firmware versions

namespace {

struct VersionPart {
  bool number = false;
  std::string text;  // digits without leading zeros, or letters in lower case
};

// Splits the version into runs of digits and runs of letters; any other character separates and is
// dropped. A lone v or V right before digits is skipped. Example: "V2.010b" gives 2, 10, b, and
// "1.0" and "1.00" both give 1, 0.
std::vector<VersionPart> VersionParts(std::string_view version) {
  auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
  auto letter = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; };
  std::vector<VersionPart> parts;
  std::size_t i = 0;
  while (i < version.size()) {
    std::size_t end = i;
    if (digit(version[i])) {
      while (end < version.size() && digit(version[end])) ++end;
      std::string_view digits = version.substr(i, end - i);
      while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
      parts.push_back({true, std::string(digits)});
    } else if (letter(version[i])) {
      while (end < version.size() && letter(version[end])) ++end;
      std::string word(version.substr(i, end - i));
      const bool v_prefix =
          (word == "v" || word == "V") && end < version.size() && digit(version[end]);
      std::transform(word.begin(), word.end(), word.begin(),
                     [](char c) { return static_cast<char>(std::tolower(c)); });
      if (!v_prefix) parts.push_back({false, std::move(word)});
    } else {
      ++end;
    }
    i = end;
  }
  return parts;
}

// A number outranks a word at the same place. Numbers compare by length, then by digits, which is
// numeric order because leading zeros are gone (9 < 10 since one digit is shorter than two). Words
// compare as lower-case text.
std::strong_ordering ComparePart(const VersionPart& a, const VersionPart& b) {
  if (a.number != b.number)
    return a.number ? std::strong_ordering::greater : std::strong_ordering::less;
  if (a.number && a.text.size() != b.text.size()) return a.text.size() <=> b.text.size();
  return a.text <=> b.text;
}

}  // namespace

// Compares part by part; when one list is a prefix of the other, the longer is newer. For example,
// 1.2 < 1.2.1, 1.2 < 1.2b, and v1.2 equals 1.2.
std::strong_ordering CompareFirmware(std::string_view a, std::string_view b) {
  const std::vector<VersionPart> left = VersionParts(a);
  const std::vector<VersionPart> right = VersionParts(b);
  for (std::size_t i = 0; i < left.size() && i < right.size(); ++i) {
    if (const auto order = ComparePart(left[i], right[i]); order != 0) return order;
  }
  return left.size() <=> right.size();
}

// ---- The audit

namespace {

// What the audit knows of one card found.
struct CardView {
  const FoundDevice* device = nullptr;
  std::string adapter;
  // True for cards inside --match; the others are kept only to compare against.
  bool audited = false;
  bool read = false;  // answered the questions about its settings
  DeviceConfig config;
  std::uint32_t held = 0;  // the IPv4 address it holds: configured, or obtained
  std::vector<Finding> findings;

  // Every finding starts as a warning; ApplyPolicy sets the real severity later.
  void Add(const char* code, std::string message) {
    findings.push_back({device->Key(), device->record.mac.ToString(), adapter, code,
                        Severity::kWarning, std::move(message)});
  }
};

// DHCP and BOOTP cards take their address from the network; other modes use the configured
// address.
bool Obtains(const DeviceConfig& config) {
  return config.ipv4_mode == ipv4_mode::kDhcp || config.ipv4_mode == ipv4_mode::kBootp;
}

// What the search read of the card.
void SeeCard(CardView& card, const DeviceConfig& config) {
  const FoundDevice& device = *card.device;
  // A card that did not answer the settings read counts as unread, and its held address then takes
  // no part in duplicate checks or probes.
  card.read = device.answered && device.read_status != status::kNoReply;
  card.config = config;
  // Obtaining cards are judged by the address they currently have, others by the configured
  // address.
  card.held = Obtains(config) ? config.current_address : config.ip_address;
}

// Reads the block again with the card's password from the credentials.
void ReadWithPassword(Session& session, CardView& card, const Credentials* credentials) {
  const FoundDevice& device = *card.device;
  const std::optional<std::string> password =
      credentials ? credentials->For(device.record.mac) : std::nullopt;
  if (!password) {
    card.Add(finding::kLocked,
             "the card has a password and none was given for it (--password-file or "
             "--credentials); its settings were read without it");
    return;
  }
  ConfigBlock block{};
  // A password the card cannot take is treated as refused without being sent.
  const bool fits = DevicePassword::Problem(*password).empty();
  const ReplyStatus status = fits ? ReadConfig(session.ChannelOf(device.record).transactions(),
                                               device.record.mac, DevicePassword(*password), block)
                                  : status::kRefused;
  if (status == status::kDone) {
    // A successful read replaces the config and held address from the search with those read under
    // the password.
    SeeCard(card, DeviceConfig::Decode(block));
    return;
  }
  card.Add(finding::kLocked,
           "the card refused the password given for it; its settings were read without it");
}

void CheckSettings(CardView& card) {
  const DeviceConfig& config = card.config;
  const NetworkSettings s = SettingsFromConfig(config);
  if (s.has_http_telnet && s.telnet.enabled) {
    card.Add(finding::kTelnetOn, "Telnet is on (port " + std::to_string(s.telnet.port) + ")");
  }
  if (s.has_http_telnet && s.http.enabled && !s.https.enabled) {
    card.Add(finding::kHttpOnly, "HTTP is on (port " + std::to_string(s.http.port) + ") and " +
                                     (s.https.exists ? "HTTPS is off" : "the card has no HTTPS"));
  }
  if (!Obtains(config) && config.gateway != 0 && config.subnet_mask != 0 &&
      (config.gateway & config.subnet_mask) != (config.ip_address & config.subnet_mask)) {
    card.Add(finding::kGatewayOutsideSubnet, "the gateway " + Ipv4Text(config.gateway) +
                                                 " is outside " + Ipv4Text(config.ip_address) +
                                                 " with mask " + Ipv4Text(config.subnet_mask));
  }
  // An obtaining card with current address 0 has not obtained one.
  if (Obtains(config) && card.held == 0) {
    card.Add(finding::kNoAddress, std::string("the card obtains its address by ") +
                                      (config.ipv4_mode == ipv4_mode::kDhcp ? "DHCP" : "BOOTP") +
                                      " and has none");
  }
}

// A refused read means the card has a password, so it is read again with the one from the
// credentials. Any other answered read means the empty password worked, which is itself a finding.
// The settings checks then run on the config last seen.
void ReadCard(Session& session, CardView& card, const Credentials* credentials) {
  if (!card.read) {
    card.Add(finding::kNotAnswering,
             "the card answered the search but not the questions about its settings");
    return;
  }
  if (card.device->read_status == status::kRefused) {
    ReadWithPassword(session, card, credentials);
  } else {
    card.Add(finding::kNoPassword,
             "the card takes the empty password: anyone on its segment can change it");
  }
  CheckSettings(card);
}

void CheckFactorySerial(CardView& card) {
  if (!InFactoryRange(card.device->record.mac)) return;
  card.Add(finding::kFactorySerial, "the MAC address is still in the factory range (" +
                                        FactoryRangeText() + "): no serial number was assigned");
}

// Every card with an address another card on its segment holds as well; each names the others.
void CheckDuplicates(std::vector<CardView>& cards) {
  std::map<std::pair<int, std::uint32_t>, std::vector<CardView*>> holders;
  for (CardView& card : cards) {
    if (card.read && card.held != 0) {
      holders[{card.device->record.adapter_index, card.held}].push_back(&card);
    }
  }
  for (auto& [key, same] : holders) {
    if (same.size() < 2) continue;
    for (CardView* card : same) {
      if (!card->audited) continue;
      std::string others;
      for (const CardView* other : same) {
        if (other == card) continue;
        others += (others.empty() ? "" : ", ") + other->device->Key();
      }
      card->Add(finding::kDuplicateAddress, Ipv4Text(key.second) + " is held by " + others +
                                                " on " + card->adapter + " as well");
    }
  }
}

std::string Behind(const std::string& firmware, const std::string& newer) {
  return std::string("firmware ").append(firmware).append(" is older than ").append(newer);
}

void CheckFirmware(std::vector<CardView>& cards, const AuditPolicy* policy) {
  // The newest firmware per hardware is taken from every card's search record, audited or not.
  std::map<std::string, std::string> newest;  // by hardware
  for (const CardView& card : cards) {
    const std::string firmware = card.device->record.FirmwareVersionText();
    std::string& best = newest[card.device->record.HardwareVersionText()];
    // The first card of a hardware sets its entry, and a later card replaces it only when newer.
    if (best.empty() || CompareFirmware(firmware, best) > 0) best = firmware;
  }
  for (CardView& card : cards) {
    if (!card.audited) continue;
    const std::string hardware = card.device->record.HardwareVersionText();
    const std::string firmware = card.device->record.FirmwareVersionText();
    if (policy) {
      const auto minimum = policy->minimum_firmware.find(hardware);
      if (minimum != policy->minimum_firmware.end() &&
          CompareFirmware(firmware, minimum->second) < 0) {
        card.Add(finding::kFirmwareBehind, Behind(firmware, minimum->second)
                                               .append(", the policy's minimum for ")
                                               .append(hardware));
        // The policy minimum comes first: a card below it gets that single finding and is not also
        // compared with the newest found.
        continue;
      }
    }
    // A card on the newest firmware compares equal and gets nothing.
    if (CompareFirmware(firmware, newest[hardware]) < 0) {
      card.Add(
          finding::kFirmwareBehind,
          Behind(firmware, newest[hardware]).append(", the newest found on ").append(hardware));
    }
  }
}

// Every audited card's address, every probe at once: each waits the whole probe window when
// nobody answers.
void ProbeAddresses(Session& session, std::vector<CardView>& cards) {
  // Uses char rather than bool so each thread writes its own element; std::vector<bool> packs bits
  // that threads would share.
  std::vector<char> conflicts(cards.size(), 0);
  {
    std::vector<std::jthread> probes;
    for (std::size_t i = 0; i < cards.size(); ++i) {
      const CardView& card = cards[i];
      // Only audited cards that were read and hold an address are probed. holders lists every read
      // card on the same adapter holding that address, the card itself included.
      if (!card.audited || !card.read || card.held == 0) continue;
      const int adapter = card.device->record.adapter_index;
      std::vector<MacAddress> holders;
      for (const CardView& other : cards) {
        if (other.read && other.held == card.held &&
            other.device->record.adapter_index == adapter) {
          holders.push_back(other.device->record.mac);
        }
      }
      probes.emplace_back(
          [&session, &conflicts, i, adapter, address = card.held, holders = std::move(holders)] {
            conflicts[i] = session.AddressInUse(adapter, address, holders) ? 1 : 0;
          });
    }
  }
  // The jthreads join on leaving the block above, so every probe is done before the results are
  // read.
  for (std::size_t i = 0; i < cards.size(); ++i) {
    if (!conflicts[i]) continue;
    cards[i].Add(finding::kAddressConflict, "a host that is not the card answers ARP for " +
                                                Ipv4Text(cards[i].held) + " on " +
                                                cards[i].adapter);
  }
}

// Returns the position in kFindingKinds, or one past the end for an unknown code, so such findings
// sort last.
std::size_t KindIndex(const std::string& code) {
  for (std::size_t i = 0; i < std::size(kFindingKinds); ++i) {
    if (code == kFindingKinds[i].code) return i;
  }
  return std::size(kFindingKinds);
}

// The policy's word on each finding: dropped, or its severity.
void ApplyPolicy(std::vector<Finding>& findings, const AuditPolicy* policy) {
  for (Finding& f : findings) {
    // The severity is reset from the kind's default first, so a known code never keeps the
    // placeholder warning; unknown codes stay warnings.
    f.severity = DefaultSeverity(f.code).value_or(Severity::kWarning);
    if (!policy) continue;
    if (const auto it = policy->severities.find(f.code); it != policy->severities.end()) {
      f.severity = it->second;
    }
  }
  // Ignored codes are dropped after severities are set, so a severity given for an ignored code
  // has no effect.
  if (policy)
    std::erase_if(findings, [&](const Finding& f) { return policy->ignored.contains(f.code); });
  // A stable sort puts kinds in table order while keeping findings of one kind in the order they
  // were added.
  std::stable_sort(findings.begin(), findings.end(), [](const Finding& a, const Finding& b) {
    return KindIndex(a.code) < KindIndex(b.code);
  });
}

}  // namespace

// Every card is seen and read before the cross-card checks, since duplicates and probes use held
// addresses that a password read may change. Cards outside --match feed those checks but are left
// out of the result.
Audit RunAudit(Session& session, const SearchResult& found, const AuditOptions& options) {
  const auto& adapters = session.adapters().Entries();
  std::vector<CardView> cards;
  for (const RowText& row : found.rows) {
    CardView card;
    card.device = &found.devices[row.device];
    const auto index = static_cast<std::size_t>(card.device->record.adapter_index);
    // An adapter index outside the session's list shows as "?".
    card.adapter = index < adapters.size() ? adapters[index].driver_name : "?";
    // The cards outside --match are compared with, for the addresses and the firmware, but
    // not reported on.
    card.audited = !options.only || options.only->Matches(*card.device, card.adapter);
    SeeCard(card, DeviceConfig::Decode(card.device->config));
    if (card.audited) {
      ReadCard(session, card, options.credentials);
      CheckFactorySerial(card);
    }
    cards.push_back(std::move(card));
  }
  CheckDuplicates(cards);
  CheckFirmware(cards, options.policy);
  ProbeAddresses(session, cards);

  Audit audit;
  for (CardView& card : cards) {
    if (!card.audited) continue;
    audit.cards.push_back({card.device->Key(), card.device->record.mac.ToString(), card.adapter});
    // The policy is applied per card, so findings stay grouped by card in search order and sorted
    // by kind within each card.
    ApplyPolicy(card.findings, options.policy);
    std::move(card.findings.begin(), card.findings.end(), std::back_inserter(audit.findings));
  }
  return audit;
}

std::map<std::pair<std::string, Severity>, int> FindingCounts(
    const std::vector<Finding>& findings) {
  std::map<std::pair<std::string, Severity>, int> counts;
  // Counts per code and severity, as the findings carry them after the policy.
  for (const Finding& f : findings) ++counts[{f.code, f.severity}];
  return counts;
}

// Compares using the Severity enum's order; returns false for an empty list.
bool AnyAtOrAbove(const std::vector<Finding>& findings, Severity threshold) {
  return std::any_of(findings.begin(), findings.end(),
                     [&](const Finding& f) { return f.severity >= threshold; });
}

}  // namespace quillon::fleet
