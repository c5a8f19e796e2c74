/*
 * Makes names for the temporary files and folders of the program's writes, and later finds and
 * removes the ones a cut write left. A name gets a tail of ".~", eight random letters or digits,
 * "-" and a check from SHA-256 over a key, the stem and those letters. A name is recognised only
 * by computing that check again with the key current at that moment. That key is process-wide:
 * random from first use until setTemporaryKey sets it, so it must be set before the names the
 * sweep is to find are made. Removals work through open folder handles and openat, fstatat and
 * unlinkat, which do not follow a link inside the folder.
 */
#include "core/temporaryfiles.h"

#include "core/platform.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char K_MARK[] = ".~";
constexpr int K_RANDOM_LETTERS = 8;
constexpr int K_CHECK_BYTES = 6; // 12 hex digits
// Two mark bytes, eight letters, one dash and twelve hex digits: 2 + 8 + 1 + 12 = 23.
static_assert(K_TEMPORARY_MARK_BYTES ==
                  int(sizeof K_MARK) - 1 + K_RANDOM_LETTERS + 1 + 2 * K_CHECK_BYTES,
              "the mark's length");

QByteArray &currentKey()
{
    // Built on the first call with a fresh random key. After setTemporaryKey overwrites it, names
    // made with the earlier key are no longer recognised.
    static QByteArray key = newTemporaryKey();
    return key;
}

// The key of the lock file of another user's run replaced at this start;
// empty when none was.
QByteArray &replacedKey()
{
    static QByteArray key;
    return key;
}

QByteArray checkOf(const QByteArray &key, const QByteArray &finalName, const QByteArray &random)
{
    // Key, stem and letters are hashed in that order with no separator; the first 6 bytes of the
    // digest give 12 lowercase hex digits.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(key);
    hash.addData(finalName);
    hash.addData(random);
    return hash.result().left(K_CHECK_BYTES).toHex();
}

bool isAlphanumeric(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// The stem of a name that carries the mark made with key
// ("<stem>.~<random>-<check>", the stem not empty), else an empty one.
QByteArray stemMarkedWith(const QByteArray &name, const QByteArray &key)
{
    // Example: "config.ini.~Ab3dEf9Q-" followed by 12 hex digits is 33 bytes, so at is 10. The
    // mark sits at 10 and 11, the letters at 12 to 19 and the dash at 20, and the stem is
    // "config.ini". A name of 23 bytes or fewer has no stem and is refused.
    const int tail = K_TEMPORARY_MARK_BYTES;
    if (name.size() <= tail)
        return QByteArray();
    const int at = name.size() - tail;
    if (name.mid(at, int(sizeof K_MARK) - 1) != K_MARK)
        return QByteArray();
    const QByteArray random = name.mid(at + int(sizeof K_MARK) - 1, K_RANDOM_LETTERS);
    for (const char c : random) {
        if (!isAlphanumeric(c))
            return QByteArray();
    }
    const int dash = at + int(sizeof K_MARK) - 1 + K_RANDOM_LETTERS;
    if (name.at(dash) != '-')
        return QByteArray();
    const QByteArray stem = name.left(at);
    return name.mid(dash + 1) == checkOf(key, stem, random) ? stem : QByteArray();
}

QByteArray ownStemOf(const QByteArray &name)
{
    return stemMarkedWith(name, currentKey());
}

QString pathIn(const QString &folder, const QByteArray &name)
{
    return folder + QLatin1Char('/') + QFile::decodeName(name);
}

// The names in an open folder, read before anything in it is changed.
QList<QByteArray> namesIn(int folder)
{
    QList<QByteArray> names;
    // fdopendir takes over the descriptor it is given and closedir closes it, so a duplicate is
    // walked and the caller's handle stays open. All names are collected before returning, so
    // callers unlink only after the listing is done.
    const int walk = ::dup(folder);
    if (walk < 0)
        return names;
    DIR *dir = ::fdopendir(walk);
    if (dir == nullptr) {
        ::close(walk);
        return names;
    }
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names << name;
    }
    ::closedir(dir);
    return names;
}

mode_t typeIn(int folder, const QByteArray &name)
{
    struct stat entry;
    // A failed lookup, such as an entry gone since the listing, gives 0, which matches no type the
    // callers act on.
    if (::fstatat(folder, name.constData(), &entry, AT_SYMLINK_NOFOLLOW) != 0)
        return 0;
    return entry.st_mode & S_IFMT;
}

