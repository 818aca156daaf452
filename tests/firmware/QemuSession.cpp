/*
 * Builds a FAT image with command-line tools, runs QEMU as a child process and drives its U-Boot
 * prompt over two pipes. What the guest prints is collected by Pump into one growing Output
 * string, and the steps find their results by searching that string from a remembered offset, so
 * nothing is consumed. Steps run in the order Start, ReachPrompt, then commands, and the trace is
 * read after Stop. A step that fails records its reason through Fail, and Describe joins that
 * reason with the log.
 */
#include "tests/firmware/QemuSession.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#ifndef FIRMWARE_ROM
#error "FIRMWARE_ROM names the U-Boot ROM"
#endif

namespace {
using Clock = std::chrono::steady_clock;

// In a forked child whose standard streams are in place: runs Argv, or says on stderr
// that it cannot and which package cmake/install-deps.sh installs for it.
[[noreturn]] void ExecTool(const std::vector<std::string>& Argv, const char* Package) {
  // The pointers borrow the strings of Argv, and execvp needs the closing null. It returns only on
  // failure, so reaching the message means nothing was started. _exit skips the parent's copied
  // stdio buffers and exit handlers, and status 127 makes RunTool report failure.
  std::vector<char*> Args;
  for (const std::string& Arg : Argv) Args.push_back(const_cast<char*>(Arg.c_str()));
  Args.push_back(nullptr);
  execvp(Args[0], Args.data());
  std::fprintf(stderr, "cannot run %s: %s (cmake/install-deps.sh installs %s)\n", Args[0], std::strerror(errno),
               Package);
  _exit(127);
}

// Runs a tool to its end; its output goes to Output. False when it cannot be started
// or fails.
bool RunTool(const std::vector<std::string>& Argv, std::string& Output) {
  int Pipe[2];
  if (pipe(Pipe) != 0) return false;
  const pid_t Pid = fork();
  if (Pid < 0) return false;
  if (Pid == 0) {
    dup2(Pipe[1], 1);
    dup2(Pipe[1], 2);
    close(Pipe[0]);
    close(Pipe[1]);
    ExecTool(Argv, "it");
  }
  // The parent must drop its own write end, or read would never see end of file. Reading to the
  // end before waitpid also matters: a tool with more output than the pipe holds would block while
  // the parent waited for it.
  close(Pipe[1]);
  char Chunk[4096];
  ssize_t Got;
  while ((Got = read(Pipe[0], Chunk, sizeof(Chunk))) > 0) Output.append(Chunk, static_cast<std::size_t>(Got));
  close(Pipe[0]);
  int Status = 0;
  waitpid(Pid, &Status, 0);
  // A tool killed by a signal counts as failed, as does any non-zero exit status.
  return WIFEXITED(Status) && WEXITSTATUS(Status) == 0;
}

std::string Join(const std::vector<std::string>& Argv) {
  std::string Out;
  for (const std::string& Arg : Argv) Out += (Out.empty() ? "" : " ") + Arg;
  return Out;
}
}  // namespace

QemuSession::QemuSession(const std::string& WorkDir, const std::string& Name) : Dir(WorkDir + "/" + Name) {
  // Errors are ignored here because a constructor has no result to return; a directory that could
  // not be made shows up when mkfs.fat fails in Start.
  std::error_code Ignored;
  std::filesystem::remove_all(Dir, Ignored);
  std::filesystem::create_directories(Dir, Ignored);
  DiskPath = Dir + "/disk.img";
  TracePath = Dir + "/uart-trace.log";
  LogPath = Dir + "/serial.log";
}

QemuSession::~QemuSession() { Stop(); }

// Returns false so that a step can record its reason and leave in one statement. A later failure
// replaces the text; a later success does not clear it.
bool QemuSession::Fail(const std::string& What) {
  Error = What;
  return false;
}

std::string QemuSession::Describe() const {
  return (Error.empty() ? std::string() : "failed step: " + Error + "\n") + "serial log: " + LogPath +
         "\nUART trace: " + TracePath + "\n----- serial log -----\n" + Output + "\n----- end of serial log -----";
}

