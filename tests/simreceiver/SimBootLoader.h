#pragma once
// The simulated receiver's boot loaders, one for the main board ("[BOOTLOADB]") and one for the
// PIO board ("[BOOTLOADPIOB]"), as the firmware loaders speak to them.
//
// Text commands (CR LF lines):
//   "[BOOTLOADA]PING,BOOT1|BOOT2" -> "[BOOTLOADA]PING,NAV_PROG\r\n": the program hands over; the
//                                    answer goes at the program's rate, then the port runs at
//                                    the boot loader's 57600
//   "[VERSION]BOOT1|BOOT2"        -> "[VERSION]BOOT1, <version>,\r\n"
//   "[VERSION]", "[PIOVERSION]"   -> one line per image the board holds
//   "[PRODUCTINFO]"               -> "[PRODUCTINFO]<product>,<serial number>\r\n"
//   "[RESET]", "[PIORESET]"       -> silence for the reset time, then the program answers again,
//                                    at its own rate
//   "[PORT],<baud>"               -> the program's port changes to that baud, no answer
// Frames: ping, baud (answered at the old baud, then the port changes), set-up, load data (kept in
// the board's memory), CRC check (the loaded range must match the set-up one, every byte of it
// loaded), program flash (working and write replies, and an erase reply from the main board only;
// memory becomes flash), reset (answered, then the program restarts at its own rate). A frame
// whose CRC-16 is wrong gets no answer; an unknown function code is refused with error index 100.
//
// The test can make it stay silent, drop frames of a function, refuse one with an error index or
// fail the CRC check.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tests/simreceiver/SimReceiver.h"

// What the simulated receiver says of its images and itself.
struct SSimBootVersions {
  std::string strBoot1 = "1.1.5";
  std::string strBoot2 = "0.7.3";
  std::string strNav = "VERILON, 01.02.03.04";
  std::string strPioBoot = "\"VERILON 01.02.03.04";
  std::string strPioApp = "\"VERILON 01.02.03.04";
  std::string strProductInfo = "VERILON,11234";
};

class CSimBootLoader {
 public:
  enum Board { MainBoard = 0, PioBoard = 1 };

  // The rate a boot loader that has just taken over runs the serial port at.
  static constexpr int kBootLoaderBaud = 57600;

  // Installs itself as the receiver's command and frame handler. The receiver's rate at that
  // moment is its program's own rate, the one it restarts at after a reset.
  explicit CSimBootLoader(CSimReceiver& receiver, SSimBootVersions versions = SSimBootVersions());
  ~CSimBootLoader();
  CSimBootLoader(const CSimBootLoader&) = delete;
  CSimBootLoader& operator=(const CSimBootLoader&) = delete;

  // How long a reset keeps the receiver silent, on the clock below.
  void SetResetMs(int ms);
  // The milliseconds a reset's silence is measured on (by default the machine's steady clock): a
  // test that moves its loader's clock on gives the receiver the same clock. Called from the
  // receiver's thread.
  void SetClock(std::function<std::int64_t()> nowMs);
  // Answers nothing at all while set.
  void SetSilent(bool silent);
  // The next count frames of the function are received but not answered.
  void DropFrames(std::uint8_t function, int count);
  // The next frame of the function is refused with the error index.
  void RefuseNext(std::uint8_t function, std::uint32_t errorIndex);
  // The CRC check fails ('Bad CRC') while set.
  void SetWrongCrc(bool wrong);

  // Every frame received, whole, in order.
  std::vector<std::string> Frames() const;
  // The function codes of the frames received, in order.
  std::vector<std::uint8_t> Functions() const;
  // The bytes loaded since the board's last set-up, and what its flash holds, by address.
  std::map<std::uint32_t, std::uint8_t> Memory(Board board) const;
  std::map<std::uint32_t, std::uint8_t> Flash(Board board) const;
  // Bytes a frame of the board's name: function, pass, count, address and data.
  static std::string BuildReply(Board board, std::uint8_t function, std::uint8_t status, std::uint32_t address,
                                const std::string& data = {});

 private:
  struct State;
  std::optional<std::string> OnCommand(const std::string& line);
  CSimReceiver::FrameAnswer OnFrame(const std::string& frame);
  // Silent for the reset's time, the port back at the program's rate. Called under the lock.
  void StartReset();

  CSimReceiver& m_receiver;
  std::unique_ptr<State> m_state;
};
