// A client of QEMU's human monitor on a UNIX socket: one command at a time, each answered by text ending in
// the "(qemu) " prompt. Every wait has a time bound and every reply a size bound.
#pragma once

#include <optional>
#include <string>

namespace board {

inline constexpr size_t kMaxMonitorReply = size_t{1} << 20;

class MonitorClient {
 public:
  MonitorClient() = default;
  MonitorClient(const MonitorClient &) = delete;
  MonitorClient &operator=(const MonitorClient &) = delete;
  ~MonitorClient();

  // Connects to the socket at Path, trying again until TimeoutSeconds pass (QEMU creates the socket a moment
  // after it starts), then reads the greeting up to the first prompt. Later replies wait at most TimeoutSeconds.
  bool Connect(const std::string &Path, double TimeoutSeconds, std::string &Error);

  // Sends one command line and returns its output: QEMU's reply after the echo of the line, up to (without)
  // the next prompt. Empty when the command was accepted silently, as sendkey and screendump are.
  std::optional<std::string> Command(const std::string &Line, std::string &Error);

 private:
  std::optional<std::string> ReadUntilPrompt(std::string &Error);

  int mSocket = -1;
  double mTimeoutSeconds = 30;
};

}  // namespace board
