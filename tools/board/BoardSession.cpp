#include "BoardSession.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "BoundedFile.h"
#include "PngWriter.h"
#include "PpmImage.h"
#include "TerminalScreen.h"

namespace board {
namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point Start) {
  return std::chrono::duration<double>(Clock::now() - Start).count();
}

bool Contains(const std::vector<uint8_t> &Haystack, const std::string &Needle) {
  return std::search(Haystack.begin(), Haystack.end(), Needle.begin(), Needle.end()) != Haystack.end();
}

// sendkey and screendump print nothing when they succeed; any output is QEMU's complaint (e.g. "invalid parameter").
bool MonitorRefused(const std::string &Output) { return Output.find_first_not_of(" \r\n") != std::string::npos; }

std::string OneLine(std::string Text) {
  Text.erase(Text.find_last_not_of(" \r\n") + 1);
  for (char &Character : Text) {
    if (Character == '\r' || Character == '\n') Character = ' ';
  }
  return Text;
}

}  // namespace

BoardSession::BoardSession(MonitorClient &Monitor, SessionOptions Options, LogSink Log)
    : mMonitor(Monitor), mOptions(std::move(Options)), mLog(std::move(Log)) {
  std::error_code Ignored;
  std::filesystem::create_directories(mOptions.Shots, Ignored);
}

int BoardSession::Run(const std::vector<Step> &Steps) {
  for (const Step &Current : Steps) {
    std::string Error;
    bool Done = RunStep(Current, Error);
    mLog("step " + std::to_string(Current.Line) + ": " + Current.Source + " -> " + (Done ? "ok" : Error));
    if (!Done) {
      std::string ShotError;
      if (!Screenshot("failed-" + std::to_string(Current.Line), ShotError)) mLog(ShotError);
      return 1;
    }
  }
  return 0;
}

bool BoardSession::RunStep(const Step &Current, std::string &Error) {
  switch (Current.Kind) {
    case StepKind::WaitReport:
      if (WaitFor([&] { return Contains(ReadWorkFile("report.txt"), Current.Text); }, Current.Timeout)) return true;
      Error = "TIMED OUT";
      return false;
    case StepKind::WaitScreen:
      if (WaitFor([&] { return Screen().find(Current.Text) != std::string::npos; }, Current.Timeout)) return true;
      Error = "TIMED OUT";
      return false;
    case StepKind::WaitQuiet:
      if (WaitQuiet(Current.Seconds, Current.Timeout)) return true;
      Error = "TIMED OUT";
      return false;
    case StepKind::Sleep:
      Pause(Current.Seconds);
      return true;
    case StepKind::Key:
    case StepKind::Type:
      return SendKeys(Current.Keys, Error);
    case StepKind::Screenshot:
      return Screenshot(Current.Text, Error);
  }
  Error = "unhandled step";
  return false;
}

bool BoardSession::SendKeys(const std::vector<std::string> &Keys, std::string &Error) {
  for (const std::string &Key : Keys) {
    std::string Command = "sendkey " + Key;
    std::optional<std::string> Reply = mMonitor.Command(Command, Error);
    if (!Reply) return false;
    if (MonitorRefused(*Reply)) {
      Error = "the monitor refused \"" + Command + "\": " + OneLine(*Reply);
      return false;
    }
    Pause(mOptions.KeyGapSeconds);
  }
  return true;
}

bool BoardSession::Screenshot(const std::string &Name, std::string &Error) {
  std::filesystem::path Base = std::filesystem::absolute(std::filesystem::path(mOptions.Shots) / Name);
  std::optional<RgbImage> Image = Screendump(Base.string() + ".ppm", Error);
  bool Pictured = Image && WriteFileAtomically(Base.string() + ".png", EncodePng(*Image), Error);
  std::ofstream(Base.string() + ".txt", std::ios::binary | std::ios::trunc) << Screen();
  return Pictured;
}

std::optional<RgbImage> BoardSession::Screendump(const std::string &Ppm, std::string &Error) {
  std::error_code Ignored;
  std::filesystem::remove(Ppm, Ignored);
  std::string Command = "screendump " + Ppm;
  std::optional<std::string> Reply = mMonitor.Command(Command, Error);
  if (!Reply) return std::nullopt;
  if (MonitorRefused(*Reply)) {
    Error = "the monitor refused \"" + Command + "\": " + OneLine(*Reply);
    return std::nullopt;
  }
  // QEMU's main loop writes the dump after the reply: wait until the whole image is there.
  std::optional<RgbImage> Image;
  std::string ParseError;
  WaitFor(
      [&] {
        std::string ReadError;
        std::optional<std::vector<uint8_t>> File = ReadWholeFile(Ppm, kMaxPpmBytes, ReadError);
        if (File) Image = ParsePpm(*File, ParseError);
        return Image.has_value();
      },
      mOptions.DumpWaitSeconds);
  std::filesystem::remove(Ppm, Ignored);
  if (!Image) Error = "no complete screendump " + Ppm + (ParseError.empty() ? "" : ": " + ParseError);
  return Image;
}

std::string BoardSession::Screen() const {
  std::vector<uint8_t> Serial = ReadWorkFile("serial.log");
  return ScreenText(Serial);
}

bool BoardSession::WaitFor(const std::function<bool()> &Condition, double TimeoutSeconds) const {
  Clock::time_point Start = Clock::now();
  while (SecondsSince(Start) < TimeoutSeconds) {
    if (Condition()) return true;
    Pause(mOptions.PollSeconds);
  }
  return Condition();
}

bool BoardSession::WaitQuiet(double QuietSeconds, double TimeoutSeconds) const {
  Clock::time_point Start = Clock::now();
  std::vector<uint8_t> Last = ReadWorkFile("serial.log");
  Clock::time_point Since = Clock::now();
  while (SecondsSince(Start) < TimeoutSeconds) {
    Pause(mOptions.PollSeconds);
    std::vector<uint8_t> Now = ReadWorkFile("serial.log");
    if (Now != Last) {
      Last = std::move(Now);
      Since = Clock::now();
    } else if (SecondsSince(Since) >= QuietSeconds) {
      return true;
    }
  }
  return false;
}

std::vector<uint8_t> BoardSession::ReadWorkFile(const char *Name) const {
  return ReadFileTail((std::filesystem::path(mOptions.Work) / Name).string());
}

void BoardSession::Pause(double Seconds) const {
  std::this_thread::sleep_for(std::chrono::duration<double>(Seconds));
}

}  // namespace board
