/*
 * Checks the port listing against a throwaway folder tree instead of the machine's own hardware.
 * Each test first shapes that tree through the fixture's helpers, then passes sources_ to
 * ListSerialPorts and compares the returned records with what the tree should yield. SetUp makes a
 * fresh root and TearDown deletes it, so no ports carry over between tests. The checks cover
 * names, numbers and order, sorting into bus kinds, numbers that hold while other ports appear,
 * the open probe, and absent folders.
 */
#include "io/ListSerialPorts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// A fake kernel tree: /sys/class/tty, /sys/devices, /dev and /dev/serial/by-id under a temporary
// folder.
class FakeSerialTree : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "serialtree-XXXXXX").string();
    // mkdtemp replaces the X's inside pattern itself, so root_ can be taken from it only after
    // this call. A failure stops SetUp here, before folders are created relative to an empty root.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    sources_.sysClassTty = root_ / "sys/class/tty";
    sources_.serialById = root_ / "dev/serial/by-id";
    sources_.devDir = root_ / "dev";
    fs::create_directories(sources_.sysClassTty);
    fs::create_directories(sources_.serialById);
  }
  void TearDown() override { fs::remove_all(root_); }

  static void Write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text << "\n";
  }
  // A tty entry whose "device" link points at devicePath (relative to sys/devices); an empty
  // devicePath makes a virtual entry without one. withNode also creates /dev/<name>.
  void AddTty(const std::string& name, const std::string& devicePath, bool withNode = true) {
    const fs::path entry = sources_.sysClassTty / name;
    fs::create_directories(entry);
    if (!devicePath.empty()) {
      const fs::path device = root_ / "sys/devices" / devicePath;
      fs::create_directories(device);
      fs::create_directory_symlink(device, entry / "device");
    }
    // The node is a regular file holding just a newline. That is enough to exist and to be opened
    // read-write by the probe.
    if (withNode) Write(sources_.devDir / name, "");
  }
  // The path must be a parent of the tty's devicePath for the strings to reach that port: a tty at
  // pci0/usb1/1-1/1-1:1.0 belongs to the device at pci0/usb1/1-1. An empty maker or product leaves
  // its file out.
  void AddUsbDevice(const std::string& path, const std::string& maker, const std::string& product) {
    const fs::path dir = root_ / "sys/devices" / path;
    Write(dir / "idVendor", "0403");
    if (!maker.empty()) Write(dir / "manufacturer", maker);
    if (!product.empty()) Write(dir / "product", product);
  }

  fs::path root_;
  SSerialPortSources sources_;
};

TEST_F(FakeSerialTree, ListsUsbAcmBluetoothAndPlainPortsWithWordsNumbersAndOrder) {
  AddTty("ttyS0", "platform/serial8250");
  Write(sources_.sysClassTty / "ttyS0/type", "4");
  AddTty("ttyS1", "platform/serial8250");
  Write(sources_.sysClassTty / "ttyS1/type", "0");  // no UART behind it
  AddUsbDevice("pci0/usb1/1-1", "FTDI", "FT232R USB UART");
  AddTty("ttyUSB0", "pci0/usb1/1-1/1-1:1.0/ttyUSB0");
  // Without maker and product files the words come from the by-id link: usb-Kivo_Receiver_R42-if00
  // is expected as "Kivo Receiver R42".
  AddUsbDevice("pci0/usb1/1-2", "", "");
  AddTty("ttyACM0", "pci0/usb1/1-2/1-2:1.0");
  // The target is relative to the link's own folder, so two steps up from dev/serial/by-id lead to
  // dev/ttyACM0.
  fs::create_symlink("../../ttyACM0", sources_.serialById / "usb-Kivo_Receiver_R42-if00");
  // Two links to one adapter: the first in name order is its stable name.
  fs::create_symlink("../../ttyUSB0", sources_.serialById / "usb-FTDI_FT232R_USB_UART_A1-if00-port0");
  fs::create_symlink("../../ttyUSB0", sources_.serialById / "usb-FTDI_FT232R_USB_UART_A1-if00-port1");
  AddTty("rfcomm0", "");
  AddTty("tty0", "");                    // a virtual console
  AddTty("ttyXR3", "platform/xr");        // a driver outside the fixed blocks
  AddTty("ttyUSB7", "pci0/usb1/1-3", false);  // no device node

  const auto ports = ListSerialPorts(false, sources_);
  const std::string dev = sources_.devDir.string();
  // Eight entries were added; ttyS1, tty0 and ttyUSB7 must drop out. The check is fatal because
  // the loop below uses the position in ports to index the five expected rows.
  ASSERT_EQ(ports.size(), 5u);

  struct Expected {
    std::string node, devPath, friendly, desc;
    bool usb;
    int number;
    std::string stable;
  };
  const std::string byId = sources_.serialById.string();
  // Rows run from the highest port number to the lowest, 801 down to 1, not in the order the
  // entries were added.
  const Expected expected[] = {
      {dev + "/ttyXR3", "SERIAL:" + dev + "/ttyXR3", "Serial port (" + dev + "/ttyXR3)", "Serial port", false, 801, ""},
      {dev + "/rfcomm0", "BLUETOOTH:" + dev + "/rfcomm0", "Bluetooth serial port (" + dev + "/rfcomm0)",
       "Bluetooth serial port", false, 501, ""},
      {dev + "/ttyACM0", "USB:" + dev + "/ttyACM0", "Kivo Receiver R42 (" + dev + "/ttyACM0)", "Kivo Receiver R42",
       true, 301, byId + "/usb-Kivo_Receiver_R42-if00"},
      {dev + "/ttyUSB0", "USB:" + dev + "/ttyUSB0", "FTDI FT232R USB UART (" + dev + "/ttyUSB0)",
       "FTDI FT232R USB UART", true, 101, byId + "/usb-FTDI_FT232R_USB_UART_A1-if00-port0"},
      {dev + "/ttyS0", "SERIAL:" + dev + "/ttyS0", "Serial port (" + dev + "/ttyS0)", "Serial port", false, 1, ""},
  };
  for (std::size_t i = 0; i < ports.size(); ++i) {
    SCOPED_TRACE(expected[i].node);
    EXPECT_EQ(ports[i].strPortName, expected[i].node);
    EXPECT_EQ(ports[i].strDevPath, expected[i].devPath);
    EXPECT_EQ(ports[i].strFriendlyName, expected[i].friendly);
    EXPECT_EQ(ports[i].strPortDesc, expected[i].desc);
    EXPECT_EQ(ports[i].bUsbDevice, expected[i].usb);
    EXPECT_EQ(ports[i].nPortNumber, expected[i].number);
    EXPECT_EQ(ports[i].strStablePath, expected[i].stable);
  }
}

