// quillon-cli set CARD [options]: changes the settings its options name and nothing else, with
// the sheet's checks in the sheet's order, then reads the card's block again to verify.
#include <optional>

#include "cli/CardOption.h"
#include "cli/CliContext.h"
#include "cli/Command.h"
#include "cli/JsonReport.h"
#include "cli/PasswordOption.h"
#include "cli/SettingOptions.h"
#include "cli/TerminalPrompter.h"
#include "flows/SettingsFlow.h"

namespace quillon::cli {

namespace {

// Each field stays empty unless its option was given; a given one holds "off" or the port's
// number, as PortCheck accepted it.
struct PortOptions {
  std::optional<std::string> http, https, telnet, ssh;
};

// How a set ends, for the card.
struct SetOutcome {
  // A set counts as failed unless Outcome finds otherwise.
  CardStatus status = CardStatus::kFailed;
  std::string text;  // for people: on standard output when it went well, else on standard error
};

// The level the card reports, and for the older family that it is one: its settings are those
// of level 0.
std::string LevelText(std::uint16_t config_version) {
  std::string text = "configuration level " + std::to_string(config_version);
  // The older-family note is added only when the effective level differs from the level the card
  // reports.
  if (EffectiveLevel(config_version) != config_version) {
    text += ", of the older family, whose settings are those of level 0";
  }
  return text;
}

class SetCommand : public Command {
 public:
  explicit SetCommand(CLI::App& app) {
    subcommand = app.add_subcommand("set", "Change a card's network settings");
    subcommand->add_option("card", card_, kCardHelp)->required()->check(CardNameCheck());
    auto* dhcp = subcommand->add_flag("--dhcp", dhcp_, "Obtain the address by DHCP");
    auto* bootp = subcommand->add_flag("--bootp", bootp_, "Obtain the address by BOOTP");
    auto* fixed = subcommand->add_option("--static", static_, "Use this static IPv4 address")
                      ->check(Ipv4Check());
    // CLI11 refuses any two of --dhcp, --bootp and --static. --mask and --gateway are not excluded
    // here; ChangeIpv4 checks them against the resulting method.
    dhcp->excludes(bootp)->excludes(fixed);
    bootp->excludes(fixed);
    subcommand->add_option("--mask", mask_, "Subnet mask of a static address")->check(Ipv4Check());
    subcommand->add_option("--gateway", gateway_, "Gateway of a static address")
        ->check(Ipv4Check());
    AddPort("--http", ports_.http, "HTTP");
    AddPort("--https", ports_.https, "HTTPS");
    AddPort("--telnet", ports_.telnet, "Telnet");
    AddPort("--ssh", ports_.ssh, "SSH");
    subcommand->add_option("--ipv6", ipv6_method_, "How the card obtains its IPv6 address")
        ->check(
            CLI::IsMember(std::vector<std::string>(kIpv6ModeNames.begin(), kIpv6ModeNames.end())));
    subcommand->add_option("--ipv6-address", ipv6_address_,
                           "Manual IPv6 address, e.g. [2001:db8::21] (brackets added if missing)");
    subcommand->add_option("--ipv6-prefix", ipv6_prefix_, "Manual IPv6 prefix length (1-127)")
        ->check(DigitsCheck());
    subcommand->add_option("--ipv6-gateway", ipv6_gateway_, "Manual IPv6 gateway");
    password_.AddTo(*subcommand);
    subcommand->add_flag("-y,--yes", yes_,
                         "Answer yes to the question whether to take an address in use");
    subcommand->add_flag("--json", json_,
                         "Print the outcome and the changes as JSON (docs/json-contract.md)");
  }

  ExitStatus Run(CliEnvironment& env, const GlobalOptions& global) override;

 private:
  void AddPort(const char* name, std::optional<std::string>& value, const std::string& service) {
    // Each port's help reads like "HTTP port, or off".
    subcommand->add_option(name, value, service + " port, or off")->check(PortCheck());
  }
  bool ChangeIpv4(std::ostream& err, const SettingsFlow& flow, NetworkSettings& s) const;
  bool ChangePorts(std::ostream& err, NetworkSettings& s) const;
  bool ChangeIpv6(std::ostream& err, SheetEntries& entries) const;
  ExitStatus Change(CliEnvironment& env, const GlobalOptions& global, JsonReport& report);
  static SetOutcome Outcome(const SettingsFlow::Applied& applied,
                            const SettingsFlow::Verification* verification);

