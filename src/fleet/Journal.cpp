/*
 * Appends one JSON object per line to a journal file and reads them back, so that the writes of
 * one run can later be turned into a state file. Append stamps the time, user and host, serializes
 * the entry with ordered_json in a fixed key order, and then opens, writes and closes the file
 * under the object's mutex. Read parses the file line by line and skips anything that is not a
 * JSON object. HexOf and BlockOfHex turn a configuration block into lowercase hex and back.
 * UndoStateFile uses BlockOfHex to decode each card's "before" block into the state file's form.
 */
#include "fleet/Journal.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <system_error>

#include "fleet/StateFile.h"
#include "protocol/SettingsFields.h"

namespace quillon::fleet {

namespace {

// Formats the current time in UTC. gmtime_r fills a local tm instead of shared static storage. The
// 32-byte buffer holds both formats this file passes in.
std::string UtcNow(const char* format) {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm parts{};
  gmtime_r(&now, &parts);
  char text[32];
  std::strftime(text, sizeof text, format, &parts);
  return text;
}

// getpwuid_r writes into this function's own buffer, so concurrent Appends share no static
// storage. When the lookup fails or finds no entry, the numeric uid stands in for the name.
std::string UserName() {
  passwd entry{};
  passwd* found = nullptr;
  std::array<char, 4096> buffer{};
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) {
    return entry.pw_name;
  }
  return std::to_string(getuid());
}

std::string HostName() {
  char name[256] = {};
  // One byte less than the buffer is passed, so the last byte stays zero even when gethostname
  // truncates a name without terminating it.
  if (gethostname(name, sizeof name - 1) != 0) return "?";
  return name;
}

}  // namespace

std::filesystem::path DefaultJournalPath() {
  // NOLINTNEXTLINE(concurrency-mt-unsafe): nothing in the programs changes the environment.
  const char* state = std::getenv("XDG_STATE_HOME");
  std::filesystem::path base;
  // An empty XDG_STATE_HOME counts as unset. Without HOME, the path starts from the current
  // directory.
  if (state != nullptr && *state != '\0') {
    base = state;
  } else {
    // NOLINTNEXTLINE(concurrency-mt-unsafe): as above.
    const char* home = std::getenv("HOME");
    base = std::filesystem::path(home != nullptr ? home : ".") / ".local" / "state";
  }
  return base / "quillon" / "journal.jsonl";
}

std::string NewRunId() {
  std::random_device random;
  char suffix[8];
  // Takes the low 16 bits of one random draw as four lowercase hex digits; the 8-byte buffer
  // leaves room for the terminator. Two ids made in the same second differ only in this suffix.
  std::snprintf(suffix, sizeof suffix, "%04x", random() & 0xFFFFu);
  return UtcNow("%Y%m%dT%H%M%SZ-") + suffix;
}

// Writes two lowercase digits per byte, high nibble first: byte 0xA5 gives "a5", so the text is
// twice the block's length.
std::string HexOf(const ConfigBlock& block) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (const Byte b : block) {
    hex += kDigits[b >> 4];
    hex += kDigits[b & 0xF];
  }
  return hex;
}

// Accepts only exactly two characters per block byte. Each pair is read at offset 2*i, and a pair
// that yields no hex number fails the whole block.
std::optional<ConfigBlock> BlockOfHex(const std::string& hex) {
  if (hex.size() != 2 * kConfigBlockSize) return std::nullopt;
  ConfigBlock block{};
  for (std::size_t i = 0; i < block.size(); ++i) {
    unsigned value = 0;
    if (std::sscanf(hex.c_str() + 2 * i, "%2x", &value) != 1) return std::nullopt;
    block[i] = static_cast<Byte>(value);
  }
  return block;
}

bool Journal::Append(JournalEntry entry, std::string& error) {
  entry.time = UtcNow("%Y-%m-%dT%H:%M:%SZ");
  entry.user = UserName();
  entry.host = HostName();
  // The line is built before the lock is taken, so only directory creation, open and write are
  // serialized between threads.
  const nlohmann::ordered_json line = {{"time", entry.time},       {"run", entry.run},
                                       {"user", entry.user},       {"host", entry.host},
                                       {"card", entry.card},       {"mac", entry.mac},
                                       {"adapter", entry.adapter}, {"before", entry.before},
                                       {"after", entry.after},     {"outcome", entry.outcome}};
  const std::string text = line.dump() + "\n";
  const std::lock_guard guard(lock_);
  std::error_code ignored;
  // Errors here are ignored because the open that follows fails and reports them.
  std::filesystem::create_directories(path_.parent_path(), ignored);
  // O_APPEND puts every write at the file's current end. Mode 0600 applies only when the file is
  // created.
  const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = "cannot write the journal " + path_.string() + ": " +
            std::generic_category().message(errno);
    return false;
  }
  // A short write counts as a failure, and its error carries no errno text.
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  if (!written) error = "cannot write the journal " + path_.string();
  return written;
}

std::vector<JournalEntry> Journal::Read() const {
  std::vector<JournalEntry> entries;
  // A journal that does not exist yet reads as no entries rather than an error.
  if (!std::filesystem::exists(path_)) return entries;
  std::ifstream in(path_);
  if (!in) throw std::runtime_error("cannot read the journal " + path_.string());
  std::string line;
  while (std::getline(in, line)) {
    // Parsing without exceptions turns a bad line into a non-object, which the next check skips. A
    // key the line lacks becomes an empty string.
    const nlohmann::json json = nlohmann::json::parse(line, nullptr, false);
    if (!json.is_object()) continue;
    auto text = [&](const char* key) { return json.value(key, std::string()); };
    entries.push_back({text("time"), text("run"), text("user"), text("host"), text("card"),
                       text("mac"), text("adapter"), text("before"), text("after"),
                       text("outcome")});
  }
  return entries;
}

// Walks the entries oldest first and keeps only those of the run. Each card takes its first line
// whose "before" block decodes, so the card is put back as its first write of the run found it. A
// line with an unreadable block does not mark the card as seen, so a later line of that card can
// still supply it.
std::optional<std::string> UndoStateFile(const std::vector<JournalEntry>& entries,
                                         const std::string& run) {
  std::vector<CardState> cards;
  for (const JournalEntry& entry : entries) {
    if (entry.run != run) continue;
    const bool seen = std::any_of(cards.begin(), cards.end(),
                                  [&](const CardState& c) { return c.serial == entry.card; });
    const std::optional<ConfigBlock> before = BlockOfHex(entry.before);
    if (seen || !before) continue;
    cards.push_back(StateOfCard(entry.card, StoredSettings(DeviceConfig::Decode(*before))));
  }
  if (cards.empty()) return std::nullopt;
  return WriteStateFile(cards);
}

}  // namespace quillon::fleet
