// The format engine, in three layers that know nothing of each other's concerns:
//   parsing     ReadField turns the format characters of one field into a FieldSpec
//               (flags, width, precision, directive) and reads '*' arguments;
//   conversion  Convert turns a FieldSpec and its argument into a Field (the text to
//               show, its character count, sign prefix, number mark);
//   writing     the Writer always counts and stores only while there is room before
//               the end place; EmitField lays a Field out through it (padding, prefix,
//               zeros, text). Counting and writing run the same code, so a count-only
//               pass predicts a writing pass with enough room exactly.
#include "print/Format.h"

#include "support/Number.h"
#include "support/Unaligned.h"

constexpr CHAR8 HexDigits[17] = "0123456789ABCDEF";

constexpr const CHAR8* StatusNames[39] = {
    "Success",                   // 0
    "Warning Unknown Glyph",     // warning 1
    "Warning Delete Failure",    // warning 2
    "Warning Write Failure",     // warning 3
    "Warning Buffer Too Small",  // warning 4
    "Warning Stale Data",        // warning 5
    "Load Error",                // error 1
    "Invalid Parameter",         // error 2
    "Unsupported",               // error 3
    "Bad Buffer Size",           // error 4
    "Buffer Too Small",          // error 5
    "Not Ready",                 // error 6
    "Device Error",              // error 7
    "Write Protected",           // error 8
    "Out of Resources",          // error 9
    "Volume Corrupt",            // error 10
    "Volume Full",               // error 11
    "No Media",                  // error 12
    "Media changed",             // error 13
    "Not Found",                 // error 14
    "Access Denied",             // error 15
    "No Response",               // error 16
    "No mapping",                // error 17
    "Time out",                  // error 18
    "Not started",               // error 19
    "Already started",           // error 20
    "Aborted",                   // error 21
    "ICMP Error",                // error 22
    "TFTP Error",                // error 23
    "Protocol Error",            // error 24
    "Incompatible Version",      // error 25
    "Security Violation",        // error 26
    "CRC Error",                 // error 27
    "End of Media",              // error 28
    "Reserved (29)",             // error 29
    "Reserved (30)",             // error 30
    "End of File",               // error 31
    "Invalid Language",          // error 32
    "Compromised Data",          // error 33
};