  std::string card_;
  // The start of a line about the card, and its level in words, once the card is read.
  std::string about_;
  std::string level_;
  bool dhcp_ = false;
  bool bootp_ = false;
  std::optional<std::string> static_;
  std::optional<std::string> mask_, gateway_;
  PortOptions ports_;
  std::optional<std::string> ipv6_method_, ipv6_address_, ipv6_prefix_, ipv6_gateway_;
  PasswordOption password_;
  bool yes_ = false;
  bool json_ = false;
};

// What the IPv4 page would let a person change: the method (BOOTP only where the page offers
// it), and the address, mask and gateway of a static address.
bool SetCommand::ChangeIpv4(std::ostream& err, const SettingsFlow& flow, NetworkSettings& s) const {
  // Refused before anything changes, for cards whose level and firmware do not offer BOOTP.
  if (bootp_ && !BootpOffered(s.level, flow.FirmwareK())) {
    err << about_ << "this card cannot obtain its address by BOOTP\n";
    return false;
  }
  // At most one of these three applies, because CLI11 refuses combinations. Ipv4Check has already
  // accepted the text being parsed.
  if (dhcp_) s.ipv4_mode = ipv4_mode::kDhcp;
  if (bootp_) s.ipv4_mode = ipv4_mode::kBootp;
  if (static_) {
    s.ipv4_mode = ipv4_mode::kStatic;
    s.address = *ParseIpv4Text(*static_);
  }
  if ((mask_ || gateway_) && s.ipv4_mode != ipv4_mode::kStatic) {
    err << about_ << "--mask and --gateway belong to a static address (give --static)\n";
    return false;
  }
  if (mask_) s.mask = *ParseIpv4Text(*mask_);
  if (gateway_) s.gateway = *ParseIpv4Text(*gateway_);
  return true;
}

bool SetCommand::ChangePorts(std::ostream& err, NetworkSettings& s) const {
  struct Port {
    const std::optional<std::string>& option;
    ServicePort& service;
    const char* name;
    bool configurable;
  };
  // HTTP and Telnet depend on the same flag; HTTPS and SSH each depend on whether the card has the
  // service.
  const Port ports[] = {{ports_.http, s.http, "HTTP", s.has_http_telnet},
                        {ports_.telnet, s.telnet, "Telnet", s.has_http_telnet},
                        {ports_.https, s.https, "HTTPS", s.https.exists},
                        {ports_.ssh, s.ssh, "SSH", s.ssh.exists}};
  for (const Port& port : ports) {
    if (!port.option) continue;
    // The first requested port the card lacks stops the whole change. The level is added to the
    // text only when the card lacks the HTTP and Telnet settings.
    if (!port.configurable) {
      err << about_ << "this card has no " << port.name << " setting"
          << (s.has_http_telnet ? "" : " at its " + level_) << '\n';
      return false;
    }
    // "off" only disables the service and leaves its port number as it was; any other text is a
    // number PortCheck accepted.
    port.service.enabled = *port.option != "off";
    if (port.service.enabled) port.service.port = *ParseSerialNumber(*port.option);
  }
  return true;
}

bool SetCommand::ChangeIpv6(std::ostream& err, SheetEntries& entries) const {
  const bool manual_texts = ipv6_address_ || ipv6_prefix_ || ipv6_gateway_;
  // With no IPv6 option given, entries.ipv6 is left untouched.
  if (!ipv6_method_ && !manual_texts) return true;
  NetworkSettings& s = entries.settings;
  if (!s.has_ipv6) {
    err << about_ << "this card has no IPv6 settings (" << level_ << ")\n";
    return false;
  }
  Ipv6Entries ipv6 = Ipv6EntriesOf(s);
  // value_or keeps the card's current method if the name has no index.
  if (ipv6_method_) ipv6.method_index = Ipv6MethodIndex(*ipv6_method_).value_or(ipv6.method_index);
  // Checked against the resulting method, so a card already set to manual takes --ipv6-address
  // without --ipv6 manual.
  if (manual_texts && ipv6.method_index != kIpv6ManualMethod) {
    err << about_
        << "--ipv6-address, --ipv6-prefix and --ipv6-gateway belong to "
           "--ipv6 manual\n";
    return false;
  }
  // Brackets are added if missing, so the address and gateway go to the card bracketed.
  if (ipv6_address_) ipv6.address = Bracketed(*ipv6_address_);
  if (ipv6_prefix_) ipv6.prefix = *ipv6_prefix_;
  if (ipv6_gateway_) ipv6.gateway = Bracketed(*ipv6_gateway_);
  // The IPv6 entries are replaced only when an IPv6 option was given.
  entries.ipv6 = ipv6;
  return true;
}

ExitStatus SetCommand::Run(CliEnvironment& env, const GlobalOptions& global) {
  // The three statuses a set can give the card, counted in the summary.
  JsonReport report(env, json_, "set",
                    {CardStatus::kUnchanged, CardStatus::kChanged, CardStatus::kFailed});
  return report.Finish(Change(env, global, report));
}

ExitStatus SetCommand::Change(CliEnvironment& env, const GlobalOptions& global,
                              JsonReport& report) {
  std::optional<std::string> password;
  if (!password_.Read(env.err, password)) return ExitStatus::kFailed;
  CliContext context(env, global, json_);
  if (!context.Ready()) return ExitStatus::kFailed;
  const std::optional<SearchResult> found = context.Find({CardNameOf(card_)});
  if (!found) {
    report.Missing(context.Missing());
    return ExitStatus::kFailed;
  }
  const FoundDevice& card = found->devices.front();
  // The focus card: later lines that name no card become its error. It is marked failed at once,
  // and "changes" is an empty array, so both are present on every early return.
  Json& entry = report.Card(CardIdentity(card.record, context.AdapterOf(card.record)));
  report.SetStatus(entry, CardStatus::kFailed);
  entry["changes"] = Json::array();

  // yes_ lets the prompter answer yes to the question about an address in use.
  TerminalPrompter terminal(env, password, yes_);
  CardPrompter prompter(terminal, card.Key());
  SettingsFlow flow(context.session(), prompter, card.record);
  if (!flow.Read()) return ExitStatus::kFailed;
  // Kept to compare with the block read back after the write.
  const DeviceConfig before = flow.Config();
  // These must be set before the Change methods run, since every message they write starts with
  // about_ and some end with level_.
  about_ = "quillon-cli: " + card.Key() + ": ";
  level_ = LevelText(before.config_version);
  // Starting from the card's current values, so only the settings the options name differ.
  SheetEntries entries = flow.AsConfigured();
  // The changes are tried in order and stop at the first refusal. Confirm comes last, and only
  // when all three were accepted; a true result from it ends the command as failed.
  if (!ChangeIpv4(env.err, flow, entries.settings) || !ChangePorts(env.err, entries.settings) ||
      !ChangeIpv6(env.err, entries) || flow.Confirm(entries)) {
    return ExitStatus::kFailed;
  }
  const SettingsFlow::Applied applied = flow.Apply(entries);
  std::optional<SettingsFlow::Verification> verification;
  // Verify runs only after an actual write, so an unwritten set has no verification.
  if (applied.written) verification = flow.Verify(applied);
  const SetOutcome outcome = Outcome(applied, verification ? &*verification : nullptr);
  report.SetStatus(entry, outcome.status);
  // "changes" compares the block before the write with the block read back; when the card did not
  // answer the re-read, it stays empty.
  if (verification && verification->answered) {
    entry["changes"] =
        SettingsChanges(CardSettingsJson(before), CardSettingsJson(verification->read));
  }
  // A failure goes to standard error with the prefix, so the report takes it as the card's error;
  // success goes to Text().
  if (outcome.status == CardStatus::kFailed) {
    env.err << "quillon-cli: " << card.Key() << ": " << outcome.text << '\n';
    return ExitStatus::kFailed;
  }
  report.Text() << card.Key() << ": " << outcome.text << '\n';
  return ExitStatus::kOk;
}

SetOutcome SetCommand::Outcome(const SettingsFlow::Applied& applied,
                               const SettingsFlow::Verification* verification) {
  // The checks run in order: nothing written, no answer to the write, write refused, no answer on
  // the re-read, fields differing, and only then verified. Example: differing {"mask", "gateway"}
  // gives "written, but the card reads back otherwise: mask gateway".
  if (!applied.written) {
    return {CardStatus::kUnchanged, "the card's settings are so already; nothing was written"};
  }
  if (applied.write_status == status::kNoReply) {
    return {CardStatus::kFailed, "the card did not answer the write"};
  }
  if (applied.write_status == status::kRefused) {
    return {CardStatus::kFailed, "the card refused the write"};
  }
  if (!verification || !verification->answered) {
    return {CardStatus::kFailed, "written, but the card did not answer when it was read again"};
  }
  if (!verification->differing.empty()) {
    std::string text = "written, but the card reads back otherwise:";
    for (const std::string& name : verification->differing) text += " " + name;
    return {CardStatus::kFailed, text};
  }
  return {CardStatus::kChanged, "written and read back: verified"};
}

}  // namespace

// The returned command owns the storage the parsed options are written into.
std::unique_ptr<Command> AddSetCommand(CLI::App& app) {
  return std::make_unique<SetCommand>(app);
}

}  // namespace quillon::cli
