// The sequenced scheduler shared by every live core engine and user-record
// layer: made on first demand, gone with its last holder.
#pragma once

#include <memory>

#include "lumora/platform/common/scheduler.hpp"

namespace lumora::search {

std::shared_ptr<common::Scheduler> sharedScheduler();

}  // namespace lumora::search