namespace {

constexpr UINTN CallerFlags = FMT_OUT_UCS2 | FMT_IN_UCS2 | FMT_COUNT_ONLY;
constexpr UINTN LastNamedError = 33;
constexpr UINTN LastNamedWarning = 5;
constexpr UINTN ErrorNameBase = 5;  // error e takes entry 5 + e

// The GUID, time and unnamed-status texts are rendered as 8-bit text into this many
// characters: 36 for a GUID and its terminator fit with one to spare.
constexpr UINTN ScratchCharacters = 38;
// 20 decimal digits of a 64-bit value and the 6 commas between their groups.
constexpr UINTN DigitCharacters = 26;

constexpr CHAR8 NullStringText[] = "<null string>";
constexpr CHAR8 NullGuidText[] = "<null guid>";
constexpr CHAR8 NullTimeText[] = "<null time>";
constexpr CHAR8 TimeLayout[] = "%02d/%02d/%04d  %02d:%02d";
constexpr CHAR8 UnnamedStatusLayout[] = "%08X";
constexpr CHAR8 CrLfText[] = "\r\n";
constexpr CHAR8 CrText[] = "\r";
constexpr CHAR8 EmptyText[] = "";

constexpr UINT16 LineFeed = 0x0A;
constexpr UINT16 CarriageReturn = 0x0D;

// Byte offsets of the EFI_TIME members the time text shows (UEFI specification layout).
constexpr UINTN TimeYearOffset = __builtin_offsetof(EFI_TIME, Year);
constexpr UINTN TimeMonthOffset = __builtin_offsetof(EFI_TIME, Month);
constexpr UINTN TimeDayOffset = __builtin_offsetof(EFI_TIME, Day);
constexpr UINTN TimeHourOffset = __builtin_offsetof(EFI_TIME, Hour);
constexpr UINTN TimeMinuteOffset = __builtin_offsetof(EFI_TIME, Minute);
static_assert(TimeYearOffset == 0 && TimeMonthOffset == 2 && TimeDayOffset == 3 && TimeHourOffset == 4 &&
              TimeMinuteOffset == 5);
static_assert(__builtin_offsetof(EFI_GUID, Data2) == 4 && __builtin_offsetof(EFI_GUID, Data3) == 6 &&
              __builtin_offsetof(EFI_GUID, Data4) == 8);

// Reads one character of 8-bit or UCS-2 text at any byte address.
inline UINT16 ReadChar(const UINT8* Text, UINTN Index, bool Ucs2) {
  return Ucs2 ? ReadUnaligned16(Text + 2 * Index) : Text[Index];
}

// ---------------------------------------------------------------------------------
// Writing

struct Writer {
  UINT8* Position;  // next output place; NULL when only counting
  UINTN Room;       // characters that fit before the last place; 0 when only counting
  UINTN CharSize;   // 1 or 2 bytes per output character
  UINTN Count;      // characters produced, stored or not (saturates instead of wrapping)
};

inline void AddCount(Writer& Out, UINTN Added) {
  if (__builtin_add_overflow(Out.Count, Added, &Out.Count)) {
    Out.Count = ~UINTN{0};
  }
}

inline UINTN Smaller(UINTN Left, UINTN Right) { return Left < Right ? Left : Right; }

// Count times the same character: counted arithmetically, stored only up to the end.
void PutRepeated(Writer& Out, UINT16 Char, UINTN Count) {
  AddCount(Out, Count);
  const UINTN Fit = Smaller(Count, Out.Room);
  if (Fit != 0) {
    Out.Position =
        FillChars(Out.Position, Out.Position + Fit * Out.CharSize, static_cast<INTN>(Fit), Char, Out.CharSize);
    Out.Room -= Fit;
  }
}

template <bool InUcs2, bool OutUcs2>
UINT8* CopyChars(UINT8* To, const UINT8* From, UINTN Count) {
  for (UINTN Index = 0; Index < Count; ++Index) {
    const UINT16 Char = ReadChar(From, Index, InUcs2);
    if constexpr (OutUcs2) {
      WriteUnaligned16(To, Char);
      To += 2;
    } else {
      *To++ = static_cast<UINT8>(Char);  // a UCS-2 character keeps its low byte
    }
  }
  return To;
}

// Count characters of 8-bit or UCS-2 text, stored only up to the end.
void PutText(Writer& Out, const UINT8* Text, bool Ucs2, UINTN Count) {
  AddCount(Out, Count);
  const UINTN Fit = Smaller(Count, Out.Room);
  if (Fit == 0) {
    return;
  }
  Out.Room -= Fit;
  if (Out.CharSize == 2) {
    Out.Position =
        Ucs2 ? CopyChars<true, true>(Out.Position, Text, Fit) : CopyChars<false, true>(Out.Position, Text, Fit);
  } else {
    Out.Position =
        Ucs2 ? CopyChars<true, false>(Out.Position, Text, Fit) : CopyChars<false, false>(Out.Position, Text, Fit);
  }
}

// ---------------------------------------------------------------------------------
// Parsing

// The format's characters are 2 bytes (mask 0xFFFF) or 1 byte (mask 0xFF). The width
// is tested at each read rather than compiled twice: node texts take the one-pass form
// below, and the image keeps one copy of the engine.
struct FormatReader {
  const UINT8* Position;
  bool Ucs2;
};

inline UINT16 Peek(const FormatReader& In, UINTN Ahead = 0) { return ReadChar(In.Position, Ahead, In.Ucs2); }
inline void Advance(FormatReader& In, UINTN Characters = 1) { In.Position += Characters * (In.Ucs2 ? 2 : 1); }

struct FieldSpec {
  UINTN Flags;      // the caller's bits and those the directive's flag characters set
  UINTN Width;      // valid with FMT_WIDTH
  UINTN Precision;  // 1 unless given
  UINT16 Kind;      // the directive character, or one of the kinds below
  bool Directive;   // Kind came after '%'
};

constexpr UINT16 KindFormatEnded = 0;      // the format ended inside a directive
constexpr UINT16 KindCrLf = LineFeed;      // "\r\n" from LF, LF CR or CR LF
constexpr UINT16 KindCr = CarriageReturn;  // "\r" alone

// Line ends consume their partner: LF CR and CR LF are one line end, as is LF alone.
UINT16 ReadLineEnd(FormatReader& In, UINT16 Char) {
  if (Char == LineFeed) {
    if (Peek(In) == CarriageReturn) Advance(In);
    return KindCrLf;
  }
  if (Peek(In) == LineFeed) {
    Advance(In);
    return KindCrLf;
  }
  return KindCr;
}

// Flags, width and precision after '%', up to the directive character. Flag
// characters may repeat, in any order, also after digits; a later width or precision
// replaces an earlier one. Digit runs are not checked for overflow.
[[gnu::always_inline]] inline void ReadDirective(FormatReader& In, VA_LIST* Arguments, FieldSpec& Parsed) {
  for (;;) {
    const UINT16 Char = Peek(In);
    switch (Char) {
      case ' ':
        Parsed.Flags |= FMT_SPACE;
        break;
      case '+':
        Parsed.Flags |= FMT_PLUS;
        break;
      case '-':
        Parsed.Flags |= FMT_LEFT;
        break;
      case ',':
        Parsed.Flags |= FMT_COMMAS;
        break;
      case '.':
        Parsed.Flags |= FMT_PRECISION;
        break;
      case 'l':
      case 'L':
        Parsed.Flags |= FMT_64BIT;
        break;
      case '*': {
        const UINTN Value = VA_ARG(*Arguments, UINTN);
        if ((Parsed.Flags & FMT_PRECISION) != 0) {
          Parsed.Precision = Value;
        } else {
          Parsed.Width = Value;
          Parsed.Flags |= FMT_WIDTH;
        }
        break;
      }
      case '0':
      case '1':
      case '2':
      case '3':
      case '4':
      case '5':
      case '6':
      case '7':
      case '8':
      case '9': {
        // "%08x": the '0' pads with zeros, and is also the first digit of the width.
        if (Char == '0' && (Parsed.Flags & FMT_PRECISION) == 0) {
          Parsed.Flags |= FMT_ZEROS;
        }
        UINTN Value = 0;
        for (UINT16 Digit = Peek(In); Digit >= '0' && Digit <= '9'; Digit = Peek(In)) {
          Value = Value * 10 + (Digit - '0');
          Advance(In);
        }
        if ((Parsed.Flags & FMT_PRECISION) != 0) {
          Parsed.Precision = Value;
        } else {
          Parsed.Width = Value;
          Parsed.Flags |= FMT_WIDTH;
        }
        continue;  // the digit run has been consumed
      }
      case 0:
        // "abc%5": the flags gathered so far apply to an empty field; the 0 stays
        // for the main loop, which stops on it.
        Parsed.Kind = KindFormatEnded;
        return;
      default:
        Advance(In);
        Parsed.Kind = (Char == LineFeed || Char == CarriageReturn) ? ReadLineEnd(In, Char) : Char;
        return;
    }
    Advance(In);
  }
}

// One field from the format character at In (known not to be 0), with the per-field
// state reset: width 0, precision 1, only the caller's flag bits.
[[gnu::always_inline]] inline void ReadField(FormatReader& In, VA_LIST* Arguments, UINTN CallerBits,
                                             FieldSpec& Parsed) {
  Parsed = FieldSpec{CallerBits, 0, 1, 0, false};
  const UINT16 Char = Peek(In);
  Advance(In);
  if (Char == '%') {
    Parsed.Directive = true;
    ReadDirective(In, Arguments, Parsed);
  } else if (Char == LineFeed || Char == CarriageReturn) {
    Parsed.Kind = ReadLineEnd(In, Char);
  } else {
    Parsed.Kind = Char;
  }
}

// Characters of a run of plain format characters (no '%', line end or terminator),
// which write themselves one by one.
UINTN LiteralRunLength(const FormatReader& In) {
  UINTN Length = 0;
  for (UINT16 Char = Peek(In); Char != 0 && Char != '%' && Char != LineFeed && Char != CarriageReturn;
       Char = Peek(In, ++Length)) {
  }
  return Length;
}

// ---------------------------------------------------------------------------------
// Conversion

// A parsed field and its conversion. The conversion adds FMT_ARG_UCS2 for UCS-2 text
// and FMT_REVERSED for a number to the parsed flags.
struct Field : FieldSpec {
  UINTN Count;        // characters of the field's text, the prefix included for a number
  const UINT8* Text;  // for a number its digits (and commas), most significant first
  CHAR8 Prefix;       // '-', '+', ' ' or 0, numbers only
  bool Number;
  CHAR16 Single[2];  // the text of one character: %c, a literal, an unknown directive
  CHAR8 Digits[DigitCharacters];
  CHAR8 Scratch[ScratchCharacters];
};

inline const UINT8* Bytes(const void* Text) { return static_cast<const UINT8*>(Text); }

void SetText8(Field& F, const CHAR8* Text) {
  F.Text = Bytes(Text);
  F.Flags &= ~FMT_ARG_UCS2;
}

void SetSingle(Field& F, UINT16 Char) {
  F.Single[0] = Char;
  F.Single[1] = 0;
  F.Text = Bytes(F.Single);
  F.Flags |= FMT_ARG_UCS2;
}

// Digits of Value, most significant first, ending at Last (exclusive); returns the
// first. Decimal digits may carry a ',' between groups of three: 1234567 -> 1,234,567.
CHAR8* WriteDigits(CHAR8* Last, UINT64 Value, bool Hex, bool Grouping) {
  CHAR8* First = Last;
  if (Hex) {
    do {
      *--First = HexDigits[Value & 0xF];
      Value >>= 4;
    } while (Value != 0);
    return First;
  }
  if (!Grouping && Value <= 0xFFFFFFFF) {
    // 32-bit division is the cheaper one, and most values are small.
    UINT32 Small = static_cast<UINT32>(Value);
    do {
      *--First = HexDigits[Small % 10];
      Small /= 10;
    } while (Small != 0);
    return First;
  }
  UINTN InGroup = 0;
  do {
    if (Grouping && InGroup == 3) {
      *--First = ',';
      InGroup = 0;
    }
    *--First = HexDigits[Value % 10];
    Value /= 10;
    ++InGroup;
  } while (Value != 0);
  return First;
}

// d, u, x, X and p.
void ConvertInteger(Field& F, UINT16 Directive, VA_LIST* Arguments) {
  switch (Directive) {
    case 'p':
      F.Flags &= ~(FMT_PLUS | FMT_SPACE);
      F.Flags |= FMT_64BIT | FMT_ZEROS | FMT_HEX;
      break;
    case 'X':
      F.Flags |= FMT_ZEROS | FMT_HEX;
      break;
    case 'x':
      F.Flags |= FMT_HEX;
      break;
    case 'u':
      F.Flags &= ~FMT_PLUS;
      F.Flags |= FMT_UNSIGNED;
      break;
    default:
      break;
  }
  // Every argument fills a 64-bit slot; a 32-bit value is its low half.
  const UINT64 Slot = VA_ARG(*Arguments, UINT64);
  const bool Wide = (F.Flags & FMT_64BIT) != 0;
  UINT64 Value = Wide ? Slot : static_cast<UINT64>(static_cast<INT64>(static_cast<INT32>(static_cast<UINT32>(Slot))));
  F.Prefix = (F.Flags & FMT_PLUS) != 0 ? '+' : (F.Flags & FMT_SPACE) != 0 ? ' ' : 0;

  const bool Hex = (F.Flags & FMT_HEX) != 0;
  bool Grouping = false;
  if (Hex) {
    if (!Wide) Value = static_cast<UINT32>(Slot);  // x of a 32-bit -1: FFFFFFFF
  } else {
    Grouping = (F.Flags & FMT_COMMAS) != 0;
    if (Grouping) {
      // Commas and zero padding do not mix: "%,08d" of 1234 is "   1,234".
      F.Flags &= ~FMT_ZEROS;
      F.Precision = 1;
    }
    if ((F.Flags & FMT_UNSIGNED) != 0) {
      if (!Wide) Value = static_cast<UINT32>(Slot);  // u of a 32-bit -1: 4294967295
    } else if (static_cast<INT64>(Value) < 0) {
      F.Prefix = '-';
      Value = 0 - Value;  // also right for the most negative value: 9223372036854775808
    }
  }

  CHAR8* Last = F.Digits + DigitCharacters;
  if (Value == 0 && F.Precision == 0) {
    F.Text = Bytes(Last);  // "%.0d" of 0 shows no digit, only padding
    F.Count = 0;
  } else {
    const CHAR8* First = WriteDigits(Last, Value, Hex, Grouping);
    F.Text = Bytes(First);
    F.Count = static_cast<UINTN>(Last - First);
  }
  F.Flags &= ~FMT_ARG_UCS2;
  if (F.Prefix != 0) {
    ++F.Count;
    ++F.Precision;
  }
  F.Number = true;
  F.Flags |= FMT_REVERSED;
  // "%06d" of -42 is -00042: zeros fill the whole width after the prefix.
  if ((F.Flags & (FMT_WIDTH | FMT_ZEROS)) == (FMT_WIDTH | FMT_ZEROS) && (F.Flags & (FMT_LEFT | FMT_PRECISION)) == 0) {
    F.Precision = F.Width;
  }
}

// %g: the text of the GUID layout "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x"
// with Data1, Data2, Data3 and the bytes of Data4. Every field fills its width
// exactly, so the text is built straight from the bytes, most significant first
// within Data1, Data2 and Data3 (little-endian in memory): EBA4E8D2-3858-41EC-...
// Bytes are read one at a time, so the GUID may sit at any address in a node.
constexpr INT8 GuidDash = -1;
constexpr INT8 GuidTextBytes[] = {3,        2, 1, 0,        GuidDash, 5,  4,  GuidDash, 7,  6,
                                  GuidDash, 8, 9, GuidDash, 10,       11, 12, 13,       14, 15};
constexpr UINTN GuidTextLength = 36;
static_assert(GuidTextLength < ScratchCharacters);

// The GuidTextLength characters of the text at Out, 8-bit or UCS-2, without a
// terminator; returns the place after them.
template <typename Char>
Char* WriteGuidText(Char* Out, const UINT8* Guid) {
  for (const INT8 Byte : GuidTextBytes) {
    if (Byte == GuidDash) {
      *Out++ = '-';
    } else {
      *Out++ = static_cast<Char>(HexDigits[Guid[Byte] >> 4]);
      *Out++ = static_cast<Char>(HexDigits[Guid[Byte] & 0xF]);
    }
  }
  return Out;
}

void ConvertGuid(Field& F, const UINT8* Guid) {
  if (Guid == nullptr) {
    SetText8(F, NullGuidText);
    return;
  }
  *WriteGuidText(F.Scratch, Guid) = 0;
  SetText8(F, F.Scratch);
}

// %t: month/day/year, two blanks, hour:minute; the other members are not shown.
void ConvertTime(Field& F, const UINT8* Time) {
  if (Time == nullptr) {
    SetText8(F, NullTimeText);
    return;
  }
  FormatWithFlags(F.Scratch, ScratchCharacters, 0, TimeLayout, UINT32{Time[TimeMonthOffset]},
                  UINT32{Time[TimeDayOffset]}, UINT32{ReadUnaligned16(Time + TimeYearOffset)},
                  UINT32{Time[TimeHourOffset]}, UINT32{Time[TimeMinuteOffset]});
  SetText8(F, F.Scratch);
}

// %r: a name from StatusNames, else 8 hexadecimal digits of the low 32 bits
// (error 34 gives 00000022).
void ConvertStatus(Field& F, EFI_STATUS Status) {
  const CHAR8* Name = nullptr;
  if (EfiError(Status)) {
    const UINTN Error = Status & ~EFI_ERROR_BIT;
    if (Error >= 1 && Error <= LastNamedError) Name = StatusNames[ErrorNameBase + Error];
  } else if (Status <= LastNamedWarning) {
    Name = StatusNames[Status];
  }
  if (Name == nullptr) {
    FormatWithFlags(F.Scratch, ScratchCharacters, 0, UnnamedStatusLayout, static_cast<UINT32>(Status));
    Name = F.Scratch;
  }
  SetText8(F, Name);
}

// Length of a field's text up to its terminator, and at most Limit characters when
// Limited. UCS-2 text is read byte-wise.
UINTN MeasureText(const UINT8* Text, bool Ucs2, bool Limited, UINTN Limit) {
  UINTN Length = 0;
  if (Ucs2) {
    while ((!Limited || Length < Limit) && ReadUnaligned16(Text + 2 * Length) != 0) ++Length;
  } else {
    while ((!Limited || Length < Limit) && Text[Length] != 0) ++Length;
  }
  return Length;
}

// The field of Parsed, reading its argument. Every text ends in a terminator; the count
// of a text that is not a number is measured here.
void Convert(Field& F, VA_LIST* Arguments) {
  const FieldSpec& Parsed = F;
  F.Count = 0;
  F.Prefix = 0;
  F.Number = false;

  const bool LineEnd = Parsed.Kind == KindCrLf || Parsed.Kind == KindCr;
  if (!Parsed.Directive && !LineEnd) {
    SetSingle(F, Parsed.Kind);  // a plain format character writes itself
    F.Count = 1;
    return;
  }
  switch (Parsed.Kind) {
    case 'a': {
      const CHAR8* Text = VA_ARG(*Arguments, const CHAR8*);
      if ((F.Flags & FMT_PRECISION) == 0) F.Precision = 0;  // the whole text
      SetText8(F, Text != nullptr ? Text : NullStringText);
      break;
    }
    case 's':
    case 'S': {
      const VOID* Text = VA_ARG(*Arguments, const VOID*);
      if ((F.Flags & FMT_PRECISION) == 0) F.Precision = 0;
      if (Text != nullptr) {
        F.Text = Bytes(Text);
        F.Flags |= FMT_ARG_UCS2;
      } else {
        SetText8(F, NullStringText);
      }
      break;
    }
    case 'c':
      // The character 0 is an empty text, which the precision 1 pads to one blank.
      SetSingle(F, static_cast<UINT16>(VA_ARG(*Arguments, UINT64)));
      break;
    case 'd':
    case 'u':
    case 'x':
    case 'X':
    case 'p':
      ConvertInteger(F, Parsed.Kind, Arguments);
      return;
    case 'g': {
      const UINT8* Guid = VA_ARG(*Arguments, const UINT8*);
      ConvertGuid(F, Guid);
      if (Guid != nullptr && (F.Flags & FMT_PRECISION) == 0) {
        F.Count = GuidTextLength;  // always 36 characters: nothing to measure
        return;
      }
      break;
    }
    case 't':
      ConvertTime(F, VA_ARG(*Arguments, const UINT8*));
      break;
    case 'r':
      ConvertStatus(F, VA_ARG(*Arguments, UINT64));
      break;
    case KindCrLf:
      SetText8(F, CrLfText);
      break;
    case KindCr:
      SetText8(F, CrText);
      break;
    case KindFormatEnded:
      SetText8(F, EmptyText);
      F.Precision = 0;
      break;
    default:
      // A character after '%' that is no directive writes itself: "%%" is "%", "%i" is i.
      SetSingle(F, Parsed.Kind);
      break;
  }
  F.Count = MeasureText(F.Text, (F.Flags & FMT_ARG_UCS2) != 0, (F.Flags & FMT_PRECISION) != 0, F.Precision);
}

// ---------------------------------------------------------------------------------
// Field layout: left padding, prefix and zeros (numbers) or blanks (texts), the text,
// right padding. The precision both limits a text and widens it: "%.10s" of "abcde"
// is five blanks, then abcde.
void EmitField(Writer& Out, const Field& F) {
  const UINTN Precision = F.Precision > F.Count ? F.Precision : F.Count;
  const bool Padded = (F.Flags & FMT_WIDTH) != 0 && F.Width > Precision;
  const bool Left = (F.Flags & FMT_LEFT) != 0;
  if (Padded && !Left) PutRepeated(Out, ' ', F.Width - Precision);
  UINTN TextCount = F.Count;
  if (F.Number) {
    if (F.Prefix != 0) {
      PutRepeated(Out, static_cast<UINT8>(F.Prefix), 1);
      --TextCount;
    }
    PutRepeated(Out, '0', Precision - F.Count);
  } else {
    PutRepeated(Out, ' ', Precision - F.Count);
  }
  PutText(Out, F.Text, (F.Flags & FMT_ARG_UCS2) != 0, TextCount);
  if (Padded && Left) PutRepeated(Out, ' ', F.Width - Precision);
}

// The main loop. The field steps (ReadField, Convert, EmitField) are inlined into it,
// so that a field's state stays in registers: about a third faster on "%02x" runs.
// Writing stops at the first format character after the output
// reached the last place, so the arguments of later directives are never read.
void FormatFields(FormatReader In, Writer& Out, VA_LIST* Arguments, UINTN CallerBits) {
  const bool Writing = Out.Position != nullptr;
  while (Peek(In) != 0 && (!Writing || Out.Room != 0)) {
    // A run of plain characters writes itself; it is laid out as one-character
    // fields would be, one after the other.
    const UINTN Run = LiteralRunLength(In);
    if (Run != 0) {
      PutText(Out, In.Position, In.Ucs2, Run);
      Advance(In, Run);
      continue;
    }
    Field F;
    ReadField(In, Arguments, CallerBits, F);
    Convert(F, Arguments);
    EmitField(Out, F);
  }
}

}  // namespace

