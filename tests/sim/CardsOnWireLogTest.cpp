/*
 * Checks that log time stamps are ISO 8601 in UTC with milliseconds, by formatting a fixed epoch
 * time plus 7 ms.
 */
#include <gtest/gtest.h>

#include "cardsim/CardsOnWire.h"

namespace quillon {
namespace {

TEST(CardsOnWireLogTest, LinesStartWithTheTimeInUtcToTheMillisecond) {
  using namespace std::chrono;
  const system_clock::time_point time =
      system_clock::time_point(seconds(1797141348)) + milliseconds(7);
  EXPECT_EQ(cardsim::LogTimeStamp(time), "2026-12-13T05:55:48.007Z");
}

}  // namespace
}  // namespace quillon
