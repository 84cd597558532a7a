// A key script run against a fake QEMU monitor on a real UNIX socket: the commands sent, the waits on the
// report and the console, the screenshots (PNG and text), and how a failed step ends the session.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "BoardSession.h"
#include "BoundedFile.h"
#include "KeyScript.h"
#include "MonitorClient.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

void WriteFile(const fs::path &Path, const std::string &Text, std::ios::openmode Mode = std::ios::trunc) {
  std::ofstream(Path, std::ios::binary | Mode) << Text;
}

std::string Ppm(uint32_t Width, uint32_t Height) {
  std::string File = "P6\n" + std::to_string(Width) + " " + std::to_string(Height) + "\n255\n";
  File.append(size_t{Width} * Height * 3, '\x40');
  return File;
}

// Answers as QEMU's human monitor does: a greeting, then per command line the line editor's echo, the output
// (none when accepted) and the prompt. screendump writes its PPM in two halves, the second a moment later, as
// QEMU's main loop may.
class FakeMonitor {
 public:
  explicit FakeMonitor(const fs::path &SocketPath) {
    mListener = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un Address{};
    Address.sun_family = AF_UNIX;
    std::strncpy(Address.sun_path, SocketPath.c_str(), sizeof(Address.sun_path) - 1);
    EXPECT_EQ(bind(mListener, reinterpret_cast<sockaddr *>(&Address), sizeof(Address)), 0);
    EXPECT_EQ(listen(mListener, 1), 0);
    mThread = std::thread([this] { Serve(); });
  }
  ~FakeMonitor() {
    shutdown(mConnection, SHUT_RDWR);  // ends the reading loop even while the client is still connected
    shutdown(mListener, SHUT_RDWR);
    close(mListener);
    mThread.join();
  }
  void LeaveDumpsHalfWritten() { mHalfDumps = true; }
  std::vector<std::string> Commands() {
    std::lock_guard Lock(mMutex);
    return mCommands;
  }

 private:
  void Serve() {
    int Connection = accept(mListener, nullptr, nullptr);
    if (Connection < 0) return;
    mConnection = Connection;
    Send(Connection, "QEMU 7.2 monitor - type 'help' for more information\r\n(qemu) ");
    std::string Pending;
    char Buffer[256];
    for (ssize_t Count; (Count = recv(Connection, Buffer, sizeof(Buffer), 0)) > 0;) {
      Pending.append(Buffer, static_cast<size_t>(Count));
      for (size_t End; (End = Pending.find('\n')) != std::string::npos; Pending.erase(0, End + 1)) {
        Answer(Connection, Pending.substr(0, End));
      }
    }
    close(Connection);
  }
  void Answer(int Connection, const std::string &Line) {
    {
      std::lock_guard Lock(mMutex);
      mCommands.push_back(Line);
    }
    std::string Output;
    if (Line == "sendkey bogus") Output = "invalid parameter: bogus\r\n";
    if (Line.rfind("screendump ", 0) == 0) {
      std::string Image = Ppm(4, 3), Path = Line.substr(11);
      WriteFile(Path, Image.substr(0, 20));
      if (!mHalfDumps) std::thread([Image, Path] {
        std::this_thread::sleep_for(150ms);
        WriteFile(Path, Image.substr(20), std::ios::app);
      }).detach();
    }
    Send(Connection, "s\x1b[K\x1b[D" + Line + "\x1b[K\r\n" + Output + "(qemu) ");
  }
  static void Send(int Connection, const std::string &Text) { send(Connection, Text.data(), Text.size(), MSG_NOSIGNAL); }

  int mListener = -1;
  std::atomic<int> mConnection = -1;
  std::atomic<bool> mHalfDumps = false;
  std::thread mThread;
  std::mutex mMutex;
  std::vector<std::string> mCommands;
};

