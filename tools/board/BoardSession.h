// Runs a key script against a running board: keys and screendumps through QEMU's monitor, waits on the files
// the board writes in its work folder (report.txt from the shim, serial.log from the console).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "KeyScript.h"
#include "MonitorClient.h"
#include "PpmImage.h"

namespace board {

struct SessionOptions {
  std::string Work;   // the run's folder: report.txt, serial.log
  std::string Shots;  // where NAME.png and NAME.txt go
  double KeyGapSeconds = 0.25;   // the form browser polls its input slowly under software emulation
  double PollSeconds = 0.2;
  double DumpWaitSeconds = 10;   // for QEMU's main loop to write a screendump
};

class BoardSession {
 public:
  using LogSink = std::function<void(const std::string &)>;

  BoardSession(MonitorClient &Monitor, SessionOptions Options, LogSink Log);

  // Runs Steps in order. A wait that times out, or a key or screenshot the monitor refuses, ends the run with
  // a screenshot named "failed-<line>" so the failure can be seen. 0 when every step succeeded, else 1.
  int Run(const std::vector<Step> &Steps);

  // NAME.png from the display and NAME.txt from the console; false and Error when the picture could not be made
  // (the text is written either way).
  bool Screenshot(const std::string &Name, std::string &Error);

  std::string Screen() const;  // the console text now

 private:
  bool RunStep(const Step &Current, std::string &Error);
  std::optional<RgbImage> Screendump(const std::string &Ppm, std::string &Error);
  bool WaitFor(const std::function<bool()> &Condition, double TimeoutSeconds) const;
  bool WaitQuiet(double QuietSeconds, double TimeoutSeconds) const;
  bool SendKeys(const std::vector<std::string> &Keys, std::string &Error);
  std::vector<uint8_t> ReadWorkFile(const char *Name) const;
  void Pause(double Seconds) const;

  MonitorClient &mMonitor;
  SessionOptions mOptions;
  LogSink mLog;
};

}  // namespace board
