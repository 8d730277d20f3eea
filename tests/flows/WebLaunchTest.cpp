/*
 * Checks WebLaunch, which takes the selected cards in order. For each card it checks the password,
 * reads the settings, and then either opens one address through the RecordingOpener or ends the
 * launch with a chooser of addresses in the report. Add configures a simulated card whose static
 * IPv4 address follows its serial. It returns the LaunchTarget that the last search would have
 * kept, so IPv6 texts come from the target while the addresses and ports come from the card's
 * answers. The fake clock records pauses instead of sleeping.
 */
#include <gtest/gtest.h>

#include "flows/WebLaunch.h"
#include "support/RecordingOpener.h"
#include "support/SimFixture.h"

namespace quillon {
namespace {

using sim::CardBuilder;
using Outcome = LaunchOutcome;

constexpr std::uint16_t kOff = kPortDisabled;

// One selected card: its web ports, its level and the IPv6 texts its last search found.
struct CardShape {
  // The defaults describe a plain card: HTTP on 80, HTTPS on 443, level 32, no IPv6 texts, and it
  // answers.
  std::uint16_t http = 80;
  std::uint16_t https = 443;
  std::uint16_t level = 32;
  const char* ipv6 = "";
  const char* ipv6_second = "";
  bool silent = false;
};

// outcomes lists only the cards the launch reached. opened lists the addresses passed to the
// opener, in order. chooser is the address set expected to end the launch, if any.
struct LaunchCase {
  const char* name;
  std::vector<CardShape> cards;  // card i is 192.168.1.(21 + i)
  std::vector<Outcome> outcomes;
  std::vector<std::string> opened;
  std::optional<WebAddresses> chooser;
};

void PrintTo(const LaunchCase& c, std::ostream* out) {
  *out << c.name;
}

class WebLaunchTest : public testing::SimFixture {
 protected:
  // With the fake clock, the launch pause is recorded in clock.Pauses() instead of being slept.
  WebLaunchTest() { UseFakeClock(); }

  LaunchTarget Add(std::uint32_t serial, const CardShape& shape) {
    CardBuilder builder(serial);
    builder.Level(shape.level)
        .Static(0xC0A80100 + 21 + (serial - kSerial), 0xFFFFFF00, 0xC0A80101)
        .Ports(shape.http, 23, shape.https, 22)
        .Ipv6(4, shape.ipv6, "", 64, "fe80::4b:51ff:fe00:1", shape.ipv6_second);
    sim::CardFaults faults;
    faults.silent = shape.silent;
    builder.Faults(faults);
    cards.push_back(AddCard(builder));
    // What the last search would have kept of the card.
    const DeviceConfig config = DeviceConfig::Decode(builder.Build().config);
    return {cards.back()->Record(),
            {config.config_version, config.LinkLocalText(), config.Ipv6AddressText(),
             config.Ipv6Address2Text()}};
  }

