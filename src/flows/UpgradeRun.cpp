/*
 * Upgrades a list of cards with one firmware image: each card runs a DeviceUpgrade on a worker of
 * its own, and the hooks of that upgrade feed row text, progress and transfer state back into the
 * run. Outcomes and cards in transfer share outcomes_lock_, the per-serial results share
 * results_lock_, and the progress slots share progress_lock_. Notices from the cards arrive on the
 * receive thread and are only recorded by the relay; OnNotice later marks the card as succeeded.
 * Finish flushes the relay before it reports, and running_ allows one Run per object at a time.
 */
#include "flows/UpgradeRun.h"

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <thread>

#include "flows/UpgradeTexts.h"
#include "protocol/FirmwareImage.h"

namespace quillon {

std::string LoadImageFile(const std::string& path, Bytes& image) {
  // Only a regular file of a size that can be numbered is read at all: a directory makes the
  // stream throw, and a device such as /dev/zero never ends.
  std::error_code error;
  // Uses the error_code form so that a failing status yields a message instead of an exception.
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  // A not-found error is let through so that the next check reports "no such file".
  if (error && status.type() != std::filesystem::file_type::not_found) {
    return "cannot open " + path + ": " + error.message();
  }
  if (!std::filesystem::exists(status)) return "cannot open " + path + ": no such file";
  if (!std::filesystem::is_regular_file(status)) return path + " is not a regular file";
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error) return "cannot read " + path + ": " + error.message();
  if (size > kMaximumImageSize) {
    return path + ": the image has " + std::to_string(size) +
           " bytes; at most 65536 blocks of 1024 bytes can be numbered";
  }
  std::ifstream file(path, std::ios::binary);
  if (!file) return "cannot open " + path;
  try {
    image.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  } catch (const std::ios_base::failure&) {
    return "cannot read " + path;
  }
  if (file.bad()) return "cannot read " + path;
  // The content check runs only after the whole file is in memory; its text is prefixed with the
  // path.
  if (std::string problem = ImageProblem(image); !problem.empty()) return path + ": " + problem;
  return {};
}

UpgradeRun::UpgradeRun(Session& session, Prompter& prompter, UpgradeView& view, Options options)
    : session_(session),
      prompter_(prompter),
      view_(view),
      options_(std::move(options)),
      progress_(kMaxCards) {
  // On the receive thread: only recorded there, shown from the relay's thread.
  session_.SetNotifyWindow([this](const MacAddress& card) { relay_.Record(card); });
}

UpgradeRun::~UpgradeRun() {
  // Stops the receive thread from calling into this object once it is gone.
  session_.SetNotifyWindow(nullptr);
}

// The running check comes first; 300 cards with nothing running give "one upgrade takes at most
// 256 cards, not 300".
std::optional<UpgradeSummary> UpgradeRun::Refusal(std::size_t cards) {
  UpgradeSummary refused;
  if (running_) {
    refused.refusal = "an upgrade is running already";
  } else if (cards > kMaxCards) {
    refused.refusal = "one upgrade takes at most " + std::to_string(kMaxCards) + " cards, not " +
                      std::to_string(cards);
  } else {
    return std::nullopt;
  }
  return refused;
}

UpgradeSummary UpgradeRun::Run(const std::string& image_path, std::vector<DeviceRecord>& cards) {
  if (auto refused = Refusal(cards.size())) return *refused;
  Bytes image;
  if (const std::string problem = LoadImageFile(image_path, image); !problem.empty()) {
    view_.SetBusy(true);
    prompter_.ShowMessage("The image cannot be used: " + problem + ".");
    // An unusable image fails every card, so Finish gets failures equal to the selection and the
    // summary reads 0 successes.
    for (const DeviceRecord& card : cards) SetResult(DeviceKey(card.mac), false);
    UpgradeSummary summary = Finish(static_cast<int>(cards.size()), static_cast<int>(cards.size()));
    view_.SetBusy(false);
    return summary;
  }
  return Run(image, cards);
}

