// A firmware campaign over many cards: the cards already at the wanted version left alone, a few
// canary cards first, the rest on the sliding window, each card searched for again once it has
// programmed the image, and no new card started after too many failures or on request.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/Timing.h"
#include "flows/Prompter.h"
#include "flows/Session.h"
#include "flows/UpgradeRun.h"
#include "protocol/DeviceRecord.h"

namespace quillon::fleet {

enum class CampaignStatus { kConfirmed, kUpgraded, kSkipped, kFailed, kNotStarted };

struct CampaignCard {
  DeviceRecord record;
  CampaignStatus status = CampaignStatus::kNotStarted;
  std::string version_before;
  std::optional<std::string> version_after;  // as the card reported it; unknown when not asked
  std::string reason;                        // of a failure, a skip or a card not started
  double seconds = 0;

  // A card found by the search, with the version it reports now.
  static CampaignCard Found(const DeviceRecord& record);
};

struct CampaignOptions {
  int parallel = 8;
  // The version the image brings; without it the cards are not searched for afterwards.
  std::optional<std::string> to_version;
  Millis confirm_timeout{180000};
  // Between two searches for a card that has not come back yet.
  Millis confirm_pace{2000};
  std::size_t canary = 0;          // cards upgraded first, alone
  std::size_t max_failures = 0;    // 0: never stop for failures
  std::size_t failed_already = 0;  // cards failed before the run (not found), for max_failures
  // True once the run is asked to stop: no card starts after that, the cards under way finish.
  std::function<bool()> stop;
  bool name_cards = true;
};

class Campaign {
 public:
  Campaign(Session& session, Prompter& prompter, UpgradeView& view, CampaignOptions options);

  // Works through `cards` in serial number order (they are sorted); cards that are failed
  // already (not found) are counted as failures and left as they are.
  void Run(ByteView image, std::vector<CampaignCard>& cards);

  // The serial numbers of the cards that hold part of the image and not yet its end. Safe from
  // any thread.
  std::vector<std::string> CardsInTransfer() const { return run_.CardsInTransfer(); }

  // Receives each password a card accepted.
  std::function<void(const MacAddress& card, const std::string& password)> password_accepted;

 private:
  // Upgrades the cards with these indices; false when one of them did not succeed.
  bool RunGroup(ByteView image, std::vector<CampaignCard>& cards,
                const std::vector<std::size_t>& group);
  bool MayStart() const;
  bool Confirm(std::size_t ordinal, DeviceRecord& card, std::string& reason);

  Session& session_;
  const CampaignOptions options_;
  UpgradeRun run_;
  std::vector<CampaignCard>* cards_ = nullptr;
  std::vector<std::size_t> group_;
  std::atomic<std::size_t> failures_before_{0};
};

}  // namespace quillon::fleet
