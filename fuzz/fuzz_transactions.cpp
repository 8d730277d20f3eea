// Replies that come late, twice, out of turn or from other cards pass through the transactions
// and the reply stash: each transaction comes back with nothing or with the status of a reply of
// its own card and code, whatever came before it. The input is a list of frames, 4 bytes each
// (card 0 to 3, which reply code, status); those of the first half are on the wire before the
// first request, the others come while the transactions to cards 0 and 1 run.
#include <cstddef>
#include <cstdint>
#include <set>

#include "flows/Session.h"
#include "protocol/FrameFormat.h"
#include "sim/DemoFleet.h"
#include "sim/SimulatedSegment.h"

using namespace quillon;

namespace {

constexpr std::uint16_t kCodes[] = {code::kPasswordReply, code::kConfigReply, code::kDiscoverReply,
                                    code::kNotice};

struct Sent {
  int card;
  std::uint16_t code;
  std::uint16_t status;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 4 * 64) return 0;
  std::vector<Sent> frames;
  for (std::size_t i = 0; i + 4 <= size; i += 4) {
    frames.push_back({data[i] % 4, kCodes[data[i + 1] % 4],
                      static_cast<std::uint16_t>((data[i + 2] << 8) | data[i + 3])});
  }
  Timing timing = Timing::Shortened();
  timing.query_window = Millis{2};
  timing.query_tries = 2;
  sim::SimulatedSegment segment;
  segment.AddAdapter("sim0", "Fuzzed adapter");
  Session session(segment, timing, nullptr);
  session.EnumerateAdapters();
  session.OpenAll();
  Transactions& transactions = session.Channel(0).transactions();

  std::set<std::uint16_t> answers[4];
  auto put = [&](const Sent& sent) {
    FrameHeader header;
    header.code = sent.code;
    header.status = sent.status;
    const MacAddress card = sim::MakerAddress(static_cast<std::uint32_t>(sent.card));
    segment.InjectFrame(0, BuildReplyFrame(segment.HostAddress(0), card, header, {}));
    if (sent.code == code::kPasswordReply) answers[sent.card].insert(sent.status);
  };
  const std::size_t stale = frames.size() / 2;
  for (std::size_t i = 0; i < stale; ++i) put(frames[i]);
  for (int card = 0; card < 2; ++card) {
    if (card == 1) {
      for (std::size_t i = stale; i < frames.size(); ++i) put(frames[i]);
    }
    const MacAddress mac = sim::MakerAddress(static_cast<std::uint32_t>(card));
    const ReplyStatus status =
        transactions.QueryTransaction(mac, exchange::kCheckPassword, {}, 0, {});
    if (status != status::kNoReply && !answers[card].contains(status.value())) __builtin_trap();
  }
  return 0;
}
