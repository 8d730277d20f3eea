/*
 * Reads the passwords cards are to be given and picks one per card. FromText keeps the named lines
 * in file order and the "*" line as the fallback; For returns the password of the first line that
 * names the card, else the fallback, else nothing.
 */
#include "fleet/Credentials.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace quillon::fleet {

Credentials Credentials::FromFile(const std::filesystem::path& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::stringstream text;
  text << in.rdbuf();
  return FromText(text.str());
}

Credentials Credentials::FromText(const std::string& text) {
  Credentials credentials;
  std::istringstream in(text);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    // Drops the carriage return of files with CRLF line ends.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line.front() == '#') continue;
    // Only the first space separates, so a password may hold spaces; "CARD  pw" with two spaces
    // gives the password " pw".
    const std::size_t blank = line.find(' ');
    const std::string card = line.substr(0, blank);
    const std::string password = blank == std::string::npos ? "" : line.substr(blank + 1);
    std::string where = "credentials, line " + std::to_string(number) + ": ";
    if (password.empty()) throw std::runtime_error(where + "CARD PASSWORD expected");
    // A later "*" line replaces an earlier one.
    if (card == "*") {
      credentials.rest_ = password;
      continue;
    }
    const std::optional<CardName> name = CardName::Parse(card);
    if (!name) {
      throw std::runtime_error(where.append("not a serial number or MAC address: ").append(card));
    }
    credentials.named_.emplace_back(*name, password);
  }
  return credentials;
}

Credentials Credentials::ForAll(std::string password) {
  Credentials credentials;
  credentials.rest_ = std::move(password);
  return credentials;
}

std::optional<std::string> Credentials::For(const MacAddress& card) const {
  // When two lines name the same card, the earlier one wins.
  for (const auto& [name, password] : named_) {
    if (name.Names(card)) return password;
  }
  return rest_;
}

}  // namespace quillon::fleet
