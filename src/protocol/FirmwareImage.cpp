/*
 * Checks whether a byte buffer can be sent as a firmware image, reads its masked boot version
 * word, and reads, checks or rewrites the card address in its info block at 0xFF00, resealing it
 * after a write. It also counts transfer blocks and packs the 8-byte end-of-image data.
 */
#include "protocol/FirmwareImage.h"

#include "protocol/Checksum.h"

namespace quillon {

namespace {

ByteView InfoBlock(ByteView image) {
  return Slice(image, kImageInfoBlockOffset, kImageInfoBlockSize);
}

}  // namespace

std::string ImageProblem(ByteView image) {
  // The minimum is tested first, so a short image is refused before any fixed offset is read.
  if (image.size() < kMinimumImageSize) {
    return "the image has " + std::to_string(image.size()) +
           " bytes; a firmware image has at least " + std::to_string(kMinimumImageSize) +
           " (its boot version lies at 0xFFE4)";
  }
  if (image.size() > kMaximumImageSize) {
    return "the image has " + std::to_string(image.size()) +
           " bytes; at most 65536 blocks of 1024 bytes can be numbered";
  }
  return {};
}

std::uint32_t MaskedBootWord(ByteView image) {
  // Masking keeps each byte's low nibble: 0x12345678 becomes 0x02040608, so BootVersionOf gives
  // 0x0204 and CompatibilityOf 0x08.
  return LoadBe32(image, kBootVersionWordOffset) & 0x0F0F0F0Fu;
}

bool InfoBlockValid(ByteView image) {
  return IsSealed(InfoBlock(image));
}

void PersonaliseInfoBlock(MutableByteView image, const MacAddress& card) {
  const MutableByteView block = MutableSlice(image, kImageInfoBlockOffset, kImageInfoBlockSize);
  image_info::kCard.Write(block, card);
  SealBlock(block);
}

MacAddress InfoBlockAddress(ByteView image) {
  return image_info::kCard.Read(InfoBlock(image));
}

std::size_t BlockCount(std::size_t image_size) {
  // Rounds up, so 1025 bytes give 2 blocks, 1024 give 1 and 0 give 0.
  return (image_size + kImageBlockSize - 1) / kImageBlockSize;
}

std::array<Byte, 8> EndOfImageData(std::uint32_t image_checksum, std::uint32_t info_block_mode) {
  std::array<Byte, 8> data{};
  StoreBe32(data, 0, image_checksum);
  StoreBe32(data, 4, info_block_mode);
  return data;
}

}  // namespace quillon