bool QemuSession::Start(const std::vector<DiskFile>& Files, bool TraceUart) {
  std::string ToolOutput;
  // 8 MiB, FAT without a partition table: U-Boot reads it as virtio 0 directly.
  std::vector<std::string> Make = {"mkfs.fat", "-C", DiskPath, "8192"};
  if (!RunTool(Make, ToolOutput)) return Fail(Join(Make) + ": " + ToolOutput);
  for (const DiskFile& File : Files) {
    std::vector<std::string> Copy = {"mcopy", "-o", "-i", DiskPath, File.HostPath, "::" + File.Name};
    if (!RunTool(Copy, ToolOutput)) return Fail(Join(Copy) + ": " + ToolOutput);
  }
  if (access(FIRMWARE_ROM, R_OK) != 0) {
    return Fail(std::string("no U-Boot ROM at ") + FIRMWARE_ROM + " (cmake/install-deps.sh installs u-boot-qemu)");
  }

  // With -nographic the serial line shares standard input and output with QEMU's monitor unless
  // that is turned off, hence "-monitor none". With -no-reboot a guest reset ends the process,
  // which Pump then sees as end of file.
  std::vector<std::string> Argv = {"qemu-system-x86_64",
                                   "-bios",
                                   FIRMWARE_ROM,
                                   "-nographic",
                                   "-monitor",
                                   "none",
                                   "-no-reboot",
                                   "-m",
                                   "256",
                                   "-accel",
                                   "tcg",
                                   "-drive",
                                   "if=virtio,format=raw,file=" + DiskPath};
  if (TraceUart) {
    Argv.insert(Argv.end(), {"-trace", "serial_read", "-trace", "serial_write", "-D", TracePath});
  }
  int In[2], Out[2];
  if (pipe(In) != 0 || pipe(Out) != 0) return Fail("pipe");
  Child = fork();
  if (Child < 0) return Fail("fork");
  if (Child == 0) {
    dup2(In[0], 0);
    dup2(Out[1], 1);
    dup2(Out[1], 2);
    close(In[0]);
    close(In[1]);
    close(Out[0]);
    close(Out[1]);
    ExecTool(Argv, "qemu-system-x86");
  }
  // Keeping Out[1] open here would hide the guest's exit, since end of file comes only when the
  // last write end is closed.
  close(In[0]);
  close(Out[1]);
  ToGuest = In[1];
  FromGuest = Out[0];
  // Pump reads until the pipe is empty, so the read that finds nothing must return instead of
  // blocking.
  fcntl(FromGuest, F_SETFL, fcntl(FromGuest, F_GETFL) | O_NONBLOCK);
  // Writing to a guest that has exited then makes write fail, which Send reports, instead of
  // killing the test process. The setting holds for the whole process.
  signal(SIGPIPE, SIG_IGN);
  return true;
}

void QemuSession::Pump(int TimeoutMs) {
  if (FromGuest < 0 || Ended) return;
  pollfd Wait{FromGuest, POLLIN, 0};
  if (poll(&Wait, 1, TimeoutMs) <= 0) return;
  char Chunk[65536];
  for (;;) {
    const ssize_t Got = read(FromGuest, Chunk, sizeof(Chunk));
    if (Got > 0) {
      Output.append(Chunk, static_cast<std::size_t>(Got));
      continue;
    }
    // Zero is end of file: the guest's side is closed and no more will come. A negative result is
    // usually just an empty pipe, so the session goes on.
    if (Got == 0) Ended = true;
    break;
  }
}

bool QemuSession::WaitFor(const std::string& Text, std::size_t From, double Seconds, std::size_t* Found) {
  const auto Deadline =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(Seconds));
  for (;;) {
    // The search comes before the checks for end and deadline, so text that arrived with the
    // guest's last output, or in the final slice of waiting, is still found.
    const std::size_t At = Output.find(Text, From);
    if (At != std::string::npos) {
      if (Found != nullptr) *Found = At;
      return true;
    }
    if (Ended) return false;
    const auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - Clock::now()).count();
    if (Left <= 0) return false;
    Pump(static_cast<int>(Left < 50 ? Left : 50));
  }
}

bool QemuSession::Send(const std::string& Text) {
  std::size_t Done = 0;
  while (Done < Text.size()) {
    const ssize_t Put = write(ToGuest, Text.data() + Done, Text.size() - Done);
    if (Put <= 0) return false;
    Done += static_cast<std::size_t>(Put);
  }
  return true;
}

bool QemuSession::ReachPrompt() {
  if (!WaitFor("Hit any key to stop autoboot", 0, 20)) return Fail("the autoboot countdown within 20 s");
  if (!Send(" ")) return Fail("pressing a key at the countdown");
  if (!WaitFor("=> ", 0, 10)) return Fail("the prompt within 10 s of the key press");
  return true;
}

