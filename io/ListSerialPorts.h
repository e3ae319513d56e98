#pragma once
// The machine's serial ports, as the port dialogs list them.
//
// A port is known by its device path ("/dev/ttyUSB0"): that is what the user picks, what the
// serial devices open and what the connection settings keep. Each record also carries a kernel
// device name that holds the words by which the dialogs tell USB ("USB") and Bluetooth
// ("BLUETOOTH") ports from plain ones, and a number from 1 to 998 that orders the list and keeps
// one record per port. How the kernel's names become records is written down in
// ListSerialPorts.cpp.

#include <filesystem>
#include <string>
#include <vector>

struct SSerInfo {
  // The kernel's name of the port's device, led by its bus word: "USB:", "BLUETOOTH:" or
  // "SERIAL:", then the device path ("USB:/dev/ttyACM0").
  std::string strDevPath;
  // The device path that opens the port ("/dev/ttyUSB0").
  std::string strPortName;
  // A display name: the description followed by the device path in parentheses
  // ("FT232R USB UART (/dev/ttyUSB0)"); the port name when nothing better is known.
  std::string strFriendlyName;
  // The port sits on a USB adapter (ttyUSB, ttyACM).
  bool bUsbDevice = false;
  // The friendly name without its trailing " (...)" part.
  std::string strPortDesc;
  // 1 to 998: the sort key and the port's identity within one list.
  int nPortNumber = 0;
  // The /dev/serial/by-id link that leads to the port, when the system made one: a name that
  // stays with the adapter whichever node it gets ("/dev/serial/by-id/usb-FTDI_..-if00-port0").
  // It opens the same port; empty when there is none.
  std::string strStablePath;
};

// Where the kernel publishes its serial devices. Tests point these at a fake tree.
struct SSerialPortSources {
  std::filesystem::path sysClassTty = "/sys/class/tty";
  std::filesystem::path serialById = "/dev/serial/by-id";
  std::filesystem::path devDir = "/dev";
};

// Fills ports with one record per port number, highest number first, and empties the four other
// lists. With probe set, a port that cannot be opened for reading and writing is left out.
// Missing kernel folders give an empty list; a folder that exists but cannot be read throws
// std::runtime_error with a text naming it.
void ListSerialPorts(std::vector<SSerInfo>& ports, std::vector<SSerInfo>& other1,
                     std::vector<SSerInfo>& other2, std::vector<SSerInfo>& other3,
                     std::vector<SSerInfo>& other4, bool probe,
                     const SSerialPortSources& sources = {});

// The same for callers that need only the port list.
std::vector<SSerInfo> ListSerialPorts(bool probe, const SSerialPortSources& sources = {});
