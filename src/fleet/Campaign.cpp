#include "fleet/Campaign.h"

#include <algorithm>
#include <array>

#include "protocol/FrameFormat.h"
#include "protocol/MakerAddress.h"

namespace quillon::fleet {

namespace {

// The search request addressed to the one card: its answer goes through the transactions' reply
// matching, so that the transfers to the other cards of the adapter lose none of their replies
// (a broadcast search would take every frame of the queue).
constexpr Exchange kFindCard{code::kDiscover, code::kDiscoverReply};

std::string WholeSeconds(Millis duration) {
  return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(duration).count()) + " s";
}

}  // namespace

CampaignCard CampaignCard::Found(const DeviceRecord& record) {
  CampaignCard card;
  card.record = record;
  card.version_before = record.FirmwareVersionText();
  return card;
}

Campaign::Campaign(Session& session, Prompter& prompter, UpgradeView& view, CampaignOptions options)
    : session_(session), options_(std::move(options)), run_(session, prompter, view, [this] {
        UpgradeRun::Options run;
        run.parallel = options_.parallel;
        run.name_cards = options_.name_cards;
        run.may_start = [this] { return MayStart(); };
        run.after_notice = [this](std::size_t ordinal, DeviceRecord& card, std::string& reason) {
          return Confirm(ordinal, card, reason);
        };
        return run;
      }()) {
  run_.password_accepted = [this](const MacAddress& card, const std::string& password) {
    if (password_accepted) password_accepted(card, password);
  };
}

void Campaign::Run(ByteView image, std::vector<CampaignCard>& cards) {
  std::stable_sort(cards.begin(), cards.end(), [](const CampaignCard& a, const CampaignCard& b) {
    return SerialNumberOf(a.record.mac) < SerialNumberOf(b.record.mac);
  });
  cards_ = &cards;
  std::size_t failed = 0;
  std::vector<std::size_t> todo;
  for (std::size_t i = 0; i < cards.size(); ++i) {
    CampaignCard& card = cards[i];
    if (card.status == CampaignStatus::kFailed) {
      ++failed;
    } else if (options_.to_version && card.version_before == *options_.to_version) {
      card.status = CampaignStatus::kSkipped;
      card.version_after = card.version_before;
      card.reason = "already at " + card.version_before;
    } else {
      card.status = CampaignStatus::kNotStarted;
      todo.push_back(i);
    }
  }
  failures_before_ = failed + options_.failed_already;
  const std::size_t canaries = std::min(options_.canary, todo.size());
  const std::vector<std::size_t> canary(todo.begin(), todo.begin() + static_cast<long>(canaries));
  const std::vector<std::size_t> rest(todo.begin() + static_cast<long>(canaries), todo.end());
  if (!canary.empty() && !RunGroup(image, cards, canary)) {
    for (const std::size_t i : rest) {
      if (cards[i].reason.empty()) cards[i].reason = "a canary card failed";
    }
    return;
  }
  if (!rest.empty()) RunGroup(image, cards, rest);
}

bool Campaign::RunGroup(ByteView image, std::vector<CampaignCard>& cards,
                        const std::vector<std::size_t>& group) {
  group_ = group;
  std::vector<DeviceRecord> records;
  records.reserve(group.size());
  for (const std::size_t i : group) records.push_back(cards[i].record);
  run_.Run(image, records);
  const std::vector<UpgradeOutcome> outcomes = run_.Outcomes();
  bool all_succeeded = true;
  for (std::size_t k = 0; k < group.size() && k < outcomes.size(); ++k) {
    CampaignCard& card = cards[group[k]];
    const UpgradeOutcome& outcome = outcomes[k];
    card.record = records[k];
    card.seconds = outcome.seconds;
    if (!outcome.started) {
      all_succeeded = false;
      card.status = CampaignStatus::kNotStarted;
      card.reason = options_.stop && options_.stop()
                        ? "interrupted"
                        : "stopped after " + std::to_string(options_.max_failures) + " failures";
    } else if (!outcome.success) {
      all_succeeded = false;
      card.status = CampaignStatus::kFailed;
      card.reason = outcome.reason;
    } else if (card.status != CampaignStatus::kConfirmed) {
      card.status = CampaignStatus::kUpgraded;
    }
    if (card.status == CampaignStatus::kFailed) ++failures_before_;
  }
  return all_succeeded;
}

bool Campaign::MayStart() const {
  if (options_.stop && options_.stop()) return false;
  if (options_.max_failures == 0) return true;
  std::size_t failures = failures_before_;
  for (const UpgradeOutcome& outcome : run_.Outcomes()) {
    if (outcome.started && !outcome.success && !outcome.reason.empty()) ++failures;
  }
  return failures < options_.max_failures;
}

// Runs on the card's worker once the card said it has programmed the image. Cards restart after
// programming: it is asked again, paced, until it answers with a version other than the one it
// had, or the time is up.
bool Campaign::Confirm(std::size_t ordinal, DeviceRecord& record, std::string& reason) {
  if (!options_.to_version) return true;
  if (options_.stop && options_.stop()) return true;  // upgraded; not asked, so as to end soon
  CampaignCard& card = (*cards_)[group_[ordinal]];
  const std::string& wanted = *options_.to_version;
  SessionClock& clock = session_.clock();
  Transactions& transactions = session_.ChannelOf(record).transactions();
  const auto deadline = clock.Now() + options_.confirm_timeout;
  std::optional<std::string> seen;
  for (;;) {
    std::array<Byte, kDeviceRecordSize> answer{};
    transactions.QueryTransaction(record.mac, kFindCard, DevicePassword{}, 0, answer);
    // A search reply carries no status: the card's own address in it tells that it answered.
    const DeviceRecord found = DeviceRecord::Decode(answer);
    if (found.mac == record.mac) {
      seen = found.FirmwareVersionText();
      if (*seen == wanted) {
        card.status = CampaignStatus::kConfirmed;
        card.version_after = seen;
        return true;
      }
      if (*seen != card.version_before) break;  // came back with another version
    }
    if (clock.Now() >= deadline) break;
    clock.SleepFor(
        std::min<Millis>(options_.confirm_pace,
                         std::chrono::duration_cast<Millis>(deadline - clock.Now()) + Millis{1}));
  }
  card.version_after = seen;
  reason = seen ? "not confirmed (" + *seen + ")"
                : "did not come back within " + WholeSeconds(options_.confirm_timeout);
  return false;
}

}  // namespace quillon::fleet