UpgradeSummary UpgradeRun::Run(ByteView image, std::vector<DeviceRecord>& cards) {
  if (auto refused = Refusal(cards.size())) return *refused;
  // exchange claims the run atomically; when another thread claimed it after the check above, the
  // refusal is built again to report that.
  if (running_.exchange(true)) return *Refusal(cards.size());  // started meanwhile elsewhere
  view_.SetBusy(true);
  selected_ = cards.size();
  {
    std::lock_guard lock(outcomes_lock_);
    outcomes_.assign(cards.size(), {});
    in_transfer_.clear();
  }
  // All 256 slots are cleared, because UpdateProgress sums every slot and not only this run's.
  for (auto& slot : progress_) slot = 0;
  for (const DeviceRecord& card : cards) {
    // Every card starts as failed; only a notice through OnNotice turns its result into success.
    SetResult(DeviceKey(card.mac), false);
    view_.SetRowText(DeviceKey(card.mac), "");
  }
  const int failures = RunWorkers(
      cards.size(), [&](std::size_t k) { return UpgradeOne(k, cards[k], image); },
      [&](std::size_t k) {
        const std::string key = DeviceKey(cards[k].mac);
        prompter_.ShowMessage("No worker could be started for card " + key + "; it was not " +
                              "upgraded.");
        // A card with no worker reports the full image as failed bytes, so the overall bar counts
        // it as fully sent.
        UpdateProgress(k, key, static_cast<std::int64_t>(image.size()), image.size(), true);
      });
  UpgradeSummary summary = Finish(static_cast<int>(cards.size()), failures);
  view_.SetBusy(false);
  // Cleared only after the summary is built and the view is no longer busy.
  running_ = false;
  return summary;
}

bool UpgradeRun::UpgradeOne(std::size_t ordinal, DeviceRecord& card, ByteView image) {
  const auto started = Clock::now();
  const std::string key = DeviceKey(card.mac);
  {
    std::lock_guard lock(outcomes_lock_);
    outcomes_[ordinal].started = true;
  }
  DeviceUpgradeHooks hooks;
  // The hooks capture locals by reference; this is valid because upgrade.Run() returns before this
  // method does.
  hooks.status = [&](const std::string& text, StatusPlace where) {
    if (where == StatusPlace::kStatusLineAndRow) view_.SetStatusLine(text);
    view_.SetRowText(key, text);
  };
  hooks.progress = [&](std::int64_t bytes, bool failed) {
    UpdateProgress(ordinal, key, bytes, image.size(), failed);
  };
  hooks.password_accepted = [&](const std::string& password) {
    if (password_accepted) password_accepted(card.mac, password);
  };
  hooks.transferring = [&](bool transferring) {
    std::lock_guard lock(outcomes_lock_);
    if (transferring) {
      in_transfer_.insert(key);
    } else {
      in_transfer_.erase(key);
    }
  };
  CardPrompter named(prompter_, key);
  Prompter& prompter = options_.name_cards ? named : prompter_;
  // The question lock is a member shared by all workers of the run.
  DeviceUpgrade upgrade(session_, prompter, password_question_lock_, card, image, std::move(hooks));
  bool success = upgrade.Run();
  std::string reason = upgrade.FailureReason();
  // after_notice is consulted only for a card that already succeeded, and it may turn that success
  // into a failure with a reason.
  if (success && options_.after_notice) success = options_.after_notice(ordinal, card, reason);
  std::lock_guard lock(outcomes_lock_);
  UpgradeOutcome& outcome = outcomes_[ordinal];
  outcome.success = success;
  // A failure without a reason is recorded as "failed".
  if (!success) outcome.reason = reason.empty() ? "failed" : reason;
  outcome.seconds = std::chrono::duration<double>(Clock::now() - started).count();
  return success;
}

std::vector<UpgradeOutcome> UpgradeRun::Outcomes() const {
  std::lock_guard lock(outcomes_lock_);
  return outcomes_;
}

std::vector<std::string> UpgradeRun::CardsInTransfer() const {
  std::lock_guard lock(outcomes_lock_);
  return {in_transfer_.begin(), in_transfer_.end()};
}

