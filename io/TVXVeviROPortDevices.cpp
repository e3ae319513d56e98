/*
 * Registers one factory for each of three device types, so that a device can be made from its type
 * alone.
 */
#include "io/TVXVeviROPortDevices.h"

#include <memory>

#include "io/TVXVeviRODeviceCOMPort.h"
#include "io/TVXVeviRODeviceEthernet.h"
#include "io/TVXVeviRODevicePollingPort.h"

void RegisterVeviROPortDevices() {
  // The spelled-out return type turns the derived pointer into the base pointer that all three
  // factories share.
  RegisterVeviRODeviceType(DEVICE_TYPE_COM, []() -> std::unique_ptr<CTVXVeviRODevice> {
    return std::make_unique<CTVXVeviRODeviceCOMPort>();
  });
  RegisterVeviRODeviceType(DEVICE_TYPE_POLLING, []() -> std::unique_ptr<CTVXVeviRODevice> {
    return std::make_unique<CTVXVeviRODevicePollingPort>();
  });
  RegisterVeviRODeviceType(DEVICE_TYPE_ETHERNET, []() -> std::unique_ptr<CTVXVeviRODevice> {
    return std::make_unique<CTVXVeviRODeviceEthernet>();
  });
}