// ---------------------------------------------------------------------------------

UINTN FormatCore(VOID* Buffer, UINTN BufferSize, UINTN Flags, const VOID* Format, VA_LIST Arguments) {
  const bool CountOnly = (Flags & FMT_COUNT_ONLY) != 0;
  const bool InUcs2 = (Flags & FMT_IN_UCS2) != 0;
  if ((BufferSize != 0 || CountOnly) && (Format == nullptr || (!CountOnly && Buffer == nullptr))) {
    return 0;
  }
  if (BufferSize > MaxFormatCharacters) {
    return 0;
  }
  const UINTN FormatLength = InUcs2 ? TextLength(static_cast<const CHAR16*>(Format), MaxFormatCharacters + 1)
                                    : AsciiLength(static_cast<const CHAR8*>(Format));
  if (FormatLength > MaxFormatCharacters) {
    return 0;
  }
  if (!CountOnly && BufferSize == 0) {
    return 0;
  }

  // Count-only mode writes nothing at all, whatever Buffer is: its result is what
  // unlimited room would take.
  const UINTN CharSize = (Flags & FMT_OUT_UCS2) != 0 ? 2 : 1;
  UINT8* const Start = CountOnly ? nullptr : static_cast<UINT8*>(Buffer);
  // The last place is kept for the terminator.
  Writer Out{Start, Start == nullptr ? 0 : BufferSize - 1, CharSize, 0};

  VA_LIST List;
  VA_COPY(List, Arguments);
  FormatFields(FormatReader{static_cast<const UINT8*>(Format), InUcs2}, Out, &List, Flags & CallerFlags);
  VA_END(List);

  if (Start == nullptr) {
    return Out.Count;
  }
  Out.Position[0] = 0;
  if (CharSize == 2) Out.Position[1] = 0;
  return static_cast<UINTN>(Out.Position - Start) / CharSize;
}

