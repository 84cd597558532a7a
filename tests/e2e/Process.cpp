#include "Process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char **environ;

namespace e2e {
namespace {

// The two ends of a pipe, closed when the owner goes away.
class Pipe {
 public:
  Pipe() {
    if (pipe2(Ends, O_CLOEXEC) != 0) Ends[0] = Ends[1] = -1;
  }
  ~Pipe() {
    CloseReadEnd();
    CloseWriteEnd();
  }
  Pipe(const Pipe &) = delete;
  Pipe &operator=(const Pipe &) = delete;

  bool Valid() const { return Ends[0] >= 0; }
  int ReadEnd() const { return Ends[0]; }
  int WriteEnd() const { return Ends[1]; }
  void CloseReadEnd() { CloseEnd(0); }
  void CloseWriteEnd() { CloseEnd(1); }

 private:
  void CloseEnd(int Index) {
    if (Ends[Index] >= 0) close(Ends[Index]);
    Ends[Index] = -1;
  }
  int Ends[2];
};

std::string ReadToEnd(int Descriptor) {
  std::string Text;
  char Buffer[4096];
  for (;;) {
    ssize_t Count = read(Descriptor, Buffer, sizeof Buffer);
    if (Count > 0) {
      Text.append(Buffer, static_cast<size_t>(Count));
    } else if (Count == 0 || errno != EINTR) {
      return Text;
    }
  }
}

int WaitForExit(pid_t Child) {
  int WaitStatus = 0;
  while (waitpid(Child, &WaitStatus, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (WIFEXITED(WaitStatus)) return WEXITSTATUS(WaitStatus);
  if (WIFSIGNALED(WaitStatus)) return 128 + WTERMSIG(WaitStatus);
  return -1;
}

}  // namespace

ProcessResult RunProcess(const std::vector<std::string> &Argv, bool MergeStandardError) {
  ProcessResult Result;
  Pipe Output;
  if (Argv.empty() || !Output.Valid()) return Result;

  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  posix_spawn_file_actions_addopen(&Actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&Actions, Output.WriteEnd(), STDOUT_FILENO);
  if (MergeStandardError) posix_spawn_file_actions_adddup2(&Actions, Output.WriteEnd(), STDERR_FILENO);

  std::vector<char *> Arguments;
  for (const std::string &Argument : Argv) Arguments.push_back(const_cast<char *>(Argument.c_str()));
  Arguments.push_back(nullptr);

  pid_t Child = 0;
  int SpawnError = posix_spawnp(&Child, Arguments[0], &Actions, nullptr, Arguments.data(), environ);
  posix_spawn_file_actions_destroy(&Actions);
  if (SpawnError != 0) {
    Result.Output = "cannot start " + Argv[0];
    return Result;
  }
  // Our copy of the write end must go, or reading would never see the end of the child's output.
  Output.CloseWriteEnd();
  Result.Output = ReadToEnd(Output.ReadEnd());
  Result.Status = WaitForExit(Child);
  return Result;
}

}  // namespace e2e
