// One --json document of a command: the cards, their statuses, the summary, and the failures,
// whose texts are taken from what the command writes on standard error (each "quillon-cli: "
// line without that prefix), so that the JSON and standard error say exactly the same. Without
// --json it does nothing and the command's text for people goes to standard output.
#pragma once

#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "cli/CliApp.h"
#include "cli/ExitStatus.h"
#include "cli/JsonContract.h"

namespace quillon::cli {

// Passes everything written on a stream through, and keeps the text of each line after
// "quillon-cli: ". Puts itself in the stream for its lifetime.
class ErrorLines : public std::streambuf {
 public:
  explicit ErrorLines(std::ostream& stream);
  ~ErrorLines() override;
  ErrorLines(const ErrorLines&) = delete;
  ErrorLines& operator=(const ErrorLines&) = delete;

  std::vector<std::string> Lines() const;

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* text, std::streamsize count) override;
  int sync() override;

 private:
  void Keep(char c);

  std::ostream& stream_;
  std::streambuf* const target_;
  mutable std::mutex mutex_;
  std::string line_;
  std::vector<std::string> lines_;
};

class JsonReport {
 public:
  // `statuses`: what the command can say of a card, each counted in "summary"; none for the
  // commands that only read (list, show), whose output has no summary.
  JsonReport(CliEnvironment& env, bool active, std::string_view command,
             std::vector<CardStatus> statuses = {});

  bool Active() const { return active_; }
  // Where the text for people goes: standard output, or nowhere under --json.
  std::ostream& Text();

  // The card a command on one card works on: should it fail, the lines that name no card and
  // come after this call are its error too.
  Json& Card(Json card);
  // One of the cards of a command on many: only the lines that name it are its error. The
  // entries returned stay valid until Finish.
  Json& AddCard(Json card);
  // Named cards that did not answer, each failed with the line that names it.
  void Missing(const std::vector<CardName>& names);
  // A card's status, given to one of the entries this report handed out: written in its JSON and
  // kept for the summary and for which cards failed.
  void SetStatus(Json& card, CardStatus status);
  // A top-level key of the command's own, before "cards".
  void Set(std::string_view key, Json value);

  // Completes the document (the failed cards' errors, the error that is no card's, the summary),
  // prints it, and returns `status`.
  ExitStatus Finish(ExitStatus status);

 private:
  struct Entry {
    Json json;
    std::vector<std::string> names;  // the texts by which a line names the card
    std::size_t first_line = 0;      // for the card of a one-card command
    bool focus = false;
    bool missing = false;
    std::optional<CardStatus> status;
  };
  Json& Add(Json card, bool focus, std::vector<std::string> names);
  std::size_t LineCount() const;

  CliEnvironment& env_;
  const bool active_;
  Json document_;
  std::vector<CardStatus> statuses_;
  std::deque<Entry> entries_;  // the cards handed out stay where they are
  std::optional<ErrorLines> lines_;
  std::ostream nowhere_{nullptr};
};

// Whether a line of standard error is about the card with this serial number or MAC address
// text: it holds it as a word of its own.
bool LineNames(std::string_view line, std::string_view name);

}  // namespace quillon::cli
