/*
 * Applies a plan by running each pending card through a settings flow, using a prompter that
 * answers without user input. Each card ends up changed, unchanged or failed, and cards that reach
 * a write attempt are journalled. ApplyPlan hands pending card indexes to worker threads through
 * an atomic counter. ApplyCard reads, compares, confirms, writes and verifies one card. After the
 * workers join, cards still pending are marked not started.
 */
#include "fleet/Apply.h"

#include <atomic>
#include <thread>
#include <vector>

#include "flows/SettingsFlow.h"

namespace quillon::fleet {

namespace {

// Nobody is there to ask: the card's password comes from the credentials, once; the address
// question was settled by the plan; a message is kept as the card's failure.
class CardPrompter : public Prompter {
 public:
  explicit CardPrompter(std::optional<std::string> password) : password_(std::move(password)) {}

  // Hands out the password once: the first ask gets it and later asks get nullopt. asked_ records
  // that the card wanted a password, so a later failure can be put down to a missing one.
  std::optional<std::string> AskPassword(const std::string&, const std::string&) override {
    asked_ = true;
    return std::exchange(password_, std::nullopt);
  }
  bool AskYesNo(const std::string&) override { return true; }
  Choice AskAbortRetryIgnore(const std::string&) override { return Choice::kAbort; }
  // Only the last message is kept; it becomes the card's error when Confirm fails without a
  // message of its own.
  void ShowMessage(const std::string& message) override { message_ = message; }

  bool asked() const { return asked_; }
  const std::string& message() const { return message_; }

 private:
  std::optional<std::string> password_;
  bool asked_ = false;
  std::string message_;
};

void Fail(CardPlan& card, std::string error) {
  card.status = CardStatus::kFailed;
  card.error = std::move(error);
}

void Journalled(const ApplyOptions& options, const CardPlan& card, const ConfigBlock& before,
                const ConfigBlock& after) {
  if (options.journal == nullptr) return;
  JournalEntry entry;
  entry.run = options.run;
  entry.card = card.serial;
  entry.mac = card.mac;
  entry.adapter = card.adapter;
  entry.before = HexOf(before);
  entry.after = HexOf(after);
  // The outcome is "changed" or "failed: " plus the error. The append result is ignored, so a
  // journal problem does not change the card's status.
  entry.outcome = card.status == CardStatus::kChanged ? "changed" : "failed: " + card.error;
  std::string ignored;
  options.journal->Append(std::move(entry), ignored);
}

// Steps in order: read the block (no answer means failed), work out the wanted entries, stop as
// unchanged when nothing differs, confirm, write, then check the read-back. Each failure leaves
// the card with a message.
void ApplyCard(Session& session, CardPlan& card, const ApplyOptions& options) {
  const DeviceRecord& record = card.device->record;
  CardPrompter prompter(options.credentials ? options.credentials->For(record.mac) : std::nullopt);
  SettingsFlow flow(session, prompter, record);
  if (!flow.Read()) return Fail(card, settings_text::kNoRespond);
  const WantedEntries wanted = EntriesFor(flow.Config(), flow.HasPassword(), flow.FirmwareK(),
                                          card.wanted, card.password_current);
  if (!wanted.error.empty()) return Fail(card, wanted.error);
  card.changes = wanted.changes;
  if (wanted.changes.empty()) {
    card.status = CardStatus::kUnchanged;
    return;
  }
  // The failure text is chosen in this order: Confirm's own message, then a message the flow
  // showed, then the password case when the prompter was asked, else no response.
  if (const CheckResult failure = flow.Confirm(wanted.entries)) {
    if (!failure->message.empty()) return Fail(card, failure->message);
    if (!prompter.message().empty()) return Fail(card, prompter.message());
    return Fail(card, prompter.asked()
                          ? "the card wants its password (give --password-file or --credentials)"
                          : settings_text::kNoRespond);
  }
  const ConfigBlock before = flow.Config().Encode();
  const SettingsFlow::Applied applied = flow.Apply(wanted.entries);
  // When no block was written, the journal's after block equals before.
  const ConfigBlock after = applied.written ? applied.block : before;
  // A lost reply to the password change is reported ahead of any write status. Only a write that
  // was answered and not refused is read back.
  if (applied.password_sent && applied.password_status == status::kNoReply) {
    Fail(card, settings_text::kSetPasswordAbort);
  } else if (applied.written && applied.write_status == status::kNoReply) {
    Fail(card, "the card did not answer the write");
  } else if (applied.written && applied.write_status == status::kRefused) {
    Fail(card, "the card refused the write");
  } else if (applied.written) {
    const SettingsFlow::Verification verification = flow.Verify(applied);
    if (!verification.answered) {
      Fail(card, "written, but the card did not answer when it was read again");
    } else if (!verification.differing.empty()) {
      std::string text = "written, but the card reads back otherwise:";
      for (const std::string& name : verification.differing) text += " " + name;
      Fail(card, text);
    } else {
      card.status = CardStatus::kChanged;
    }
  } else {
    // An apply with no block write and no lost password reply counts as changed.
    card.status = CardStatus::kChanged;
  }
  // Failed cards that got this far are journalled too, with their before and after blocks.
  Journalled(options, card, before, after);
}

}  // namespace

void ApplyPlan(Session& session, Plan& plan, const ApplyOptions& options) {
  std::vector<std::size_t> pending;
  for (std::size_t i = 0; i < plan.cards.size(); ++i) {
    if (plan.cards[i].status == CardStatus::kPending) pending.push_back(i);
  }
  // A parallel of 0 means one thread per pending card; otherwise at most parallel threads. For
  // example, 10 pending cards with parallel 4 give 4 workers, and no pending cards gives no
  // threads.
  const std::size_t workers =
      options.parallel == 0 ? pending.size() : std::min(options.parallel, pending.size());
  std::atomic<std::size_t> next{0};
  std::atomic<bool> stopped{false};
  auto work = [&] {
    for (;;) {
      // Once any worker sees a stop, stopped makes the others quit at their next check. The card a
      // worker is already on is finished first.
      if (stopped || (options.stop && options.stop())) {
        stopped = true;
        return;
      }
      // next++ is atomic, so each pending index goes to exactly one worker.
      const std::size_t n = next++;
      if (n >= pending.size()) return;
      if (options.started) options.started(pending[n]);
      ApplyCard(session, plan.cards[pending[n]], options);
    }
  };
  {
    // The jthreads join when this scope ends, so every started card is done before the statuses
    // are swept.
    std::vector<std::jthread> threads;
    for (std::size_t i = 0; i < workers; ++i) threads.emplace_back(work);
  }
  for (CardPlan& card : plan.cards) {
    // Cards the workers never took, because of a stop, are still pending; they become not started.
    if (card.status == CardStatus::kPending) card.status = CardStatus::kNotStarted;
  }
}

}  // namespace quillon::fleet
