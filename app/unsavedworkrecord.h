// The record of unsaved work beside the project autosave.
#pragma once

#include "core/boundedread.h"
#include "core/checkedwrite.h"

#include <QByteArray>
#include <QFlags>
#include <QString>

#include <optional>

// What of the window's work is unsaved (set-up, rows), as the record of
// unsaved work beside the autosaves holds it.
enum E_UNSAVED_WORK
{
    UNSAVED_SETUP = 1, // the set-up differs from the project opened or saved
    UNSAVED_ROWS = 2   // the rows differ from a saved sequence
};
Q_DECLARE_FLAGS(E_UNSAVED_WORK_FLAGS, E_UNSAVED_WORK)
Q_DECLARE_OPERATORS_FOR_FLAGS(E_UNSAVED_WORK_FLAGS)

// A mark of a few bytes beside the autosaves (the clean-exit mark, the
// record of unsaved work), read within the mark's bound; any problem but a
// missing file is logged.
E_READ_STATUS readAutosaveMark(const QString &path, QByteArray &bytes);

// What the project autosave holds that was not saved, kept in a file beside
// it so that a start after a run that did not end cleanly brings that work
// back as unsaved. Its rule: whenever a run stops, the record on the disk
// claims at least what the autosave on the disk holds. So it gains before
// the autosave is written and is lowered only after it. A write that is in
// place but whose folder is not synced may give way to the old record after
// a power cut: only what both claim is counted as claimed. A record that
// claims too much only asks once too often at the exit.
class CL_UnsavedWorkRecord
{
public:
    // The record in the data folder, beside the autosaves.
    CL_UnsavedWorkRecord();
    explicit CL_UnsavedWorkRecord(const QString &path);

    // At start, before this run writes the autosave: what the record left by
    // the run before claims, counted as claimed. One that is not of the
    // program's own making claims everything. After a clean exit that work
    // counts as saved: nothing, and the record is removed.
    E_UNSAVED_WORK_FLAGS pb_fn_TakeAtStart(bool cleanExit);
    // Before the autosave: true once the record claims at least unsaved,
    // written first when it does not; on false the autosave must not be
    // written.
    bool pb_fn_Gain(E_UNSAVED_WORK_FLAGS unsaved);
    // After the autosave's write, with its result: once the new autosave is
    // on the disk, the record is brought down to unsaved (removed when
    // nothing is). An autosave in place but not synced may give way to the
    // old one, which the record still covers: it is not lowered then.
    void pb_fn_Lower(E_UNSAVED_WORK_FLAGS unsaved, E_WRITE_RESULT autosave);
    // What the record on the disk claims at least, whatever a power cut
    // leaves of the writes whose folder was not synced.
    E_UNSAVED_WORK_FLAGS pb_fn_Claimed() const { return claimed; }
    QString pb_fn_Path() const { return path; }

private:
    // The record written as unsaved, or removed when nothing is.
    void pv_fn_Put(E_UNSAVED_WORK_FLAGS unsaved);

    QString path;
    E_UNSAVED_WORK_FLAGS claimed;
    bool failed = false; // logged once until a write is done
};

// Copies of the unsaved work of the last run, kept before a start lets an
// autosave write over it. Each takes a name of its own beside its file and
// never one that is taken, so a copy of an earlier crash stays.
constexpr int K_RECOVERED_COPY_NAMES = 100;

// The number-th name (from 1) of a copy of the file at path, beside it: its
// stem, ".recovered", from 2 on "-<number>", then its extension.
QString recoveredCopyPath(const QString &path, int number);

// What became of one file of unsaved work.
struct ST_RECOVERED_COPY
{
    QString from;
    QString to;  // the copy, or the last name tried
    QString why; // empty once the whole copy is in place
};

// Keeps the regular file at path, read within maxBytes, as a new file under
// the first free name of recoveredCopyPath up to K_RECOVERED_COPY_NAMES. A
// file, a folder or a link at a name (even one to nothing) is never
// replaced nor followed, also one that appears while the copy is written:
// the copy then takes the next number. Once why is empty the whole copy is
// at to (a failed sync of its folder is logged). Otherwise why tells the
// source that cannot be read, the write that failed or the names all taken,
// and no name tried holds anything of the copy. Nothing when there is no
// file at path.
std::optional<ST_RECOVERED_COPY> keepRecoveredCopy(const QString &path, qint64 maxBytes);

// The copies kept of the two autosaves.
struct ST_RECOVERED_WORK
{
    std::optional<ST_RECOVERED_COPY> project;
    std::optional<ST_RECOVERED_COPY> sequence;
};

// Keeps, through keepRecoveredCopy within their bounds, the project autosave
// at projectAutosave and the sequence autosave at sequenceAutosave; an empty
// path needs no copy. Each copy kept or given up is logged; what the user is
// told is the caller's.
ST_RECOVERED_WORK keepRecoveredWork(const QString &projectAutosave,
                                    const QString &sequenceAutosave);
