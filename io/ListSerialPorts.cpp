#include "io/ListSerialPorts.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "platform/RegularFile.h"
#include "platform/SerialLine.h"

// How the kernel's serial devices become SSerInfo records.
//
// Source: every entry of /sys/class/tty. An entry is a port when
//   - its name is rfcommN (a bound Bluetooth serial link; the kernel often gives these no parent
//     device), or
//   - it has a "device" link, that is a driver stands behind it (virtual consoles, ptmx and the
//     console have none); for the 8250 family (ttySN) the kernel registers a fixed set of
//     entries whether or not a UART answers, so those count only when their "type" file is
//     missing or reads a UART type other than 0 (no port).
// and its node exists in /dev.
//
// Port name: the node's path, "/dev/" + entry name. Serial devices open it as it is; any other
// path (a pseudo-terminal given by hand) opens as well, it just does not appear in this list.
//
// Kind and the word in the device path (the dialogs look for "USB" and "BLUETOOTH"):
//   ttyUSBN, ttyACMN, or any port with a USB device (a folder holding "idVendor") above its
//   sysfs device            -> "USB:" + port name, bUsbDevice set
//   rfcommN                 -> "BLUETOOTH:" + port name
//   anything else           -> "SERIAL:" + port name
//
// Stable path: the /dev/serial/by-id link that resolves to the node, if any.
//
// Description: for USB ports the USB device's "product" text (with "manufacturer" in front when
// the product does not already start with it), else the /dev/serial/by-id link that points at
// the node ("usb-FTDI_FT232R_USB_UART_A1-if00-port0" reads "FTDI FT232R USB UART A1"), else
// "USB serial port"; "Bluetooth serial port" for rfcomm; "Serial port" for the rest. The friendly
// name is the description followed by " (" + port name + ")".
//
// Numbers: fixed blocks by driver, so a port keeps its number while other ports come and go:
//   ttySN    1 + N       (N < 100:  1..100)
//   ttyUSBN  101 + N     (N < 200:  101..300)
//   ttyACMN  301 + N     (N < 200:  301..500)
//   rfcommN  501 + N     (N < 100:  501..600)
//   ttyAMAN  601 + N     (N < 100:  601..700)
//   every other port, and those beyond their block, take 801 upward in name order; past 998
//   they are left out, as the sort drops every number outside 1..998.

namespace fs = std::filesystem;

