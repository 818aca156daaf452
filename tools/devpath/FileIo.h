// The devpath tool's file access: reads that are bounded and refuse what is not a file,
// writes that report every failure with the system's reason, and the replacement of a
// whole file that leaves the old one as it was when anything fails.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <streambuf>
#include <string>
#include <string_view>

namespace devpath {

// Size caps of what the tool reads (README, "Exit status and limits").
// A variable or load option file: firmware keeps a variable to some tens of KiB, and a
// load option is at most 6 bytes, a description, 65,535 bytes of paths and its data.
inline constexpr size_t MaxVariableFileBytes = size_t{1} << 20;
// A binary device path (decode --input): a million nodes of up to 16 bytes.
inline constexpr size_t MaxPathFileBytes = size_t{16} << 20;
// A text or hex on standard input: the hex of the largest binary path, with blanks.
inline constexpr size_t MaxTextInputBytes = size_t{64} << 20;
// One batch request line: the hex of a 65,535-byte node, or escaped parameters.
inline constexpr size_t MaxBatchLineBytes = size_t{1} << 20;

// statfs f_type of efivarfs, where the tool never writes.
inline constexpr long EfivarfsType = 0xde5e81e4;

// The system's reason for an errno value.
std::string SystemReason(int Errno);

// Why a file of type Mode (not a regular file) is refused: "a FIFO, not a regular file".
std::string NotRegularFileReason(mode_t Mode);

// Why Path could not be opened with Errno: "a symbolic link to a missing file" for a
// link whose target is missing (ENOENT says only "no such file"), else the system's reason.
std::string OpenFailureReason(const std::string& Path, int Errno);

// Which inputs a read accepts.
enum class InputKind {
  RegularFile,   // opened without blocking; a FIFO, directory, device or socket is refused
  NotDirectory,  // a file, pipe or device (process substitution, /dev/stdin); a directory is refused
};

// Whether Fd can be read as a stream of bytes: false with "NAME: is a directory" or the
// reason fstat gives.
bool IsReadable(int Fd, const std::string& Name, std::string& Error);

// Reads Fd to its end, at most Cap bytes. Name names the input in messages: "NAME: reason".
// Fails on a directory, a read error or more than Cap bytes, after reading at most Cap + 1.
bool ReadDescriptor(int Fd, const std::string& Name, size_t Cap, std::string& Out, std::string& Error);

// Opens Path read-only and reads it whole as ReadDescriptor does. Messages name Path.
bool ReadFile(const std::string& Path, InputKind Kind, size_t Cap, std::string& Out, std::string& Error);

// Writes all of Data to Fd, through short writes and interrupted calls. False with
// errno set as the failing write left it.
bool WriteDescriptor(int Fd, std::string_view Data);

// Where ReplaceFile asks for the file system type (statfs f_type) of a path or an open
// descriptor; tests give their own. Each returns false with errno set.
struct FileSystemCheck {
  bool (*TypeOfPath)(const char* Path, long& Type);
  bool (*TypeOfDescriptor)(int Fd, long& Type);
};
const FileSystemCheck& SystemFileSystems();

// Writes Data to Path as a whole. Path is followed through symbolic links, and the file
// they end at is the one written:
// - a regular file (or none yet) gets a temporary file in its folder, written, flushed
//   to disk and renamed over it; on any failure the old file stays byte for byte and the
//   temporary file is removed. A replaced file keeps its permission bits; one that
//   the user may not write is refused, although the rename alone would not need it.
// - anything else that exists and is not a directory (a device, a FIFO) is written in place.
// A target on efivarfs, checked on the resolved target and again on the open file, is
// refused. False with one line "cannot write PATH: reason" (or the refusal) in Error.
bool ReplaceFile(const std::string& Path, std::string_view Data, std::string& Error,
                 const FileSystemCheck& Check = SystemFileSystems());

// A stream buffer writing to a descriptor that keeps the errno of its first failed
// write; from then on it writes nothing and every flush fails.
class DescriptorOutput : public std::streambuf {
 public:
  explicit DescriptorOutput(int Fd, size_t BufferSize = 65536);
  bool Failed() const { return FailedErrno != 0; }
  int Errno() const { return FailedErrno; }

 protected:
  int_type overflow(int_type Char) override;
  std::streamsize xsputn(const char* Data, std::streamsize Size) override;
  int sync() override;

 private:
  bool Drain();
  int Fd;
  size_t Limit;  // bytes gathered before a write
  std::string Buffer;
  int FailedErrno = 0;
};

// One line of In without its LF (a last line without LF counts too), of at most Cap
// bytes. A longer line stops after Cap bytes with Long set and the rest unread: the
// caller answers it at once and then drops the rest with SkipLine, so that a line
// without end neither takes all memory nor goes unanswered. False at the end of the input.
bool ReadLine(std::streambuf& In, size_t Cap, std::string& Line, bool& Long);

// Reads and drops In up to its next LF, that included, or to its end.
void SkipLine(std::streambuf& In);

// A stream buffer reading from a descriptor that keeps the errno of a failed read,
// which ends the input.
class DescriptorInput : public std::streambuf {
 public:
  explicit DescriptorInput(int Fd, size_t BufferSize = 65536);
  bool Failed() const { return FailedErrno != 0; }
  int Errno() const { return FailedErrno; }

 protected:
  int_type underflow() override;

 private:
  int Fd;
  std::string Buffer;
  int FailedErrno = 0;
};

// Message text cut to Limit bytes (at a UTF-8 character boundary) with a mark saying so,
// its control characters written ^{XXXX}.
std::string CutMessage(std::string_view Message, size_t Limit = 4096);

}  // namespace devpath
