// Node formatting as callers use it: every formatter row, one typical node each, into a
// fresh TextBuffer (what the tool, the image's converters and a firmware printing a
// path do) and into a reused one, against swprintf and {fmt} producing the same text
// from the same node fields; then every parser keyword, one typical text each.
//
//   node_bench               times: the fastest of 15 interleaved runs of each case,
//                            per-row ratios and their geometric means
//   node_bench --callgrind   runs each case a fixed number of times between callgrind
//                            client requests (bench/callgrind-ratios.py reads them)
//   node_bench --check       only checks that the peers' texts equal the library's
//
// The texts are compared before anything is measured; a peer that differs stops the
// run.
#include <fmt/format.h>
#include <fmt/xchar.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
// Defined when the header is present at build time; it selects the body of CountAll, so the
// program also builds without valgrind.
#define NODE_BENCH_CALLGRIND 1
#endif

#include "devicepath/DevicePath.h"
#include "platform/host/SimBootServices.h"
#include "support/Memory.h"
#include "tools/devpath/PathText.h"

namespace {

using WideBuffer = fmt::basic_memory_buffer<wchar_t>;
// Capacity in characters of the text arrays below. The peers' formatting, WideText and RunParse
// rely on it, so a typical node's text and a parser's parameters, with their terminators, must fit
// in it.
constexpr size_t Room = 512;

// Fields of a node at any offset, little-endian.
UINT8 B(const UINT8* N, size_t At) { return N[At]; }
// Copies the bytes because a field may lie at an odd offset, where reading through a cast pointer
// would be undefined. The bytes are taken in host order, so the little-endian reading holds on a
// little-endian machine.
UINT16 W(const UINT8* N, size_t At) {
  UINT16 Value;
  std::memcpy(&Value, N + At, sizeof(Value));
  return Value;
}
UINT32 D(const UINT8* N, size_t At) {
  UINT32 Value;
  std::memcpy(&Value, N + At, sizeof(Value));
  return Value;
}
// BMC shows the need for the copy: its eight-byte value starts at offset 5.
UINT64 Q(const UINT8* N, size_t At) {
  UINT64 Value;
  std::memcpy(&Value, N + At, sizeof(Value));
  return Value;
}
// Eight bytes stored most significant first.
UINT64 BigQ(const UINT8* N, size_t At) { return __builtin_bswap64(Q(N, At)); }
// The length field at offset 2 covers the whole node with its four header bytes, so callers
// subtract the offset where their data starts.
size_t Length(const UINT8* N) { return W(N, 2); }

// A UCS-2 text of the node as wchar_t, for the peers (which have no UCS-2 strings).
struct WideText {
  wchar_t Text[Room];
  size_t Size = 0;
  // MaxCharacters must stay below Room, because the terminator is written after the last character
  // copied.
  WideText(const UINT8* N, size_t At, size_t MaxCharacters) {
    // The count is tested before the character is read, so a text that fills its node without a
    // terminator is not read past its end.
    while (Size < MaxCharacters && W(N, At + 2 * Size) != 0) {
      Text[Size] = W(N, At + 2 * Size);
      ++Size;
    }
    // swprintf's %ls needs the terminator, while {fmt} is given Size.
    Text[Size] = 0;
  }
};

// An 8-bit text of the node as wchar_t, for {fmt} (whose wide output takes no 8-bit
// strings).
struct WideAscii {
  wchar_t Text[Room];
  size_t Size = 0;
  // The default limit leaves one element for the terminator. It bounds the copy, not the node, so
  // a caller relying on it needs a zero byte inside the node; texts without one pass their own
  // limit.
  WideAscii(const UINT8* N, size_t At, size_t MaxCharacters = Room - 1) {
    while (Size < MaxCharacters && N[At + Size] != 0) {
      Text[Size] = N[At + Size];
      ++Size;
    }
    Text[Size] = 0;
  }
  // The view points into this object, so the object must live until the formatting call has
  // returned.
  std::wstring_view View() const { return {Text, Size}; }
};

// Indexed by the UART node's byte 18, which must be 0 to 3. Each text brings the closing
// parenthesis, which is why the Uart layouts end without one.
constexpr const wchar_t* StopBitTexts[] = {L"D)", L"1)", L"1.5)", L"2)"};

// The ACPI compressed EISA identifier as its three letters and product number.
unsigned EisaLetter(UINT32 Id, int Shift) { return ((Id >> Shift) & 0x1F) + 0x40; }

// A GUID's text: the layout and the arguments for each peer.
#define GUID_W L"%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X"
// The {fmt} twin of GUID_W: the same eleven fields in the same order, so GUID_ARGS serves both.
#define GUID_F L"{:08X}-{:04X}-{:04X}-{:02X}{:02X}-{:02X}{:02X}{:02X}{:02X}{:02X}{:02X}"
// The first three fields are little-endian integers and the last eight are single bytes in stored
// order. So 12345678-9ABC-DEF0-1122 begins in memory as 78 56 34 12 BC 9A F0 DE 11 22. At is
// evaluated once per argument and must have no side effects.
#define GUID_ARGS(N, At)                                                                                            \
  D(N, At), unsigned{W(N, At + 4)}, unsigned{W(N, At + 6)}, unsigned{B(N, At + 8)}, unsigned{B(N, At + 9)},         \
      unsigned{B(N, At + 10)}, unsigned{B(N, At + 11)}, unsigned{B(N, At + 12)}, unsigned{B(N, At + 13)},           \
      unsigned{B(N, At + 14)}, unsigned{B(N, At + 15)}
#define HEX6_W L"%02X%02X%02X%02X%02X%02X"
#define HEX6_F L"{:02X}{:02X}{:02X}{:02X}{:02X}{:02X}"
// Six bytes from At on, widened to unsigned to suit %02X. IP6_ARGS uses it twice as well.
#define HEX6_ARGS(N, At)                                                                                           \
  unsigned{B(N, At)}, unsigned{B(N, At + 1)}, unsigned{B(N, At + 2)}, unsigned{B(N, At + 3)}, unsigned{B(N, At + 4)}, \
      unsigned{B(N, At + 5)}
#define IP4_W L"%u.%u.%u.%u"
#define IP4_F L"{}.{}.{}.{}"
#define IP4_ARGS(N, At) unsigned{B(N, At)}, unsigned{B(N, At + 1)}, unsigned{B(N, At + 2)}, unsigned{B(N, At + 3)}
// Eight groups of four digits written in full; runs of zeros are not shortened to a double colon.
#define IP6_W L"%02X%02X:%02X%02X:%02X%02X:%02X%02X:%02X%02X:%02X%02X:%02X%02X:%02X%02X"
#define IP6_F \
  L"{:02X}{:02X}:{:02X}{:02X}:{:02X}{:02X}:{:02X}{:02X}:{:02X}{:02X}:{:02X}{:02X}:{:02X}{:02X}:{:02X}{:02X}"
// Sixteen arguments from 6 + 6 + 4 bytes, at offsets At, At + 6 and At + 12 to At + 15.
#define IP6_ARGS(N, At) HEX6_ARGS(N, At), HEX6_ARGS(N, At + 6), unsigned{B(N, At + 12)}, unsigned{B(N, At + 13)}, \
                        unsigned{B(N, At + 14)}, unsigned{B(N, At + 15)}

// One formatter row: a typical node (as the text its parser reads, or as bytes) and
// the two peers writing its text from the node's fields.
struct FormatRow {
  // Labels the row in the time table, in the callgrind dump and in error messages; it need not be
  // the keyword, as Acpi with its PciRoot text shows.
  const char* Name;
  const char* Text;  // KEYWORD(PARAMS), or hex bytes when it starts with '#'
  // The return value is the text's length, or negative on failure; CheckTexts relies on it to cut
  // the text out of the array.
  int (*Swprintf)(wchar_t* Out, const UINT8* N);
  // Appends to Out, so a caller that reuses a buffer has to clear it first.
  void (*Fmt)(WideBuffer& Out, const UINT8* N);
};

// Variadic, since a row's layout and its arguments are separated by commas. The arguments name the
// node as N, so the lambda's parameter must keep that name.
#define SW(...) [](wchar_t* Out, const UINT8* N) { return std::swprintf(Out, Room, __VA_ARGS__); }
// Same argument convention as SW, but the text grows at the end of Out. Rows that need a converted
// string write their lambda out instead.
#define FM(...) [](WideBuffer& Out, const UINT8* N) { fmt::format_to(std::back_inserter(Out), __VA_ARGS__); }

// FormatCases requires exactly one row here for each type and subtype in the library's formatter
// table, so a new formatter needs a new row. The field offsets count from the node's first byte,
// header included.
const FormatRow FormatRows[] = {
    {"Pci", "Pci(0x1F,0x2)", SW(L"Pci(0x%X,0x%X)", B(N, 5), B(N, 4)), FM(L"Pci(0x{:X},0x{:X})", B(N, 5), B(N, 4))},
    {"PcCard", "PcCard(0x0)", SW(L"PcCard(0x%X)", B(N, 4)), FM(L"PcCard(0x{:X})", B(N, 4))},
    {"MemoryMapped", "MemoryMapped(0xB,0xE0000000,0xEFFFFFFF)",
     SW(L"MemoryMapped(0x%X,0x%llX,0x%llX)", D(N, 4), (unsigned long long)Q(N, 8), (unsigned long long)Q(N, 16)),
     FM(L"MemoryMapped(0x{:X},0x{:X},0x{:X})", D(N, 4), Q(N, 8), Q(N, 16))},
    {"VenHw", "VenHw(12345678-9ABC-DEF0-1122-334455667788,0123)",
     SW(L"VenHw(" GUID_W L",%02X%02X)", GUID_ARGS(N, 4), B(N, 20), B(N, 21)),
     FM(L"VenHw(" GUID_F L",{:02X}{:02X})", GUID_ARGS(N, 4), B(N, 20), B(N, 21))},
    {"Ctrl", "Ctrl(0x3)", SW(L"Ctrl(0x%X)", D(N, 4)), FM(L"Ctrl(0x{:X})", D(N, 4))},
    {"BMC", "BMC(0x1,0x100)", SW(L"BMC(0x%X,0x%llX)", B(N, 4), (unsigned long long)Q(N, 5)),
     FM(L"BMC(0x{:X},0x{:X})", B(N, 4), Q(N, 5))},
    {"Acpi", "PciRoot(0x0)", SW(L"PciRoot(0x%X)", D(N, 8)), FM(L"PciRoot(0x{:X})", D(N, 8))},
    {"AcpiEx", "AcpiEx(ABC0001,PNP0A03,0x7,HS,CS,US)",
     SW(L"AcpiEx(%c%c%c%04X,%c%c%c%04X,0x%X,%s,%s,%s)", EisaLetter(D(N, 4), 10), EisaLetter(D(N, 4), 5),
        EisaLetter(D(N, 4), 0), D(N, 4) >> 16, EisaLetter(D(N, 12), 10), EisaLetter(D(N, 12), 5),
        EisaLetter(D(N, 12), 0), D(N, 12) >> 16, D(N, 8), (const char*)N + 16, (const char*)N + 22,
        (const char*)N + 19),
     [](WideBuffer& Out, const UINT8* N) {
       // The three strings lie one after the other, each with its terminator. Being two letters
       // long they start at 16, 19 and 22, so changing a string in the row's text moves these
       // offsets. They are stored as HS, US, CS but printed as HS, CS, US.
       const WideAscii Hid(N, 16), Uid(N, 19), Cid(N, 22);
       // Each letter is a five-bit number plus 0x40: the A of ABC0001 is 1 + 0x40 = 0x41. The
       // product number is the upper 16 bits of the same value.
       fmt::format_to(std::back_inserter(Out), L"AcpiEx({:c}{:c}{:c}{:04X},{:c}{:c}{:c}{:04X},0x{:X},{},{},{})",
                      wchar_t(EisaLetter(D(N, 4), 10)), wchar_t(EisaLetter(D(N, 4), 5)),
                      wchar_t(EisaLetter(D(N, 4), 0)), D(N, 4) >> 16, wchar_t(EisaLetter(D(N, 12), 10)),
                      wchar_t(EisaLetter(D(N, 12), 5)), wchar_t(EisaLetter(D(N, 12), 0)), D(N, 12) >> 16, D(N, 8),
                      Hid.View(), Cid.View(), Uid.View());
     }},
    {"AcpiAdr", "AcpiAdr(0x80010100)", SW(L"AcpiAdr(0x%X)", D(N, 4)), FM(L"AcpiAdr(0x{:X})", D(N, 4))},
    {"Ata", "Ata(Primary,Master,0x0)",
     SW(L"Ata(%ls,%ls,0x%X)", B(N, 4) ? L"Secondary" : L"Primary", B(N, 5) ? L"Slave" : L"Master", W(N, 6)),
     FM(L"Ata({},{},0x{:X})", B(N, 4) ? L"Secondary" : L"Primary", B(N, 5) ? L"Slave" : L"Master", W(N, 6))},
    {"Scsi", "Scsi(0x1,0x2)", SW(L"Scsi(0x%X,0x%X)", W(N, 4), W(N, 6)), FM(L"Scsi(0x{:X},0x{:X})", W(N, 4), W(N, 6))},
    {"Fibre", "Fibre(0x1,0x2)", SW(L"Fibre(0x%llX,0x%llX)", (unsigned long long)Q(N, 8), (unsigned long long)Q(N, 16)),
     FM(L"Fibre(0x{:X},0x{:X})", Q(N, 8), Q(N, 16))},
    {"FibreEx", "FibreEx(0x0000000000000001,0x0000000000000002)",
     SW(L"FibreEx(0x%016llX,0x%016llX)", (unsigned long long)BigQ(N, 8), (unsigned long long)BigQ(N, 16)),
     FM(L"FibreEx(0x{:016X},0x{:016X})", BigQ(N, 8), BigQ(N, 16))},
    {"SasEx", "SasEx(0x0000000000000001,0x0000000000000002,0x3,SATA,External,Expanded,0x2)",
     SW(L"SasEx(0x%016llX,0x%016llX,0x%X,%ls,%ls,%ls,0x%X)", (unsigned long long)BigQ(N, 4),
        (unsigned long long)BigQ(N, 12), W(N, 22), (W(N, 20) & 0x10) ? L"SATA" : L"SAS",
        (W(N, 20) & 0x20) ? L"External" : L"Internal", (W(N, 20) & 0x40) ? L"Expanded" : L"Direct",
        (W(N, 20) >> 8) + 1u),
     FM(L"SasEx(0x{:016X},0x{:016X},0x{:X},{},{},{},0x{:X})", BigQ(N, 4), BigQ(N, 12), W(N, 22),
        (W(N, 20) & 0x10) ? L"SATA" : L"SAS", (W(N, 20) & 0x20) ? L"External" : L"Internal",
        (W(N, 20) & 0x40) ? L"Expanded" : L"Direct", (W(N, 20) >> 8) + 1u)},
    {"NVMe", "NVMe(0x1,01-02-03-04-05-06-07-08)",
     SW(L"NVMe(0x%X,%02X-%02X-%02X-%02X-%02X-%02X-%02X-%02X)", D(N, 4), B(N, 15), B(N, 14), B(N, 13), B(N, 12),
        B(N, 11), B(N, 10), B(N, 9), B(N, 8)),
     FM(L"NVMe(0x{:X},{:02X}-{:02X}-{:02X}-{:02X}-{:02X}-{:02X}-{:02X}-{:02X})", D(N, 4), B(N, 15), B(N, 14), B(N, 13),
        B(N, 12), B(N, 11), B(N, 10), B(N, 9), B(N, 8))},
    {"UFS", "UFS(0x1,0x2)", SW(L"UFS(0x%X,0x%X)", B(N, 4), B(N, 5)), FM(L"UFS(0x{:X},0x{:X})", B(N, 4), B(N, 5))},
    {"SD", "SD(0x1)", SW(L"SD(0x%X)", B(N, 4)), FM(L"SD(0x{:X})", B(N, 4))},
    {"eMMC", "eMMC(0x2)", SW(L"eMMC(0x%X)", B(N, 4)), FM(L"eMMC(0x{:X})", B(N, 4))},
    {"I1394", "I1394(0000000000000010)", SW(L"I1394(%016llX)", (unsigned long long)Q(N, 8)),
     FM(L"I1394({:016X})", Q(N, 8))},
    {"USB", "USB(0x1,0x2)", SW(L"USB(0x%X,0x%X)", B(N, 4), B(N, 5)), FM(L"USB(0x{:X},0x{:X})", B(N, 4), B(N, 5))},
    {"UsbWwid", "UsbWwid(0x1,0x2,0x3,\"ABC\")",
     [](wchar_t* Out, const UINT8* N) {
       // The serial number starts at offset 10 and its size follows from the node's length: a
       // 16-byte node gives (16 - 10) / 2 = 3 characters, whether or not a terminator follows.
       const WideText Serial(N, 10, (Length(N) - 10) / 2);
       return std::swprintf(Out, Room, L"UsbWwid(0x%X,0x%X,0x%X,\"%ls\")", W(N, 6), W(N, 8), W(N, 4), Serial.Text);
     },
     [](WideBuffer& Out, const UINT8* N) {
       const WideText Serial(N, 10, (Length(N) - 10) / 2);
       // The fields are printed in another order than they are stored: offsets 6 and 8 come before
       // offset 4.
       fmt::format_to(std::back_inserter(Out), L"UsbWwid(0x{:X},0x{:X},0x{:X},\"{}\")", W(N, 6), W(N, 8), W(N, 4),
                      std::wstring_view(Serial.Text, Serial.Size));
     }},
    {"Unit", "Unit(0x1)", SW(L"Unit(0x%X)", B(N, 4)), FM(L"Unit(0x{:X})", B(N, 4))},
    {"UsbClass", "UsbClass(0x1,0x2,0x4,0x5,0x6)",
     SW(L"UsbClass(0x%X,0x%X,0x%X,0x%X,0x%X)", W(N, 4), W(N, 6), B(N, 8), B(N, 9), B(N, 10)),
     FM(L"UsbClass(0x{:X},0x{:X},0x{:X},0x{:X},0x{:X})", W(N, 4), W(N, 6), B(N, 8), B(N, 9), B(N, 10))},
    {"Sata", "Sata(0x0,0xFFFF,0x0)", SW(L"Sata(0x%X,0x%X,0x%X)", W(N, 4), W(N, 6), W(N, 8)),
     FM(L"Sata(0x{:X},0x{:X},0x{:X})", W(N, 4), W(N, 6), W(N, 8))},
    {"I2O", "I2O(0x5)", SW(L"I2O(0x%X)", D(N, 4)), FM(L"I2O(0x{:X})", D(N, 4))},
    {"MAC", "MAC(525400123456,0x1)", SW(L"MAC(" HEX6_W L",0x%X)", HEX6_ARGS(N, 4), B(N, 36)),
     FM(L"MAC(" HEX6_F L",0x{:X})", HEX6_ARGS(N, 4), B(N, 36))},
    {"IPv4", "IPv4(192.168.0.1,TCP,Static,192.168.0.2,192.168.0.254,255.255.255.0)",
     SW(L"IPv4(" IP4_W L",%ls,%ls," IP4_W L"," IP4_W L"," IP4_W L")", IP4_ARGS(N, 8),
        W(N, 16) == 6 ? L"TCP" : L"UDP", B(N, 18) ? L"Static" : L"DHCP", IP4_ARGS(N, 4), IP4_ARGS(N, 19),
        IP4_ARGS(N, 23)),
     FM(L"IPv4(" IP4_F L",{},{}," IP4_F L"," IP4_F L"," IP4_F L")", IP4_ARGS(N, 8), W(N, 16) == 6 ? L"TCP" : L"UDP",
        B(N, 18) ? L"Static" : L"DHCP", IP4_ARGS(N, 4), IP4_ARGS(N, 19), IP4_ARGS(N, 23))},
    {"IPv6",
     "IPv6(fe80:0000:0000:0000:0000:0000:0000:0001,UDP,StatelessAutoConfigure,fe80:0000:0000:0000:0000:0000:0000:0002,"
     "0x40,fe80:0000:0000:0000:0000:0000:0000:00fe)",
     SW(L"IPv6(" IP6_W L",%ls,%ls," IP6_W L",0x%X," IP6_W L")", IP6_ARGS(N, 20), W(N, 40) == 6 ? L"TCP" : L"UDP",
        B(N, 42) == 0 ? L"Static" : B(N, 42) == 1 ? L"StatelessAutoConfigure" : L"StatefulAutoConfigure",
        IP6_ARGS(N, 4), B(N, 43), IP6_ARGS(N, 44)),
     FM(L"IPv6(" IP6_F L",{},{}," IP6_F L",0x{:X}," IP6_F L")", IP6_ARGS(N, 20), W(N, 40) == 6 ? L"TCP" : L"UDP",
        B(N, 42) == 0 ? L"Static" : B(N, 42) == 1 ? L"StatelessAutoConfigure" : L"StatefulAutoConfigure",
        IP6_ARGS(N, 4), B(N, 43), IP6_ARGS(N, 44))},
    {"Infiniband", "Infiniband(0x1,12345678-9ABC-DEF0-1122-334455667788,0x2,0x3,0x4)",
     SW(L"Infiniband(0x%X," GUID_W L",0x%llX,0x%llX,0x%llX)", D(N, 4), GUID_ARGS(N, 8), (unsigned long long)Q(N, 24),
        (unsigned long long)Q(N, 32), (unsigned long long)Q(N, 40)),
     FM(L"Infiniband(0x{:X}," GUID_F L",0x{:X},0x{:X},0x{:X})", D(N, 4), GUID_ARGS(N, 8), Q(N, 24), Q(N, 32),
        Q(N, 40))},
    {"Uart", "Uart(115200,8,N,1)",
     SW(L"Uart(%llu,%u,%lc,%ls", (unsigned long long)Q(N, 8), B(N, 16), (wint_t)L"DNEOMS"[B(N, 17)],
        StopBitTexts[B(N, 18)]),
     FM(L"Uart({},{},{},{}", Q(N, 8), B(N, 16), L"DNEOMS"[B(N, 17)], StopBitTexts[B(N, 18)])},
    {"VenMsg", "VenMsg(12345678-9ABC-DEF0-1122-334455667788,AABB)",
     SW(L"VenMsg(" GUID_W L",%02X%02X)", GUID_ARGS(N, 4), B(N, 20), B(N, 21)),
     FM(L"VenMsg(" GUID_F L",{:02X}{:02X})", GUID_ARGS(N, 4), B(N, 20), B(N, 21))},
    {"iSCSI", "iSCSI(iqn.2024-01.com.example:target,0x1,0x0000000000000001,CRC32C,None,CHAP_UNI,TCP)",
     SW(L"iSCSI(%s,0x%X,0x%016llX,%ls,%ls,%ls,%ls)", (const char*)N + 18, W(N, 16), (unsigned long long)BigQ(N, 8),
        (W(N, 6) & 2) ? L"CRC32C" : L"None", (W(N, 6) & 8) ? L"CRC32C" : L"None",
        (W(N, 6) & 0x800)    ? L"None"
        : (W(N, 6) & 0x1000) ? L"CHAP_UNI"
                             : L"CHAP_BI",
        W(N, 4) == 0 ? L"TCP" : L"reserved"),
     [](WideBuffer& Out, const UINT8* N) {
       const WideAscii Name(N, 18);
       // The flags at offset 6 are tested bit by bit. 0x800 is tested before 0x1000, so None wins
       // when both are set, and CHAP_BI is what remains when neither is.
       fmt::format_to(std::back_inserter(Out), L"iSCSI({},0x{:X},0x{:016X},{},{},{},{})", Name.View(), W(N, 16),
                      BigQ(N, 8), (W(N, 6) & 2) ? L"CRC32C" : L"None", (W(N, 6) & 8) ? L"CRC32C" : L"None",
                      (W(N, 6) & 0x800)    ? L"None"
                      : (W(N, 6) & 0x1000) ? L"CHAP_UNI"
                                           : L"CHAP_BI",
                      W(N, 4) == 0 ? L"TCP" : L"reserved");
     }},
    {"Vlan", "Vlan(16)", SW(L"Vlan(%u)", W(N, 4)), FM(L"Vlan({})", W(N, 4))},
    {"Dns", "Dns(192.168.0.1,192.168.0.2)", SW(L"Dns(" IP4_W L"," IP4_W L")", IP4_ARGS(N, 5), IP4_ARGS(N, 21)),
     FM(L"Dns(" IP4_F L"," IP4_F L")", IP4_ARGS(N, 5), IP4_ARGS(N, 21))},
    {"Uri", "Uri(http://example.com/boot.efi)",
     SW(L"Uri(%.*s)", static_cast<int>(Length(N) - 4), (const char*)N + 4),
     [](WideBuffer& Out, const UINT8* N) {
       // The text fills the rest of the node and needs no terminator: a node of 31 bytes holds 27
       // characters. The swprintf side sets the same limit through %.*s.
       const WideAscii Uri(N, 4, Length(N) - 4);
       fmt::format_to(std::back_inserter(Out), L"Uri({})", Uri.View());
     }},
    {"Bluetooth", "Bluetooth(001122334455)", SW(L"Bluetooth(" HEX6_W L")", HEX6_ARGS(N, 4)),
     FM(L"Bluetooth(" HEX6_F L")", HEX6_ARGS(N, 4))},
    {"WiFi", "Wi-Fi(HomeNetwork)", SW(L"Wi-Fi(%.32s)", (const char*)N + 4),
     [](WideBuffer& Out, const UINT8* N) {
       // Stops at 32 characters, so a name that fills the field completely needs no terminator;
       // %.32s does the same for swprintf.
       const WideAscii Ssid(N, 4, 32);
       fmt::format_to(std::back_inserter(Out), L"Wi-Fi({})", Ssid.View());
     }},
    {"BluetoothLE", "BluetoothLE(001122334455,0x1)", SW(L"BluetoothLE(" HEX6_W L",0x%02X)", HEX6_ARGS(N, 4), B(N, 10)),
     FM(L"BluetoothLE(" HEX6_F L",0x{:02X})", HEX6_ARGS(N, 4), B(N, 10))},
    {"HD", "HD(1,GPT,12345678-9ABC-DEF0-1122-334455667788,0x800,0x100000)",
     SW(L"HD(%u,%ls," GUID_W L",0x%llX,0x%llX)", D(N, 4), B(N, 41) == 2 ? L"GPT" : L"MBR", GUID_ARGS(N, 24),
        (unsigned long long)Q(N, 8), (unsigned long long)Q(N, 16)),
     FM(L"HD({},{}," GUID_F L",0x{:X},0x{:X})", D(N, 4), B(N, 41) == 2 ? L"GPT" : L"MBR", GUID_ARGS(N, 24), Q(N, 8),
        Q(N, 16))},
    {"CDROM", "CDROM(0x0,0x10,0x20)",
     SW(L"CDROM(0x%X,0x%llX,0x%llX)", D(N, 4), (unsigned long long)Q(N, 8), (unsigned long long)Q(N, 16)),
     FM(L"CDROM(0x{:X},0x{:X},0x{:X})", D(N, 4), Q(N, 8), Q(N, 16))},
    {"VenMedia", "VenMedia(12345678-9ABC-DEF0-1122-334455667788)", SW(L"VenMedia(" GUID_W L")", GUID_ARGS(N, 4)),
     FM(L"VenMedia(" GUID_F L")", GUID_ARGS(N, 4))},
    {"Media", "Media(12345678-9ABC-DEF0-1122-334455667788)", SW(L"Media(" GUID_W L")", GUID_ARGS(N, 4)),
     FM(L"Media(" GUID_F L")", GUID_ARGS(N, 4))},
    {"FilePath", "#040430005c004500460049005c0042004f004f0054005c0042004f004f0054005800360034002e004500460049000000",
     [](wchar_t* Out, const UINT8* N) {
       // Four header bytes are taken off and two bytes make a character. The result is an upper
       // limit, as WideText also stops at a zero character.
       const WideText Path(N, 4, (Length(N) - 4) / 2);
       return std::swprintf(Out, Room, L"%ls", Path.Text);
     },
     [](WideBuffer& Out, const UINT8* N) {
       const WideText Path(N, 4, (Length(N) - 4) / 2);
       // The size is handed over explicitly, so {fmt} does not have to search for the terminator.
       fmt::format_to(std::back_inserter(Out), L"{}", std::wstring_view(Path.Text, Path.Size));
     }},
    {"Fv", "Fv(12345678-9ABC-DEF0-1122-334455667788)", SW(L"Fv(" GUID_W L")", GUID_ARGS(N, 4)),
     FM(L"Fv(" GUID_F L")", GUID_ARGS(N, 4))},
    {"FvFile", "FvFile(12345678-9ABC-DEF0-1122-334455667788)", SW(L"FvFile(" GUID_W L")", GUID_ARGS(N, 4)),
     FM(L"FvFile(" GUID_F L")", GUID_ARGS(N, 4))},
    {"Offset", "Offset(0x100,0x200)",
     SW(L"Offset(0x%llX,0x%llX)", (unsigned long long)Q(N, 8), (unsigned long long)Q(N, 16)),
     FM(L"Offset(0x{:X},0x{:X})", Q(N, 8), Q(N, 16))},
    {"RamDisk", "RamDisk(0x1000,0x1FFF,0,12345678-9ABC-DEF0-1122-334455667788)",
     SW(L"RamDisk(0x%llX,0x%llX,%u," GUID_W L")", (unsigned long long)Q(N, 4), (unsigned long long)Q(N, 12),
        W(N, 36), GUID_ARGS(N, 20)),
     FM(L"RamDisk(0x{:X},0x{:X},{}," GUID_F L")", Q(N, 4), Q(N, 12), W(N, 36), GUID_ARGS(N, 20))},
    {"BBS", "BBS(HD,Boot disk,0x0)",
     SW(L"BBS(%ls,%s,0x%X)", W(N, 4) == 2 ? L"HD" : L"?", (const char*)N + 8, W(N, 6)),
     [](WideBuffer& Out, const UINT8* N) {
       const WideAscii Description(N, 8);
       // This peer can name just the device type its row uses: 2 gives HD and another value gives
       // a question mark.
       fmt::format_to(std::back_inserter(Out), L"BBS({},{},0x{:X})", W(N, 4) == 2 ? L"HD" : L"?", Description.View(),
                      W(N, 6));
     }},
    {"EndInstance", "#7f010400", SW(L","), FM(L",")},
};

}  // namespace

