// Strict readers of what the exports write, independent of the writers: RFC 4180 CSV and the
// Prometheus text exposition format (as node_exporter's textfile collector reads it). Each
// returns the values, or throws std::runtime_error naming what is wrong.
#pragma once

#include <cctype>
#include <map>
#include <regex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace quillon::testing {

// Records of CRLF-terminated lines; a quoted field may hold commas, CRLF and doubled quotes.
inline std::vector<std::vector<std::string>> ParseCsv(const std::string& text) {
  // i is the byte offset, and every failure message reports it.
  std::vector<std::vector<std::string>> records;
  std::vector<std::string> record;
  std::string field;
  std::size_t i = 0;
  auto fail = [&](const std::string& why) {
    throw std::runtime_error("CSV at " + std::to_string(i) + ": " + why);
  };
  while (i < text.size()) {
    field.clear();
    // Inside quotes, a doubled quote becomes one quote, and any other byte, including a comma, CR
    // or LF, is kept. For example, "a""b" gives a"b. After the closing quote, only a comma or CRLF
    // may follow.
    if (text[i] == '"') {
      for (++i;; ++i) {
        if (i >= text.size()) fail("quoted field not closed");
        if (text[i] != '"') {
          field += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == '"') {
          field += '"';
          ++i;
        } else {
          ++i;
          break;
        }
      }
    } else {
      // An unquoted field ends at a comma or CR, so "a,\r\n" yields a second, empty field.
      for (; i < text.size() && text[i] != ',' && text[i] != '\r'; ++i) {
        if (text[i] == '"' || text[i] == '\n') fail("quote or line feed in an unquoted field");
        field += text[i];
      }
    }
    record.push_back(field);
    if (i < text.size() && text[i] == ',') {
      ++i;
      continue;
    }
    // Anything but a comma must be CRLF. A text ending in a trailing comma leaves record non-empty
    // and fails below.
    if (text.compare(i, 2, "\r\n") != 0) fail("a record must end in CRLF");
    i += 2;
    // Every record must have as many fields as the first one.
    if (!records.empty() && record.size() != records.front().size()) fail("ragged record");
    records.push_back(record);
    record.clear();
  }
  if (!record.empty()) fail("last record without CRLF");
  return records;
}

// labels is a map, so the order in which the labels are written does not matter for the duplicate
// check.
struct PromSample {
  std::string name;
  std::map<std::string, std::string> labels;  // unescaped
  double value = 0;
};

struct PromFamily {
  std::string help;
  std::string type;
  std::vector<PromSample> samples;
};

