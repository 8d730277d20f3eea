/*
 * Gathers a command's JSON output and folds what would have been its error text into it.
 * ErrorLines installs itself as the stream buffer of err, passes every character on to the real
 * buffer and keeps each finished line that contains the "quillon-cli: " prefix. JsonReport records
 * each card with the names it may go by and the number of error lines at the moment it was added.
 * Finish gives each card the lines that concern it, adds a summary of statuses and makes the
 * leftover lines a top-level error. Text() discards human output while JSON is active.
 */
#include "cli/JsonReport.h"

#include <algorithm>
#include <cctype>

namespace quillon::cli {

namespace {

constexpr std::string_view kPrefix = "quillon-cli: ";

bool WordCharacter(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-';
}

void Append(std::string& text, const std::string& line) {
  text += (text.empty() ? "" : "\n") + line;
}

}  // namespace

// The original buffer is kept so that output still reaches the real stream and the destructor can
// put it back, so an ErrorLines must not outlive its stream.
ErrorLines::ErrorLines(std::ostream& stream) : stream_(stream), target_(stream.rdbuf()) {
  stream_.rdbuf(this);
}

ErrorLines::~ErrorLines() {
  stream_.rdbuf(target_);
}

std::vector<std::string> ErrorLines::Lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

void ErrorLines::Keep(char c) {
  if (c != '\n') {
    line_ += c;
    return;
  }
  // A prompt answered on the terminal leaves no newline here: the program's text may follow it.
  if (const std::size_t at = line_.find(kPrefix); at != std::string::npos) {
    // Only the text after the prefix is kept: "quillon-cli: 12345: timed out" is stored as "12345:
    // timed out".
    lines_.push_back(line_.substr(at + kPrefix.size()));
  }
  line_.clear();
}

ErrorLines::int_type ErrorLines::overflow(int_type c) {
  // EOF is no character, so nothing is kept or forwarded.
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  // The lock serialises Keep and Lines across writing threads.
  std::lock_guard lock(mutex_);
  Keep(traits_type::to_char_type(c));
  return target_->sputc(traits_type::to_char_type(c));
}

std::streamsize ErrorLines::xsputn(const char* text, std::streamsize count) {
  std::lock_guard lock(mutex_);
  for (std::streamsize i = 0; i < count; ++i) Keep(text[i]);
  return target_->sputn(text, count);
}

int ErrorLines::sync() {
  return target_->pubsync();
}

// A match counts only when it is bounded by non-word characters, where letters, digits and '-' are
// word characters. For example, "12" names "12: failed" but neither "123" nor "a-12".
bool LineNames(std::string_view line, std::string_view name) {
  if (name.empty()) return false;
  for (std::size_t at = line.find(name); at != std::string_view::npos;
       at = line.find(name, at + 1)) {
    const std::size_t end = at + name.size();
    const bool starts = at == 0 || !WordCharacter(line[at - 1]);
    const bool ends = end == line.size() || !WordCharacter(line[end]);
    if (starts && ends) return true;
  }
  return false;
}

JsonReport::JsonReport(CliEnvironment& env, bool active, std::string_view command,
                       std::vector<CardStatus> statuses)
    : env_(env), active_(active), document_(JsonEnvelope(command)), statuses_(std::move(statuses)) {
  if (active_) lines_.emplace(env_.err);
}

std::ostream& JsonReport::Text() {
  return active_ ? nowhere_ : env_.out;
}

std::size_t JsonReport::LineCount() const {
  return lines_ ? lines_->Lines().size() : 0;
}

Json& JsonReport::Add(Json card, bool focus, std::vector<std::string> names) {
  for (const char* key : {"serial", "mac"}) {
    if (card[key].is_string()) names.push_back(card[key].get<std::string>());
  }
  // first_line records how many error lines existed at this point, so a focused card claims only
  // the unnamed lines written after it was added.
  entries_.push_back({std::move(card), std::move(names), LineCount(), focus, false, {}});
  return entries_.back().json;
}

Json& JsonReport::Card(Json card) {
  return Add(std::move(card), true, {});
}

Json& JsonReport::AddCard(Json card) {
  return Add(std::move(card), false, {});
}

// Cards that were named but not found are added with the identity their names give; when the
// report counts statuses, they are marked failed with no changes.
void JsonReport::Missing(const std::vector<CardName>& names) {
  for (const CardName& name : names) {
    Json& card = Add(CardIdentity(name), false, {name.Text()});
    if (!statuses_.empty()) {
      SetStatus(card, CardStatus::kFailed);
      card["changes"] = Json::array();
    }
    entries_.back().missing = true;
  }
}

void JsonReport::SetStatus(Json& card, CardStatus status) {
  card["status"] = CardStatusName(status);
  for (Entry& entry : entries_) {
    // The entry is matched by the address of its json, so card must be the reference that Add
    // returned.
    if (&entry.json == &card) entry.status = status;
  }
}

void JsonReport::Set(std::string_view key, Json value) {
  document_[std::string(key)] = std::move(value);
}

ExitStatus JsonReport::Finish(ExitStatus status) {
  if (!active_) return status;
  const std::vector<std::string> lines = lines_->Lines();
  auto names_a_card = [&](const std::string& line) {
    return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& entry) {
      return std::any_of(entry.names.begin(), entry.names.end(),
                         [&](const std::string& name) { return LineNames(line, name); });
    });
  };
  std::vector<bool> taken(lines.size(), false);
  Json cards = Json::array();
  for (Entry& entry : entries_) {
    const bool failed = entry.missing || entry.status == CardStatus::kFailed;
    std::string error;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const bool named =
          std::any_of(entry.names.begin(), entry.names.end(),
                      [&](const std::string& name) { return LineNames(lines[i], name); });
      // A focused card also takes lines from its first_line onward that name no card at all.
      const bool its_own = entry.focus && i >= entry.first_line && !names_a_card(lines[i]);
      if (!named && !its_own) continue;
      if (failed || named) taken[i] = true;  // what names a card that did not fail is a note
      if (failed) Append(error, lines[i]);
    }
    // Only failed or missing cards get an error; lines that name a healthy card appear nowhere in
    // the output.
    if (failed && !error.empty()) entry.json["error"] = error;
    cards.push_back(std::move(entry.json));
  }
  document_["cards"] = std::move(cards);
  if (!statuses_.empty()) {
    Json summary = Json::object();
    for (const CardStatus counted : statuses_) {
      // Every status requested at construction is counted, even with zero cards.
      summary[CardStatusName(counted)] = std::count_if(
          entries_.begin(), entries_.end(), [&](const Entry& e) { return e.status == counted; });
    }
    document_["summary"] = std::move(summary);
  }
  std::string error;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Lines that no card took and that name no card become the top-level error, which is written
    // only when the status is not kOk.
    if (!taken[i] && !names_a_card(lines[i])) Append(error, lines[i]);
  }
  if (status != ExitStatus::kOk && !error.empty()) document_["error"] = error;
  env_.out << document_.dump(2) << '\n';
  return status;
}

}  // namespace quillon::cli