class BoardSessionTest : public testing::Test {
 protected:
  void SetUp() override {
    char Template[] = "/tmp/board-session-test.XXXXXX";
    ASSERT_NE(mkdtemp(Template), nullptr);
    mFolder = Template;
    mMonitor = std::make_unique<FakeMonitor>(mFolder / "monitor.sock");
    std::string Error;
    ASSERT_TRUE(mClient.Connect((mFolder / "monitor.sock").string(), 5, Error)) << Error;
  }
  void TearDown() override {
    mMonitor.reset();
    fs::remove_all(mFolder);
  }

  int Run(const std::string &ScriptText) {
    board::KeyScript Script = board::ParseKeyScript(ScriptText);
    EXPECT_TRUE(Script.Errors.empty());
    board::SessionOptions Options{.Work = mFolder.string(), .Shots = (mFolder / "shots").string(),
                                  .KeyGapSeconds = 0, .PollSeconds = 0.02, .DumpWaitSeconds = 3};
    board::BoardSession Session(mClient, Options, [this](const std::string &Line) { mLog.push_back(Line); });
    return Session.Run(Script.Steps);
  }
  // Writes Text to the work folder's file Name after Delay, as the board would while the script waits.
  std::thread WriteLater(const std::string &Name, const std::string &Text, std::chrono::milliseconds Delay) {
    return std::thread([=, this] {
      std::this_thread::sleep_for(Delay);
      WriteFile(mFolder / Name, Text, std::ios::app);
    });
  }
  std::string Read(const fs::path &Path) {
    std::string Error;
    auto Bytes = board::ReadWholeFile(Path.string(), 1 << 20, Error);
    return Bytes ? std::string(Bytes->begin(), Bytes->end()) : "";
  }

  fs::path mFolder;
  std::unique_ptr<FakeMonitor> mMonitor;
  board::MonitorClient mClient;
  std::vector<std::string> mLog;
};

TEST_F(BoardSessionTest, RunsAScriptAgainstTheBoard) {
  std::thread Report = WriteLater("report.txt", "start\nmenu shown\n", 100ms);
  std::thread Serial = WriteLater("serial.log", "\x1b[2J\x1b[01;01HRTC Wake Up\r\n\xb3 Page \xb3", 200ms);
  int Status = Run(
      "wait-report \"menu shown\" 5\n"
      "key down 2\n"
      "type \"A 1\"\n"
      "wait-screen \"RTC Wake Up\" 5\n"
      "screenshot page\n");
  Report.join();
  Serial.join();
  EXPECT_EQ(Status, 0);

  std::string Ppm = (mFolder / "shots" / "page.ppm").string();
  EXPECT_EQ(mMonitor->Commands(), (std::vector<std::string>{"sendkey down", "sendkey down", "sendkey a", "sendkey spc",
                                                            "sendkey 1", "screendump " + Ppm}));
  std::string Png = Read(mFolder / "shots" / "page.png");
  ASSERT_GT(Png.size(), 24u);
  EXPECT_EQ(Png.substr(1, 3), "PNG");
  EXPECT_EQ(Png.substr(16, 8), std::string("\0\0\0\4\0\0\0\3", 8));  // the complete image, not its first half
  EXPECT_FALSE(fs::exists(Ppm));
  EXPECT_EQ(Read(mFolder / "shots" / "page.txt"), "RTC Wake Up\n\u2502 Page \u2502\n");
  ASSERT_EQ(mLog.size(), 5u);
  EXPECT_EQ(mLog[0], "step 1: wait-report menu shown 5 -> ok");
}

TEST_F(BoardSessionTest, AWaitThatTimesOutEndsTheRunWithAScreenshot) {
  WriteFile(mFolder / "serial.log", "Boot Manager");
  int Status = Run("key ret\n\nwait-screen \"RTC Wake Up\" 0.2\nkey esc\n");
  EXPECT_EQ(Status, 1);
  std::vector<std::string> Commands = mMonitor->Commands();
  ASSERT_EQ(Commands.size(), 2u);  // the key after the failed wait is never sent
  EXPECT_EQ(Commands[1], "screendump " + (mFolder / "shots" / "failed-3.ppm").string());
  EXPECT_TRUE(fs::exists(mFolder / "shots" / "failed-3.png"));
  EXPECT_EQ(Read(mFolder / "shots" / "failed-3.txt"), "Boot Manager\n");
  EXPECT_EQ(mLog.back().find("step 3: wait-screen RTC Wake Up 0.2 -> TIMED OUT"), 0u);
}