  std::vector<std::shared_ptr<sim::SimulatedCard>> cards;
  RecordingOpener opener;
};

class WebLaunchCases : public WebLaunchTest, public ::testing::WithParamInterface<LaunchCase> {};

TEST_P(WebLaunchCases, OpensCardsInTurnUntilOneEndsTheLaunch) {
  const LaunchCase& c = GetParam();
  std::vector<LaunchTarget> targets;
  for (std::size_t i = 0; i < c.cards.size(); ++i) {
    targets.push_back(Add(kSerial + static_cast<std::uint32_t>(i), c.cards[i]));
  }
  const LaunchReport report = WebLaunch(*session, opener).Run(targets);

  std::vector<Outcome> outcomes;
  for (const CardLaunch& card : report.cards) outcomes.push_back(card.outcome);
  EXPECT_EQ(outcomes, c.outcomes);
  EXPECT_EQ(opener.addresses, c.opened);
  EXPECT_EQ(report.chooser, c.chooser);
  // Cards after the last outcome never got a password check, which shows that the launch stopped
  // there.
  for (std::size_t i = c.outcomes.size(); i < cards.size(); ++i) {
    EXPECT_EQ(cards[i]->RequestCount(code::kCheckPassword), 0) << "card " << i << " is left alone";
  }
}

const CardShape kPlain{};
// Level 33 plus an IPv6 text is what makes a card end the launch with a chooser.
const CardShape kIpv6First{.level = 33, .ipv6 = "[2001:db8::22]"};

// Port 0 and kOff both count as off, and HTTP is preferred over HTTPS. A card with both ports off
// is skipped, even when it has IPv6 texts. A chooser, or a card that does not answer, stops the
// launch. The chooser keeps the card's scheme and port for every family and never offers the
// link-local text.
INSTANTIATE_TEST_SUITE_P(
    Cases, WebLaunchCases,
    ::testing::Values(
        LaunchCase{"HttpWinsOverHttps",
                   {kPlain},
                   {Outcome::kOpened},
                   {"http://192.168.1.21:80/"},
                   std::nullopt},
        LaunchCase{"HttpsWhenHttpIsOff",
                   {{.http = kOff, .https = 443}},
                   {Outcome::kOpened},
                   {"https://192.168.1.21:443/"},
                   std::nullopt},
        LaunchCase{"HttpZeroIsOffToo",
                   {{.http = 0, .https = 8443}},
                   {Outcome::kOpened},
                   {"https://192.168.1.21:8443/"},
                   std::nullopt},
        LaunchCase{"HttpOnTheHighestUsablePort",
                   {{.http = 65534, .https = kOff}},
                   {Outcome::kOpened},
                   {"http://192.168.1.21:65534/"},
                   std::nullopt},
        LaunchCase{"BothOffIsPassedOverSilentlyAndTheNextOpened",
                   {{.http = kOff, .https = 0}, kPlain},
                   {Outcome::kNoWebPort, Outcome::kOpened},
                   {"http://192.168.1.22:80/"},
                   std::nullopt},
        LaunchCase{"TheChooserEndsTheLaunch",
                   {kPlain, kIpv6First, kPlain},
                   {Outcome::kOpened, Outcome::kChooser},
                   {"http://192.168.1.21:80/"},
                   WebAddresses{"http://192.168.1.22:80/", "http://[2001:db8::22]:80/", ""}},
        LaunchCase{"OnlyTheSecondIpv6Address",
                   {{.level = 33, .ipv6_second = "[2001:db8::137]"}},
                   {Outcome::kChooser},
                   {},
                   WebAddresses{"http://192.168.1.21:80/", "", "http://[2001:db8::137]:80/"}},
        LaunchCase{"TheChooserKeepsTheSchemeAndPort",
                   {{.http = kOff,
                     .https = 443,
                     .level = 33,
                     .ipv6 = "[2001:db8::21]",
                     .ipv6_second = "[2001:db8::8021]"}},
                   {Outcome::kChooser},
                   {},
                   WebAddresses{"https://192.168.1.21:443/", "https://[2001:db8::21]:443/",
                                "https://[2001:db8::8021]:443/"}},
        LaunchCase{"Level33WithoutIpv6TextsOpensByIpv4NeverByLinkLocal",
                   {{.level = 33}},
                   {Outcome::kOpened},
                   {"http://192.168.1.21:80/"},
                   std::nullopt},
        LaunchCase{"Ipv6TextsBelowLevel33AreNotOffered",
                   {{.level = 32, .ipv6 = "[2001:db8::21]"}},
                   {Outcome::kOpened},
                   {"http://192.168.1.21:80/"},
                   std::nullopt},
        LaunchCase{"BothOffWithIpv6OffersNothing",
                   {{.http = kOff, .https = kOff, .level = 33, .ipv6 = "[2001:db8::21]"}, kPlain},
                   {Outcome::kNoWebPort, Outcome::kOpened},
                   {"http://192.168.1.22:80/"},
                   std::nullopt},
        LaunchCase{"NoAnswerEndsTheLaunch",
                   {{.silent = true}, kPlain},
                   {Outcome::kNoReply},
                   {},
                   std::nullopt}),
    [](const ::testing::TestParamInfo<LaunchCase>& tested) {
      // Each case is named after its name field, so failures show which case it was.
      return std::string(tested.param.name);
    });

// A card that answers the password check but not the read of its settings: its address is not
// known, so it is passed over and the next card opened.
TEST_F(WebLaunchTest, ACardThatDoesNotAnswerTheReadIsPassedOver) {
  LaunchTarget vanishing = Add(kSerial, kPlain);
  // No simulated card has this MAC, so only the injected password reply answers it, and the read
  // of its settings then goes unanswered.
  vanishing.record.mac = sim::MakerAddress(kSerial + 100);  // no card has this address
  const LaunchTarget next = Add(kSerial + 1, kPlain);
  const std::jthread check_answer = testing::InjectAfterNextSend(
      segment, 0, ReplyFrom(vanishing.record.mac, code::kPasswordReply, status::kRefused));

  const LaunchReport report = WebLaunch(*session, opener).Run({vanishing, next});
  ASSERT_EQ(report.cards.size(), 2u);
  EXPECT_EQ(report.cards[0].outcome, Outcome::kNotRead);
  EXPECT_EQ(opener.addresses, std::vector<std::string>{"http://192.168.1.22:80/"});
}

struct AddressCase {
  const char* name;
  std::uint16_t level;
  std::uint8_t mode;
  const char* expected;
};

class WebAddressRule : public ::testing::TestWithParam<AddressCase> {};

// The launch opens the address the list shows: the one in use for the older family under DHCP.
TEST_P(WebAddressRule, OpensTheAddressTheListShows) {
  DeviceConfig config;
  config.config_version = GetParam().level;
  config.ipv4_mode = GetParam().mode;
  config.ip_address = 0xC0A80115;       // 192.168.1.21, configured
  config.current_address = 0x0A000263;  // 10.0.2.99, leased
  config.http_port = 80;
  const auto addresses = WebAddressesOf(config, {GetParam().level, "", "", ""});
  ASSERT_TRUE(addresses.has_value());
  EXPECT_EQ(addresses->ipv4, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, WebAddressRule,
    ::testing::Values(
        AddressCase{"OlderFamilyUnderDhcp", 800, ipv4_mode::kDhcp, "http://10.0.2.99:80/"},
        AddressCase{"OlderFamilyStatic", 800, ipv4_mode::kStatic, "http://192.168.1.21:80/"},
        AddressCase{"Level751UnderDhcp", 751, ipv4_mode::kDhcp, "http://10.0.2.99:80/"},
        AddressCase{"Level750UnderDhcp", 750, ipv4_mode::kDhcp, "http://192.168.1.21:80/"},
        AddressCase{"Level30UnderDhcp", 30, ipv4_mode::kDhcp, "http://192.168.1.21:80/"}),
    [](const ::testing::TestParamInfo<AddressCase>& tested) {
      return std::string(tested.param.name);
    });

TEST_F(WebLaunchTest, OpenedAddressesArePacedByTheLaunchPause) {
  const LaunchReport report =
      WebLaunch(*session, opener).Run({Add(kSerial, kPlain), Add(kSerial + 1, kPlain)});
  ASSERT_EQ(opener.addresses.size(), 2u);
  // Two opened addresses give one pause, so the pause falls between opens, not before the first
  // one.
  EXPECT_EQ(clock.Pauses(), std::vector<Millis>{timing.launch_pause});

  WebLaunch(*session, opener).OpenInTurn({"http://a.example/", "http://b.example/"});
  ASSERT_EQ(opener.addresses.size(), 4u);
  // OpenInTurn paces in the same way; two more addresses add a single pause to the recorded total.
  EXPECT_EQ(clock.Pauses(), std::vector<Millis>(2, timing.launch_pause));
}

TEST_F(WebLaunchTest, AFailedOpenIsReportedAndTheLaunchGoesOn) {
  opener.result = UrlOpenResult::kNoAssociation;
  const LaunchReport report =
      WebLaunch(*session, opener).Run({Add(kSerial, kPlain), Add(kSerial + 1, kPlain)});
  ASSERT_EQ(report.cards.size(), 2u);
  // The failure is kept on the card's entry, and the second card is still opened.
  EXPECT_EQ(report.cards[0].open_result, UrlOpenResult::kNoAssociation);
  EXPECT_EQ(opener.addresses.size(), 2u);
  // OpenInTurn returns the opener's result, here the same failure.
  EXPECT_EQ(WebLaunch(*session, opener).OpenInTurn({"http://a.example/"}),
            UrlOpenResult::kNoAssociation);
}

}  // namespace
}  // namespace quillon
