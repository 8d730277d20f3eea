// Changes the cards a plan says are pending, every card at once or at most `parallel` at a time,
// each with the sheet's own write sequence (the password change, the block, the pause) and a
// read-back. A card that fails does not stop the others; a stop request stops starting cards,
// lets those under way finish, and leaves the rest not started.
#pragma once

#include <cstddef>
#include <functional>

#include "fleet/Credentials.h"
#include "fleet/Journal.h"
#include "fleet/Plan.h"

namespace quillon::fleet {

struct ApplyOptions {
  std::size_t parallel = 0;  // 0: every card at once
  const Credentials* credentials = nullptr;
  Journal* journal = nullptr;
  std::string run;
  // Asked before each card starts; true stops starting cards. Called from the workers.
  std::function<bool()> stop;
  // A card has started (its index in the plan), from its worker.
  std::function<void(std::size_t)> started;
};

// Applies `plan` in place: each pending card becomes changed, failed or not started; the others
// keep their status.
void ApplyPlan(Session& session, Plan& plan, const ApplyOptions& options);

}  // namespace quillon::fleet
