/*
 * Drives the upgrade of one card through a fixed order: image check, password, identification,
 * info block, blocks, end of image and the wait for the card's notice. Run steps through these and
 * starts again from identification when a block failure is ignored and the password is accepted
 * again. Every failure goes through Fail, which ends the transferring state and reports the card
 * as fully counted, while reason_ holds the short text that FailureReason returns. All exchanges
 * use the channel of the card's adapter, and the password accepted at the start is used for every
 * later exchange.
 */
#include "flows/DeviceUpgrade.h"

#include <algorithm>
#include <thread>

#include "flows/Authentication.h"
#include "flows/CardName.h"
#include "flows/UpgradeTexts.h"
#include "protocol/Checksum.h"
#include "protocol/DeviceCommands.h"
#include "protocol/FirmwareImage.h"

namespace quillon {

namespace {

// Cards of the first generation take only images with a valid info block: hardware version
// 1.1.0.0 in the four-number form, or firmware major version 1 in the four-byte form.
bool NeedsValidInfoBlock(const DeviceRecord& card) {
  const auto& hw = card.hardware_version;
  const bool first_hardware = hw[0] == 1 && hw[1] == 1 && hw[2] == 0 && hw[3] == 0;
  return first_hardware || card.firmware_version[0] == 1;
}

DevicePassword RememberedOrEmpty(const DeviceRecord& card) {
  const std::string remembered = card.RememberedPassword();
  // A remembered password that DevicePassword::Problem objects to is replaced by the empty
  // password instead of being sent.
  return DevicePassword::Problem(remembered).empty() ? DevicePassword(remembered)
                                                     : DevicePassword{};
}

}  // namespace

DeviceUpgrade::DeviceUpgrade(Session& session, Prompter& prompter,
                             std::mutex& password_question_lock, DeviceRecord& card, ByteView image,
                             DeviceUpgradeHooks hooks)
    : session_(session),
      channel_(session.ChannelOf(card)),
      prompter_(prompter),
      password_question_lock_(password_question_lock),
      card_(card),
      image_(image.begin(), image.end()),
      hooks_(std::move(hooks)) {}

bool DeviceUpgrade::Run() {
  if (std::string problem = ImageProblem(image_); !problem.empty()) return Fail(problem);
  if (!PasswordAccepted()) return Fail();
  for (;;) {
    if (!IdentificationAllows() || !PrepareInfoBlock()) return Fail();
    switch (SendBlocks()) {
      case Outcome::kFailed:
        return Fail();
      case Outcome::kStartAgain:
        continue;
      case Outcome::kDone:
        // FinishAndAwaitNotice is true on success; when it is false, Fail runs and its false is
        // returned.
        return FinishAndAwaitNotice() || Fail();
    }
  }
}

bool DeviceUpgrade::Fail() {
  Transferring(false);
  // The failed card is reported with the full image length, so a run's overall progress counts it
  // as done.
  if (hooks_.progress) hooks_.progress(static_cast<std::int64_t>(image_.size()), true);
  return false;
}

bool DeviceUpgrade::Fail(std::string reason) {
  reason_ = std::move(reason);
  return Fail();
}

void DeviceUpgrade::Transferring(bool transferring) const {
  if (hooks_.transferring) hooks_.transferring(transferring);
}

void DeviceUpgrade::Status(const char* text, StatusPlace where) const {
  if (hooks_.status) hooks_.status(text, where);
}

// Says why not when it fails: silence is no refusal, and no reason to ask for a password.
bool DeviceUpgrade::PasswordAccepted() {
  Transactions& tx = channel_.transactions();
  auto silent = [&] {
    reason_ = "no answer to the password check";
    prompter_.ShowMessage(DidNotAnswerText(card_.mac));
    return false;
  };
  // The first check uses the empty password; silence here ends the upgrade before any question is
  // asked.
  const ReplyStatus first = CheckPassword(tx, card_.mac, {});
  if (first == status::kNoReply) return silent();
  const DevicePassword prefill =
      first == status::kRefused ? RememberedOrEmpty(card_) : DevicePassword{};
  std::optional<DevicePassword> accepted;
  const ReplyStatus with_prefill = CheckPassword(tx, card_.mac, prefill);
  if (with_prefill == status::kNoReply) return silent();
  // Example: a card that refuses the empty password but takes its remembered one is accepted here
  // without a question.
  if (with_prefill == status::kDone) {
    accepted = prefill;
  } else {
    // Held only while asking for and checking the typed password, so other cards' checks that need
    // no question go on.
    const std::lock_guard one_question(password_question_lock_);
    if (const auto typed = AskPassword(prefill.Text())) {
      const ReplyStatus checked = CheckPassword(tx, card_.mac, DevicePassword(*typed));
      if (checked == status::kNoReply) return silent();
      if (checked == status::kDone) accepted = DevicePassword(*typed);
    }
  }
  // A cancelled question, or a typed password the card refused, ends here.
  if (!accepted) {
    reason_ = "password refused";
    prompter_.ShowMessage(upgrade_text::kIncorrectPassword);
    return false;
  }
  password_ = *accepted;
  // Remembered on the card record and passed to the hook, so that later asks can prefill it.
  card_.SetRememberedPassword(password_.Text());
  if (hooks_.password_accepted) hooks_.password_accepted(password_.Text());
  return true;
}

std::optional<std::string> DeviceUpgrade::AskPassword(const std::string& prefill) {
  const std::string line = upgrade_text::PasswordPromptLine(card_.mac.ToString());
  const std::optional<DevicePassword> typed = AskDevicePassword(prompter_, line, prefill);
  if (!typed) return std::nullopt;
  return typed->Text();
}

bool DeviceUpgrade::IdentificationAllows() {
  std::array<Byte, 8> identification{};
  const ReplyStatus status = channel_.transactions().QueryTransaction(
      card_.mac, exchange::kIdentify, password_, 0, identification);
  // Any status but done, silence included, lets the upgrade go on without the two checks.
  if (status != status::kDone) return true;  // a card that cannot tell is not checked
  // The card's word is bytes 4 to 7 of the identification reply, read big-endian, and is compared
  // with the image's masked boot word.
  const std::uint32_t card_word = LoadBe32(identification, 4);
  const std::uint32_t image_word = MaskedBootWord(image_);
  if (CompatibilityOf(image_word) != CompatibilityOf(card_word)) {
    reason_ = "another compatibility code";
    return false;
  }
  // An image boot version equal to or newer than the card's passes; an older one needs the
  // person's consent.
  if (BootVersionOf(image_word) >= BootVersionOf(card_word)) return true;
  if (prompter_.AskYesNo(upgrade_text::kBootVersionOlder)) return true;
  reason_ = "older boot version refused";
  return false;
}

bool DeviceUpgrade::PrepareInfoBlock() {
  if (InfoBlockValid(image_)) {
    // The info block takes the card's MAC, and info_block_mode_ tells the end-of-image command
    // which form was sent.
    PersonaliseInfoBlock(image_, card_.mac);
    info_block_mode_ = kInfoBlockPersonalised;
    return true;
  }
  info_block_mode_ = kInfoBlockUnchanged;
  if (!NeedsValidInfoBlock(card_)) return true;
  reason_ = "another hardware (it takes only images with a valid info block)";
  return false;
}

ReplyStatus DeviceUpgrade::SendBlock(std::size_t number) {
  const std::size_t offset = number * kImageBlockSize;
  // The last block may be shorter: with an image of 2.5 blocks, block 2 starts at 2 ×
  // kImageBlockSize and carries the remaining half block.
  const std::size_t length = std::min(kImageBlockSize, image_.size() - offset);
  return channel_.transactions().TransferTransaction(card_.mac, exchange::kImageBlock, password_,
                                                     static_cast<std::uint16_t>(number),
                                                     Slice(ByteView(image_), offset, length));
}

DeviceUpgrade::Outcome DeviceUpgrade::SendBlocks() {
  Status(upgrade_text::kDownloading, StatusPlace::kStatusLineAndRow);
  bool preparing_shown = false;
  std::int64_t accepted = 0;
  if (hooks_.progress) hooks_.progress(0, false);
  Transferring(true);
  const std::size_t blocks = BlockCount(image_.size());
  for (std::size_t number = 0; number < blocks; ++number) {
    ReplyStatus status = SendBlock(number);
    // Each reply for the same block is handled until one needs no further action, so the reply to
    // a retry or to a resend after the pause is judged again.
    for (bool acting = true; acting;) {
      acting = false;
      if (status == status::kDone) {
        Status(upgrade_text::kDownloading, StatusPlace::kStatusLineAndRow);
      } else if (status == status::kNotReady && !preparing_shown) {
        // Waited for once per run; a later "preparing", even for the block sent again after
        // the wait, falls through as accepted, as the cards expect.
        preparing_shown = true;
        Status(upgrade_text::kPreparing, StatusPlace::kStatusLineAndRow);
        session_.clock().SleepFor(session_.timing().preparing_pause);
        status = SendBlock(number);
        acting = true;
      } else if (status == status::kNoReply || status == status::kRefused) {
        Status(upgrade_text::kAborted, StatusPlace::kStatusLineAndRow);
        reason_ = (status == status::kNoReply ? "no answer to block " : "block refused: ") +
                  std::to_string(number);
        // Abort fails the card. Retry sends the same block again. Ignore checks the password again
        // and, if it is accepted, starts over from identification.
        switch (prompter_.AskAbortRetryIgnore(upgrade_text::kFailed)) {
          case Prompter::Choice::kAbort:
            return Outcome::kFailed;
          case Prompter::Choice::kRetry:
            status = SendBlock(number);
            acting = true;
            break;
          case Prompter::Choice::kIgnore:
            return PasswordAccepted() ? Outcome::kStartAgain : Outcome::kFailed;
        }
      }
    }
    // Counted once the block's replies are handled, including a second not-ready or any other
    // status that none of the branches acts on.
    accepted += static_cast<std::int64_t>(
        std::min(kImageBlockSize, image_.size() - number * kImageBlockSize));
    if (hooks_.progress) hooks_.progress(accepted, false);
  }
  return Outcome::kDone;
}

bool DeviceUpgrade::FinishAndAwaitNotice() {
  Status(upgrade_text::kProgramming, StatusPlace::kRowOnly);
  NoticeBoard& notices = channel_.link().Notices();
  notices.Expect(card_.mac);  // only a notice that answers this image counts
  // The end data carries the checksum of the whole image and the info block mode chosen in
  // PrepareInfoBlock.
  const auto end = EndOfImageData(BlockChecksum(image_), info_block_mode_);
  const ReplyStatus ended =
      channel_.transactions().CommandTransaction(card_.mac, exchange::kImageEnd, password_, 0, end);
  // The card has been told that the image is complete, whatever its reply, so transferring ends
  // before the wait.
  Transferring(false);
  // The notice alone decides success; the reply to the end command only adds detail to a failure
  // reason.
  if (notices.WaitFor(card_.mac, session_.timing().notice_wait)) return true;
  const Millis wait = session_.timing().notice_wait;
  reason_ =
      "no notice within " + (wait.count() % 1000 == 0 ? std::to_string(wait.count() / 1000) + " s"
                                                      : std::to_string(wait.count()) + " ms");
  if (ended == status::kNoReply) reason_ += " (no answer to the end of the image)";
  if (ended == status::kRefused) reason_ += " (the end of the image was refused)";
  return false;
}

}  // namespace quillon
