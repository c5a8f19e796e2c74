// The data folder after a run as another user (root through sudo, with the
// user's environment): the program's own files that run left there, made
// the user's again at the start, and what stays out of the user's reach.
#pragma once

#include <QString>
#include <QStringList>

struct ST_UNWRITTEN_FILE
{
    QString path;
    QString reason; // the writer's reason, in the system's words (e.g. "No space left on device")
};

// What of the data folder stays another user's after the start's
// take-back, as paths, for the start to say so.
struct ST_FOREIGN_ENTRIES
{
    // The program's files there that are another user's, that the user may
    // not write, and that were not made the user's: one the user may not
    // read, one larger than the program reads, one of more than one name,
    // one whose new file could not be put in place, or any of them where
    // the start may not take them back (without the data folder's lock).
    QStringList files;
    // The data folder itself and its folders models, objects and sequence,
    // where another user has them and the user may not write in them.
    QStringList folders;
    QList<ST_UNWRITTEN_FILE> unwritten;
    bool isEmpty() const { return files.isEmpty() && folders.isEmpty() && unwritten.isEmpty(); }
};

// Run by a start that is the only one on the data folder, before anything
// is written there. Each of names (entries of dataFolder itself, never
// followed through a link) that is a regular file of one name, another
// user's, which the user running the program may not write, is made the
// user's again where takeBack is set (the holder of the data folder's lock,
// under which alone the start changes what is there): its bytes, read
// within the largest bound the program reads such a file with, become a
// file of the user's with the old mode and the owner's write bit, through
// the checked writer (writeTakenBackFileChecked); the data folder itself may
// be a link. Each file made the user's is logged, as is each one that stays
// another user's, with why. A file of the user's own that the user may not
// write (made read-only on purpose), a link, a file that the user may write
// and anything but a regular file stay as they are and are not listed.
ST_FOREIGN_ENTRIES takeBackDataFolder(const QString &dataFolder, const QStringList &names,
                                      bool takeBack);

// The command that gives folder and all in it back to the user running the
// program, for the user to run as root: "chown -R <user> '<folder>'", the
// user's name from the system's user database (its number where it has
// none), each quoted for a POSIX shell where it needs it (the folder
// always), so that it pastes safely whatever the name.
QString giveBackCommand(const QString &folder);
