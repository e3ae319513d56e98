// The simulated receiver as a program, for trying the console by hand. It plays a whole receiver
// (SimWholeReceiver.h): a moving position under a full sky, its output at the receiver's rates,
// and answers to the console's requests, profiles, firmware and geoid loads.
//
//   simreceiver [--link pty|udp|tcp] [--baud N] [--port-name NAME]
//               [--stream NAME,...] [--rate MS] [--without PART,...]
//
// It says what to enter in the port dialog and runs until interrupted.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/simreceiver/SimWholeReceiver.h"

namespace {

std::vector<std::string> SplitNames(const std::string& text) {
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t comma = text.find(',', start);
    const std::string name = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (!name.empty()) names.push_back(name);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return names;
}

// The usage text: on standard output when asked for, else on standard error with the exit code 2.
int Usage(bool asked = false) {
  std::string parts;
  for (const std::string& part : CSimWholeReceiver::PartNames()) parts += (parts.empty() ? "" : ",") + part;
  std::fprintf(asked ? stdout : stderr,
               "usage: simreceiver [--link pty|udp|tcp] [--baud N] [--port-name NAME]\n"
               "                   [--stream NAME,...] [--rate MS] [--without PART,...]\n"
               "  --link     how the console reaches the receiver: a pseudo-terminal (the default), or\n"
               "             UDP or TCP on 127.0.0.1\n"
               "  --baud     the receiver's serial rate (115200); a console at another rate hears noise\n"
               "  --stream   send only these binary messages unasked (PVT1B,MEAS1B,...), every --rate ms\n"
               "  --without  leave parts out: %s\n",
               parts.c_str());
  return asked ? 0 : 2;
}

bool ReadNumber(const std::string& text, int& value) {
  char* end = nullptr;
  const long number = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || number <= 0 || number > 10000000) return false;
  value = static_cast<int>(number);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  SSimWholeReceiverOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") return Usage(true);
    if (i + 1 >= argc) return Usage();
    const std::string value = argv[++i];
    if (arg == "--link") {
      if (value == "pty") options.link = CSimReceiver::Link::Pty;
      else if (value == "udp") options.link = CSimReceiver::Link::Udp;
      else if (value == "tcp") options.link = CSimReceiver::Link::Tcp;
      else return Usage();
    } else if (arg == "--baud") {
      if (!ReadNumber(value, options.receiver.nBaud)) return Usage();
    } else if (arg == "--port-name") {
      options.receiver.strPortName = value;
    } else if (arg == "--stream") {
      options.stream = SplitNames(value);
    } else if (arg == "--rate") {
      if (!ReadNumber(value, options.nStreamMs)) return Usage();
    } else if (arg == "--without") {
      options.without = SplitNames(value);
    } else {
      return Usage();
    }
  }

  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  try {
    CSimWholeReceiver whole(options);
    CSimReceiver& sim = whole.Receiver();
    if (options.link == CSimReceiver::Link::Pty) {
      std::printf("device %s at %d baud\n", sim.DevicePath().c_str(), options.receiver.nBaud);
      std::printf("In the port dialog: kind COM Port, type %s into the COM Port box, Baud Rate %d, Connect.\n",
                  sim.DevicePath().c_str(), options.receiver.nBaud);
    } else {
      const bool tcp = options.link == CSimReceiver::Link::Tcp;
      std::printf("listening on 127.0.0.1:%u\n", static_cast<unsigned>(sim.Port()));
      std::printf("In the port dialog: kind Ethernet, IP Address 127.0.0.1, Port %u, %s, Connect.\n",
                  static_cast<unsigned>(sim.Port()), tcp ? "TCP 1" : "UDP 1");
    }
    std::printf("Stop with Ctrl+C.\n");
    std::fflush(stdout);
    int signal = 0;
    sigwait(&signals, &signal);
    std::printf("received %zu bytes, sent %zu bytes\n", sim.Received().size(), sim.SentSize());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "simreceiver: %s\n", e.what());
    return 1;
  }
  return 0;
}
