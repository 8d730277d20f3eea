// A directory of its own for one test, removed with it. Unique per process, since ctest runs
// the tests of one executable side by side.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

namespace quillon::testing {

inline std::filesystem::path MakeScratchDirectory(const std::string& prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr) return {};
  return pattern;
}

}  // namespace quillon::testing