// Families by name. Every sample has a TYPE before it; a family's lines are together; no label set
// is given twice; label values escape only backslash, double quote and line feed.
inline std::map<std::string, PromFamily> ParsePrometheus(const std::string& text) {
  // Label names, unlike metric names, may not hold a colon.
  static const std::regex kName("[a-zA-Z_:][a-zA-Z0-9_:]*");
  static const std::regex kLabelName("[a-zA-Z_][a-zA-Z0-9_]*");
  static const std::set<std::string> kTypes{"counter", "gauge", "histogram", "summary", "untyped"};
  std::map<std::string, PromFamily> families;
  // closed holds the families already left and current the one being read; together they detect a
  // family whose lines are split.
  std::set<std::string> closed;
  std::string current;
  // Keys of every sample seen, across all families, used to refuse a label set given twice.
  std::set<std::string> label_sets;
  // The final line feed guarantees that every line, the last included, is found by find('\n').
  if (!text.empty() && text.back() != '\n') throw std::runtime_error("no final line feed");
  std::size_t start = 0;
  int line_number = 0;
  // Moving to a new name closes the current family. Returning to a closed name, as in a, b, a, is
  // an error.
  auto open_family = [&](const std::string& name, const std::string& where) {
    if (name != current) {
      if (closed.contains(name)) throw std::runtime_error(where + ": family " + name + " split");
      if (!current.empty()) closed.insert(current);
      current = name;
    }
  };
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    const std::string where = "line " + std::to_string(++line_number);
    if (line.empty()) continue;
    std::smatch m;
    if (line.starts_with("#")) {
      static const std::regex kMeta("# (HELP|TYPE) ([^ ]+) (.*)");
      // A "#" line that is not HELP or TYPE followed by a name and text is skipped as a comment
      // and opens no family.
      if (!std::regex_match(line, m, kMeta)) continue;  // a comment
      const std::string name = m[2];
      if (!std::regex_match(name, kName)) throw std::runtime_error(where + ": bad name");
      open_family(name, where);
      PromFamily& family = families[name];
      if (m[1] == "HELP") {
        if (!family.help.empty()) throw std::runtime_error(where + ": second HELP");
        family.help = m[3];
      } else {
        // TYPE must come before any sample and only once, while HELP may come on either side of
        // it.
        if (!family.type.empty() || !family.samples.empty())
          throw std::runtime_error(where + ": TYPE late or twice");
        if (!kTypes.contains(m[3])) throw std::runtime_error(where + ": unknown type");
        family.type = m[3];
      }
      continue;
    }
    PromSample sample;
    std::size_t i = 0;
    while (i < line.size() && line[i] != '{' && line[i] != ' ') ++i;
    sample.name = line.substr(0, i);
    if (!std::regex_match(sample.name, kName)) throw std::runtime_error(where + ": bad name");
    if (i < line.size() && line[i] == '{') {
      ++i;
      // Each label is name="value". A comma between labels is optional, and one before "}" is
      // accepted.
      while (i < line.size() && line[i] != '}') {
        const std::size_t equals = line.find('=', i);
        if (equals == std::string::npos) throw std::runtime_error(where + ": label without =");
        const std::string label = line.substr(i, equals - i);
        if (!std::regex_match(label, kLabelName))
          throw std::runtime_error(where + ": bad label name " + label);
        i = equals + 1;
        if (i >= line.size() || line[i] != '"') throw std::runtime_error(where + ": unquoted");
        std::string value;
        for (++i;; ++i) {
          if (i >= line.size()) throw std::runtime_error(where + ": label value not closed");
          if (line[i] == '"') break;
          if (line[i] != '\\') {
            value += line[i];
            continue;
          }
          // Only \\, \" and \n are allowed. A backslash at the line's end reads as '\0' and is
          // refused.
          const char next = i + 1 < line.size() ? line[i + 1] : '\0';
          if (next == '\\' || next == '"') {
            value += next;
          } else if (next == 'n') {
            value += '\n';
          } else {
            throw std::runtime_error(where + ": bad escape");
          }
          ++i;
        }
        ++i;
        if (!sample.labels.emplace(label, value).second)
          throw std::runtime_error(where + ": label twice");
        if (i < line.size() && line[i] == ',') ++i;
      }
      if (i >= line.size()) throw std::runtime_error(where + ": labels not closed");
      ++i;
    }
    if (i >= line.size() || line[i] != ' ') throw std::runtime_error(where + ": no value");
    // The value is everything after the first space, and stod must consume all of it, so a
    // trailing timestamp is refused.
    const std::string value = line.substr(i + 1);
    std::size_t used = 0;
    try {
      // stod throws when nothing converts or the value is out of range; both cases become used = 0
      // and a bad value.
      sample.value = std::stod(value, &used);
    } catch (const std::exception&) {
      used = 0;
    }
    if (used == 0 || used != value.size()) throw std::runtime_error(where + ": bad value");
    // The family is looked up by the sample's exact name, so a suffixed sample such as name_count
    // needs a TYPE line of its own.
    if (!families.contains(sample.name) || families[sample.name].type.empty())
      throw std::runtime_error(where + ": sample before its TYPE");
    open_family(sample.name, where);
    std::string key = sample.name;
    // The map iterates labels sorted, so reordered labels give the same key. The NUL separators
    // keep a="bc" apart from ab="c".
    for (const auto& [label, text_value] : sample.labels) key += '\0' + label + '\0' + text_value;
    if (!label_sets.insert(key).second) throw std::runtime_error(where + ": sample twice");
    families[sample.name].samples.push_back(sample);
  }
  return families;
}

}  // namespace quillon::testing