// ---------------------------------------------------------------------------------
// The one-pass form for node texts. It follows the rules above for the directives it
// takes (FMT_OUT_UCS2 | FMT_IN_UCS2, no FMT_LEFT, FMT_PLUS, FMT_SPACE, FMT_COMMAS) and
// gives up on anything else, so that FormatCore stays the one definition of the text.

namespace {

// Writes Count characters Char while they fit before End; false when they do not.
inline bool QuickFill(CHAR16*& Out, CHAR16* End, UINTN Count, CHAR16 Char) {
  if (Count > static_cast<UINTN>(End - Out)) return false;
  for (; Count != 0; --Count) *Out++ = Char;
  return true;
}

// 8-bit or UCS-2 text at any address, up to its terminator; with a precision, at most
// Limit characters, and blanks in front up to Limit ("%.5s" of "abc" is two blanks and
// abc: the precision both limits the text and widens it).
bool QuickText(CHAR16*& Out, CHAR16* End, const UINT8* Text, bool Ucs2, bool Limited, UINTN Limit) {
  const UINTN Room = static_cast<UINTN>(End - Out);
  if (Limited) {
    UINTN Count = 0;
    while (Count < Limit && ReadChar(Text, Count, Ucs2) != 0) ++Count;
    if (Limit > Room) return false;
    for (UINTN Pad = Limit - Count; Pad != 0; --Pad) *Out++ = ' ';
    for (UINTN Index = 0; Index < Count; ++Index) *Out++ = ReadChar(Text, Index, Ucs2);
    return true;
  }
  for (UINTN Index = 0;; ++Index) {
    const UINT16 Char = ReadChar(Text, Index, Ucs2);
    if (Char == 0) {
      Out += Index;
      return true;
    }
    if (Index == Room) return false;
    Out[Index] = Char;
  }
}

}  // namespace

