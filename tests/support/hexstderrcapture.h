// While it lives, the test's standard error goes to a file, to read back
// what the program (or a child it hands its stderr to) passed on to it.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QTemporaryFile>

#include <cstdio>
#include <unistd.h>

class HexStderrCapture
{
public:
    HexStderrCapture()
    {
        if (!file.open())
            return;
        std::fflush(stderr);
        saved = ::dup(STDERR_FILENO);
        ::dup2(file.handle(), STDERR_FILENO);
    }
    ~HexStderrCapture()
    {
        if (saved < 0)
            return;
        std::fflush(stderr);
        ::dup2(saved, STDERR_FILENO);
        ::close(saved);
    }
    HexStderrCapture(const HexStderrCapture &) = delete;
    HexStderrCapture &operator=(const HexStderrCapture &) = delete;

    // Read from the file's bytes each time.
    QByteArray text() const
    {
        QFile written(file.fileName());
        return written.open(QIODevice::ReadOnly) ? written.readAll() : QByteArray();
    }

private:
    QTemporaryFile file;
    int saved = -1;
};