namespace {

enum class PortBus { Serial, Usb, Bluetooth };

struct NumberBlock {
  const char* prefix;
  int first;
  int size;
};

constexpr NumberBlock kNumberBlocks[] = {
    {"ttyS", 1, 100}, {"ttyUSB", 101, 200}, {"ttyACM", 301, 200},
    {"rfcomm", 501, 100}, {"ttyAMA", 601, 100},
};
constexpr int kFirstOtherNumber = 801;
constexpr int kLastPortNumber = 998;

// The N of a name that is prefix followed by decimal digits only.
std::optional<int> NumberAfter(const std::string& name, const std::string& prefix) {
  if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
  const char* first = name.data() + prefix.size();
  const char* last = name.data() + name.size();
  if (!std::all_of(first, last, [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  int value = 0;
  const auto [ptr, ec] = std::from_chars(first, last, value);
  if (ec != std::errc() || ptr != last) return std::nullopt;
  return value;
}

std::optional<int> BlockNumber(const std::string& name) {
  for (const NumberBlock& block : kNumberBlocks) {
    if (const auto n = NumberAfter(name, block.prefix); n && *n < block.size) return block.first + *n;
  }
  return std::nullopt;
}

std::string ReadFirstLine(const fs::path& file) {
  // A sysfs attribute is a page at most.
  constexpr std::size_t kAttributeLimit = 4096;
  std::string line;
  if (ReadRegularFile(file.string(), kAttributeLimit, line).Failed()) return {};
  line = line.substr(0, line.find('\n'));
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
  return line;
}

bool Exists(const fs::path& p) {
  std::error_code ec;
  return fs::exists(p, ec);
}

bool IsLinkOrExists(const fs::path& p) {
  std::error_code ec;
  return fs::is_symlink(p, ec) || fs::exists(p, ec);
}

// The USB device folder above a tty's sysfs device, if any.
std::optional<fs::path> UsbDeviceOf(const fs::path& ttyEntry) {
  std::error_code ec;
  fs::path dir = fs::canonical(ttyEntry / "device", ec);
  if (ec) return std::nullopt;
  for (; !dir.empty() && dir != dir.root_path(); dir = dir.parent_path()) {
    if (Exists(dir / "idVendor")) return dir;
  }
  return std::nullopt;
}

// 8250-style entries exist for every possible UART; "type" 0 means none is there.
bool UartPresent(const fs::path& ttyEntry) {
  const fs::path typeFile = ttyEntry / "type";
  if (!Exists(typeFile)) return true;
  const std::string type = ReadFirstLine(typeFile);
  int value = 0;
  const auto [ptr, ec] = std::from_chars(type.data(), type.data() + type.size(), value);
  return ec != std::errc() || value != 0;
}

// "usb-FTDI_FT232R_USB_UART_A1-if00-port0" -> "FTDI FT232R USB UART A1".
std::string DescriptionFromById(std::string name) {
  if (name.rfind("usb-", 0) == 0) name.erase(0, 4);
  if (const auto pos = name.rfind("-if"); pos != std::string::npos && pos > 0) name.erase(pos);
  std::replace(name.begin(), name.end(), '_', ' ');
  return name;
}

// By-id link targets, resolved, to the link (the first in name order when several lead to one
// port).
std::map<fs::path, fs::path> ReadById(const fs::path& byId) {
  std::map<fs::path, fs::path> links;
  std::error_code ec;
  fs::directory_iterator it(byId, ec);
  if (ec) return links;
  std::vector<fs::path> entries;
  for (const auto& entry : it) entries.push_back(entry.path());
  std::sort(entries.begin(), entries.end());
  for (const fs::path& link : entries) {
    std::error_code resolveError;
    const fs::path target = fs::canonical(link, resolveError);
    if (!resolveError) links.emplace(target, link);
  }
  return links;
}

std::string UsbDescription(const fs::path& usbDevice) {
  const std::string product = ReadFirstLine(usbDevice / "product");
  const std::string maker = ReadFirstLine(usbDevice / "manufacturer");
  if (product.empty()) return maker;
  if (maker.empty() || product.rfind(maker, 0) == 0) return product;
  return maker + " " + product;
}

struct Candidate {
  std::string name;
  SSerInfo info;
};

// One record per number from 1 to 998, the first in list order winning, highest number first.
std::vector<SSerInfo> SortAndDeduplicate(const std::vector<SSerInfo>& records) {
  std::vector<SSerInfo> ascending;
  int last = 0;
  for (std::size_t round = 0; round < records.size(); ++round) {
    const SSerInfo* best = nullptr;
    for (const SSerInfo& r : records) {
      if (r.nPortNumber > last && r.nPortNumber <= kLastPortNumber &&
          (best == nullptr || r.nPortNumber < best->nPortNumber))
        best = &r;
    }
    if (best == nullptr) break;
    ascending.push_back(*best);
    last = best->nPortNumber;
  }
  return {ascending.rbegin(), ascending.rend()};
}

}  // namespace

void ListSerialPorts(std::vector<SSerInfo>& ports, std::vector<SSerInfo>& other1,
                     std::vector<SSerInfo>& other2, std::vector<SSerInfo>& other3,
                     std::vector<SSerInfo>& other4, bool probe,
                     const SSerialPortSources& sources) {
  ports.clear();
  other1.clear();
  other2.clear();
  other3.clear();
  other4.clear();

  std::error_code ec;
  if (!fs::exists(sources.sysClassTty, ec)) return;
  fs::directory_iterator it(sources.sysClassTty, ec);
  if (ec) throw std::runtime_error("Could not read " + sources.sysClassTty.string());

  const auto byId = ReadById(sources.serialById);
  std::vector<Candidate> candidates;
  for (const auto& entry : it) {
    const std::string name = entry.path().filename().string();
    const fs::path ttyEntry = entry.path();
    const bool isRfcomm = NumberAfter(name, "rfcomm").has_value();
    if (!isRfcomm && !IsLinkOrExists(ttyEntry / "device")) continue;
    if (NumberAfter(name, "ttyS") && !UartPresent(ttyEntry)) continue;
    const fs::path node = sources.devDir / name;
    if (!Exists(node)) continue;

    SSerInfo info;
    info.strPortName = node.string();
    std::error_code resolveError;
    const auto byIdLink = byId.find(fs::canonical(node, resolveError));
    if (!resolveError && byIdLink != byId.end()) info.strStablePath = byIdLink->second.string();
    const auto usbDevice = isRfcomm ? std::nullopt : UsbDeviceOf(ttyEntry);
    const bool usbName = NumberAfter(name, "ttyUSB") || NumberAfter(name, "ttyACM");
    const PortBus bus = isRfcomm ? PortBus::Bluetooth
                        : (usbName || usbDevice) ? PortBus::Usb
                                                 : PortBus::Serial;
    std::string description;
    switch (bus) {
      case PortBus::Usb: {
        info.strDevPath = "USB:" + info.strPortName;
        info.bUsbDevice = true;
        if (usbDevice) description = UsbDescription(*usbDevice);
        if (description.empty() && !info.strStablePath.empty()) {
          description = DescriptionFromById(fs::path(info.strStablePath).filename().string());
        }
        if (description.empty()) description = "USB serial port";
        break;
      }
      case PortBus::Bluetooth:
        info.strDevPath = "BLUETOOTH:" + info.strPortName;
        description = "Bluetooth serial port";
        break;
      case PortBus::Serial:
        info.strDevPath = "SERIAL:" + info.strPortName;
        description = "Serial port";
        break;
    }
    info.strPortDesc = description;
    info.strFriendlyName = description + " (" + info.strPortName + ")";
    info.nPortNumber = BlockNumber(name).value_or(0);
    candidates.push_back({name, std::move(info)});
  }

  // Ports outside the fixed blocks: numbers from 801 in name order.
  std::sort(candidates.begin(), candidates.end(),
            [](const Candidate& a, const Candidate& b) { return a.name < b.name; });
  int nextOther = kFirstOtherNumber;
  std::vector<SSerInfo> records;
  for (Candidate& c : candidates) {
    if (c.info.nPortNumber == 0) c.info.nPortNumber = nextOther <= kLastPortNumber ? nextOther++ : 0;
    if (probe && !CSerialLine::CanOpen(c.info.strPortName)) continue;
    records.push_back(std::move(c.info));
  }
  ports = SortAndDeduplicate(records);
}

std::vector<SSerInfo> ListSerialPorts(bool probe, const SSerialPortSources& sources) {
  std::vector<SSerInfo> ports, o1, o2, o3, o4;
  ListSerialPorts(ports, o1, o2, o3, o4, probe, sources);
  return ports;
}