UINTN FormatQuick(CHAR16* Buffer, UINTN BufferSize, const CHAR16* Format, VA_LIST Arguments) {
  if (Buffer == nullptr || Format == nullptr || BufferSize == 0 || BufferSize > MaxFormatCharacters) {
    return FormatNotQuick;
  }
  CHAR16* Out = Buffer;
  CHAR16* const End = Buffer + BufferSize - 1;  // the last place is the terminator's
  const auto* In = reinterpret_cast<const UINT8*>(Format);
  const UINT8* const Start = In;
  VA_LIST List;
  VA_COPY(List, Arguments);
  UINTN Result = FormatNotQuick;
  for (;;) {
    UINT16 Char = ReadUnaligned16(In);
    In += 2;
    // Letters, digits and the punctuation of node texts all lie above '%'.
    if (Char > '%') {
      if (Out == End) {
        Result = FormatTooLong;
        break;
      }
      *Out++ = Char;
      continue;
    }
    if (Char != '%') {
      if (Char == 0) {
        // A format over the engine's limit is refused; FormatCore says so.
        if (static_cast<UINTN>(In - Start) / 2 - 1 <= MaxFormatCharacters) Result = static_cast<UINTN>(Out - Buffer);
        break;
      }
      if (Char == LineFeed || Char == CarriageReturn) break;
      if (Out == End) {
        Result = FormatTooLong;
        break;
      }
      *Out++ = Char;
      continue;
    }
    if (static_cast<UINTN>(In - Start) / 2 > MaxFormatCharacters) break;
    // '%' [0][width] ['.*'] [l] directive, in this order only.
    Char = ReadUnaligned16(In);
    const bool Zeros = Char == '0';
    bool HasWidth = false;
    UINTN Width = 0;
    while (Char >= '0' && Char <= '9') {
      Width = Width * 10 + (Char - '0');  // as FormatCore: no overflow check
      HasWidth = true;
      In += 2;
      Char = ReadUnaligned16(In);
    }
    bool Limited = false;
    UINTN Limit = 0;
    if (Char == '.' && ReadUnaligned16(In + 2) == '*' && !HasWidth) {
      Limited = true;
      Limit = VA_ARG(List, UINTN);
      In += 4;
      Char = ReadUnaligned16(In);
    }
    bool Long = false;
    if (Char == 'l' || Char == 'L') {
      Long = true;
      In += 2;
      Char = ReadUnaligned16(In);
    }
    In += 2;
    if (Char == 'x' || Char == 'X' || Char == 'd' || Char == 'u') {
      if (Limited) break;
      const UINT64 Slot = VA_ARG(List, UINT64);
      UINT64 Value = Long ? Slot : static_cast<UINT32>(Slot);
      if (Char == 'd' && static_cast<INT64>(Long ? Slot : static_cast<UINT64>(static_cast<INT32>(Slot))) < 0) break;
      // The digits are written from the last one back, straight into place.
      const bool Hex = Char == 'x' || Char == 'X';
      UINTN Count = 1;
      if (Hex) {
        Count = (64 - static_cast<UINTN>(__builtin_clzll(Value | 1)) + 3) / 4;
      } else {
        for (UINT64 Rest = Value; Rest >= 10; Rest /= 10) ++Count;
      }
      // A width pads with zeros after '0' or for X, with blanks otherwise.
      if (HasWidth && Width > Count && !QuickFill(Out, End, Width - Count, (Zeros || Char == 'X') ? '0' : ' ')) {
        Result = FormatTooLong;
        break;
      }
      if (Count > static_cast<UINTN>(End - Out)) {
        Result = FormatTooLong;
        break;
      }
      Out += Count;
      CHAR16* Digit = Out;
      if (Hex) {
        do {
          *--Digit = static_cast<CHAR16>(HexDigits[Value & 0xF]);
          Value >>= 4;
        } while (Value != 0);
      } else {
        do {
          *--Digit = static_cast<CHAR16>('0' + Value % 10);
          Value /= 10;
        } while (Value != 0);
      }
      continue;
    }
    if (HasWidth || Long) break;
    if (Char == 's' || Char == 'S' || Char == 'a') {
      const auto* Text = VA_ARG(List, const UINT8*);
      if (Text == nullptr) break;
      if (!QuickText(Out, End, Text, Char != 'a', Limited, Limit)) {
        Result = FormatTooLong;
        break;
      }
      continue;
    }
    if (Limited) break;
    if (Char == 'g') {
      const auto* Guid = VA_ARG(List, const UINT8*);
      if (Guid == nullptr) break;
      if (static_cast<UINTN>(End - Out) < GuidTextLength) {
        Result = FormatTooLong;
        break;
      }
      Out = WriteGuidText(Out, Guid);
      continue;
    }
    if (Char == 'c') {
      const auto Single = static_cast<UINT16>(VA_ARG(List, UINT64));
      if (Single == 0) break;
      if (Out == End) {
        Result = FormatTooLong;
        break;
      }
      *Out++ = Single;
      continue;
    }
    break;
  }
  VA_END(List);
  if (Result != FormatNotQuick && Result != FormatTooLong) *Out = 0;
  return Result;
}

