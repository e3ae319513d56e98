// The simulated receiver as a program, for trying the console by hand:
//   simreceiver [--link pty|udp|tcp] [--baud N] [--port-name NAME] [--stream PVT1B,...] [--rate MS]
// It prints the device path (pty) or the 127.0.0.1 port (udp, tcp) and runs until interrupted.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/simreceiver/SimCorvanta.h"
#include "tests/simreceiver/SimReceiver.h"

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

int Usage() {
  std::fprintf(stderr,
               "usage: simreceiver [--link pty|udp|tcp] [--baud N] [--port-name NAME] [--stream NAME,...] "
               "[--rate MS]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  CSimReceiver::Link link = CSimReceiver::Link::Pty;
  SSimReceiverOptions options;
  std::vector<std::string> stream;
  int rateMs = 1000;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) return Usage();
    const std::string value = argv[++i];
    if (arg == "--link") {
      if (value == "pty") link = CSimReceiver::Link::Pty;
      else if (value == "udp") link = CSimReceiver::Link::Udp;
      else if (value == "tcp") link = CSimReceiver::Link::Tcp;
      else return Usage();
    } else if (arg == "--baud") {
      options.nBaud = std::atoi(value.c_str());
    } else if (arg == "--port-name") {
      options.strPortName = value;
    } else if (arg == "--stream") {
      stream = SplitNames(value);
    } else if (arg == "--rate") {
      rateMs = std::atoi(value.c_str());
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
    // Declared first, so that it outlives the receiver that asks it.
    CSimCorvanta corvanta;
    auto sim = CSimReceiver::Create(link, options);
    corvanta.Install(*sim);
    if (link == CSimReceiver::Link::Pty) std::printf("device %s at %d baud\n", sim->DevicePath().c_str(), options.nBaud);
    else std::printf("listening on 127.0.0.1:%u\n", static_cast<unsigned>(sim->Port()));
    std::fflush(stdout);
    if (!stream.empty()) sim->Stream(stream, rateMs);
    int signal = 0;
    sigwait(&signals, &signal);
    std::printf("received %zu bytes, sent %zu bytes\n", sim->Received().size(), sim->SentSize());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "simreceiver: %s\n", e.what());
    return 1;
  }
  return 0;
}
