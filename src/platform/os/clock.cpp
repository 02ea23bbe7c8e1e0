/*
 * Turns the current Env's clock reading into a day number or time.
 */
#include "platform/os/clock.h"

#include "platform/core/date.h"
#include "platform/os/env.h"

namespace qx::os {

std::int32_t today() { return dayOf(Env::current().now()); }

std::int32_t clockNow() { return timeOf(Env::current().now()); }

}  // namespace qx::os
