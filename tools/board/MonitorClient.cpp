#include "MonitorClient.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <chrono>
#include <cstring>
#include <string_view>
#include <thread>

namespace board {
namespace {

constexpr std::string_view kPrompt = "(qemu) ";
using Clock = std::chrono::steady_clock;

Clock::time_point DeadlineAfter(double Seconds) {
  return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(Seconds));
}

int MillisecondsUntil(Clock::time_point Deadline) {
  auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - Clock::now()).count();
  return Left < 0 ? 0 : static_cast<int>(std::min<long long>(Left, 1 << 30));
}

}  // namespace

MonitorClient::~MonitorClient() {
  if (mSocket >= 0) close(mSocket);
}

bool MonitorClient::Connect(const std::string &Path, double TimeoutSeconds, std::string &Error) {
  sockaddr_un Address{};
  Address.sun_family = AF_UNIX;
  if (Path.empty() || Path.size() >= sizeof(Address.sun_path)) {
    Error = "monitor socket path \"" + Path + "\" is empty or longer than " +
            std::to_string(sizeof(Address.sun_path) - 1) + " bytes";
    return false;
  }
  std::memcpy(Address.sun_path, Path.c_str(), Path.size() + 1);
  mTimeoutSeconds = TimeoutSeconds;
  Clock::time_point Deadline = DeadlineAfter(TimeoutSeconds);
  for (;;) {
    mSocket = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (mSocket < 0) {
      Error = std::string("socket: ") + std::strerror(errno);
      return false;
    }
    if (connect(mSocket, reinterpret_cast<const sockaddr *>(&Address), sizeof(Address)) == 0) break;
    int Reason = errno;
    close(mSocket);
    mSocket = -1;
    if (Clock::now() >= Deadline) {
      Error = "cannot connect to the monitor at " + Path + ": " + std::strerror(Reason);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return ReadUntilPrompt(Error).has_value();
}

std::optional<std::string> MonitorClient::Command(const std::string &Line, std::string &Error) {
  if (mSocket < 0) {
    Error = "the monitor is not connected";
    return std::nullopt;
  }
  if (Line.find_first_of("\r\n") != std::string::npos) {
    Error = "a monitor command is one line";
    return std::nullopt;
  }
  std::string Text = Line + "\n";
  for (size_t Sent = 0; Sent < Text.size();) {
    ssize_t Count = send(mSocket, Text.data() + Sent, Text.size() - Sent, MSG_NOSIGNAL);
    if (Count < 0 && errno == EINTR) continue;
    if (Count <= 0) {
      Error = std::string("monitor write: ") + std::strerror(errno);
      return std::nullopt;
    }
    Sent += static_cast<size_t>(Count);
  }
  std::optional<std::string> Reply = ReadUntilPrompt(Error);
  if (!Reply) return std::nullopt;
  // The monitor's line editor echoes the command as it redraws the line, ending with CR LF; what follows is
  // the command's own output.
  size_t EchoEnd = Reply->find('\n');
  return EchoEnd == std::string::npos ? std::string() : Reply->substr(EchoEnd + 1);
}

std::optional<std::string> MonitorClient::ReadUntilPrompt(std::string &Error) {
  std::string Reply;
  Clock::time_point Deadline = DeadlineAfter(mTimeoutSeconds);
  while (!std::string_view(Reply).ends_with(kPrompt)) {
    if (Reply.size() > kMaxMonitorReply) {
      Error = "monitor reply longer than " + std::to_string(kMaxMonitorReply) + " bytes without a prompt";
      return std::nullopt;
    }
    pollfd Wait{mSocket, POLLIN, 0};
    int Ready = poll(&Wait, 1, MillisecondsUntil(Deadline));
    if (Ready < 0 && errno == EINTR) continue;
    if (Ready == 0) {
      char Seconds[32];
      std::snprintf(Seconds, sizeof(Seconds), "%g", mTimeoutSeconds);
      Error = std::string("no monitor prompt within ") + Seconds + " s";
      return std::nullopt;
    }
    char Buffer[4096];
    ssize_t Count = Ready < 0 ? -1 : recv(mSocket, Buffer, sizeof(Buffer), 0);
    if (Count < 0 && errno == EINTR) continue;
    if (Count <= 0) {
      Error = Count == 0 ? "the monitor closed the connection" : std::string("monitor read: ") + std::strerror(errno);
      return std::nullopt;
    }
    Reply.append(Buffer, static_cast<size_t>(Count));
  }
  Reply.resize(Reply.size() - kPrompt.size());
  return Reply;
}

}  // namespace board
