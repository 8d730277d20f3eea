/*
 * Parses a state file with yaml-cpp into entries, and writes cards back in the same form. Parsing
 * walks the root, then each entry, then its match, password and sections. Every key is checked
 * against fixed lists, and every value is checked by setting it on a scratch NetworkSettings. Any
 * problem throws StateFileError with the node's line counted from 1. WriteStateFile emits one
 * entry per card, matched by serial, with its fields grouped by section in flow mappings.
 */
#include "fleet/StateFile.h"

#include <yaml-cpp/yaml.h>

#include <fstream>
#include <map>
#include <sstream>

#include "protocol/SettingsFields.h"

namespace quillon::fleet {

namespace {

// The sections of an entry and the keys each takes, as the file spells them.
const std::map<std::string, std::vector<std::string>>& Sections() {
  // The only sections and keys that parsing accepts. WriteStateFile names the same three sections
  // on its own, so both must change together.
  static const std::map<std::string, std::vector<std::string>> sections = {
      {"ipv4", {"mode", "address", "mask", "gateway"}},
      {"ipv6", {"mode", "address", "prefix", "gateway"}},
      {"services", {"http", "https", "telnet", "ssh"}},
  };
  return sections;
}

// yaml-cpp counts marks from zero, so one is added.
int LineOf(const YAML::Node& node) {
  return node.Mark().line + 1;
}

[[noreturn]] void Fail(const YAML::Node& node, const std::string& message) {
  throw StateFileError(LineOf(node), message);
}

const YAML::Node& RequireMap(const YAML::Node& node, const std::string& what) {
  if (!node.IsMap()) Fail(node, what + " takes a mapping of keys");
  return node;
}

std::string Scalar(const YAML::Node& node, const std::string& what) {
  if (!node.IsScalar()) Fail(node, what + " takes a single value");
  return node.Scalar();
}

// The path starts from the state file's directory. An absolute path replaces the base, as
// std::filesystem's operator/ does. Only the first line is read, a trailing CR from a CRLF file is
// dropped, and an empty first line is refused.
std::string ReadPasswordFile(const YAML::Node& node, const std::filesystem::path& base) {
  const std::filesystem::path path = base / Scalar(node, "password.new-file");
  std::ifstream in(path);
  std::string line;
  if (!in || !std::getline(in, line)) Fail(node, "cannot read a password from " + path.string());
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.empty()) Fail(node, path.string() + " starts with an empty line");
  return line;
}

CardMatch ParseMatch(const YAML::Node& node) {
  RequireMap(node, "match");
  CardMatch match;
  if (node.size() == 0) Fail(node, "match needs at least one key");
  for (const auto& item : node) {
    const std::string key = Scalar(item.first, "a match key");
    std::string value;
    // The list is joined into one comma-separated value for AddMatchKey: [1, 2] becomes "1,2". An
    // empty list is refused.
    if (key == "serials") {
      if (!item.second.IsSequence()) Fail(item.second, "serials takes a list of serial numbers");
      for (const YAML::Node& serial : item.second) {
        value += (value.empty() ? "" : ",") + Scalar(serial, "a serial number");
      }
      if (value.empty()) Fail(item.second, "serials takes at least one serial number");
    } else {
      value = Scalar(item.second, "match." + key);
    }
    if (const std::optional<std::string> error = AddMatchKey(match, key, value)) {
      // An error from AddMatchKey is reported at the line of its key.
      Fail(item.first, *error);
    }
  }
  return match;
}

PasswordWant ParsePassword(const YAML::Node& node, const std::filesystem::path& base) {
  RequireMap(node, "password");
  // The password mapping must hold exactly one key, either new-file or remove.
  if (node.size() != 1) Fail(node, "password takes either new-file or remove");
  const auto item = *node.begin();
  const std::string key = Scalar(item.first, "a password key");
  if (key == "new-file") return {false, ReadPasswordFile(item.second, base)};
  if (key == "remove") {
    // The scalar's text is compared as written, so only the exact text "true" is accepted.
    if (Scalar(item.second, "password.remove") != "true") {
      Fail(item.second, "password.remove takes true");
    }
    return {true, {}};
  }
  // Fail never returns, so this path needs no return value.
  Fail(item.first, "unknown key password." + key);
}

void ParseSection(const std::string& section, const YAML::Node& node, StateEntry& entry) {
  RequireMap(node, section);
  const std::vector<std::string>& keys = Sections().at(section);
  for (const auto& item : node) {
    const std::string key = Scalar(item.first, "a key of " + section);
    const std::string name = std::string(section).append(".").append(key);
    if (std::find(keys.begin(), keys.end(), key) == keys.end()) {
      Fail(item.first, "unknown key " + name);
    }
    const std::string value = Scalar(item.second, name);
    // The value is only tried on scratch settings. The entry keeps the file's own text, which
    // EntriesFor applies again per card.
    NetworkSettings scratch;
    if (!SetFieldValue(scratch, name, value)) {
      Fail(item.second, std::string("not a value of ").append(name).append(": ").append(value));
    }
    entry.fields.emplace_back(name, value);
  }
}

StateEntry ParseEntry(const YAML::Node& node, const std::filesystem::path& base) {
  RequireMap(node, "an entry of cards");
  StateEntry entry;
  // The entry's line is that of its mapping, not of any key inside it.
  entry.line = LineOf(node);
  bool matched = false;
  for (const auto& item : node) {
    const std::string key = Scalar(item.first, "a key of an entry");
    if (key == "match") {
      entry.match = ParseMatch(item.second);
      matched = true;
    } else if (key == "password") {
      entry.password = ParsePassword(item.second, base);
    } else if (Sections().contains(key)) {
      ParseSection(key, item.second, entry);
    } else {
      Fail(item.first, "unknown key " + key);
    }
  }
  // Keys may come in any order; the match is checked only after the whole entry has been read.
  if (!matched) Fail(node, "an entry needs a match");
  return entry;
}

std::string Quoted(const std::string& value) {
  std::string text = "\"";
  for (const char c : value) {
    // Only a double quote and a backslash are escaped, which is all a double-quoted YAML scalar
    // needs for these values.
    if (c == '"' || c == '\\') text += '\\';
    text += c;
  }
  return text + "\"";
}

}  // namespace