TEST_F(FakeSerialTree, DialogWordsSortPortsIntoTheirKinds) {
  AddTty("ttyS2", "platform/serial8250");
  // No idVendor file exists for this port, yet it must still count as USB.
  AddTty("ttyACM1", "pci0/usb1/1-4/1-4:1.0");
  AddTty("rfcomm3", "");
  int usb = 0, bluetooth = 0, plain = 0;
  for (const SSerInfo& p : ListSerialPorts(false, sources_)) {
    // The words are looked for in the bus word only: the node's folder may be named anything.
    const std::string bus = p.strDevPath.substr(0, p.strDevPath.find(':'));
    const auto has = [&](const char* word) { return bus.find(word) != std::string::npos; };
    if (has("BLUETOOTH") || has("BTH")) ++bluetooth;
    else if (has("USB")) ++usb;
    else if (!has("HSF") && !has("BTPORT")) ++plain;
  }
  EXPECT_EQ(usb, 1);
  EXPECT_EQ(bluetooth, 1);
  EXPECT_EQ(plain, 1);
}

// Numbers must come from the port itself, not from its place in the list: adding ttyUSB0 and ttyS5
// may not shift those of ttyUSB1 and ttyZZ0.
TEST_F(FakeSerialTree, NumbersStayWithTheirPortsWhenOthersComeAndGo) {
  AddTty("ttyUSB1", "pci0/usb1/1-5/1-5:1.0");
  AddTty("ttyZZ0", "platform/zz");
  const auto before = ListSerialPorts(false, sources_);
  AddTty("ttyUSB0", "pci0/usb1/1-6/1-6:1.0");
  AddTty("ttyS5", "platform/serial8250");
  const auto after = ListSerialPorts(false, sources_);
  ASSERT_EQ(before.size(), 2u);
  ASSERT_EQ(after.size(), 4u);
  for (const SSerInfo& b : before) {
    const auto same = std::find_if(after.begin(), after.end(),
                                   [&](const SSerInfo& a) { return a.strPortName == b.strPortName; });
    ASSERT_NE(same, after.end());
    EXPECT_EQ(same->nPortNumber, b.nPortNumber) << b.strPortName;
  }
  // A ttyS number is its digit plus one, so ttyS5 gives 6, the lowest here and therefore last.
  EXPECT_EQ(after.back().nPortNumber, 6);  // ttyS5
  EXPECT_EQ(after.front().nPortNumber, 801);
}

TEST_F(FakeSerialTree, ProbeLeavesOutPortsThatDoNotOpen) {
  AddTty("ttyUSB0", "pci0/usb1/1-1/1-1:1.0");
  AddTty("ttyUSB1", "pci0/usb1/1-2/1-2:1.0", false);
  // A folder stands in for the node because opening one for writing fails even for root, whereas
  // removed file permissions would not stop root.
  fs::create_directories(sources_.devDir / "ttyUSB1");  // a node that cannot be opened read-write
  EXPECT_EQ(ListSerialPorts(false, sources_).size(), 2u);
  const auto probed = ListSerialPorts(true, sources_);
  ASSERT_EQ(probed.size(), 1u);
  EXPECT_EQ(probed[0].strPortName, (sources_.devDir / "ttyUSB0").string());
}

TEST_F(FakeSerialTree, MissingKernelFoldersGiveAnEmptyListAndEmptyTheOtherLists) {
  fs::remove_all(root_ / "sys");
  fs::remove_all(sources_.serialById);
  // Each list starts with one element, so an empty list afterwards proves that the call cleared
  // it.
  std::vector<SSerInfo> ports(1), o1(1), o2(1), o3(1), o4(1);
  EXPECT_NO_THROW(ListSerialPorts(ports, o1, o2, o3, o4, false, sources_));
  EXPECT_TRUE(ports.empty());
  EXPECT_TRUE(o1.empty() && o2.empty() && o3.empty() && o4.empty());
}

}  // namespace
