// The current passwords the cards want: one for every card (--password-file), or a file of
// lines "CARD PASSWORD" with "* PASSWORD" for the cards no line names (--credentials). They are
// never taken from the command line and never written to any output.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/MacAddress.h"
#include "flows/CardName.h"

namespace quillon::fleet {

class Credentials {
 public:
  // Throws std::runtime_error naming the line of a line that cannot be read.
  static Credentials FromFile(const std::filesystem::path& path);
  static Credentials FromText(const std::string& text);
  static Credentials ForAll(std::string password);

  // The password to give the card, when there is one.
  std::optional<std::string> For(const MacAddress& card) const;

 private:
  std::vector<std::pair<CardName, std::string>> named_;
  std::optional<std::string> rest_;
};

}  // namespace quillon::fleet
