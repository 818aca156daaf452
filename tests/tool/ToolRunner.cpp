/*
 * Starts the built binary in a child process, connects its standard streams to pipes and turns
 * what comes back into test results. StartTool does the fork and exec for both public runners.
 * RunToolWith feeds the input and collects both outputs in one poll loop, so neither process can
 * block the other on a full pipe, and RunTool is its plain form. ExpectAnswerPerLine instead
 * alternates strictly between one request and one answer. Both runners must close their copies of
 * the child's pipe ends right after the fork, because end of file arrives only when the last copy
 * is closed.
 */
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <initializer_list>

#include "ToolTestSupport.h"

namespace devpath_test {

namespace {

// Forks and runs the devpath binary with Args, its standard input, output and error on
// Streams; the child closes the descriptors in Close (the pipes' ends) and runs InChild
// before it starts the binary.
pid_t StartTool(const std::vector<std::string>& Args, const int (&Streams)[3], std::initializer_list<int> Close,
                const std::function<void()>& InChild = {}) {
  std::vector<std::string> Argv = {DEVPATH_BINARY};
  Argv.insert(Argv.end(), Args.begin(), Args.end());
  std::vector<char*> Pointers;
  // The pointers refer into the strings of Argv, so Argv must not change from here until execv.
  for (std::string& Arg : Argv) Pointers.push_back(Arg.data());
  Pointers.push_back(nullptr);
  const pid_t Child = fork();
  if (Child == 0) {
    for (int Fd = 0; Fd < 3; ++Fd) dup2(Streams[Fd], Fd);
    // Only after dup2, since the list includes the originals. A child that kept the write end of
    // its own input pipe would never see that input end.
    for (int Fd : Close) close(Fd);
    // Runs with the streams already in place, so that it can replace or close descriptors 0 and 1.
    if (InChild) InChild();
    execv(Pointers[0], Pointers.data());
    // _exit skips the exit handlers and buffered output copied from the test process. Status 127
    // means the binary did not start; 126 is a failed setup step in RunToolWith.
    _exit(127);
  }
  return Child;
}

}  // namespace

ToolRun RunTool(const std::vector<std::string>& Args, const std::string& Input) {
  ToolSetup Setup;
  Setup.Input = Input;
  return RunToolWith(Args, Setup);
}

ToolRun RunToolWith(const std::vector<std::string>& Args, const ToolSetup& Setup) {
  const std::string& Input = Setup.InputFile.empty() ? Setup.Input : std::string();
  const bool OutPipe = Setup.OutputFile.empty() && !Setup.CloseOutput;
  ToolRun Run;
  int In[2], Out[2], Err[2];
  if (pipe(In) != 0 || pipe(Out) != 0 || pipe(Err) != 0) {
    ADD_FAILURE() << "pipe failed";
    return Run;
  }
  const pid_t Child = StartTool(Args, {In[0], Out[1], Err[1]}, {In[0], In[1], Out[0], Out[1], Err[0], Err[1]}, [&] {
    if (!Setup.InputFile.empty()) {
      const int File = open(Setup.InputFile.c_str(), O_RDONLY);
      if (File < 0) _exit(126);
      dup2(File, 0);
      close(File);
    }
    if (!Setup.OutputFile.empty()) {
      const int File = open(Setup.OutputFile.c_str(), O_WRONLY);
      if (File < 0) _exit(126);
      dup2(File, 1);
      close(File);
    }
    if (Setup.CloseOutput) close(1);
    // An ignored signal stays ignored across exec, and the parent ignores SIGPIPE from its first
    // run on, so later children inherit that unless it is reset here.
    if (Setup.DefaultSigpipe) signal(SIGPIPE, SIG_DFL);
    if (Setup.FileSizeLimit >= 0) {
      signal(SIGXFSZ, Setup.IgnoreSigxfsz ? SIG_IGN : SIG_DFL);
      const rlimit Limit{static_cast<rlim_t>(Setup.FileSizeLimit), static_cast<rlim_t>(Setup.FileSizeLimit)};
      if (setrlimit(RLIMIT_FSIZE, &Limit) != 0) _exit(126);
    }
    for (const std::string& Variable : Setup.Environment) putenv(const_cast<char*>(Variable.c_str()));
    // Groups go first, because after setuid the process may no longer change them. Without root
    // this step is skipped.
    if (Setup.AsOtherUser && geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) {
      _exit(126);
    }
  });
  close(In[0]);
  close(Out[1]);
  close(Err[1]);
  bool OutOpen = OutPipe && !Setup.CloseOutputPipe;
  if (!OutOpen) close(Out[0]);
  // The tool may exit before it has read all its input; the write then fails with EPIPE instead of
  // killing the test process.
  signal(SIGPIPE, SIG_IGN);
  // A blocking write of a large input could wait for the tool while the tool waits for its output
  // to be read.
  fcntl(In[1], F_SETFL, O_NONBLOCK);
  size_t Written = 0;
  int InFd = In[1];
  if (Input.empty()) {
    close(InFd);
    InFd = -1;
  }
  bool ErrOpen = true;
  while (OutOpen || ErrOpen) {
    // poll skips negative descriptors, so closed streams keep their slots and the indices stay
    // fixed.
    pollfd Fds[3] = {{OutOpen ? Out[0] : -1, POLLIN, 0}, {ErrOpen ? Err[0] : -1, POLLIN, 0}, {InFd, POLLOUT, 0}};
    // The 20 seconds limit each wait without any event, not the whole run.
    if (poll(Fds, 3, 20000) <= 0) {
      ADD_FAILURE() << "devpath did not finish";
      kill(Child, SIGKILL);
      break;
    }
    char Chunk[65536];
    for (int Index = 0; Index < 2; ++Index) {
      // A closed pipe may report POLLHUP without POLLIN; the read then returns 0 and marks the
      // stream finished.
      if (Fds[Index].fd < 0 || (Fds[Index].revents & (POLLIN | POLLHUP)) == 0) continue;
      const ssize_t Got = read(Fds[Index].fd, Chunk, sizeof(Chunk));
      if (Got > 0) {
        (Index == 0 ? Run.Out : Run.Err).append(Chunk, static_cast<size_t>(Got));
      } else {
        (Index == 0 ? OutOpen : ErrOpen) = false;
      }
    }
    if (InFd >= 0 && (Fds[2].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
      const ssize_t Put = write(InFd, Input.data() + Written, Input.size() - Written);
      if (Put > 0) Written += static_cast<size_t>(Put);
      if (Put < 0 || Written == Input.size()) {
        close(InFd);
        InFd = -1;
      }
    }
  }
  if (InFd >= 0) close(InFd);
  if (OutPipe && !Setup.CloseOutputPipe) close(Out[0]);
  close(Err[0]);
  int Status = 0;
  waitpid(Child, &Status, 0);
  // A child ended by a signal, including the SIGKILL above, gives Status -1 and its number in
  // Signal.
  Run.Status = WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
  Run.Signal = WIFSIGNALED(Status) ? WTERMSIG(Status) : 0;
  return Run;
}

void ExpectAnswerPerLine(const std::vector<std::string>& Args,
                         const std::vector<std::pair<std::string, std::string>>& Exchanges, int ExpectedStatus) {
  int In[2], Out[2];
  ASSERT_EQ(pipe(In), 0);
  ASSERT_EQ(pipe(Out), 0);
  const int Null = open("/dev/null", O_WRONLY);
  const pid_t Child = StartTool(Args, {In[0], Out[1], Null}, {In[0], In[1], Out[0], Out[1], Null});
  close(In[0]);
  close(Out[1]);
  close(Null);
  for (const auto& [Request, Response] : Exchanges) {
    ASSERT_EQ(write(In[1], Request.data(), Request.size()), static_cast<ssize_t>(Request.size()));
    std::string Got;
    while (Got.find('\n') == std::string::npos) {
      pollfd Fd{Out[0], POLLIN, 0};
      // A tool that holds its answer back until more input or the end of input runs into this 10
      // second limit.
      ASSERT_GT(poll(&Fd, 1, 10000), 0) << "no response to " << Request;
      char Chunk[256];
      const ssize_t Size = read(Out[0], Chunk, sizeof(Chunk));
      ASSERT_GT(Size, 0);
      Got.append(Chunk, static_cast<size_t>(Size));
    }
    // Got may hold more than one line if the tool wrote too much, and the comparison then fails.
    EXPECT_EQ(Got, Response) << Request;
  }
  // Ends the tool's input; waitpid would otherwise wait for a tool that is still waiting for a
  // line.
  close(In[1]);
  close(Out[0]);
  int Status = 0;
  waitpid(Child, &Status, 0);
  EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == ExpectedStatus);
}

}  // namespace devpath_test
