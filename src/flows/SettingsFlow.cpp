/*
 * Drives one card through the Network Settings sheet. Read fetches and decodes the card's
 * configuration block, and SheetOpening or AsConfigured turn it into the entries the pages start
 * from. Confirm runs the sheet's checks and questions, then authenticates. Apply sends the
 * password change and the changed block, and Verify reads the block back and lists the fields that
 * differ. Calls go in that order: Apply needs the configuration kept by Read and the password
 * accepted in Confirm. Every transaction uses the channel of the adapter the card answered on.
 */
#include "flows/SettingsFlow.h"

#include <thread>

#include "flows/CardName.h"
#include "flows/DeviceSearch.h"
#include "protocol/ConfigLevel.h"
#include "protocol/DeviceCommands.h"
#include "protocol/SettingsFields.h"

namespace quillon {

namespace {

// A failure with an empty message keeps the sheet open with focus on `field` and shows nothing
// more. It is used after a question the person declined, or after an authentication that did not
// succeed.
CheckResult StayOpen(SettingsField field = SettingsField::kNone) {
  return CheckFailure{{}, field};
}

}  // namespace

SettingsFlow::SettingsFlow(Session& session, Prompter& prompter, const DeviceRecord& card)
    : session_(session),
      prompter_(prompter),
      card_(card),
      firmware_k_(FirmwareVariantLetter(card) == 'K') {}

bool SettingsFlow::Read() {
  // Zeroed first so that Decode never sees bytes left over from an earlier Read.
  block_.fill(0);
  read_status_ =
      ReadConfig(session_.ChannelOf(card_).transactions(), card_.mac, DevicePassword{}, block_);
  // Only no reply stops here. Any other status still decodes and returns true, with read_status_
  // kept.
  if (read_status_ == status::kNoReply) {
    prompter_.ShowMessage(settings_text::kNoRespond);
    return false;
  }
  config_ = DeviceConfig::Decode(block_);
  return true;
}

bool SettingsFlow::Ipv6PagePresent() const {
  return ConfigLevel(config_.config_version).HasIpv6();
}

SheetEntries SettingsFlow::SheetOpening() const {
  SheetEntries entries;
  entries.settings = SettingsFromConfig(config_);
  entries.opening_address = entries.settings.address;
  // A card with a password opens with the box ticked and the placeholder in both fields, so
  // leaving them untouched makes PasswordChangeFor return false.
  if (HasPassword()) entries.password = {true, kPasswordPlaceholder, kPasswordPlaceholder};
  return entries;
}

SheetEntries SettingsFlow::AsConfigured() const {
  return AsConfigured(config_, HasPassword());
}

SheetEntries SettingsFlow::AsConfigured(const DeviceConfig& config, bool has_password) {
  SheetEntries entries;
  entries.settings = SettingsFromConfig(config);
  // Unlike SheetOpening, the address is overwritten with config.ip_address, the configured one.
  entries.settings.address = config.ip_address;
  entries.opening_address = config.ip_address;
  if (has_password) entries.password = {true, kPasswordPlaceholder, kPasswordPlaceholder};
  return entries;
}

CheckResult SettingsFlow::Confirm(const SheetEntries& entries) {
  auto shown = [this](CheckResult failure) {
    prompter_.ShowMessage(failure->message);
    return failure;
  };
  if (CheckResult failure = SheetChecksBeforeConflict(entries)) return shown(failure);
  const std::uint32_t address = entries.settings.address;
  // The probe runs only for a changed static address, and the question only when some host
  // answered. No holders are passed, so any answer counts.
  if (AddressConflictAsked(entries) && session_.AddressInUse(card_.adapter_index, address) &&
      !prompter_.AskYesNo(AddressConflictQuestion(address))) {
    return StayOpen(SettingsField::kAddress);
  }
  // The remaining checks run only once the person has chosen to keep the address.
  if (CheckResult failure = SheetChecksAfterConflict(entries)) return shown(failure);
  if (const auto question = GatewayOutsideSubnetQuestion(entries);
      question && !prompter_.AskYesNo(*question)) {
    return StayOpen(SettingsField::kGateway);
  }

  // Authentication comes only after every check and question has passed.
  const Authentication authentication =
      AuthenticateForSheet(session_.ChannelOf(card_).transactions(), card_.mac, prompter_);
  // Not shown: the sheet stays open without a word, as it always has; the command line says it.
  if (authentication.result == AuthenticationResult::kNoReply && !authentication.asked) {
    return CheckFailure{DidNotAnswerText(card_.mac), SettingsField::kNone};
  }
  // Any other outcome keeps the sheet open with no message of its own.
  if (authentication.result != AuthenticationResult::kAccepted) return StayOpen();
  // Kept for Apply, which sends it with the password change and the configuration write.
  accepted_ = authentication.password;
  return std::nullopt;
}

NetworkSettings SettingsFlow::EffectiveSettings(const SheetEntries& entries) {
  NetworkSettings settings = entries.settings;
  // IPv6 entries are merged only when the page exists and was opened; otherwise the settings keep
  // what was read.
  if (settings.has_ipv6 && entries.ipv6) StoreIpv6Entries(*entries.ipv6, settings);
  return settings;
}

// What was shown against what was read. The address is compared with the configured one even
// where the page showed the address in use, so that confirming such a page writes it.
bool SettingsFlow::Changed(const SheetEntries& entries) const {
  // An empty list of field changes means Apply skips the write.
  return !CompareSettings(StoredSettings(config_), EffectiveSettings(entries)).empty();
}

// By the page's state: a new text goes with the password accepted on OK; a cleared box on a card
// with a password removes it, with the empty password in the request.
bool SettingsFlow::PasswordChangeFor(const PasswordEntries& entries, DevicePassword& request,
                                     std::string& new_password) const {
  if (entries.enabled) {
    // An untouched placeholder means no password change.
    if (entries.new_password == kPasswordPlaceholder) return false;
    request = accepted_;
    new_password = entries.new_password;
    return true;
  }
  if (!HasPassword()) return false;
  request = DevicePassword{};
  new_password.clear();
  return true;
}

SettingsFlow::Applied SettingsFlow::Apply(const SheetEntries& entries) {
  Transactions& transactions = session_.ChannelOf(card_).transactions();
  Applied applied;
  DevicePassword request;
  std::string new_password;
  // The password change is sent before the configuration. A no-reply shows a message, but the
  // write below is still attempted.
  if (PasswordChangeFor(entries.password, request, new_password)) {
    applied.password_sent = true;
    applied.password_status =
        ChangePassword(transactions, card_.mac, request, MakePasswordBlock(new_password));
    if (applied.password_status == status::kNoReply) {
      prompter_.ShowMessage(settings_text::kSetPasswordAbort);
    }
  }
  if (Changed(entries)) {
    // Starts from the read configuration, so fields the sheet does not cover keep the card's
    // values.
    DeviceConfig filled = config_;
    FillConfigFromSettings(filled, EffectiveSettings(entries));
    applied.block = filled.Encode();
    // Authenticates with accepted_, the password accepted in Confirm, even when a password change
    // was just sent.
    applied.write_status =
        WriteConfig(transactions, card_.mac, accepted_, applied.block, kConfigBlockSize);
    applied.written = true;
  }
  applied.refresh = applied.password_sent || applied.written;
  // The pause goes through the session clock and lasts the timing profile's after_write_pause.
  if (applied.refresh) session_.clock().SleepFor(session_.timing().after_write_pause);
  return applied;
}

SettingsFlow::Verification SettingsFlow::Verify(const Applied& applied) {
  Verification verification;
  ConfigBlock block{};
  verification.answered = ReadConfig(session_.ChannelOf(card_).transactions(), card_.mac,
                                     DevicePassword{}, block) != status::kNoReply;
  if (!verification.answered) return verification;
  verification.read = DeviceConfig::Decode(block);
  // Both sides pass through StoredSettings, so only the fields the settings carry are compared;
  // each change contributes its field.
  const DeviceConfig wrote = DeviceConfig::Decode(applied.block);
  for (const FieldChange& change :
       CompareSettings(StoredSettings(wrote), StoredSettings(verification.read))) {
    verification.differing.push_back(change.field);
  }
  return verification;
}

}  // namespace quillon
