// Every write to a card, one JSON line each, appended to a file only its owner reads (0600):
// when, which run, who from where, the card, and its configuration block before and after in
// hex. `journal --undo RUN` turns a run's lines back into the state file of the cards before it.
#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "protocol/DeviceConfig.h"

namespace quillon::fleet {

struct JournalEntry {
  std::string time;  // UTC, ISO 8601
  std::string run;
  std::string user;
  std::string host;
  std::string card;  // serial number
  std::string mac;
  std::string adapter;
  std::string before;  // the block as read, hex
  std::string after;   // the block as written, hex
  std::string outcome;
};

// $XDG_STATE_HOME/quillon/journal.jsonl, or ~/.local/state/quillon/journal.jsonl.
std::filesystem::path DefaultJournalPath();

// A new run's id: the time and a random part.
std::string NewRunId();

std::string HexOf(const ConfigBlock& block);
std::optional<ConfigBlock> BlockOfHex(const std::string& hex);

class Journal {
 public:
  explicit Journal(std::filesystem::path path) : path_(std::move(path)) {}
  const std::filesystem::path& path() const { return path_; }

  // Fills in the time, the user and the host. False, with the reason, when the line could not be
  // written. Safe from any thread.
  bool Append(JournalEntry entry, std::string& error);

  // Every line, oldest first; lines that do not parse are skipped. Throws std::runtime_error
  // when the file exists but cannot be read.
  std::vector<JournalEntry> Read() const;

 private:
  std::filesystem::path path_;
  std::mutex lock_;
};

// The state file that puts the cards of `run` back as their first write of it found them
// (passwords excepted: the journal never holds one). Nothing when the run has no lines.
std::optional<std::string> UndoStateFile(const std::vector<JournalEntry>& entries,
                                         const std::string& run);

}  // namespace quillon::fleet
