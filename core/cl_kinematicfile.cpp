#include "core/cl_kinematicfile.h"

#include "core/boundedread.h"

#include <QDebug>
#include <QFile>
#include <QVector>
#include <QtEndian>

#include <cstring>

CL_KinematicFile::CL_KinematicFile(QObject *parent) : QObject(parent) {}

CL_KinematicFile::~CL_KinematicFile() = default;

namespace {

// The one loaded parameter file of the process.
struct LoadedFile
{
    bool loaded = false;
    QByteArray bytes;
    QVector<ST_RECORD_INDEX_ENTRY> index;
};

LoadedFile &loadedFile()
{
    static LoadedFile file;
    return file;
}

void releaseLoadedFile()
{
    LoadedFile &f = loadedFile();
    f.loaded = false;
    f.bytes.clear();
    f.index.clear();
}

constexpr quint32 MAX_RECORD_DATA = VQM_RECORD_AREA_SIZE - 1;
// No file within the limits can be larger; bigger ones are refused before being read.
constexpr qint64 MAX_FILE_SIZE = K_MODEL_MAX_BYTES;
static_assert(MAX_FILE_SIZE == qint64(VQM_MAX_RECORDS) * (8 + MAX_RECORD_DATA));

quint32 wordAt(const QByteArray &bytes, quint64 offset)
{
    return qFromLittleEndian<quint32>(bytes.constData() + offset);
}

// Copies bytes of the loaded file; what lies outside it is zero.
void copyFromLoaded(quint32 offset, quint32 byteCount, char *destination)
{
    const QByteArray &bytes = loadedFile().bytes;
    const quint64 size = quint64(bytes.size());
    const quint64 begin = offset;
    const quint64 end = begin + byteCount;
    quint64 available = 0;
    if (begin < size)
        available = qMin(end, size) - begin;
    if (available > 0)
        std::memcpy(destination, bytes.constData() + begin, size_t(available));
    if (available < byteCount)
        std::memset(destination + available, 0, size_t(byteCount - available));
}

} // namespace

void readWordsAt(quint32 offset, quint32 byteCount, quint32 *destination)
{
    const quint32 words = byteCount / 4;
    for (quint32 i = 0; i < words; ++i) {
        char raw[4];
        copyFromLoaded(quint32(qMin<quint64>(quint64(offset) + 4ull * i, 0xFFFFFFFFull)), 4, raw);
        destination[i] = qFromLittleEndian<quint32>(raw);
    }
}

void readDoublesAt(quint32 offset, quint32 byteCount, double *destination)
{
    const quint32 n = byteCount / 8;
    for (quint32 i = 0; i < n; ++i) {
        char raw[8];
        copyFromLoaded(quint32(qMin<quint64>(quint64(offset) + 8ull * i, 0xFFFFFFFFull)), 8, raw);
        const quint64 bits = qFromLittleEndian<quint64>(raw);
        std::memcpy(&destination[i], &bits, 8);
    }
}

void readBytesAt(quint32 offset, quint32 byteCount, char *destination)
{
    copyFromLoaded(offset, byteCount, destination);
    destination[byteCount] = '\0';
}

int openAndIndexFile(const QByteArray &localPath)
{
    releaseLoadedFile();
    // A FIFO or a device where a model file was expected: no file to open.
    QFile file;
    const QString path = QString::fromLocal8Bit(localPath);
    const E_READ_STATUS opened = openRegularFile(path, file);
    if (opened != E_READ_OK) {
        if (opened == E_READ_NOT_REGULAR)
            qWarning().noquote() << readProblemText(opened, path, MAX_FILE_SIZE);
        return -1;
    }
    // A file cut while it is read is not taken for a shorter file.
    const qint64 fileSize = file.size();
    QByteArray bytes;
    const E_READ_STATUS read = readAtMost(file, MAX_FILE_SIZE, bytes);
    if (read == E_READ_TOO_LARGE)
        return -5;
    if (read != E_READ_OK || bytes.size() < fileSize)
        return -1;
    file.close();
    return indexVqmBytes(bytes);
}