// A folder a copy was building: removed with its files when it holds
// nothing else. Opened without following a link, and emptied through its
// own handle, so nothing outside it can be reached. Empty when removed or
// kept as not the copy's; else why it could not be removed.
QString removeCopyFolder(int parent, const QByteArray &name, bool *kept)
{
    *kept = true;
    // With O_NOFOLLOW, a link bearing the folder's name fails to open, and the entry is then kept
    // with no reason given.
    const int folder =
        ::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
        return QString();
    const QList<QByteArray> files = namesIn(folder);
    for (const QByteArray &file : files) {
        if (typeIn(folder, file) != S_IFREG) {
            ::close(folder);
            return QString();
        }
    }
    *kept = false;
    for (const QByteArray &file : files) {
        if (::unlinkat(folder, file.constData(), 0) != 0) {
            const int code = errno;
            ::close(folder);
            return platformErrorText(code);
        }
    }
    ::close(folder);
    // If an entry appeared after the listing, removing the folder fails and its reason is
    // returned, with the listed files already gone.
    if (::unlinkat(parent, name.constData(), AT_REMOVEDIR) != 0)
        return platformErrorText(errno);
    return QString();
}

enum class E_TAKEN
{
    Files,
    Folders,
    Both
};

// Removes the regular file name of folder, which a write left; false when
// it could not be removed. Both are logged.
bool removeLeftFile(int folder, const QString &folderPath, const QByteArray &name)
{
    const QString path = pathIn(folderPath, name);
    // unlinkat() never follows a link, so a link put here after the look
    // loses only itself.
    if (::unlinkat(folder, name.constData(), 0) != 0) {
        qWarning().noquote() << QStringLiteral("File '%1', left by a write that did not "
                                               "end, could not be removed: %2")
                                    .arg(path, platformErrorText(errno));
        return false;
    }
    qInfo().noquote() << QStringLiteral("Removed '%1', left by a write that did not end").arg(path);
    return true;
}

bool markedWithAny(const QByteArray &name, const QList<QByteArray> &keys)
{
    // A name counts when it carries the mark of the current key or of the replaced one.
    return std::any_of(keys.cbegin(), keys.cend(), [&name](const QByteArray &key) {
        return !stemMarkedWith(name, key).isEmpty();
    });
}

void removeIn(const QString &folderPath, E_TAKEN taken, const QList<QByteArray> &keys,
              QStringList &removed)
{
    // The folder itself may be a link (a data folder on another disk).
    const int folder =
        ::open(QFile::encodeName(folderPath).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return;
    const bool files = taken != E_TAKEN::Folders;
    const bool folders = taken != E_TAKEN::Files;
    for (const QByteArray &name : namesIn(folder)) {
        if (!markedWithAny(name, keys))
            continue;
        const QString path = pathIn(folderPath, name);
        // Links and entries of any other type match neither branch below and stay.
        const mode_t type = typeIn(folder, name);
        if (type == S_IFREG && files) {
            if (removeLeftFile(folder, folderPath, name))
                removed << path;
        } else if (type == S_IFDIR && folders) {
            bool kept = true;
            const QString why = removeCopyFolder(folder, name, &kept);
            if (kept)
                continue;
            if (!why.isEmpty()) {
                qWarning().noquote() << QStringLiteral("Folder '%1', left by a copy that did not "
                                                       "end, could not be removed: %2")
                                            .arg(path, why);
                continue;
            }
            removed << path;
            qInfo().noquote()
                << QStringLiteral("Removed '%1', left by a copy that did not end").arg(path);
        }
    }
    ::close(folder);
}

} // namespace

QByteArray newTemporaryKey()
{
    // Four 32-bit words fill the 16 key bytes.
    quint32 words[K_TEMPORARY_KEY_BYTES / sizeof(quint32)];
    QRandomGenerator::system()->fillRange(words);
    return QByteArray(reinterpret_cast<const char *>(words), K_TEMPORARY_KEY_BYTES);
}

void setTemporaryKey(const QByteArray &key)
{
    if (key.size() == K_TEMPORARY_KEY_BYTES)
        currentKey() = key;
}

void setReplacedTemporaryKey(const QByteArray &key)
{
    replacedKey() = key.size() == K_TEMPORARY_KEY_BYTES ? key : QByteArray();
}

