// Model parameter file (.vqm) reader: loads one file, indexes its records and
// copies the values of every dictionary field into a parameter set.
#pragma once

#include "core/filebounds.h" // the format limits VQM_MAX_RECORDS, VQM_RECORD_AREA_SIZE
#include "core/paramtable.h"

#include <QByteArray>
#include <QObject>
#include <QString>

class CL_KinematicFile : public QObject
{
    Q_OBJECT
public:
    explicit CL_KinematicFile(QObject *parent = nullptr);
    ~CL_KinematicFile() override;

    ST_PARAM_TABLE paramTable;
};

struct ST_RECORD_INDEX_ENTRY
{
    quint32 id = 0;
    quint32 size = 0;
    quint32 offset = 0; // file offset of the record's data
};

// Format version of the file (value of record 3), or -1.
int readVqmFile(const QString &path);
// The same for the bytes of the file at path, read already: loaded as
// readVqmFile loads the file, so what is checked is these bytes, not a
// second read. The path is only looked at for its extension.
int readVqmBytes(const QString &path, const QByteArray &bytes);
// Reads the file (bounded) and indexes its bytes: 0 loaded; -1 cannot be
// opened or read; -5 not a parameter file.
int openAndIndexFile(const QByteArray &localPath);
// Loads and indexes bytes as the content of a parameter file: 0 loaded; -5
// not a parameter file (nothing loaded).
int indexVqmBytes(const QByteArray &bytes);
// Copies the data of the first record with this id to destination and writes a
// zero byte after it. destination must hold capacity bytes; a record that does
// not fit (size + 1 > capacity) is not copied and gives false, as does a missing
// record or no loaded file (destination unchanged).
bool readRecord(int id, char *destination, quint32 capacity);
// Copies byteCount / 4 words from the loaded file at offset. Words that lie
// outside the loaded bytes are written as 0.
void readWordsAt(quint32 offset, quint32 byteCount, quint32 *destination);
// Copies byteCount / 8 doubles from the loaded file at offset (outside: 0).
void readDoublesAt(quint32 offset, quint32 byteCount, double *destination);
// Copies byteCount bytes from the loaded file at offset, then one zero byte
// (destination holds byteCount + 1 bytes; bytes outside the file: 0).
void readBytesAt(quint32 offset, quint32 byteCount, char *destination);
// Fills the values of every typed field of the set from the loaded file, then
// releases the file. Always true.
bool readAllValues(ST_PARAM_TABLE &set);

// Inspection of the loaded file (tests, tools).
bool isVqmFileLoaded();
QList<ST_RECORD_INDEX_ENTRY> loadedRecordIndex();