StateFile ParseStateFile(const std::string& text, const std::filesystem::path& base) {
  YAML::Node root;
  try {
    // A syntax error is rethrown as StateFileError with the parser's line, counted from 1.
    root = YAML::Load(text);
  } catch (const YAML::ParserException& e) {
    throw StateFileError(e.mark.line + 1, e.msg);
  }
  if (!root.IsMap()) throw StateFileError(1, "a state file is a mapping with version and cards");
  StateFile file;
  bool versioned = false;
  bool has_cards = false;
  for (const auto& item : root) {
    const std::string key = Scalar(item.first, "a key");
    if (key == "version") {
      // The version must be the scalar text "1".
      if (Scalar(item.second, "version") != "1") Fail(item.second, "only version 1 is known");
      versioned = true;
    } else if (key == "cards") {
      if (!item.second.IsSequence()) Fail(item.second, "cards takes a list of entries");
      for (const YAML::Node& entry : item.second) file.cards.push_back(ParseEntry(entry, base));
      has_cards = true;
    } else {
      Fail(item.first, "unknown key " + key);
    }
  }
  if (!versioned) throw StateFileError(1, "the file says no version (version: 1)");
  if (!has_cards) throw StateFileError(1, "the file has no cards");
  return file;
}

StateFile LoadStateFile(const std::filesystem::path& path) {
  std::ifstream in(path);
  if (!in) throw StateFileError(0, "cannot be read");
  std::stringstream text;
  text << in.rdbuf();
  // Password files are looked up next to the state file.
  return ParseStateFile(text.str(), path.parent_path());
}

CardState StateOfCard(const std::string& serial, const NetworkSettings& settings) {
  CardState card{serial, {}};
  // Copies every field that FieldsOf lists for these settings, in that order.
  for (const std::string_view name : FieldsOf(settings)) {
    card.fields.emplace_back(name, FieldValue(settings, name));
  }
  return card;
}

std::string WriteStateFile(const std::vector<CardState>& cards) {
  std::string text = "version: 1\ncards:\n";
  for (const CardState& card : cards) {
    text += "  - match: {serial: " + card.serial + "}\n";
    for (const char* section : {"ipv4", "ipv6", "services"}) {
      std::string line;
      const std::string prefix = std::string(section) + ".";
      for (const auto& [name, value] : card.fields) {
        if (!name.starts_with(prefix)) continue;
        // Empty values, and values holding characters that matter in a flow mapping, are quoted.
        // For example, an IPv6 address "[fe80::1]/64" contains "[" and ":", so it is written
        // quoted.
        const bool plain = !value.empty() && value.find_first_of("[]:#{},\"'") == std::string::npos;
        line += (line.empty() ? "" : ", ") + name.substr(prefix.size()) + ": " +
                (plain ? value : Quoted(value));
      }
      // A section without fields is left out, and fields outside the three sections are never
      // written.
      if (!line.empty()) text += "    " + std::string(section) + ": {" + line + "}\n";
    }
  }
  return text;
}

}  // namespace quillon::fleet
