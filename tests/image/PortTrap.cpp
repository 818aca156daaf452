#include "image/PortTrap.h"

#include <signal.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstring>

#include "platform/PortIo.h"

namespace {
constexpr std::size_t MaxRanges = 8;

// The handler's view of the trap. A signal handler has no context argument, so this is
// the one piece of process-wide state; it is written only while no trap is installed.
struct TrapState {
  bool Installed = false;
  CodeRange Ranges[MaxRanges] = {};
  std::size_t RangeCount = 0;
  struct sigaction Previous = {};
  volatile std::size_t Emulated = 0;
  volatile std::size_t WideAccesses = 0;
  volatile uintptr_t LastWideAddress = 0;
};
TrapState Trap;

// Bytes readable at Address within the image's code, 0 outside it.
std::size_t CodeBytesAt(uintptr_t Address) {
  for (std::size_t Index = 0; Index < Trap.RangeCount; ++Index) {
    if (Address >= Trap.Ranges[Index].Begin && Address < Trap.Ranges[Index].End) {
      return Trap.Ranges[Index].End - Address;
    }
  }
  return 0;
}

void Say(const char* Text) {
  const ssize_t Ignored = write(STDERR_FILENO, Text, std::strlen(Text));
  (void)Ignored;
}

// Not ours: put the earlier handler back and return, so the instruction faults again
// and that handler (the sanitizer's report, or the default core dump) sees it.
void PassOn(const char* Why) {
  Say("port trap: ");
  Say(Why);
  Say("; passing the fault on\n");
  sigaction(SIGSEGV, &Trap.Previous, nullptr);
  Trap.Installed = false;
}

void OnFault(int, siginfo_t* Info, void* Context) {
  auto* Machine = static_cast<ucontext_t*>(Context);
  greg_t& Rip = Machine->uc_mcontext.gregs[REG_RIP];
  greg_t& Rax = Machine->uc_mcontext.gregs[REG_RAX];
  const greg_t Rdx = Machine->uc_mcontext.gregs[REG_RDX];
  const uintptr_t Address = static_cast<uintptr_t>(Rip);
  // A privileged instruction raises a general protection fault, which the kernel
  // reports without a fault address; a page fault has one.
  if (Info->si_code != SI_KERNEL) {
    PassOn("a memory fault, not a privileged instruction");
    return;
  }
  const std::size_t Available = CodeBytesAt(Address);
  PortInstruction Op{};
  if (Available == 0) {
    PassOn("the faulting instruction is outside the image's code");
    return;
  }
  if (!DecodePortInstruction(reinterpret_cast<const uint8_t*>(Address), Available, Op)) {
    PassOn("the faulting instruction of the image is not a port access");
    return;
  }
  const UINT16 Port = Op.PortInDx ? static_cast<UINT16>(Rdx & 0xFFFF) : Op.Immediate;
  if (Op.Width != 1) {
    // The UART is byte-wide; count the fault for the test, read as an empty bus.
    Trap.WideAccesses = Trap.WideAccesses + 1;
    Trap.LastWideAddress = Address;
    if (!Op.IsWrite) {
      const uint64_t Mask = Op.Width == 2 ? 0xFFFF : 0xFFFFFFFF;
      Rax = static_cast<greg_t>(Op.Width == 4 ? Mask : ((static_cast<uint64_t>(Rax) & ~Mask) | Mask));
    }
  } else if (Op.IsWrite) {
    PortWrite8(Port, static_cast<UINT8>(Rax & 0xFF));
    Trap.Emulated = Trap.Emulated + 1;
  } else {
    const UINT8 Value = PortRead8(Port);
    Rax = static_cast<greg_t>((static_cast<uint64_t>(Rax) & ~uint64_t{0xFF}) | Value);
    Trap.Emulated = Trap.Emulated + 1;
  }
  Rip = static_cast<greg_t>(Address + Op.Length);
}
}  // namespace

bool DecodePortInstruction(const uint8_t* Code, std::size_t Available, PortInstruction& Out) {
  std::size_t At = 0;
  bool OperandSize16 = false;
  if (Available > 0 && Code[0] == 0x66) {  // operand-size prefix: AX instead of EAX
    OperandSize16 = true;
    At = 1;
  }
  if (At >= Available) {
    return false;
  }
  const uint8_t Opcode = Code[At];
  Out = PortInstruction{};
  switch (Opcode) {
    case 0xE4:  // in al, imm8
    case 0xE5:  // in eax, imm8
    case 0xE6:  // out imm8, al
    case 0xE7:  // out imm8, eax
      if (At + 1 >= Available) {
        return false;
      }
      Out.Immediate = Code[At + 1];
      Out.PortInDx = false;
      Out.Length = static_cast<unsigned>(At + 2);
      break;
    case 0xEC:  // in al, dx
    case 0xED:  // in eax, dx
    case 0xEE:  // out dx, al
    case 0xEF:  // out dx, eax
      Out.PortInDx = true;
      Out.Length = static_cast<unsigned>(At + 1);
      break;
    default:
      return false;
  }
  Out.IsWrite = (Opcode & 0x02) != 0;
  Out.Width = (Opcode & 0x01) == 0 ? 1 : (OperandSize16 ? 2 : 4);
  if (Out.Width == 1 && OperandSize16) {
    return false;  // a size prefix on a byte access is no instruction a compiler writes
  }
  return true;
}

bool InstallPortTrap(const LoadedImage& Image, std::string& Error) {
  if (Trap.Installed) {
    Error = "a port trap is installed already";
    return false;
  }
  if (Image.Code.empty() || Image.Code.size() > MaxRanges) {
    Error = "the image has no executable section, or too many";
    return false;
  }
  Trap.RangeCount = Image.Code.size();
  for (std::size_t Index = 0; Index < Image.Code.size(); ++Index) {
    Trap.Ranges[Index] = Image.Code[Index];
  }
  Trap.Emulated = 0;
  Trap.WideAccesses = 0;
  Trap.LastWideAddress = 0;
  struct sigaction Action = {};
  Action.sa_sigaction = OnFault;
  Action.sa_flags = SA_SIGINFO;
  sigemptyset(&Action.sa_mask);
  if (sigaction(SIGSEGV, &Action, &Trap.Previous) != 0) {
    Error = "cannot install the SIGSEGV handler";
    return false;
  }
  // AddressSanitizer may refuse a program's SIGSEGV handler (allow_user_segv_handler=0)
  // and leave its own in place; then no port access could be emulated.
  struct sigaction Current = {};
  if (sigaction(SIGSEGV, nullptr, &Current) != 0 || (Current.sa_flags & SA_SIGINFO) == 0 ||
      Current.sa_sigaction != OnFault) {
    sigaction(SIGSEGV, &Trap.Previous, nullptr);
    Error = "the SIGSEGV handler did not take effect (with AddressSanitizer, allow_user_segv_handler must be 1)";
    return false;
  }
  Trap.Installed = true;
  return true;
}

void RemovePortTrap() {
  if (Trap.Installed) {
    sigaction(SIGSEGV, &Trap.Previous, nullptr);
    Trap.Installed = false;
  }
  Trap.RangeCount = 0;
}

PortTrapStats PortTrapCounts() { return {Trap.Emulated, Trap.WideAccesses, Trap.LastWideAddress}; }
