// The compile-time check behind every format call inside the project. The engine reads
// each argument from a 64-bit slot, and a narrow value passed where it reads 64 bits
// leaves garbage in the upper half; nothing at run time sees it while the argument
// travels in a register. So a call names its format as a CheckedFormat, whose consteval
// constructor parses the literal as the engine does and matches every directive with
// the type actually passed:
//   d u x X        an integer of at most 32 bits (l or L: a 64-bit integer)
//   p              a 64-bit integer or a pointer          r   an EFI_STATUS
//   '*'            a 64-bit (UINTN) width or precision    c   a CHAR16
//   s S            UCS-2 text (CHAR16*)                   a   8-bit text (CHAR8*)
//   g              a pointer to EFI_GUID                  t   a pointer to EFI_TIME
// (nullptr also serves for the texts, g and t: the engine prints their NULL texts).
// A mismatch, a directive without its argument or an argument without its directive
// stops the build in a function whose name says what is wrong, for example
//   in call to 'FormatDirective_l_L_p_TakesA64BitValue(&u"Fibre(0x%lx)"[8], 1)'
// (the directive at offset 8 of the format, for argument 1). The object holds only the
// format's address, so the front ends cost nothing once inlined.
//
// Freestanding: no library header; the few type tests needed are written out here.
#pragma once

#include "platform/Uefi.h"