UINTN Unchecked::FormatWithFlags(VOID* Buffer, UINTN BufferSize, UINTN Flags, const VOID* Format, ...) {
  VA_LIST Arguments;
  VA_START(Arguments, Format);
  const UINTN Result = FormatCore(Buffer, BufferSize, Flags, Format, Arguments);
  VA_END(Arguments);
  return Result;
}

UINTN Unchecked::PrintToBuffer(CHAR16* Buffer, UINTN BufferSize, const CHAR16* Format, ...) {
  VA_LIST Arguments;
  VA_START(Arguments, Format);
  const UINTN Result = FormatCore(Buffer, BufferSize / 2, FMT_IN_UCS2 | FMT_OUT_UCS2, Format, Arguments);
  VA_END(Arguments);
  return Result;
}

UINTN AsciiLength(const CHAR8* String) {
  if (String == nullptr) {
    return 0;
  }
  UINTN Length = 0;
  while (Length <= MaxFormatCharacters && String[Length] != 0) {
    ++Length;
  }
  return Length;  // MaxFormatCharacters + 1 when the scan stopped
}

UINT8* FillChars(UINT8* Buffer, UINT8* End, INTN Count, UINT16 Character, UINTN CharSize) {
  const UINTN Size = CharSize == 2 ? 2 : 1;
  if (Buffer == nullptr || End == nullptr) {
    return Buffer;
  }
  // Only whole characters: a UCS-2 character never straddles End.
  for (; Count > 0 && Buffer < End && static_cast<UINTN>(End - Buffer) >= Size; --Count) {
    Buffer[0] = static_cast<UINT8>(Character);
    if (Size == 2) Buffer[1] = static_cast<UINT8>(Character >> 8);
    Buffer += Size;
  }
  return Buffer;
}
