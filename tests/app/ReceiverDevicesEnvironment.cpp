// The application's tests open ports as the program does: its receiver devices are registered
// before the first test, as its start-up registers them before any port opens.
#include <gtest/gtest.h>

#include "app/ReceiverLink.h"

namespace {

class CReceiverDevicesEnvironment : public testing::Environment {
 public:
  void SetUp() override { RegisterReceiverDevices(); }
};

[[maybe_unused]] testing::Environment* const g_pReceiverDevices =
    testing::AddGlobalTestEnvironment(new CReceiverDevicesEnvironment);

}  // namespace
