// The most each reader takes of a file. A bound is what the program itself
// writes, with room for files written by hand; a larger file is refused
// before it is read, so no file can exhaust the memory or hold the window.
// Bounds that follow from others are derived here, not stated again.
#pragma once

#include <QtGlobal>

// Sequence texts (files, the autosave, the clipboard, a project's rows).
// The table's room: the rows a sequence may hold.
constexpr int K_SEQUENCE_MAX_ROWS = 9999;
// Row lines split into rows: the table's rows and one more, which tells that
// a text holds more than fits.
constexpr qint64 K_SEQUENCE_MAX_LINES = K_SEQUENCE_MAX_ROWS + 1;
// One line, its line end left out. A row has 31 values; one written by the
// program takes about 20 characters, 64 bytes each leaves room for
// hand-written ones.
constexpr qint64 K_SEQUENCE_MAX_LINE_BYTES = 4096;
// The row lines and one header line, each at its longest.
constexpr qint64 K_SEQUENCE_MAX_BYTES = (K_SEQUENCE_MAX_LINES + 1) * K_SEQUENCE_MAX_LINE_BYTES;
// A whole sequence file. Past the rows the table takes, the rest is still
// read to its end for a bad character, on the GUI thread, so the file is
// bounded too: far above any sequence (9999 rows written by the program take
// about 1 MB, 6 MB with the expert configuration) and above the rows' own
// bound, yet read in well under a second.
constexpr qint64 K_SEQUENCE_MAX_TEXT_BYTES = 64 * 1024 * 1024;
static_assert(K_SEQUENCE_MAX_TEXT_BYTES > K_SEQUENCE_MAX_BYTES,
              "a file the row bound takes is never refused as a whole");

// "config.ini" and the standalone INI: a few keys and two window layouts.
constexpr qint64 K_SETTINGS_MAX_BYTES = 1024 * 1024;
// A project: its settings and one sequence, whose TAB, CR and LF the INI
// text writes as two characters each.
constexpr qint64 K_PROJECT_MAX_BYTES = K_SETTINGS_MAX_BYTES + 2 * K_SEQUENCE_MAX_BYTES;

// The characters of all the keys one INI text holds, each with its section's
// name ("Section/key"): a long section name over many short keys would hold
// the name once per key, memory and time growing with the square of the text.
// Our files hold about one character of key per byte (a project or config.ini
// of the defaults, a file of short keys under short sections); the bound is
// far above that, and costs less memory than a text of that many short keys.
// A text past it is read as damaged.
constexpr qint64 K_INI_KEY_CHARS_PER_BYTE = 8;
constexpr qint64 K_INI_KEY_CHARS_EXTRA = 64 * 1024;
constexpr qint64 iniKeyCharsBound(qint64 textBytes)
{
    return K_INI_KEY_CHARS_PER_BYTE * textBytes + K_INI_KEY_CHARS_EXTRA;
}

// A model file (.vqm): the format's record count and record size limit what
// a model can be; a file beyond them is not a model file.
constexpr int VQM_MAX_RECORDS = 1024;
constexpr quint32 VQM_RECORD_AREA_SIZE = 4096; // data plus one zero byte
// Each record: an 8-byte index entry and its data without the zero byte.
constexpr qint64 K_MODEL_MAX_BYTES = qint64(VQM_MAX_RECORDS) * (8 + VQM_RECORD_AREA_SIZE - 1);

// A mesh (.obj text): far beyond any model or scene object in use.
constexpr qint64 K_MESH_MAX_BYTES = 256 * 1024 * 1024;
// Far beyond any vertex or face line; a longer one is read in pieces.
constexpr qint64 K_MESH_MAX_LINE_BYTES = 64 * 1024;

// A language catalogue (.qm): larger than any catalogue of the program or
// of Qt by far.
constexpr qint64 K_QM_MAX_BYTES = 16 * 1024 * 1024;

// The clean-exit mark: one short line.
constexpr qint64 K_CLEAN_EXIT_MAX_BYTES = 64;
