/*
 * Prints text and numbers on the firmware console; both number writers build their digits in a
 * local array and pass it to ConsolePrint, which sends pieces of at most 63 characters.
 */
#include "tests/firmware/AppConsole.h"

void ConsolePrint(const AppConsole& Console, const CHAR8* Text) {
  CHAR16 Piece[64];
  while (*Text != '\0') {
    UINTN Count = 0;
    while (Count + 1 < sizeof(Piece) / sizeof(Piece[0]) && Text[Count] != '\0') {
      Piece[Count] = static_cast<UINT8>(Text[Count]);
      ++Count;
    }
    Piece[Count] = u'\0';
    Console.Out->OutputString(Console.Out, Piece);
    Text += Count;
  }
}

void ConsolePrintHex(const AppConsole& Console, UINT64 Value) {
  CHAR8 Text[19] = {'0', 'x'};
  // Starts at 1 so that zero prints as 0x0; 0x1F gives 2, since shifting it by 8 leaves nothing.
  int Digits = 1;
  while (Digits < 16 && (Value >> (Digits * 4)) != 0) ++Digits;
  for (int Index = 0; Index < Digits; ++Index) {
    Text[2 + Index] = "0123456789ABCDEF"[(Value >> ((Digits - 1 - Index) * 4)) & 0xF];
  }
  Text[2 + Digits] = '\0';
  ConsolePrint(Console, Text);
}

void ConsolePrintDecimal(const AppConsole& Console, UINT64 Value) {
  CHAR8 Reversed[21];
  int Count = 0;
  // Runs at least once, giving "0" for zero; the largest value takes 20 digits.
  do {
    Reversed[Count++] = static_cast<CHAR8>('0' + Value % 10);
    Value /= 10;
  } while (Value != 0);
  CHAR8 Text[21];
  for (int Index = 0; Index < Count; ++Index) Text[Index] = Reversed[Count - 1 - Index];
  Text[Count] = '\0';
  ConsolePrint(Console, Text);
}
