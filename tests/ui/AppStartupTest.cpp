/*
 * Checks the start-up guards. A SingleInstanceLock refuses a second holder of the same name until
 * the first holder is destroyed, and refuses outright in a directory it cannot use. LockDirectory
 * takes the runtime directory it is given, or falls back to the temporary one when that is empty
 * or null. StartupNotice returns a fixed notice when there is no driver, the driver's own
 * privilege error otherwise, and nothing for a simulated segment.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "app/ProgramInfo.h"
#include "app/SingleInstanceLock.h"
#include "app/StartupNotice.h"
#include "sim/SimulatedSegment.h"

namespace quillon {
namespace {

TEST(SingleInstanceLock, SecondCopyIsRefusedUntilTheFirstEnds) {
  QTemporaryDir directory;
  const std::filesystem::path path = directory.path().toStdString();
  auto first = std::make_unique<SingleInstanceLock>(path);
  ASSERT_TRUE(first->Acquired());
  EXPECT_FALSE(SingleInstanceLock(path).Acquired());
  EXPECT_TRUE(std::filesystem::exists(path / SingleInstanceLock::kName));
  // Destroying the first holder releases the lock, so a fresh instance can acquire it.
  first.reset();
  EXPECT_TRUE(SingleInstanceLock(path).Acquired());
}

// The demo running does not keep the real program from starting, nor the other way round.
TEST(SingleInstanceLock, EachProgramHasItsOwn) {
  QTemporaryDir directory;
  const std::filesystem::path path = directory.path().toStdString();
  const SingleInstanceLock demo(path, std::string(kDemoProgram.lock_name));
  ASSERT_TRUE(demo.Acquired());
  EXPECT_TRUE(SingleInstanceLock(path, std::string(kQuillonProgram.lock_name)).Acquired());
  EXPECT_FALSE(SingleInstanceLock(path, std::string(kDemoProgram.lock_name)).Acquired());
}

TEST(SingleInstanceLock, UnusableDirectoryMeansNoRun) {
  EXPECT_FALSE(SingleInstanceLock("/nonexistent/quillon").Acquired());
}

TEST(SingleInstanceLock, LivesInTheRuntimeDirectoryElseTheTemporaryOne) {
  EXPECT_EQ(LockDirectory("/run/user/1000"), std::filesystem::path("/run/user/1000"));
  EXPECT_EQ(LockDirectory(""), std::filesystem::temp_directory_path());
  EXPECT_EQ(LockDirectory(nullptr), std::filesystem::temp_directory_path());
}

// Fails CheckPrivilege with a permission error, so StartupNotice must pass that error's message
// through.
class PrivilegeLackingDriver : public NoAdapterDriver {
 public:
  DriverStatus CheckPrivilege() override {
    return DriverError{"no capture; run as root", OpenFailure::kPermissionDenied};
  }
};

TEST(StartupNotice, SaysWhatKeepsTheProgramFromTheAdapters) {
  EXPECT_EQ(StartupNotice(nullptr), std::string(kNoSystemDriverNotice));
  PrivilegeLackingDriver lacking;
  EXPECT_EQ(StartupNotice(&lacking), std::string("no capture; run as root"));
  sim::SimulatedSegment segment;
  EXPECT_EQ(StartupNotice(&segment), std::nullopt);
}

}  // namespace
}  // namespace quillon
