// The frame every request and reply travels in:
//
//   offset  width  field
//        0      6  destination MAC
//        6      6  source MAC
//       12      2  frame type, the bytes 0x4D 0x45 ("ME")
//       14      2  protocol version, 1
//       16      2  command or reply code
//       18      2  parameter (the firmware block number for 0x3001, else 0)
//       20      2  reply status
//       22     16  password, NUL-terminated
//       38      2  data length (set only when data are sent)
//       40      N  data
//
// Bytes 12 to 39 are the FrameHeader. Every 16-bit field is big-endian.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/Bytes.h"

namespace quillon {

namespace frame {
inline constexpr std::size_t kDestination = 0;
inline constexpr std::size_t kSource = 6;
inline constexpr std::size_t kType = 12;
inline constexpr std::size_t kVersion = 14;
inline constexpr std::size_t kCode = 16;
inline constexpr std::size_t kParameter = 18;
inline constexpr std::size_t kStatus = 20;
inline constexpr std::size_t kPassword = 22;
inline constexpr std::size_t kPasswordSize = 16;
inline constexpr std::size_t kDataLength = 38;
inline constexpr std::size_t kData = 40;

// The program's own frame type, "ME".
inline constexpr std::uint16_t kOwnType = 0x4D45;
inline constexpr Byte kTypeHigh = kOwnType >> 8;
inline constexpr Byte kTypeLow = kOwnType & 0xFF;
// The code of the notice a card sends on its own when it has programmed its flash.
inline constexpr std::uint16_t kNoticeCode = 0x4001;
inline constexpr std::uint16_t kProtocolVersion = 1;

// Requests are built in a buffer of this size and sent with 42 + N bytes.
inline constexpr std::size_t kRequestBufferSize = 1500;
inline constexpr std::size_t kMaxRequestData = kRequestBufferSize - kData - 2;
inline constexpr std::size_t kDiscoveryRequestLength = 41;
// Shortest frame Ethernet carries; replies the simulated cards send are padded to it.
inline constexpr std::size_t kMinimumEthernetFrame = 60;
}  // namespace frame

}  // namespace quillon