namespace {

long nameMaxOrDefault(long longest)
{
    // pathconf and fpathconf return -1 on failure or when the system sets no limit; both cases
    // fall back to NAME_MAX.
    return longest > 0 ? longest : long(NAME_MAX);
}

} // namespace

long nameMaxOf(int folder)
{
    return nameMaxOrDefault(::fpathconf(folder, _PC_NAME_MAX));
}

long nameMaxAt(const QByteArray &folderPath)
{
    return nameMaxOrDefault(::pathconf(folderPath.constData(), _PC_NAME_MAX));
}

QByteArray temporaryStemFor(const QByteArray &finalName, long nameMax)
{
    // Example: with nameMax 255, room is 232. In a 240-byte name whose bytes 231 and 232 are the
    // lead and continuation bytes of one two-byte character, the continuation at 232 steps the cut
    // back to the lead byte at 231, and bytes 0 to 230 are kept. A room below 1 leaves the name
    // whole.
    const long room = nameMax - K_TEMPORARY_MARK_BYTES;
    if (room < 1 || finalName.size() <= room)
        return finalName;
    // Back to the first byte of a character (at most three bytes of one
    // follow it); a name that is no UTF-8 there is cut where it fits.
    int cut = int(room);
    const auto continues = [&finalName](int at) {
        return (uchar(finalName.at(at)) & 0xC0) == 0x80;
    };
    // At most three steps back and never below 1, so the stem keeps at least one byte. If the byte
    // at cut still continues a character, the name is cut at room.
    for (int back = 0; back < 3 && cut > 1 && continues(cut); ++back)
        --cut;
    if (continues(cut))
        cut = int(room);
    return finalName.left(cut);
}

QByteArray temporaryNameFor(const QByteArray &finalName, long nameMax)
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray random;
    for (int i = 0; i < K_RANDOM_LETTERS; ++i)
        random += letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)];
    const QByteArray stem = temporaryStemFor(finalName, nameMax);
    return stem + K_MARK + random + '-' + checkOf(currentKey(), stem, random);
}

QByteArray temporaryPathFor(const QByteArray &finalPath)
{
    const int slash = finalPath.lastIndexOf('/');
    // Example: "/data/config.ini" gives slash 5, folder "/data/" for the length limit and name
    // "config.ini". A path with no slash uses "." for the limit and adds no prefix, since left(0)
    // is empty.
    const QByteArray folder = slash < 0 ? QByteArray(".") : finalPath.left(slash + 1);
    return finalPath.left(slash + 1) +
           temporaryNameFor(finalPath.mid(slash + 1), nameMaxAt(folder));
}

QString temporaryPathFor(const QString &finalPath)
{
    return QFile::decodeName(temporaryPathFor(QFile::encodeName(finalPath)));
}

bool isOwnTemporaryName(const QByteArray &name)
{
    return !ownStemOf(name).isEmpty();
}

QStringList removeOwnTemporariesOf(int folder, const QString &folderPath,
                                   const QByteArray &finalName, long nameMax)
{
    QStringList removed;
    // The stem is computed with the same nameMax the writer uses, so a name that was cut still
    // finds its leftovers; another final name cut to the same stem matches too.
    const QByteArray stem = temporaryStemFor(finalName, nameMax);
    for (const QByteArray &name : namesIn(folder)) {
        if (ownStemOf(name) != stem || typeIn(folder, name) != S_IFREG)
            continue;
        if (removeLeftFile(folder, folderPath, name))
            removed << pathIn(folderPath, name);
    }
    return removed;
}

QStringList removeWriteLeftovers(const QString &dataFolder)
{
    QStringList removed;
    // An empty folder would turn the paths below into "/models" and the like, at the root.
    if (dataFolder.isEmpty())
        return removed;
    QList<QByteArray> keys = {currentKey()};
    if (!replacedKey().isEmpty())
        keys << replacedKey();
    // Each folder takes only the kinds named here: files in models and sequence, copy folders in
    // objects, and both in the data folder itself.
    removeIn(dataFolder, E_TAKEN::Both, keys, removed);
    removeIn(dataFolder + QStringLiteral("/models"), E_TAKEN::Files, keys, removed);
    removeIn(dataFolder + QStringLiteral("/sequence"), E_TAKEN::Files, keys, removed);
    removeIn(dataFolder + QStringLiteral("/objects"), E_TAKEN::Folders, keys, removed);
    return removed;
}