namespace FormatCheck {

template <typename T, typename U>
inline constexpr bool IsSame = false;
template <typename T>
inline constexpr bool IsSame<T, T> = true;

template <typename T>
struct Unqualified {
  using Type = T;
};
template <typename T>
struct Unqualified<const T> {
  using Type = T;
};
template <typename T>
struct Unqualified<volatile T> {
  using Type = T;
};
template <typename T>
struct Unqualified<const volatile T> {
  using Type = T;
};

template <typename T>
struct PointerTarget {
  static constexpr bool IsPointer = false;
  using Type = void;
};
template <typename T>
struct PointerTarget<T*> {
  static constexpr bool IsPointer = true;
  using Type = typename Unqualified<T>::Type;
};

// The integer types (bool is none here: it prints nothing a reader wants).
template <typename T>
inline constexpr bool IsInteger =
    IsSame<T, char> || IsSame<T, signed char> || IsSame<T, unsigned char> || IsSame<T, char8_t> ||
    IsSame<T, char16_t> || IsSame<T, char32_t> || IsSame<T, wchar_t> || IsSame<T, short> || IsSame<T, unsigned short> ||
    IsSame<T, int> || IsSame<T, unsigned int> || IsSame<T, long> || IsSame<T, unsigned long> || IsSame<T, long long> ||
    IsSame<T, unsigned long long>;

// Keeps a parameter out of template argument deduction, so that a call's argument
// types alone decide the CheckedFormat it needs.
template <typename T>
struct Identity {
  using Type = T;
};
template <typename T>
using NoDeduce = typename Identity<T>::Type;

// What an argument is, as far as the directives care.
enum class ArgumentKind : UINT8 {
  Other,
  Integer32,  // an integer of at most 32 bits
  Integer64,
  Char16,  // also an integer of at most 32 bits
  Ucs2Text,
  EightBitText,
  Guid,
  Time,
  OtherPointer,
  Null,
};

template <typename Argument>
consteval ArgumentKind KindOf() {
  using T = typename Unqualified<Argument>::Type;
  if constexpr (PointerTarget<T>::IsPointer) {
    using Target = typename PointerTarget<T>::Type;
    if constexpr (IsSame<Target, CHAR16>) return ArgumentKind::Ucs2Text;
    if constexpr (IsSame<Target, CHAR8>) return ArgumentKind::EightBitText;
    if constexpr (IsSame<Target, EFI_GUID>) return ArgumentKind::Guid;
    if constexpr (IsSame<Target, EFI_TIME>) return ArgumentKind::Time;
    return ArgumentKind::OtherPointer;
  } else if constexpr (IsSame<T, decltype(nullptr)>) {
    return ArgumentKind::Null;
  } else if constexpr (IsSame<T, CHAR16>) {
    return ArgumentKind::Char16;
  } else if constexpr (IsInteger<T>) {
    if constexpr (sizeof(T) == 8) return ArgumentKind::Integer64;
    if constexpr (sizeof(T) <= 4) return ArgumentKind::Integer32;
    return ArgumentKind::Other;
  } else {
    return ArgumentKind::Other;
  }
}

// What a directive reads from its slot.
enum class Need : UINT8 { Integer32, Value64, Width, Status, Character, Ucs2Text, EightBitText, Guid, Time };

constexpr bool IsPointerKind(ArgumentKind Kind) {
  return Kind == ArgumentKind::Ucs2Text || Kind == ArgumentKind::EightBitText || Kind == ArgumentKind::Guid ||
         Kind == ArgumentKind::Time || Kind == ArgumentKind::OtherPointer || Kind == ArgumentKind::Null;
}

constexpr bool Accepts(Need Wanted, ArgumentKind Kind, bool PointerToo) {
  switch (Wanted) {
    case Need::Integer32:
      return Kind == ArgumentKind::Integer32 || Kind == ArgumentKind::Char16;
    case Need::Value64:
      return Kind == ArgumentKind::Integer64 || (PointerToo && IsPointerKind(Kind));
    case Need::Width:
    case Need::Status:
      return Kind == ArgumentKind::Integer64;
    case Need::Character:
      return Kind == ArgumentKind::Char16;
    case Need::Ucs2Text:
      return Kind == ArgumentKind::Ucs2Text || Kind == ArgumentKind::Null;
    case Need::EightBitText:
      return Kind == ArgumentKind::EightBitText || Kind == ArgumentKind::Null;
    case Need::Guid:
      return Kind == ArgumentKind::Guid || Kind == ArgumentKind::Null;
    case Need::Time:
      return Kind == ArgumentKind::Time || Kind == ArgumentKind::Null;
  }
  return false;
}

// Never constexpr: a check that reaches it is no constant expression, and the build
// stops with the chain of calls that led here.
void FormatCallDoesNotMatchItsArguments();

// One function per kind of mistake, so that the diagnostic names it. Directive points
// at the '%' of the directive; Argument counts the call's arguments after the format
// from 1. A null Directive never happens; the test only keeps these usable in a
// constant expression at all.
template <typename Char>
constexpr void FormatDirective_d_u_x_X_TakesAnIntegerOfAtMost32Bits(const Char* Directive,
                                                                    [[maybe_unused]] UINTN Argument) {
  if (Directive != nullptr) FormatCallDoesNotMatchItsArguments();
}
template <typename Char>
constexpr void FormatDirective_l_L_p_TakesA64BitValue(const Char* Directive, [[maybe_unused]] UINTN Argument) {
  if (Directive != nullptr) FormatCallDoesNotMatchItsArguments();
}
template <typename Char>
constexpr void FormatDirective_Star_TakesAUintnWidth(const Char* Directive, [[maybe_unused]] UINTN Argument) {
  if (Directive != nullptr) FormatCallDoesNotMatchItsArguments();
}
template <typename Char>
constexpr void FormatDirective_r_TakesAnEfiStatus(const Char* Directive, [[maybe_unused]] UINTN Argument) {
  if (Directive != nullptr) FormatCallDoesNotMatchItsArguments();
}
template <typename Char>
constexpr void FormatDirective_c_TakesAChar16(const Char* Directive, [[maybe_unused]] UINTN Argument) {
  if (Directive != nullptr) FormatCallDoesNotMatchItsArguments();
}
template <typename Char>
constexpr void FormatDirective_s_S_TakesUcs2Text(const Char* Directive, [[maybe_unused]] UINTN Argument) {
  if (Directive != nullptr) FormatCallDoesNotMatchItsArguments();
}
template <typename Char>
constexpr void FormatDirective_a_TakesEightBitText(const Char* Directive, [[maybe_unused]] UINTN Argument) {
  if (Directive != nullptr) FormatCallDoesNotMatchItsArguments();
}
template <typename Char>
constexpr void FormatDirective_g_TakesAnEfiGuidPointer(const Char* Directive, [[maybe_unused]] UINTN Argument) {
  if (Directive != nullptr) FormatCallDoesNotMatchItsArguments();
}
template <typename Char>
constexpr void FormatDirective_t_TakesAnEfiTimePointer(const Char* Directive, [[maybe_unused]] UINTN Argument) {
  if (Directive != nullptr) FormatCallDoesNotMatchItsArguments();
}
template <typename Char>
constexpr void FormatDirective_HasNoArgument(const Char* Directive, [[maybe_unused]] UINTN Argument) {
  if (Directive != nullptr) FormatCallDoesNotMatchItsArguments();
}
// Format points at the format's first character.
template <typename Char>
constexpr void FormatArgument_HasNoDirective(const Char* Format, [[maybe_unused]] UINTN Argument) {
  if (Format != nullptr) FormatCallDoesNotMatchItsArguments();
}

// The format character at Index as the engine reads it: 8-bit formats by the byte,
// UCS-2 formats by the 16-bit unit; the end of the literal reads as 0.
template <typename Char>
constexpr UINT16 FormatCharAt(const Char* Format, UINTN Length, UINTN Index) {
  if (Index >= Length) return 0;
  if constexpr (sizeof(Char) == 1) return static_cast<UINT8>(Format[Index]);
  return static_cast<UINT16>(Format[Index]);
}

template <typename Char>
constexpr void Report(Need Wanted, const Char* Directive, UINTN Argument) {
  switch (Wanted) {
    case Need::Integer32:
      FormatDirective_d_u_x_X_TakesAnIntegerOfAtMost32Bits(Directive, Argument);
      break;
    case Need::Value64:
      FormatDirective_l_L_p_TakesA64BitValue(Directive, Argument);
      break;
    case Need::Width:
      FormatDirective_Star_TakesAUintnWidth(Directive, Argument);
      break;
    case Need::Status:
      FormatDirective_r_TakesAnEfiStatus(Directive, Argument);
      break;
    case Need::Character:
      FormatDirective_c_TakesAChar16(Directive, Argument);
      break;
    case Need::Ucs2Text:
      FormatDirective_s_S_TakesUcs2Text(Directive, Argument);
      break;
    case Need::EightBitText:
      FormatDirective_a_TakesEightBitText(Directive, Argument);
      break;
    case Need::Guid:
      FormatDirective_g_TakesAnEfiGuidPointer(Directive, Argument);
      break;
    case Need::Time:
      FormatDirective_t_TakesAnEfiTimePointer(Directive, Argument);
      break;
  }
}

// Walks the format as the engine's directive parser does (flags ' ', '+', '-', ',',
// '.', 'l', 'L', digits and '*' in any order, then the directive character; a format
// that ends inside a directive reads nothing more) and takes one argument for every
// '*' and every directive that reads one. Kinds holds Count entries.
template <typename Char>
constexpr void CheckArguments(const Char* Format, UINTN Length, const ArgumentKind* Kinds, UINTN Count) {
  UINTN Used = 0;
  const auto Take = [&](Need Wanted, const Char* Directive, bool PointerToo) {
    if (Used == Count) {
      FormatDirective_HasNoArgument(Directive, Used + 1);
    } else if (!Accepts(Wanted, Kinds[Used], PointerToo)) {
      Report(Wanted, Directive, Used + 1);
    }
    ++Used;
  };
  UINTN Index = 0;
  while (FormatCharAt(Format, Length, Index) != 0) {
    if (FormatCharAt(Format, Length, Index) != '%') {
      ++Index;
      continue;
    }
    const Char* Directive = Format + Index;
    ++Index;
    bool Wide = false;
    UINT16 Character = FormatCharAt(Format, Length, Index);
    for (;; Character = FormatCharAt(Format, Length, ++Index)) {
      if (Character == 'l' || Character == 'L') {
        Wide = true;
      } else if (Character == '*') {
        Take(Need::Width, Directive, false);
      } else if (!(Character == ' ' || Character == '+' || Character == '-' || Character == ',' || Character == '.' ||
                   (Character >= '0' && Character <= '9'))) {
        break;
      }
    }
    if (Character == 0) break;  // "abc%5": an empty field, and the end of the format
    ++Index;
    switch (Character) {
      case 'd':
      case 'u':
      case 'x':
      case 'X':
        Take(Wide ? Need::Value64 : Need::Integer32, Directive, false);
        break;
      case 'p':
        Take(Need::Value64, Directive, true);
        break;
      case 'r':
        Take(Need::Status, Directive, false);
        break;
      case 'c':
        Take(Need::Character, Directive, false);
        break;
      case 's':
      case 'S':
        Take(Need::Ucs2Text, Directive, false);
        break;
      case 'a':
        Take(Need::EightBitText, Directive, false);
        break;
      case 'g':
        Take(Need::Guid, Directive, false);
        break;
      case 't':
        Take(Need::Time, Directive, false);
        break;
      default:
        break;  // "%%", "%i", a line end: the character itself, no argument
    }
  }
  if (Used < Count) FormatArgument_HasNoDirective(Format, Used + 1);
}

}  // namespace FormatCheck

// A literal format (8-bit or UCS-2 text according to Char) checked against the
// argument types Arguments. Made from a literal or a constexpr array, never from text
// built at run time; tables of formats keep CheckedFormat members, checked where the
// table is written.
template <typename Char, typename... Arguments>
struct CheckedFormat {
  const Char* Text;

  template <UINTN Size>
  consteval CheckedFormat(const Char (&Literal)[Size]) : Text(Literal) {
    constexpr FormatCheck::ArgumentKind Kinds[] = {FormatCheck::KindOf<Arguments>()...,
                                                   FormatCheck::ArgumentKind::Other};
    FormatCheck::CheckArguments(Literal, Size, Kinds, sizeof...(Arguments));
  }
};
static_assert(sizeof(CheckedFormat<CHAR16, UINT32>) == sizeof(const CHAR16*));
