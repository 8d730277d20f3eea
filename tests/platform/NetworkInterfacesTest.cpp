// The reasons read from a sysfs-like directory made for the test.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/NetworkInterfaces.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

// Reason is the expected text; an empty string marks a usable adapter and differs from the nullopt
// given for a name with no directory.
struct InterfaceCase {
  const char* name;
  const char* flags;  // as sysfs gives them
  const char* type;
  const char* reason;
};

class NetworkInterfacesTest : public ::testing::TestWithParam<InterfaceCase> {
 protected:
  // mkdtemp replaces the XXXXXX in place, so the pattern string needs writable storage, which
  // data() gives since C++17. The directory is removed with everything in it when the test ends.
  NetworkInterfacesTest() {
    std::string pattern = (fs::temp_directory_path() / "quillon-net-XXXXXX").string();
    dir = mkdtemp(pattern.data());
  }
  ~NetworkInterfacesTest() override { fs::remove_all(dir); }

  fs::path dir;
};

TEST_P(NetworkInterfacesTest, SaysWhyAnAdapterIsNotSearched) {
  const InterfaceCase& c = GetParam();
  fs::create_directory(dir / c.name);
  std::ofstream(dir / c.name / "flags") << c.flags << '\n';
  std::ofstream(dir / c.name / "type") << c.type << '\n';
  // eth1 differs from eth0 only in the lowest flag bit and is reported down; eth0 yields an empty
  // reason rather than none.
  EXPECT_EQ(UnusableAdapterReason(dir, c.name), std::optional<std::string>(c.reason));
  EXPECT_EQ(UnusableAdapterReason(dir, "absent0"), std::nullopt);
  // A name that leaves the directory through .. gets no reason at all.
  EXPECT_EQ(UnusableAdapterReason(dir, "../x"), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NetworkInterfacesTest,
    ::testing::Values(InterfaceCase{"eth1", "0x1002", "1", "is down"},
                      InterfaceCase{"lo", "0x9", "772", "is a loopback adapter"},
                      InterfaceCase{"wg0", "0x91", "65534", "is not an Ethernet adapter"},
                      InterfaceCase{"eth0", "0x1003", "1", ""}),
    [](const ::testing::TestParamInfo<InterfaceCase>& tested) {
      return std::string(tested.param.name);
    });

}  // namespace
}  // namespace quillon
