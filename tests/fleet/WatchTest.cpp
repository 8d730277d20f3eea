/*
 * Tests the watch mode. WatchRound compares each search's inventory with the state carried from
 * the previous round and yields appeared, changed and disappeared events. WatchEventEnvironment
 * turns an event into environment lines, and ReplaceFileAtomically rewrites an output file whole.
 * WatchLoop runs search and report on a fixed interval under a fake clock. Each WatchRound call
 * takes the state returned by the one before, so rounds have to be fed in order.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "fleet/Watch.h"
#include "support/FakeClock.h"
#include "support/ScratchDirectory.h"

namespace quillon::fleet {
namespace {

// Card n has serial 1358954496 + n, a MAC ending in 0n and address 192.168.1.n; n stays one digit
// here, since the MAC text appends it after a 0.
InventoryCard Card(int number) {
  InventoryCard card;
  card.serial = std::to_string(1358954496 + number);
  card.mac = "02-4B-51-00-00-0" + std::to_string(number);
  card.adapter = "eth0";
  card.hardware = "QN-9100 rev B";
  card.firmware = "v3.2.0K build 41";
  // answered marks a card that replied to the reads as well as to discovery; Unread does not copy
  // it.
  card.answered = true;
  card.level = "32";
  card.password = "unset";
  card.ipv4 = "192.168.1." + std::to_string(number);
  card.ipv4_mode = "static";
  card.mask = "255.255.255.0";
  card.gateway = "192.168.1.1";
  card.http = "80";
  card.telnet = "23";
  return card;
}

// What discovery tells of the card, and nothing of the reads.
InventoryCard Unread(const InventoryCard& card) {
  // Only identity and discovery fields are copied; every field that only the reads fill keeps its
  // default.
  InventoryCard unread;
  unread.serial = card.serial;
  unread.mac = card.mac;
  unread.adapter = card.adapter;
  unread.hardware = card.hardware;
  unread.firmware = card.firmware;
  return unread;
}

// "appeared 1358954497" and so on, with the changed fields: what a test compares.
std::vector<std::string> Summary(const std::vector<WatchEvent>& events) {
  std::vector<std::string> lines;
  for (const WatchEvent& event : events) {
    std::string line = std::string(WatchEventName(event.kind)) + ' ' + event.card.serial;
    for (const WatchChange& change : event.changes) line += ' ' + change.field;
    lines.push_back(line);
  }
  return lines;
}

// A card must miss two searches in a row before it disappears; a single miss is carried silently
// in the state.
TEST(WatchRoundTest, FollowsAFleetOverSeveralRounds) {
  const InventoryCard a = Card(1), b = Card(2), c = Card(3), d = Card(4), e = Card(5);
  InventoryCard b_changed = b;
  b_changed.ipv4 = "192.168.1.200";
  b_changed.firmware = "v3.3.1K build 52";

  // Starting from empty state, all four cards appear.
  WatchStep step = WatchRound({}, {a, b, c, d});
  EXPECT_EQ(Summary(step.events),
            (std::vector<std::string>{"appeared 1358954497", "appeared 1358954498",
                                      "appeared 1358954499", "appeared 1358954500"}));
  // b changed, e is new, c and d did not answer: one lost reply is no event.
  step = WatchRound(step.state, {a, b_changed, e});
  // ipv4 is reported under the name address, and each change carries the value before and after.
  EXPECT_EQ(Summary(step.events), (std::vector<std::string>{"changed 1358954498 address firmware",
                                                            "appeared 1358954501"}));
  EXPECT_EQ(step.events[0].changes[0].before, "192.168.1.2");
  EXPECT_EQ(step.events[0].changes[0].after, "192.168.1.200");
  // d answers again, unchanged: nothing; c misses its second search: gone.
  step = WatchRound(step.state, {a, b_changed, d, e});
  EXPECT_EQ(Summary(step.events), (std::vector<std::string>{"disappeared 1358954499"}));
  // The disappeared event carries c as last seen, with its first-round address 192.168.1.3.
  EXPECT_EQ(step.events[0].card.ipv4, "192.168.1.3") << "as last seen";
  // Back after it was gone: it appears again.
  step = WatchRound(step.state, {a, b_changed, c, d, e});
  EXPECT_EQ(Summary(step.events), (std::vector<std::string>{"appeared 1358954499"}));
}

// change edits a copy of Card(1); expected is the Summary of the second round's events.
struct ChangeCase {
  const char* name;
  std::function<void(InventoryCard&)> change;
  std::vector<std::string> expected;  // the events
};

class WatchChangeTest : public ::testing::TestWithParam<ChangeCase> {};

// The first round makes Card(1) known, and the second compares the edited copy against it, so the
// one edit is the only difference.
TEST_P(WatchChangeTest, NamesTheFieldThatChanged) {
  const WatchStep first = WatchRound({}, {Card(1)});
  InventoryCard changed = Card(1);
  GetParam().change(changed);
  EXPECT_EQ(Summary(WatchRound(first.state, {changed}).events), GetParam().expected);
}

// Services and the address method are grouped under settings, while address, firmware, password
// and adapter keep their own names. unread makes no event although every read field is now empty,
// but a firmware change, which discovery reports, still does.
INSTANTIATE_TEST_SUITE_P(
    Fields, WatchChangeTest,
    ::testing::Values(ChangeCase{"address",
                                 [](InventoryCard& c) { c.ipv4 = "10.0.0.9"; },
                                 {"changed 1358954497 address"}},
                      ChangeCase{"firmware",
                                 [](InventoryCard& c) { c.firmware = "v3.3.1K build 52"; },
                                 {"changed 1358954497 firmware"}},
                      ChangeCase{"service",
                                 [](InventoryCard& c) { c.telnet = "off"; },
                                 {"changed 1358954497 settings"}},
                      ChangeCase{"method",
                                 [](InventoryCard& c) { c.ipv4_mode = "dhcp"; },
                                 {"changed 1358954497 settings"}},
                      ChangeCase{"password",
                                 [](InventoryCard& c) { c.password = "set"; },
                                 {"changed 1358954497 password"}},
                      ChangeCase{"adapter",
                                 [](InventoryCard& c) { c.adapter = "eth1"; },
                                 {"changed 1358954497 adapter"}},
                      // Answered discovery but not the reads: what only the reads tell is not
                      // known, not changed; what discovery tells still counts.
                      ChangeCase{"unread", [](InventoryCard& c) { c = Unread(c); }, {}},
                      ChangeCase{"unread_new_firmware",
                                 [](InventoryCard& c) {
                                   c = Unread(c);
                                   c.firmware = "v3.3.1K build 52";
                                 },
                                 {"changed 1358954497 firmware"}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// Event fields become QUILLON_ variables, and the changed field names are joined with commas into
// QUILLON_FIELDS. Each expected line is searched for on its own, so order and extra variables are
// not checked.
TEST(WatchEventEnvironmentTest, PutsTheEventInVariables) {
  InventoryCard card = Card(2);
  const WatchEvent event{WatchEventKind::kChanged,
                         card,
                         {{"address", "192.168.1.1", "192.168.1.2"}, {"password", "unset", "set"}}};
  const std::vector<std::string> environment = WatchEventEnvironment(event);
  for (const char* line :
       {"QUILLON_EVENT=changed", "QUILLON_SERIAL=1358954498", "QUILLON_MAC=02-4B-51-00-00-02",
        "QUILLON_ADAPTER=eth0", "QUILLON_FIRMWARE=v3.2.0K build 41", "QUILLON_IPV4=192.168.1.2",
        "QUILLON_FIELDS=address,password"}) {
    EXPECT_NE(std::find(environment.begin(), environment.end(), line), environment.end()) << line;
  }
}

class ReplaceFileTest : public ::testing::Test {
 protected:
  ReplaceFileTest() : dir_(testing::MakeScratchDirectory("quillon-watch-test")) {}
  ~ReplaceFileTest() override { std::filesystem::remove_all(dir_); }

  // Reads the stream to its end from wherever it was opened.
  static std::string Read(std::istream& in) {
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::filesystem::path dir_;
};

// A reader that opened the old file reads all of it; the next reader reads all of the new one;
// nothing else is left in the folder, and the collector's user may read it.
TEST_F(ReplaceFileTest, ReplacesTheFileWhole) {
  const std::string path = (dir_ / "quillon.prom").string();
  ASSERT_EQ(ReplaceFileAtomically(path, "old 1\n"), std::nullopt);
  // This reader is opened between the two writes, and it must still read the whole old text after
  // the replacement.
  std::ifstream reader(path);
  ASSERT_EQ(ReplaceFileAtomically(path, "new 2\n"), std::nullopt);
  EXPECT_EQ(Read(reader), "old 1\n");
  std::ifstream next(path);
  EXPECT_EQ(Read(next), "new 2\n");
  // Only the target remains in the folder, so no temporary file is left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1);
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  // 0644 means read-write for the owner and read-only for group and others.
  EXPECT_EQ(info.st_mode & 0777, 0644u);
}

// The failure text must contain the full path that could not be written.
TEST_F(ReplaceFileTest, SaysWhyWhenTheFolderIsMissing) {
  const std::string path = (dir_ / "missing" / "quillon.prom").string();
  const auto failure = ReplaceFileAtomically(path, "x 1\n");
  ASSERT_TRUE(failure.has_value());
  EXPECT_NE(failure->find(path), std::string::npos) << *failure;
}

// Rounds start one interval apart on the session's clock, wherever the search's own time goes,
// and a stop asked during a wait ends it without another search.
TEST(WatchLoopTest, SearchesEveryIntervalUntilStopped) {
  testing::FakeClock clock;
  const Clock::time_point start = clock.Now();
  std::vector<Millis> searched_at;
  std::vector<std::vector<std::string>> reported;
  int rounds = 0;
  WatchLoop loop;
  loop.interval = Millis{120000};
  loop.search = [&] {
    searched_at.push_back(std::chrono::duration_cast<Millis>(clock.Now() - start));
    clock.SleepFor(Millis{3000});  // the search takes its time
    ++rounds;
    // Card(2) is found only in the second search.
    return Inventory{rounds == 2 ? std::vector<InventoryCard>{Card(1), Card(2)}
                                 : std::vector<InventoryCard>{Card(1)},
                     {"eth0"},
                     3.0};
  };
  loop.report = [&](const Inventory&, const std::vector<WatchEvent>& events) {
    reported.push_back(Summary(events));
  };
  // This is true only after the third search and past 300000 ms, which falls in the wait before a
  // fourth search would start at 360000; the loop must notice it within stop_check.
  loop.stop = [&] { return rounds == 3 && clock.Now() - start > Millis{300000}; };
  loop.Run(clock);
  // Each search advances the clock 3000 ms, yet starts stay 120000 ms apart, so the next start is
  // measured from the previous start, not from the end of the search.
  EXPECT_EQ(searched_at, (std::vector<Millis>{Millis{0}, Millis{120000}, Millis{240000}}));
  // Round three misses Card(2) once, which makes no event, so the third report is empty but is
  // still made.
  EXPECT_EQ(reported, (std::vector<std::vector<std::string>>{
                          {"appeared 1358954497"}, {"appeared 1358954498"}, {}}));
  EXPECT_LE(clock.Now() - start, Millis{300000} + loop.stop_check);
}

}  // namespace
}  // namespace quillon::fleet
