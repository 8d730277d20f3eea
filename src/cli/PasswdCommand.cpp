// quillon-cli passwd CARD: sets or removes a card's password, then checks that the card takes
// the new one. Without --new-password-file or --remove it asks twice on a terminal, like passwd.
#include "cli/CardOption.h"
#include "cli/CliContext.h"
#include "cli/Command.h"
#include "cli/JsonReport.h"
#include "cli/PasswordOption.h"
#include "cli/TerminalPrompter.h"
#include "flows/CardName.h"
#include "flows/StandaloneFlows.h"
#include "protocol/DeviceCommands.h"

namespace quillon::cli {

namespace {

class PasswdCommand : public Command {
 public:
  explicit PasswdCommand(CLI::App& app) {
    subcommand = app.add_subcommand("passwd", "Set or remove a card's password");
    subcommand->add_option("card", card_, kCardHelp)->required()->check(CardNameCheck());
    auto* file = subcommand->add_option("--new-password-file", new_password_file_,
                                        "Read the new password from the first line of F");
    auto* remove = subcommand->add_flag("--remove", remove_, "Remove the card's password");
    file->excludes(remove);
    password_.AddTo(*subcommand);
    subcommand->add_flag("--json", json_,
                         "Print the outcome as JSON (docs/json-contract.md); no password in it");
  }

  ExitStatus Run(CliEnvironment& env, const GlobalOptions& global) override {
    JsonReport report(env, json_, "passwd",
                      {CardStatus::kUnchanged, CardStatus::kChanged, CardStatus::kFailed});
    return report.Finish(Change(env, global, report));
  }

 private:
  ExitStatus Change(CliEnvironment& env, const GlobalOptions& global, JsonReport& report) const {
    std::optional<std::string> password;
    if (!password_.Read(env.err, password)) return ExitStatus::kFailed;
    std::optional<std::string> new_password = NewPassword(env);
    if (!new_password) return ExitStatus::kFailed;
    CliContext context(env, global, json_);
    if (!context.Ready()) return ExitStatus::kFailed;
    const std::optional<SearchResult> found = context.Find({CardNameOf(card_)});
    if (!found) {
      report.Missing(context.Missing());
      return ExitStatus::kFailed;
    }
    const FoundDevice& device = found->devices.front();
    const DeviceRecord& card = device.record;
    Json& entry = report.Card(CardIdentity(card, context.AdapterOf(card)));
    report.SetStatus(entry, CardStatus::kFailed);
    entry["changes"] = Json::array();
    if (HoldsAlready(context.session(), device, *new_password)) {
      report.SetStatus(entry, CardStatus::kUnchanged);
      report.Text() << DeviceKey(card.mac)
                    << ": the card's password is so already; nothing was written\n";
      return ExitStatus::kOk;
    }

    TerminalPrompter terminal(env, password, false);
    CardPrompter prompter(terminal, DeviceKey(card.mac));
    SetPasswordFlow flow(context.session(), prompter, card);
    if (!flow.Begin()) {
      if (flow.NoReply()) env.err << "quillon-cli: " << DidNotAnswerText(card.mac) << '\n';
      return ExitStatus::kFailed;
    }
    if (flow.Finish({!remove_, *new_password, *new_password})) return ExitStatus::kFailed;
    if (flow.ChangeStatus() != status::kDone) return ExitStatus::kFailed;
    // The card must now take the new password, and refuse nothing with it.
    Transactions& tx = context.session().ChannelOf(card).transactions();
    if (CheckPassword(tx, card.mac, DevicePassword(*new_password)) != status::kDone) {
      env.err << "quillon-cli: " << DeviceKey(card.mac)
              << ": the card does not take the new password\n";
      return ExitStatus::kFailed;
    }
    report.SetStatus(entry, CardStatus::kChanged);
    entry["changes"].push_back(PasswordChange(device));
    report.Text() << DeviceKey(card.mac) << ": "
                  << (remove_ ? "password removed" : "password changed") << ", verified\n";
    return ExitStatus::kOk;
  }

  // Whether the card holds what is asked already: no password for --remove, or the new one (which
  // it then takes). Unknown, so false, for a card that answered the search but not the reads.
  bool HoldsAlready(Session& session, const FoundDevice& device,
                    const std::string& new_password) const {
    if (!device.answered) return false;
    const bool has_one = device.read_status == status::kRefused;
    if (remove_ || !has_one) return remove_ && !has_one;
    Transactions& tx = session.ChannelOf(device.record).transactions();
    return CheckPassword(tx, device.record.mac, DevicePassword(new_password)) == status::kDone;
  }

  // The password as a change: whether the card had one before (as the search read it), and
  // whether it has none, one, or another one now. Never the texts.
  Json PasswordChange(const FoundDevice& device) const {
    if (!device.answered) return ChangeJson("password", nullptr, remove_ ? "unset" : "set");
    const bool had_one = device.read_status == status::kRefused;
    const char* after = remove_ ? "unset" : (had_one ? "changed" : "set");
    return ChangeJson("password", had_one ? "set" : "unset", after);
  }

  // The new password, checked by the password page's rules before anything is sent.
  std::optional<std::string> NewPassword(CliEnvironment& env) const {
    if (remove_) return std::string();
    std::string text;
    if (!new_password_file_.empty()) {
      if (!ReadFirstLine(env.err, new_password_file_, text)) return std::nullopt;
    } else if (!env.interactive || !env.read_password) {
      env.err << "quillon-cli: give the new password with --new-password-file, or --remove\n";
      return std::nullopt;
    } else {
      const auto first = env.read_password("New password: ");
      const auto again = env.read_password("Retype new password: ");
      if (!first || !again) return std::nullopt;
      if (const CheckResult failure = PasswordEntriesCheck({true, *first, *again})) {
        env.err << "quillon-cli: " << failure->message << '\n';
        return std::nullopt;
      }
      return *first;
    }
    if (const CheckResult failure = PasswordEntriesCheck({true, text, text})) {
      env.err << "quillon-cli: " << failure->message << '\n';
      return std::nullopt;
    }
    return text;
  }

  std::string card_;
  std::string new_password_file_;
  bool remove_ = false;
  PasswordOption password_;
  bool json_ = false;
};

}  // namespace

std::unique_ptr<Command> AddPasswdCommand(CLI::App& app) {
  return std::make_unique<PasswdCommand>(app);
}

}  // namespace quillon::cli
