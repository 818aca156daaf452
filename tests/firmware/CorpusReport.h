// The node corpus run through the library, written as lines of plain ASCII: one line
// per parse (node bytes and the parameter text as the parser left it) and one per
// formatting of that node under each of the four flag combinations. The same source is
// built into the firmware application and into the host test, so the two builds'
// answers can be compared line for line.
//
//   P <entry> <node bytes in hex, or NULL> | <parameter text after the parse>
//   F <entry> <DisplayOnly><AllowShortcuts> <text, or (no text)>
//
// Entries count the corpus's node lines from 1; comments and blank lines are skipped.
// Characters outside printable ASCII, and the backslash, are written as \uXXXX.
#pragma once

#include "platform/Uefi.h"

extern "C" {
// Receives one line, without a line end. Length counts its characters.
using ReportSink = void (*)(const CHAR8* Line, UINTN Length, VOID* Context);

// Runs every node line of Corpus (Length bytes, lines ended by '\n') through its
// keyword's parser and the resulting node through its formatter. Nodes, parameter
// copies and texts are pool blocks, released before the next line. Returns the number
// of entries.
UINTN RunCorpusReport(const CHAR8* Corpus, UINTN Length, ReportSink Sink, VOID* Context);
}
