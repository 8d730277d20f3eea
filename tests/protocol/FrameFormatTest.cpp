/*
 * Builds request, discovery and header frames and checks their byte layout. The layout is the two
 * MAC addresses at 0 and 6, a 10-byte header at 12, a 16-byte password at 22, a big-endian data
 * length at 38 and data from 40 followed by two zero bytes. Further tests check decoding and reply
 * matching, password limits, and the 32-bit byte-sum checksum. They also check that password and
 * factory blocks are sealed with that checksum and decode back, and how serial numbers map onto
 * the lower four bytes of a maker-prefixed MAC address.
 */
#include <gtest/gtest.h>

#include "protocol/Checksum.h"
#include "protocol/DeviceCommands.h"
#include "protocol/DeviceRecord.h"
#include "protocol/FrameFormat.h"

namespace quillon {
namespace {

const MacAddress kOwn{{0x00, 0x11, 0x22, 0x33, 0x44, 0x55}};
const MacAddress kCard{{0x02, 0x4B, 0x51, 0x00, 0x00, 0x2A}};

// The read request's frame is sized for a whole block (298 - 40 - 2 = 256 bytes) while its data
// length field stays zero. Everything after the header is zero.
TEST(FrameFormatTest, QueryForTheWholeBlockIs298BytesWithDataLengthZero) {
  const Bytes frame = BuildRequestFrame(
      kOwn, {kCard, code::kReadConfig, 0, DevicePassword("pw"), {}, kConfigBlockSize});
  ASSERT_EQ(frame.size(), 298u);
  EXPECT_EQ(MacAddress::From(frame, 0), kCard);
  EXPECT_EQ(MacAddress::From(frame, 6), kOwn);
  const Bytes header_bytes(frame.begin() + 12, frame.begin() + 22);
  EXPECT_EQ(header_bytes, (Bytes{0x4D, 0x45, 0x00, 0x01, 0x20, 0x02, 0x00, 0x00, 0x00, 0x00}));
  EXPECT_EQ(FieldText(Slice(ByteView(frame), 22, 16)), "pw");
  EXPECT_EQ(LoadBe16(frame, 38), 0);
  EXPECT_TRUE(std::all_of(frame.begin() + 40, frame.end(), [](Byte b) { return b == 0; }));
}

// 45 = 40 header bytes + 3 data bytes + 2 trailing zeros; the parameter 7 lands at offset 18.
TEST(FrameFormatTest, CommandCarriesItsDataAndTwoZeroBytesAfter) {
  const Bytes data{1, 2, 3};
  const Bytes frame = BuildRequestFrame(kOwn, {kCard, code::kImageBlock, 7, {}, data, 0});
  ASSERT_EQ(frame.size(), 45u);
  EXPECT_EQ(LoadBe16(frame, 18), 7);
  EXPECT_EQ(LoadBe16(frame, 38), 3);
  EXPECT_EQ(Bytes(frame.begin() + 40, frame.end()), (Bytes{1, 2, 3, 0, 0}));
}

// One byte over kMaxRequestData throws rather than building an oversize frame.
TEST(FrameFormatTest, DataThatDoesNotFitOneFrameIsRefused) {
  const Bytes data(frame::kMaxRequestData + 1, 0);
  EXPECT_THROW(BuildRequestFrame(kOwn, {kCard, code::kImageBlock, 0, {}, data, 0}),
               std::invalid_argument);
}

// Discovery goes to the broadcast address and is a fixed 41 bytes, unlike the 40 + data + 2 rule
// for requests.
TEST(FrameFormatTest, DiscoveryRequestIsExactly41Bytes) {
  const Bytes frame = BuildDiscoveryRequest(kOwn);
  ASSERT_EQ(frame.size(), 41u);
  EXPECT_EQ(MacAddress::From(frame, 0), MacAddress::Broadcast());
  EXPECT_EQ(LoadBe16(frame, 14), 1);
  EXPECT_EQ(LoadBe16(frame, 16), 0x1001);
}

TEST(FrameFormatTest, HeaderRoundTrips) {
  FrameHeader header;
  header.code = code::kPasswordReply;
  header.parameter = 0x1234;
  header.status = 2;
  // Fifteen characters is the longest password allowed, so this round trip fills the password
  // field as far as it can go.
  header.SetPassword(DevicePassword("fifteen-chars!!"));
  header.data_length = 24;
  Bytes frame(60, 0);
  header.EncodeTo(frame);
  const auto decoded = FrameHeader::Decode(frame);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->code, header.code);
  EXPECT_EQ(decoded->parameter, 0x1234);
  EXPECT_EQ(decoded->status, 2);
  EXPECT_EQ(decoded->PasswordText(), "fifteen-chars!!");
  EXPECT_EQ(decoded->data_length, 24);
}

// Decoding needs the full 40-byte header (39 fails) and the expected type bytes at 12; 0x08 there
// is rejected.
TEST(FrameFormatTest, HeaderOfARuntOrAForeignTypeIsNotDecoded) {
  EXPECT_FALSE(FrameHeader::Decode(Bytes(39, 0)).has_value());
  Bytes foreign(60, 0);
  foreign[12] = 0x08;
  EXPECT_FALSE(FrameHeader::Decode(foreign).has_value());
}

// IsReply checks the code, version 1 and, when a length is given, that at least that much data
// follows the 40-byte header.
TEST(FrameFormatTest, ReplyTestNeedsVersionOneTheCodeAndTheData) {
  FrameHeader header;
  header.code = code::kConfigReply;
  Bytes reply(40 + 256, 0);
  header.EncodeTo(reply);
  EXPECT_TRUE(IsReply(reply, code::kConfigReply, 256));
  EXPECT_FALSE(IsReply(reply, code::kPasswordReply));
  EXPECT_FALSE(IsReply(Bytes(reply.begin(), reply.end() - 1), code::kConfigReply, 256))
      << "a block cut short is not taken for the block";
  header.version = 2;
  header.EncodeTo(reply);
  EXPECT_FALSE(IsReply(reply, code::kConfigReply, 256));
}

TEST(DevicePasswordTest, FifteenCharactersFitSixteenDoNot) {
  EXPECT_NO_THROW(DevicePassword(std::string(15, 'x')));
  EXPECT_THROW(DevicePassword(std::string(16, 'x')), std::invalid_argument);
  EXPECT_FALSE(DevicePassword::Problem(std::string(16, 'x')).empty());
  // An embedded zero byte is refused, since it would cut the stored text short.
  EXPECT_THROW(DevicePassword(std::string("a\0b", 3)), std::invalid_argument);
}

TEST(ChecksumTest, SumsBytesIntoThirtyTwoBitsWithWrapAround) {
  // 248 × 255 = 63240 = 0xF708.
  EXPECT_EQ(BlockChecksum(Bytes(248, 0xFF)), 0x0000F708u);
  EXPECT_EQ(BlockChecksum(Bytes(248, 0)), 0u);
  // Allocates about 16 MB to reach the exact point where the sum wraps.
  Bytes wraps(16843009, 0xFF);  // 255 x 16843009 = 0xFFFFFFFF
  wraps.push_back(1);
  EXPECT_EQ(BlockChecksum(wraps), 0u);
}

TEST(PasswordBlockTest, CarriesTextAndChecksum) {
  // The block is a 4-byte big-endian checksum followed by a 20-byte text field, so at most 19
  // characters fit; "abc" sums to 0x61 + 0x62 + 0x63 = 294.
  EXPECT_EQ(MakePasswordBlock(""), PasswordBlock{}) << "removing the password sends 24 zeros";
  const PasswordBlock block = MakePasswordBlock("abc");
  EXPECT_EQ(LoadBe32(block, 0), 0x61u + 0x62u + 0x63u);
  EXPECT_EQ(FieldText(Slice(ByteView(block), 4, 20)), "abc");
  EXPECT_TRUE(IsSealed(block));
  EXPECT_NO_THROW(MakePasswordBlock(std::string(19, 'x')));
  EXPECT_THROW(MakePasswordBlock(std::string(20, 'x')), std::invalid_argument);
}

TEST(FactoryBlockTest, HardwareTextOfSixteenCharactersHasNoTerminator) {
  std::array<Byte, 16> hardware{};
  std::fill(hardware.begin(), hardware.end(), 'H');
  // 1358954497 is 0x51000001, so its four bytes become the last four bytes of the MAC.
  const MacAddress mac = SerialNumberMac(1358954497);
  const FactoryBlock block = MakeFactoryBlock(mac, hardware);
  // The block is 28 bytes: the MAC at 4 to 9, two zero bytes, then 16 hardware bytes with no room
  // for a terminator.
  EXPECT_EQ(MacAddress::From(block, 4).ToString(), "02-4B-51-00-00-01");
  EXPECT_EQ(block[10], 0);
  EXPECT_EQ(block[11], 0);
  EXPECT_TRUE(std::all_of(block.begin() + 12, block.end(), [](Byte b) { return b == 'H'; }));
  EXPECT_TRUE(IsSealed(block));
}

struct HardwareFieldCase {
  const char* name;
  std::array<Byte, 16> field;  // as the card's record holds it
  std::string sent;            // the text that goes back, zeros after it
};

class FactoryHardwareFieldTest : public ::testing::TestWithParam<HardwareFieldCase> {};

// Copies the record's text up to its first zero byte and pads with zeros. The FourNumbers case
// shows leading small numbers written as dotted decimals, with the bytes after the fourth dropped.
TEST_P(FactoryHardwareFieldTest, SendsTheTextUpToItsEndPaddedWithZeros) {
  DeviceRecord card;
  card.hardware_version = GetParam().field;
  const std::string& sent = GetParam().sent;
  std::array<Byte, 16> expected{};
  std::copy(sent.begin(), sent.end(), expected.begin());
  EXPECT_EQ(FactoryHardwareField(card), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, FactoryHardwareFieldTest,
    ::testing::Values(HardwareFieldCase{"BytesAfterTheTextsEnd",
                                        {'Q', 'N', '-', '9', '1', '0', '0', 0, 'x', 'y', 'z', 0xFF,
                                         1, 2, 3, 4},
                                        "QN-9100"},
                      HardwareFieldCase{"FourNumbers", {1, 2, 3, 4, 9, 9, 9}, "1.2.3.4"},
                      HardwareFieldCase{"SixteenCharacters",
                                        {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L',
                                         'M', 'N', 'O', 'P'},
                                        "ABCDEFGHIJKLMNOP"}),
    [](const ::testing::TestParamInfo<HardwareFieldCase>& tested) {
      return std::string(tested.param.name);
    });

TEST(FactoryBlockTest, SerialNumbersBecomeTheLowerFourBytes) {
  struct Case {
    std::uint32_t number;
    const char* mac;
  };
  // The number fills bytes 2 to 5 big-endian behind the fixed 02-4B, so 0 and 4294967295 give the
  // two ends of the range.
  for (const Case c : {Case{1358954496, "02-4B-51-00-00-00"}, Case{1358954497, "02-4B-51-00-00-01"},
                       Case{0, "02-4B-00-00-00-00"}, Case{4294967295, "02-4B-FF-FF-FF-FF"}}) {
    EXPECT_EQ(SerialNumberMac(c.number).ToString(), c.mac);
  }
}

TEST(BlockDecodeTest, CardsReadWhatTheProgramWrites) {
  EXPECT_EQ(DecodePasswordBlock(MakePasswordBlock("secret")), "secret");
  EXPECT_EQ(DecodePasswordBlock(MakePasswordBlock("")), "");
  const MacAddress mac = SerialNumberMac(1358954497);
  EXPECT_EQ(DecodeFactoryBlock(MakeFactoryBlock(mac, {})), mac);
}

TEST(BlockDecodeTest, ShortOrUnsealedBlocksAreNothing) {
  PasswordBlock password = MakePasswordBlock("secret");
  // 23 and 27 are one byte short of the 24-byte password and 28-byte factory blocks. Flipping one
  // bit then breaks the seal, and decoding gives nothing.
  EXPECT_FALSE(DecodePasswordBlock(ByteView(password).first(23)));
  password[5] ^= 1;
  EXPECT_FALSE(DecodePasswordBlock(password));
  FactoryBlock factory = MakeFactoryBlock(SerialNumberMac(1), {});
  EXPECT_FALSE(DecodeFactoryBlock(ByteView(factory).first(27)));
  factory[27] ^= 1;
  EXPECT_FALSE(DecodeFactoryBlock(factory));
}

TEST(MakerAddressTest, FactoryRangeAndPrefix) {
  EXPECT_EQ(FactoryRangeText(), "02-4B-51-00-00-00 to 02-4B-51-00-01-FF");
  // Only the first two bytes are checked: 02-4B-00 passes and 02-4C fails.
  EXPECT_TRUE(HasMakerPrefix(*MacAddress::Parse("02-4B-00-00-00-00")));
  EXPECT_FALSE(HasMakerPrefix(*MacAddress::Parse("02-4C-51-00-00-00")));
  // SerialNumberOf ignores the prefix and reads bytes 2 to 5: 0x5100002A = 1358954496 + 42 =
  // 1358954538.
  EXPECT_EQ(SerialNumberOf(*MacAddress::Parse("00-00-51-00-00-2A")), 1358954538U);
}

}  // namespace
}  // namespace quillon
