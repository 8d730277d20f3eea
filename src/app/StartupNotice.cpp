/*
 * Gives a null driver the fixed notice, a failed privilege check its error text, and a passing
 * check nothing.
 */
#include "app/StartupNotice.h"

namespace quillon {

std::optional<std::string> StartupNotice(PacketDriver* driver) {
  if (!driver) return kNoSystemDriverNotice;
  const DriverStatus privilege = driver->CheckPrivilege();
  if (privilege) return std::nullopt;
  return privilege.error().text;
}

}  // namespace quillon
