// One guest of the firmware tests: qemu-system-x86_64 (TCG) running the U-Boot ROM,
// its serial console on the guest's standard input and output, a FAT disk on
// virtio-blk, and optionally QEMU's trace of every UART register access. The session
// drives U-Boot's prompt step by step, each step with its own time limit, and keeps
// everything the guest wrote.
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

struct DiskFile {
  std::string HostPath;
  std::string Name;  // 8.3 name on the FAT disk, such as DEBUGPATH.EFI
};

// One UART register access from QEMU's trace.
struct UartAccess {
  bool IsWrite;
  unsigned Register;  // offset from the UART's base
  unsigned Value;
  bool operator==(const UartAccess&) const = default;
};

class QemuSession {
 public:
  // Files of this session go to WorkDir/Name (created afresh).
  QemuSession(const std::string& WorkDir, const std::string& Name);
  ~QemuSession();
  QemuSession(const QemuSession&) = delete;
  QemuSession& operator=(const QemuSession&) = delete;

  // Writes a FAT disk holding Files and starts the guest on it.
  bool Start(const std::vector<DiskFile>& Files, bool TraceUart);
  // Presses a key at the autoboot countdown and waits for the prompt.
  bool ReachPrompt();
  // Sends Line and waits for the next prompt, at most Seconds.
  bool Command(const std::string& Line, double Seconds);
  // virtio scan, then load NAME from the disk.
  bool LoadFromDisk(const std::string& Name);
  // Starts the loaded image with bootefi ADDR:SIZE and reads the command's result ($?,
  // 0 when the image returned EFI_SUCCESS) into ExitCode.
  bool BootLoadedImage(double Seconds, int& ExitCode);
  // Ends the guest (so that the trace is complete).
  void Stop();

  // Everything the guest wrote to its serial line.
  const std::string& Serial() const { return Output; }
  // The UART trace, read once the guest has stopped.
  bool ReadTrace(std::vector<UartAccess>& Accesses);
  // Why the last step failed, and where the serial log and trace are kept.
  const std::string& Failure() const { return Error; }
  std::string Describe() const;

 private:
  bool WaitFor(const std::string& Text, std::size_t From, double Seconds, std::size_t* Found = nullptr);
  bool Send(const std::string& Text);
  void Pump(int TimeoutMs);
  bool Fail(const std::string& What);

  std::string Dir;
  std::string DiskPath;
  std::string TracePath;
  std::string LogPath;
  pid_t Child = -1;
  int ToGuest = -1;
  int FromGuest = -1;
  bool Ended = false;
  std::string Output;
  std::string Error;
};