TEST_F(BoardSessionTest, AWaitOnTheReportSeesOnlyTheReport) {
  WriteFile(mFolder / "serial.log", "menu shown");
  EXPECT_EQ(Run("wait-report \"menu shown\" 0.2\n"), 1);
  EXPECT_TRUE(fs::exists(mFolder / "shots" / "failed-1.png"));
}

TEST_F(BoardSessionTest, AKeyTheMonitorRefusesFailsTheRun) {
  EXPECT_EQ(Run("key bogus\nkey ret\n"), 1);
  EXPECT_EQ(mMonitor->Commands().size(), 2u);  // the refused key, then the failure's screendump
  EXPECT_EQ(mLog[0], "step 1: key bogus -> the monitor refused \"sendkey bogus\": invalid parameter: bogus");
}

TEST_F(BoardSessionTest, WaitQuietNeedsTheConsoleUnchangedForTheWholeTime) {
  WriteFile(mFolder / "serial.log", "still");
  EXPECT_EQ(Run("wait-quiet 0.2 2\n"), 0);

  std::atomic<bool> Stop = false;
  std::thread Writer([&] {
    while (!Stop) {
      WriteFile(mFolder / "serial.log", ".", std::ios::app);
      std::this_thread::sleep_for(30ms);
    }
  });
  int Status = Run("wait-quiet 0.3 0.6\n");
  Stop = true;
  Writer.join();
  EXPECT_EQ(Status, 1);
}

TEST_F(BoardSessionTest, AScreendumpNeverCompletedGivesNoPictureButStillTheText) {
  WriteFile(mFolder / "serial.log", "Menu");
  mMonitor->LeaveDumpsHalfWritten();
  board::SessionOptions Options{.Work = mFolder.string(), .Shots = (mFolder / "shots").string(),
                                .KeyGapSeconds = 0, .PollSeconds = 0.02, .DumpWaitSeconds = 0.3};
  board::BoardSession Session(mClient, Options, [](const std::string &) {});
  std::string Error;
  EXPECT_FALSE(Session.Screenshot("menu", Error));
  EXPECT_EQ(Error, "no complete screendump " + (mFolder / "shots" / "menu.ppm").string() +
                       ": PPM pixels cut short: 9 of 36 bytes");
  EXPECT_FALSE(fs::exists(mFolder / "shots" / "menu.png"));
  EXPECT_FALSE(fs::exists(mFolder / "shots" / "menu.ppm"));
  EXPECT_EQ(Read(mFolder / "shots" / "menu.txt"), "Menu\n");
}

TEST(MonitorClient, AMissingSocketIsAClearErrorAfterTheTimeout) {
  board::MonitorClient Client;
  std::string Error;
  auto Start = std::chrono::steady_clock::now();
  EXPECT_FALSE(Client.Connect("/tmp/board-session-test-no-such.sock", 0.3, Error));
  EXPECT_GE(std::chrono::steady_clock::now() - Start, 300ms);
  EXPECT_EQ(Error.find("cannot connect to the monitor at /tmp/board-session-test-no-such.sock"), 0u);
  EXPECT_FALSE(Client.Command("sendkey ret", Error));
  EXPECT_EQ(Error, "the monitor is not connected");
}

TEST(MonitorClient, ASocketPathTooLongForUnixSocketsIsRefused) {
  board::MonitorClient Client;
  std::string Error;
  EXPECT_FALSE(Client.Connect("/tmp/" + std::string(200, 'x'), 0.1, Error));
  EXPECT_NE(Error.find("longer than"), std::string::npos);
}

}  // namespace
