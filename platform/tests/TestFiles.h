#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <chrono>
#include <future>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Writes a file, creating its folders; false when any step fails.
inline bool writeTestFile(const QString& path, const QByteArray& contents)
{
    if (!QDir().mkpath(QFileInfo(path).path()))
        return false;
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(contents) == contents.size();
}

// Runs call, which reads something a FIFO stands in for, and tells whether it returned within
// five seconds. A call that blocks on the FIFO is freed by opening its other end, so the
// test fails instead of hanging.
template <typename Call> bool returnsWithoutBlocking(const QString& fifo, Call call)
{
    auto done = std::async(std::launch::async, call);
    if (done.wait_for(std::chrono::seconds(5)) == std::future_status::ready) {
        done.get();
        return true;
    }
    // A reader waiting in open() goes on once a writer came; one waiting in read() then sees
    // the end of the data because no writer is left.
    const int writer = ::open(QFile::encodeName(fifo).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (writer >= 0) {
        ::close(writer);
    }
    done.wait();
    return false;
}

// A FIFO at path, with its folders.
inline bool makeFifo(const QString& path)
{
    return QDir().mkpath(QFileInfo(path).path()) && ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}