bool QemuSession::Command(const std::string& Line, double Seconds) {
  // Taken before sending, so an earlier run of the same line cannot match. The prompt is then
  // sought only after the echo, which skips the one the line was typed at.
  const std::size_t Before = Output.size();
  if (!Send(Line + "\n")) return Fail("sending \"" + Line + "\"");
  // The echo of the line, then the output up to the next prompt at a line start.
  std::size_t Echo = 0;
  if (!WaitFor(Line, Before, Seconds, &Echo) || !WaitFor("\n=> ", Echo + Line.size(), Seconds)) {
    char Limit[32];
    std::snprintf(Limit, sizeof(Limit), "%g", Seconds);
    return Fail("\"" + Line + "\" and the next prompt within " + Limit + " s");
  }
  return true;
}

bool QemuSession::LoadFromDisk(const std::string& Name) {
  if (!Command("virtio scan", 10)) return false;
  const std::size_t Before = Output.size();
  if (!Command("load virtio 0 ${kernel_addr_r} " + Name, 10)) return false;
  // The prompt returns whether or not the load worked, so success is read from U-Boot's message.
  if (Output.find(" bytes read", Before) == std::string::npos) return Fail("loading " + Name + " from the disk");
  return true;
}

bool QemuSession::BootLoadedImage(double Seconds, int& ExitCode) {
  // Only the ADDR:SIZE form reports the image's own status in $?.
  if (!Command("bootefi ${kernel_addr_r}:${filesize}", Seconds)) return false;
  const std::size_t Before = Output.size();
  if (!Command("echo exit-code=$?.", 5)) return false;
  const std::size_t Echo = Output.find("echo exit-code=$?.", Before);
  // The echoed command itself contains "exit-code=", so the search starts past its 18 characters.
  // For output "exit-code=0." ExitCode becomes 0.
  const std::size_t At = Output.find("exit-code=", Echo + 18);
  if (Echo == std::string::npos || At == std::string::npos ||
      std::sscanf(Output.c_str() + At, "exit-code=%d.", &ExitCode) != 1) {
    return Fail("reading bootefi's result");
  }
  return true;
}

void QemuSession::Stop() {
  if (Child > 0) {
    // SIGTERM lets QEMU flush its trace; a guest that ignores it is killed.
    kill(Child, SIGTERM);
    int Status = 0;
    // Up to 100 tries 20 ms apart, about two seconds. Pumping meanwhile keeps the guest from
    // blocking on a full pipe and saves its last output.
    for (int Tries = 0; Tries < 100; ++Tries) {
      Pump(0);
      if (waitpid(Child, &Status, WNOHANG) == Child) {
        Child = -1;
        break;
      }
      usleep(20000);
    }
    if (Child > 0) {
      kill(Child, SIGKILL);
      waitpid(Child, &Status, 0);
      Child = -1;
    }
  }
  if (ToGuest >= 0) close(ToGuest);
  if (FromGuest >= 0) close(FromGuest);
  // Resetting the descriptors, like Child above, lets the destructor call Stop again after an
  // explicit call; the log is then simply rewritten.
  ToGuest = FromGuest = -1;
  std::ofstream(LogPath, std::ios::binary) << Output;
}

bool QemuSession::ReadTrace(std::vector<UartAccess>& Accesses) {
  std::ifstream In(TracePath);
  if (!In) return Fail("reading the UART trace " + TracePath);
  std::string Line;
  while (std::getline(In, Line)) {
    // serial_read read addr 0x05 val 0x60 / serial_write write addr 0x00 val 0x41
    const bool IsRead = Line.rfind("serial_read ", 0) == 0;
    const bool IsWrite = Line.rfind("serial_write ", 0) == 0;
    // Lines of other kinds are skipped, but a serial line that does not parse fails the whole
    // read, so no access is dropped silently. The first sample above gives {false, 5, 0x60}.
    if (!IsRead && !IsWrite) continue;
    unsigned Register = 0, Value = 0;
    const std::size_t At = Line.find("addr ");
    if (At == std::string::npos || std::sscanf(Line.c_str() + At, "addr 0x%x val 0x%x", &Register, &Value) != 2) {
      return Fail("an unreadable trace line: " + Line);
    }
    Accesses.push_back({IsWrite, Register, Value});
  }
  return true;
}
