/*
 * Runs three card commands on their own: the IPv4 settings through the short block, the password
 * change, and the serial number that sets a card's MAC address. Each flow's Begin asks for the
 * password through AskWhenNeeded and usually confirms it with a further request, keeping the
 * accepted password for later. Finish or Assign then sends the one write that uses it, so Begin
 * must have returned true first. Failures reach the person only through the Prompter, and a check
 * failure is handed back so that the page stays open.
 */
#include "flows/StandaloneFlows.h"

#include <thread>

#include "protocol/ConfigSettings.h"
#include "protocol/DeviceCommands.h"

namespace quillon {

namespace {

// Shows the message only when there is a failure, and returns the result unchanged so that callers
// can report and return in one expression.
CheckResult Shown(Prompter& prompter, CheckResult failure) {
  if (failure) prompter.ShowMessage(failure->message);
  return failure;
}

}  // namespace

// ---- IPv4 settings alone

Ipv4SettingsFlow::Ipv4SettingsFlow(Session& session, Prompter& prompter, const DeviceRecord& card)
    : session_(session), prompter_(prompter), card_(card) {}

bool Ipv4SettingsFlow::Begin() {
  Transactions& transactions = session_.ChannelOf(card_).transactions();
  const Authentication authentication = AskWhenNeeded(transactions, card_.mac, prompter_);
  // A cancelled prompt or no answer ends the command here without a message of its own.
  if (authentication.result != AuthenticationResult::kAccepted) return false;
  // Kept before the read so that Finish writes with the same password the read accepted.
  password_ = authentication.password;
  // The read itself tells whether the password is the right one.
  const ReplyStatus read = ReadConfig(transactions, card_.mac, password_,
                                      MutableSlice(MutableByteView(block_), 0, kShortConfigSize));
  // Any status but kDone, no answer included, is reported as a wrong password.
  if (read != status::kDone) {
    prompter_.ShowMessage(settings_text::kIncorrectPassword);
    return false;
  }
  return true;
}

Ipv4Entries Ipv4SettingsFlow::Page() const {
  // Decoded again from the block read in Begin on each call; a mode that is neither DHCP nor
  // static, such as BOOTP, opens as static.
  const DeviceConfig config = DeviceConfig::Decode(block_);
  const bool dhcp = config.ipv4_mode == ipv4_mode::kDhcp;
  return {dhcp ? ipv4_mode::kDhcp : ipv4_mode::kStatic,
          config.ip_address,
          config.subnet_mask,
          config.gateway,
          EffectiveLevel(config.config_version),
          dhcp};
}

CheckResult Ipv4SettingsFlow::Finish(const Ipv4Entries& entries) {
  if (CheckResult failure = Shown(prompter_, Ipv4PageLeaveCheck(entries.mode, entries.address,
                                                                entries.mask, entries.gateway))) {
    return failure;
  }
  // Starts from the block read in Begin so that every field the page does not show is written back
  // as it was read; only the four page values replace it.
  DeviceConfig config = DeviceConfig::Decode(block_);
  config.ip_address = entries.address;
  config.subnet_mask = entries.mask;
  config.gateway = entries.gateway;
  config.ipv4_mode = entries.mode;
  ConfigBlock written = config.Encode();
  write_status_ = WriteConfig(session_.ChannelOf(card_).transactions(), card_.mac, password_,
                              written, kShortConfigSize);
  if (write_status_ != status::kDone) prompter_.ShowMessage(settings_text::kWriteAbort);
  // The page closes even when the write failed; the failure stays in WriteStatus and the message
  // already shown.
  return std::nullopt;
}

// ---- The password alone

SetPasswordFlow::SetPasswordFlow(Session& session, Prompter& prompter, const DeviceRecord& card)
    : session_(session), prompter_(prompter), card_(card) {}

bool SetPasswordFlow::Begin() {
  Transactions& transactions = session_.ChannelOf(card_).transactions();
  const Authentication authentication = AskWhenNeeded(transactions, card_.mac, prompter_);
  // Set before the accepted test, so NoReply tells a silent end apart from a cancelled prompt.
  no_reply_ = authentication.result == AuthenticationResult::kNoReply;
  if (authentication.result != AuthenticationResult::kAccepted) return false;
  // This check runs even when no password was asked for, and it must answer kDone.
  if (CheckPassword(transactions, card_.mac, authentication.password) != status::kDone) {
    prompter_.ShowMessage(settings_text::kIncorrectPassword);
    return false;
  }
  password_ = authentication.password;
  return true;
}

CheckResult SetPasswordFlow::Finish(const PasswordEntries& entries) {
  if (CheckResult failure = Shown(prompter_, PasswordEntriesCheck(entries))) return failure;
  // Unticked, the text is sent unchecked; it must still fit the requests that carry it later.
  if (entries.new_password.size() > DevicePassword::kMaxLength) {
    // Rechecks the entries as if the box were ticked, with the text as both entries, so the
    // password rules give the message; nothing is sent on this path.
    return Shown(prompter_,
                 PasswordEntriesCheck({true, entries.new_password, entries.new_password}));
  }
  // The password accepted in Begin authorizes the change; an empty new text is sent as it is.
  change_status_ = ChangePassword(session_.ChannelOf(card_).transactions(), card_.mac, password_,
                                  MakePasswordBlock(entries.new_password));
  if (change_status_ != status::kDone) prompter_.ShowMessage(settings_text::kSetPasswordAbort);
  return std::nullopt;
}

// ---- The serial number

bool SerialNumberCommandOffered(const MacAddress& card) {
  return InFactoryRange(card);
}

SerialNumberFlow::SerialNumberFlow(Session& session, Prompter& prompter, const DeviceRecord& card)
    : session_(session), prompter_(prompter), card_(card) {}

bool SerialNumberFlow::Begin() {
  Transactions& transactions = session_.ChannelOf(card_).transactions();
  const Authentication authentication = AskWhenNeeded(transactions, card_.mac, prompter_);
  switch (authentication.result) {
    case AuthenticationResult::kNoReply:
      no_reply_ = true;
      return false;
    case AuthenticationResult::kCancelled:
      // password_ is not assigned on this path, so Assign uses its default value.
      return true;  // goes on with the empty password
    default:
      break;
  }
  // The second check is made only when the prompt was really shown; otherwise the accepted
  // password is kept without another request.
  if (authentication.asked &&
      CheckPassword(transactions, card_.mac, authentication.password) != status::kDone) {
    prompter_.ShowMessage(settings_text::kIncorrectPassword);
    return false;
  }
  password_ = authentication.password;
  return true;
}

bool SerialNumberFlow::NumberFree(std::uint32_t number, const std::vector<FoundDevice>& found) {
  const MacAddress wanted = SerialNumberMac(number);
  for (const FoundDevice& other : found) {
    // The card itself is skipped, so giving a card the number it already has is not a conflict.
    if (other.record.mac != wanted || other.record.mac == card_.mac) continue;
    prompter_.ShowMessage(DeviceKey(card_.mac) + ": card " + DeviceKey(wanted) + " (" +
                          wanted.ToString() +
                          ") already has this serial number; two cards would share one MAC "
                          "address");
    return false;
  }
  return true;
}

SerialNumberFlow::Outcome SerialNumberFlow::Assign(std::uint32_t number) {
  Transactions& transactions = session_.ChannelOf(card_).transactions();
  // Built once, so a resend after "not ready" carries the same block.
  const FactoryBlock block = MakeFactoryBlock(SerialNumberMac(number), FactoryHardwareField(card_));
  // Runs at most twice: resent is false on the first pass and true on the second.
  for (bool resent = false;; resent = true) {
    const ReplyStatus status = SetHardwareAddress(transactions, card_.mac, password_, block);
    // Taken as a signed number, as it always was: a negative one ends the command silently.
    if (static_cast<std::int16_t>(status.value()) < 0) return Outcome::kEnded;
    if (status == status::kNoReply || status == status::kRefused) {
      prompter_.ShowMessage(settings_text::kWriteAbort);
      return Outcome::kRefused;
    }
    // Any other non-negative status counts as done.
    if (status != status::kNotReady) return Outcome::kDone;
    // A second "not ready" is no better than a refusal.
    if (resent) {
      prompter_.ShowMessage(settings_text::kDownloadFailed);
      return Outcome::kBusyTwice;
    }
    // The factory pause comes from the session's timing and is waited on the session's clock
    // before the one resend.
    session_.clock().SleepFor(session_.timing().factory_busy_pause);
  }
}

}  // namespace quillon