namespace {

// ---------------------------------------------------------------------------------
// The cases

std::u16string Widen(std::string_view Text) { return std::u16string(Text.begin(), Text.end()); }

// Marked noreturn, so callers can use a pointer right after checking it without an else branch.
// The exit status is 1, apart from the 2 that main returns for wrong usage.
[[noreturn]] void Fail(const std::string& Message) {
  std::fprintf(stderr, "node_bench: %s\n", Message.c_str());
  std::exit(1);
}

// Takes two digits per byte, so 7f010400 gives the four bytes 7f, 01, 04 and 00. Text that is not
// hexadecimal makes std::stoul throw.
std::vector<UINT8> HexBytes(std::string_view Hex) {
  std::vector<UINT8> Bytes;
  // Written as At + 1 < size so that an empty text does not underflow the unsigned size; a single
  // digit left over is ignored.
  for (size_t At = 0; At + 1 < Hex.size(); At += 2) {
    Bytes.push_back(static_cast<UINT8>(std::stoul(std::string(Hex.substr(At, 2)), nullptr, 16)));
  }
  return Bytes;
}

// A typical node through the library's own parser: KEYWORD(PARAMS).
std::vector<UINT8> NodeOf(const char* Text) {
  const std::string_view View(Text);
  // The byte form bypasses the parser, for nodes whose text is not of the keyword form.
  if (View[0] == '#') return HexBytes(View.substr(1));
  const size_t Open = View.find('(');
  const NodeParser Parser = devpath::FindNodeParser(Widen(View.substr(0, Open)));
  if (Parser == nullptr) Fail(std::string("no parser for ") + Text);
  // A writable copy, because the parser splits its text in place. The length drops the keyword and
  // both parentheses: Pci(0x1F,0x2) has 13 characters and its parenthesis at 3, so 13 - 3 - 2 = 8
  // remain.
  std::u16string Params = Widen(View.substr(Open + 1, View.size() - Open - 2));
  EFI_DEVICE_PATH_PROTOCOL* Node = Parser(Params.data());
  if (Node == nullptr) Fail(std::string("no node from ") + Text);
  const auto* Bytes = reinterpret_cast<const UINT8*>(Node);
  // The node's own length says how much to copy. After that the vector owns the bytes and the
  // parser's node can go back to the pool.
  std::vector<UINT8> Copy(Bytes, Bytes + NodeLength(Node));
  PoolFree(Node);
  return Copy;
}

// A row joined with its node and the library formatter for that node. Row points into the static
// FormatRows.
struct FormatCase {
  const FormatRow* Row;
  std::vector<UINT8> Bytes;
  NodeFormatter Formatter;
  // Computed from Bytes at each call, not stored, so it stays right after the case is moved into
  // the vector.
  const EFI_DEVICE_PATH_PROTOCOL* Node() const { return reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL*>(Bytes.data()); }
};

// The variants of a formatter row. swprintf writes into the caller's array either way,
// so it has one variant; {fmt} has a fresh memory_buffer and a cleared one.
enum Variant { LibraryFresh, LibraryReused, Swprintf, FmtFresh, FmtReused, VariantCount };
// Indexed by Variant, so the order must follow the enum. The names become part of the callgrind
// dump names.
constexpr const char* VariantNames[VariantCount] = {"fresh", "reused", "swprintf", "fmt", "fmt-reused"};

// State kept across iterations of the reused variants.
struct Reuse {
  // Reuse has no destructor for this block: whoever creates a Reuse passes Buffer.Text to PoolFree
  // when done.
  TextBuffer Buffer{};
  // Releases its own memory, unlike Buffer.
  WideBuffer Fmt;
};

// An empty instruction that claims to touch memory: the compiler must finish pending writes to a
// buffer it can reach and may not assume old contents afterwards.
inline void Clobber() { asm volatile("" ::: "memory"); }
template <typename T>
inline void Keep(const T& Value) {
  // Names the value as an input, in a register or in memory, so the work that produced it cannot
  // be dropped although nothing uses the result.
  asm volatile("" : : "r,m"(Value) : "memory");
}

// Kept out of line so that the loops are not specialised for the variant or merged into the code
// that reads the clock. The variant is chosen once, outside the loops, so the choice costs nothing
// per iteration.
[[gnu::noinline]] void RunFormat(const FormatCase& C, Variant V, Reuse& R, size_t Iterations) {
  const EFI_DEVICE_PATH_PROTOCOL* Node = C.Node();
  const UINT8* N = C.Bytes.data();
  switch (V) {
    case LibraryFresh:
      for (size_t I = 0; I < Iterations; ++I) {
        // Starts without a block each time, so getting the memory and returning it are both part
        // of this variant's cost.
        TextBuffer Buffer{};
        C.Formatter(&Buffer, Node, FALSE, TRUE);
        Keep(Buffer.Text);
        PoolFree(Buffer.Text);
      }
      break;
    case LibraryReused:
      for (size_t I = 0; I < Iterations; ++I) {
        R.Buffer.Length = 0;  // the grown block again, so no allocation is measured
        C.Formatter(&R.Buffer, Node, FALSE, TRUE);
        Keep(R.Buffer.Text);
        Clobber();
      }
      break;
    case Swprintf:
      for (size_t I = 0; I < Iterations; ++I) {
        // Left uninitialised, as a caller's local array would be, so clearing it adds no time.
        wchar_t Out[Room];
        Keep(C.Row->Swprintf(Out, N));
        Clobber();
      }
      break;
    case FmtFresh:
      for (size_t I = 0; I < Iterations; ++I) {
        // The buffer holds short texts inside the object itself, so this fresh variant usually
        // needs no heap memory, unlike the library's.
        WideBuffer Out;
        C.Row->Fmt(Out, N);
        Keep(Out.data());
        Clobber();
      }
      break;
    case FmtReused:
      for (size_t I = 0; I < Iterations; ++I) {
        // Clearing sets the size to zero and keeps the storage, the counterpart of setting Length
        // to 0 above.
        R.Fmt.clear();
        C.Row->Fmt(R.Fmt, N);
        Keep(R.Fmt.data());
        Clobber();
      }
      break;
    // VariantCount is a count and not a variant, so it runs nothing.
    default:
      break;
  }
}

// One parser keyword: its parameter text, copied afresh for every call (the parser
// splits it in place), and the node released.
struct ParseCase {
  std::string Keyword;
  // Kept unchanged as the master copy for RunParse.
  std::u16string Params;
  NodeParser Parser;
};

// The time covers copying the text, parsing it and releasing the node, as the heading printed by
// TimeAll says.
[[gnu::noinline]] void RunParse(const ParseCase& C, size_t Iterations) {
  CHAR16 Writable[Room];
  // Includes the terminator, which the parser needs to find the end. Params must therefore be
  // shorter than Room characters.
  const size_t Size = C.Params.size() + 1;
  for (size_t I = 0; I < Iterations; ++I) {
    // Needed before each call: after the first one the array holds the split text, and a second
    // parse would see different input.
    std::memcpy(Writable, C.Params.c_str(), Size * sizeof(CHAR16));
    EFI_DEVICE_PATH_PROTOCOL* Node = C.Parser(Writable);
    Keep(Node);
    PoolFree(Node);
  }
}

std::vector<FormatCase> FormatCases() {
  std::vector<FormatCase> Cases;
  std::vector<bool> Covered;
  for (const FormatRow& Row : FormatRows) {
    // The formatter is filled in afterwards, because looking it up needs the type and subtype of
    // the node just built.
    FormatCase C{&Row, NodeOf(Row.Text), nullptr};
    C.Formatter = devpath::FindNodeFormatter(C.Node()->Type, C.Node()->SubType);
    if (C.Formatter == nullptr) Fail(std::string("no formatter for ") + Row.Name);
    Cases.push_back(std::move(C));
  }
  // Every row of the formatter table, once.
  for (const NodeFormatterRow* Row = NodeFormatterTable; Row->Formatter != nullptr; ++Row) {
    size_t Found = 0;
    // Adds one for each case whose type and subtype both match.
    for (const FormatCase& C : Cases) Found += C.Node()->Type == Row->Type && C.Node()->SubType == Row->SubType;
    // Zero means that a formatter has no typical node here, and two or more that it would weigh
    // twice in the geometric means.
    if (Found != 1) {
      Fail("formatter row " + std::to_string(Row->Type) + "/" + std::to_string(Row->SubType) + " has " +
           std::to_string(Found) + " cases");
    }
  }
  return Cases;
}

// The first line of the node corpus for each keyword.
std::vector<ParseCase> ParseCases() {
  std::ifstream Corpus(NODE_CORPUS_PATH);
  if (!Corpus) Fail("cannot read " NODE_CORPUS_PATH);
  std::vector<ParseCase> Cases;
  std::string Line;
  while (std::getline(Corpus, Line)) {
    const size_t Open = Line.find('(');
    // Skips blank lines, lines starting with # and lines not shaped like KEYWORD(PARAMS). The
    // empty test comes first because Line[0] and back() need a character.
    if (Line.empty() || Line[0] == '#' || Open == std::string::npos || Line.back() != ')') continue;
    const std::string Keyword = Line.substr(0, Open);
    // Later lines for a known keyword are ignored, so the order of lines in the corpus decides
    // which text is timed.
    if (std::any_of(Cases.begin(), Cases.end(), [&](const ParseCase& C) { return C.Keyword == Keyword; })) continue;
    const NodeParser Parser = devpath::FindNodeParser(Widen(Keyword));
    if (Parser == nullptr) Fail("corpus keyword without a parser: " + Keyword);
    // The same cut as in NodeOf: everything between the first opening parenthesis and the final
    // closing one.
    Cases.push_back({Keyword, Widen(Line.substr(Open + 1, Line.size() - Open - 2)), Parser});
  }
  // The keywords collected are distinct and each has a parser, so a lower count shows that the
  // corpus lacks a line for some keyword.
  if (Cases.size() != NodeParserCount) {
    Fail("the corpus covers " + std::to_string(Cases.size()) + " keywords, not " + std::to_string(NodeParserCount));
  }
  return Cases;
}

// The library's text, and both peers' texts, must be equal before anything is timed.
void CheckTexts(const std::vector<FormatCase>& Cases) {
  for (const FormatCase& C : Cases) {
    TextBuffer Buffer{};
    C.Formatter(&Buffer, C.Node(), FALSE, TRUE);
    // A null Text means that nothing was written and counts as an empty text. Otherwise Length
    // characters are widened one by one, since CHAR16 and wchar_t differ in size.
    const std::wstring Library = Buffer.Text == nullptr ? L"" : std::wstring(Buffer.Text, Buffer.Text + Buffer.Length);
    PoolFree(Buffer.Text);
    wchar_t Out[Room];
    const int Written = C.Row->Swprintf(Out, C.Bytes.data());
    // The placeholder turns a failed call, for example a text too long for Out, into an ordinary
    // difference that the message below can show.
    const std::wstring Swprintf = Written < 0 ? L"<swprintf failed>" : std::wstring(Out, static_cast<size_t>(Written));
    WideBuffer Fmt;
    C.Row->Fmt(Fmt, C.Bytes.data());
    const std::wstring FmtText(Fmt.data(), Fmt.size());
    if (Swprintf != Library || FmtText != Library) {
      // Narrowed character by character for the message, which is enough for ASCII text; all three
      // versions are shown so that the odd one stands out.
      Fail(std::string(C.Row->Name) + ": texts differ\n  library  " + std::string(Library.begin(), Library.end()) +
           "\n  swprintf " + std::string(Swprintf.begin(), Swprintf.end()) + "\n  fmt      " +
           std::string(FmtText.begin(), FmtText.end()));
    }
  }
}

// ---------------------------------------------------------------------------------
// Measuring

double Seconds() {
  // A steady clock does not jump when the system time is set. Its zero point is arbitrary, so just
  // the differences between two calls mean anything.
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Iterations that take about Target seconds, found once per case.
template <typename Run>
size_t Calibrate(Run&& Body, double Target) {
  size_t Iterations = 16;
  for (;;) {
    const double Start = Seconds();
    Body(Iterations);
    const double Took = Seconds() - Start;
    // A trial must last a quarter of Target before its rate is used, because very short ones are
    // dominated by clock overhead. The upper limit of 2^26 iterations ends the search for a body
    // that takes next to no time.
    if (Took >= Target / 4 || Iterations >= (size_t{1} << 26)) {
      // Scales in proportion: 256 iterations in 0.0002 s for a target of 0.0004 s give 512. A body
      // slower than Target still gets one iteration.
      return std::max<size_t>(1, static_cast<size_t>(static_cast<double>(Iterations) * Target / Took));
    }
    Iterations *= 4;
  }
}

// Averages the logarithms, so that ratios of 0.5 and 2 give 1 rather than 1.25. The values must be
// positive; an empty list gives 0.
double GeometricMean(const std::vector<double>& Values) {
  double Sum = 0;
  for (const double Value : Values) Sum += std::log(Value);
  return Values.empty() ? 0 : std::exp(Sum / static_cast<double>(Values.size()));
}

constexpr int Runs = 15;
// Short on purpose, so that many runs can be interleaved: 15 runs of 0.4 ms come to about 6 ms for
// each case.
constexpr double TargetSeconds = 0.0004;

void TimeAll(const std::vector<FormatCase>& Formats, const std::vector<ParseCase>& Parses) {
  // The results lie in one flat array with VariantCount entries per row: row 2 with Swprintf,
  // which is 2, is at 2 * 5 + 2 = 12.
  const size_t Cases = Formats.size() * VariantCount;
  // One per row, kept from calibration through the last run, so the reused buffers have already
  // grown when the timed runs begin.
  std::vector<Reuse> Reused(Formats.size());
  std::vector<size_t> Iterations(Cases);
  // Starts far above any real time, so the first run always replaces it.
  std::vector<double> Best(Cases, 1e30);
  for (size_t F = 0; F < Formats.size(); ++F) {
    for (int V = 0; V < VariantCount; ++V) {
      // Each variant gets its own count, since the variants of one row can differ widely in speed.
      Iterations[F * VariantCount + V] = Calibrate(
          [&](size_t Count) { RunFormat(Formats[F], static_cast<Variant>(V), Reused[F], Count); }, TargetSeconds);
    }
  }
  std::vector<size_t> ParseIterations(Parses.size());
  std::vector<double> ParseBest(Parses.size(), 1e30);
  for (size_t P = 0; P < Parses.size(); ++P) {
    ParseIterations[P] = Calibrate([&](size_t Count) { RunParse(Parses[P], Count); }, TargetSeconds);
  }
  // Interleaved: every case once per run, so that a slow moment of the machine touches
  // one run of many cases rather than every run of one case.
  for (int Run = 0; Run < Runs; ++Run) {
    for (size_t F = 0; F < Formats.size(); ++F) {
      for (int V = 0; V < VariantCount; ++V) {
        const size_t Index = F * VariantCount + V;
        const double Start = Seconds();
        RunFormat(Formats[F], static_cast<Variant>(V), Reused[F], Iterations[Index]);
        // Seconds for the whole run become nanoseconds per node: 0.0004 s over 2000 iterations is
        // 200 ns. The minimum is kept because disturbances can only add time.
        Best[Index] = std::min(Best[Index], (Seconds() - Start) / static_cast<double>(Iterations[Index]) * 1e9);
      }
    }
    for (size_t P = 0; P < Parses.size(); ++P) {
      const double Start = Seconds();
      RunParse(Parses[P], ParseIterations[P]);
      ParseBest[P] = std::min(ParseBest[P], (Seconds() - Start) / static_cast<double>(ParseIterations[P]) * 1e9);
    }
  }
  // Only after the last run, since the reused variants write into these blocks in each run.
  for (Reuse& R : Reused) PoolFree(R.Buffer.Text);

  std::printf("Formatter rows, ns per node (fastest of %d interleaved runs); ratios library / peer\n", Runs);
  std::printf("%-12s %8s %8s %8s %8s %8s %9s %9s %9s %9s\n", "row", "fresh", "reused", "swprintf", "fmt", "fmt-reu",
              "fr/swpr", "fr/fmt", "reu/swpr", "reu/fmt");
  std::vector<double> FreshSw, FreshFmt, ReusedSw, ReusedFmt;
  for (size_t F = 0; F < Formats.size(); ++F) {
    // Points at the row's five times, so a Variant can be used directly as the index.
    const double* T = &Best[F * VariantCount];
    // The library is the numerator, so a value below 1 means that the library is faster. Both
    // library variants are compared with the single swprintf time, but with {fmt} fresh goes
    // against fresh and reused against reused.
    FreshSw.push_back(T[LibraryFresh] / T[Swprintf]);
    FreshFmt.push_back(T[LibraryFresh] / T[FmtFresh]);
    ReusedSw.push_back(T[LibraryReused] / T[Swprintf]);
    ReusedFmt.push_back(T[LibraryReused] / T[FmtReused]);
    std::printf("%-12s %8.1f %8.1f %8.1f %8.1f %8.1f %9.2f %9.2f %9.2f %9.2f\n", Formats[F].Row->Name,
                T[LibraryFresh], T[LibraryReused], T[Swprintf], T[FmtFresh], T[FmtReused], FreshSw.back(),
                FreshFmt.back(), ReusedSw.back(), ReusedFmt.back());
  }
  // The empty field of 44 spans the five time columns, 5 * 8 plus the 4 spaces between them, so
  // the means stand under their ratios.
  std::printf("%-12s %44s %9.2f %9.2f %9.2f %9.2f\n", "geomean", "", GeometricMean(FreshSw), GeometricMean(FreshFmt),
              GeometricMean(ReusedSw), GeometricMean(ReusedFmt));
  // Shows the worst row, which a mean could hide.
  std::printf("highest fresh / swprintf: %.2f\n\n", *std::max_element(FreshSw.begin(), FreshSw.end()));

  std::printf("Parser keywords, ns per node (parameter text copied, node parsed and released)\n");
  std::vector<double> ParseTimes;
  for (size_t P = 0; P < Parses.size(); ++P) {
    std::printf("%-24s %8.1f\n", Parses[P].Keyword.c_str(), ParseBest[P]);
    ParseTimes.push_back(ParseBest[P]);
  }
  std::printf("%-24s %8.1f\n", "geomean", GeometricMean(ParseTimes));
}

// Under callgrind: each case warmed up once, then its counters zeroed, run a fixed
// number of times and dumped under the case's name.
constexpr size_t CallgrindIterations = 20;

// Counts instructions instead of time, so one pass over the cases is enough and no interleaving is
// needed.
void CountAll(const std::vector<FormatCase>& Formats, const std::vector<ParseCase>& Parses) {
#ifdef NODE_BENCH_CALLGRIND
  // Outside valgrind the client requests below do nothing, so the run would finish without
  // producing any counts.
  if (!RUNNING_ON_VALGRIND) Fail("--callgrind runs under valgrind --tool=callgrind (bench/callgrind-ratios.py)");
  // Tells the reader of the dumps what to divide the totals by.
  std::printf("iterations %zu\n", CallgrindIterations);
  for (const FormatCase& C : Formats) {
    for (int V = 0; V < VariantCount; ++V) {
      // A new state per variant, so no case profits from a buffer that an earlier one has grown.
      Reuse R;
      // Two unmeasured rounds grow the reused buffers and get first-call work out of the way.
      RunFormat(C, static_cast<Variant>(V), R, 2);
      const std::string Name = std::string("format ") + C.Row->Name + " " + VariantNames[V];
      // Placed after the name is built, so that making the string is not counted; the dump follows
      // directly after the measured run for the same reason.
      CALLGRIND_ZERO_STATS;
      RunFormat(C, static_cast<Variant>(V), R, CallgrindIterations);
      // The name, for example format Pci fresh, identifies the case in the dump.
      CALLGRIND_DUMP_STATS_AT(Name.c_str());
      PoolFree(R.Buffer.Text);
    }
  }
  for (const ParseCase& C : Parses) {
    RunParse(C, 2);
    // The prefix keeps a parser apart from a formatter row of the same name, such as Pci.
    const std::string Name = "parse " + C.Keyword;
    CALLGRIND_ZERO_STATS;
    RunParse(C, CallgrindIterations);
    CALLGRIND_DUMP_STATS_AT(Name.c_str());
  }
#else
  Fail("built without valgrind/callgrind.h (install valgrind and rebuild)");
#endif
}

}  // namespace

int main(int argc, char** argv) {
  const std::string Mode = argc > 1 ? argv[1] : "";
  // Accepts at most one argument, and an unknown one ends the program before any work is done.
  if (argc > 2 || (!Mode.empty() && Mode != "--callgrind" && Mode != "--check")) {
    std::fprintf(stderr, "usage: node_bench [--callgrind | --check]\n");
    return 2;
  }
  // Must come before the cases are built, since from FormatCases on the library's parsers and
  // formatters run and pool blocks are released.
  SimBootServicesInstall();
  const std::vector<FormatCase> Formats = FormatCases();
  const std::vector<ParseCase> Parses = ParseCases();
  // Runs in all three modes; a difference ends the program through Fail, so reaching the next line
  // means that the texts agree.
  CheckTexts(Formats);
  if (Mode == "--check") {
    std::printf("%zu formatter rows: swprintf and {fmt} write the library's text; %zu parser keywords\n",
                Formats.size(), Parses.size());
    return 0;
  }
  if (Mode == "--callgrind") {
    CountAll(Formats, Parses);
  } else {
    TimeAll(Formats, Parses);
  }
  return 0;
}