int UpgradeProgressPercent(std::int64_t bytes_sum, std::int64_t cards, std::int64_t image_length) {
  // With 150000 bytes over 2 cards and an image of 100000 bytes, per_card is 75000, giving 75;
  // zero cards or an empty image give 0.
  const std::int64_t per_card = cards == 0 ? 0 : bytes_sum / cards;
  return image_length == 0 ? 0 : static_cast<int>(per_card * 100 / image_length);
}

void UpgradeRun::UpdateProgress(std::size_t ordinal, const std::string& key, std::int64_t bytes,
                                std::size_t image_size, bool failed) {
  std::lock_guard lock(progress_lock_);
  progress_[ordinal] = bytes;
  std::int64_t sum = 0;
  // Unused slots are zero, so summing all of them and dividing by selected_ averages over this
  // run's cards.
  for (const auto& slot : progress_) sum += slot;
  const auto length = static_cast<std::int64_t>(image_size);
  view_.SetProgress(UpgradeProgressPercent(sum, static_cast<std::int64_t>(selected_), length));
  // A failed card still moves the overall bar but leaves its own card figure as it was.
  if (!failed) view_.SetCardProgress(key, UpgradeProgressPercent(bytes, 1, length));
}

int UpgradeRun::RunWorkers(std::size_t count, const std::function<bool(std::size_t)>& work,
                           const std::function<void(std::size_t)>& not_started) const {
  std::mutex mutex;
  std::condition_variable finished;
  int failures = 0;
  std::size_t running = 0;
  std::vector<std::thread> workers;
  // A parallel option of 0 or less still runs one card at a time.
  const auto parallel = static_cast<std::size_t>(std::max(1, options_.parallel));
  auto join_all = [&] {
    for (auto& worker : workers) worker.join();
    workers.clear();
  };
  for (std::size_t k = 0; k < count; ++k) {
    {
      std::unique_lock lock(mutex);
      finished.wait(lock, [&] { return running < parallel; });
    }
    // Asked once a place is free, so that the failures of the cards under way count.
    if (options_.may_start && !options_.may_start()) {
      std::lock_guard lock(mutex);
      // The current card and all cards after it count as failures; with count 5 and k 2 that adds
      // 3.
      failures += static_cast<int>(count - k);
      break;
    }
    {
      std::lock_guard lock(mutex);
      // Counted before the start so that the worker's decrement can never come first.
      ++running;
    }
    try {
      // The worker captures the local mutex, counters and condition variable; they outlive it
      // because every worker is joined before this method returns.
      workers.push_back(options_.start_worker([&, k] {
        const bool ok = work(k);
        std::lock_guard lock(mutex);
        if (!ok) ++failures;
        --running;
        finished.notify_all();
      }));
    } catch (const std::system_error&) {
      not_started(k);
      std::lock_guard lock(mutex);
      ++failures;
      // No notify is needed, because the only waiter is this same thread.
      --running;
    }
    // With fixed batches, a full batch is joined before the next card starts; otherwise workers
    // are joined only at the end.
    if (options_.fixed_batches && workers.size() == parallel) join_all();
  }
  join_all();
  return failures;
}

UpgradeSummary UpgradeRun::Finish(int selected, int failures) {
  relay_.Flush();  // the notices that came before the end are in the list
  UpgradeSummary summary{
      selected - failures, failures, upgrade_text::Summary(selected - failures, failures), {}};
  view_.ShowResults(Results());
  view_.SetStatusLine(summary.text);
  return summary;
}

void UpgradeRun::OnNotice(const MacAddress& card) {
  // Runs on the relay's thread, after the receive thread recorded the card.
  const std::string key = DeviceKey(card);
  SetResult(key, true);
  view_.SetRowText(key, upgrade_text::kSucceeded);
}

void UpgradeRun::SetResult(const std::string& key, bool success) {
  std::lock_guard lock(results_lock_);
  // Keyed by the serial number's text, so a later result for a card overwrites the earlier one and
  // Results comes out in text order.
  result_map_[key] = success;
}

std::vector<std::pair<std::string, bool>> UpgradeRun::Results() const {
  std::lock_guard lock(results_lock_);
  return {result_map_.begin(), result_map_.end()};
}

}  // namespace quillon