int indexVqmBytes(const QByteArray &bytes)
{
    releaseLoadedFile();
    // The first record must carry the format identifier.
    if (bytes.size() < 12 || wordAt(bytes, 4) < 4 ||
        std::memcmp(bytes.constData() + 8, "VQM\0", 4) != 0)
        return -5;
    if (bytes.size() > MAX_FILE_SIZE)
        return -5;

    // Bytes of outside origin: every header and every data block must lie
    // inside them and inside the limits, or they are refused whole.
    QVector<ST_RECORD_INDEX_ENTRY> index;
    const quint64 size = quint64(bytes.size());
    quint64 offset = 0;
    while (offset < size) {
        if (index.size() >= VQM_MAX_RECORDS)
            return -5;
        if (offset + 8 > size)
            return -5;
        ST_RECORD_INDEX_ENTRY entry;
        entry.id = wordAt(bytes, offset);
        entry.size = wordAt(bytes, offset + 4);
        if (entry.size > MAX_RECORD_DATA)
            return -5;
        if (offset + 8 + entry.size > size)
            return -5;
        entry.offset = quint32(offset + 8);
        index.append(entry);
        offset += 8 + quint64(entry.size);
    }

    LoadedFile &f = loadedFile();
    f.bytes = bytes;
    f.index = index;
    f.loaded = true;
    return 0;
}

bool readRecord(int id, char *destination, quint32 capacity)
{
    const LoadedFile &f = loadedFile();
    if (!f.loaded)
        return false;
    for (const ST_RECORD_INDEX_ENTRY &entry : f.index) {
        if (entry.id != quint32(id))
            continue;
        if (quint64(entry.size) + 1 > capacity)
            return false;
        readBytesAt(entry.offset, entry.size, destination);
        return true;
    }
    return false;
}

namespace {

// The format version of the file just indexed (code 0), or -1 with the file
// released.
int loadedVersion(int code)
{
    if (code != 0) {
        releaseLoadedFile();
        // Run-time text goes to the log as a string value (quoted in the log line).
        qWarning() << QStringLiteral("Error %1 : Failed to read vqm file !").arg(code);
        return -1;
    }
    // The version record must hold a whole 32-bit integer.
    for (const ST_RECORD_INDEX_ENTRY &entry : qAsConst(loadedFile().index)) {
        if (entry.id != 3)
            continue;
        if (entry.size < 4)
            break;
        quint32 word = 0;
        readWordsAt(entry.offset, 4, &word);
        return qint32(word);
    }
    releaseLoadedFile();
    return -1;
}

// A model file is named for its format.
bool hasVqmExtension(const QString &path)
{
    if (path.contains(QLatin1String(".vqm")))
        return true;
    qWarning("Error: File doesn't have VQM extension");
    return false;
}

} // namespace

int readVqmFile(const QString &path)
{
    releaseLoadedFile();
    if (!hasVqmExtension(path))
        return -1;
    return loadedVersion(openAndIndexFile(path.toLocal8Bit()));
}

int readVqmBytes(const QString &path, const QByteArray &bytes)
{
    releaseLoadedFile();
    if (!hasVqmExtension(path))
        return -1;
    return loadedVersion(indexVqmBytes(bytes));
}

bool readAllValues(ST_PARAM_TABLE &set)
{
    static char area[VQM_RECORD_AREA_SIZE];
    for (const int id : qAsConst(set.ids)) {
        auto it = set.defs.find(id);
        if (it == set.defs.end())
            continue;
        ST_PARAM_DEF &def = it.value();
        if (def.type == E_PARAM_TYPE_NONE)
            continue;

        std::memset(area, 0, sizeof area);
        const bool exists = readRecord(def.id, area, sizeof area);
        QStringList texts;
        if (exists) {
            const int count = qMax(def.count, 0);
            if (def.type == E_PARAM_TYPE_TEXT) {
                const QString text = QString::fromLocal8Bit(area, int(std::strlen(area)));
                def.textValues = QStringList{text};
                texts.append(text);
            } else if (def.type == E_PARAM_TYPE_INT) {
                if (def.intData.size() != count)
                    def.intData.resize(count);
                for (int i = 0; i < count; ++i) {
                    qint32 v = 0;
                    if (quint64(i) * 4 + 4 <= sizeof area)
                        v = qFromLittleEndian<qint32>(area + 4 * i);
                    def.intData[i] = v;
                    texts.append(QString::number(v));
                }
            } else {
                if (def.dblData.size() != count)
                    def.dblData.resize(count);
                for (int i = 0; i < count; ++i) {
                    double v = 0.0;
                    if (quint64(i) * 8 + 8 <= sizeof area) {
                        const quint64 bits = qFromLittleEndian<quint64>(area + 8 * i);
                        std::memcpy(&v, &bits, 8);
                    }
                    def.dblData[i] = v;
                    texts.append(QString::number(v, 'f', 9));
                }
            }
        }
        def.value = QVariant(texts);
    }
    releaseLoadedFile();
    return true;
}

bool isVqmFileLoaded()
{
    return loadedFile().loaded;
}

QList<ST_RECORD_INDEX_ENTRY> loadedRecordIndex()
{
    return loadedFile().index.toList();
}

// The meta-object code is compiled here so that programs linking only the
// parameter-file functions do not pull in every other core object.
#include "moc_cl_kinematicfile.cpp"
