// The desired state of a fleet: a YAML file (JSON is read as well) of entries, each a match and
// the fields it sets, applied in order so that a later entry overrides the fields it sets.
//   version: 1
//   cards:
//     - match: {all: true}
//       services: {telnet: off, http: off}
//     - match: {serial: 1358954538}
//       ipv4: {mode: static, address: 10.1.2.3, mask: 255.255.255.0, gateway: 10.1.2.1}
//       password: {new-file: new.pw}
// Reading it checks every key and the kind of every value, so that a wrong file fails, naming
// its line, before any frame is sent.
#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "fleet/CardMatch.h"
#include "protocol/ConfigSettings.h"

namespace quillon::fleet {

struct PasswordWant {
  bool remove = false;
  std::string new_password;  // from the first line of the file the entry names
};

struct StateEntry {
  int line = 0;
  CardMatch match;
  // Field name (`ipv4.mode`, `services.telnet`, ...) and value as the file writes it, in the
  // file's order.
  std::vector<std::pair<std::string, std::string>> fields;
  std::optional<PasswordWant> password;
};

struct StateFile {
  std::vector<StateEntry> cards;
};

class StateFileError : public std::runtime_error {
 public:
  StateFileError(int line, const std::string& message)
      : std::runtime_error(line > 0 ? "line " + std::to_string(line) + ": " + message : message),
        line_(line) {}
  int line() const { return line_; }

 private:
  int line_;
};

// `base` is where the paths of password files start from. Throws StateFileError.
StateFile ParseStateFile(const std::string& text, const std::filesystem::path& base);
// Throws StateFileError (line 0 when the file cannot be read).
StateFile LoadStateFile(const std::filesystem::path& path);

// One entry per card, matched by serial number, in the file's form (no passwords).
struct CardState {
  std::string serial;
  std::vector<std::pair<std::string, std::string>> fields;
};
// Every field the card has, with its value.
CardState StateOfCard(const std::string& serial, const NetworkSettings& settings);
std::string WriteStateFile(const std::vector<CardState>& cards);

}  // namespace quillon::fleet
