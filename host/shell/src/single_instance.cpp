/*
 * Decides at start-up whether this process becomes the running program or hands over to one that
 * already is. A start takes the lock file, asks the local server to show its window, and listens
 * itself when nobody is there. The running side answers the same one-line exchange from its event
 * loop through `serve_next`. Because the lock is held from the question until listening has begun,
 * two simultaneous starts cannot both find nobody.
 */
#include "single_instance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>
#include <cstdio>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace brakmoor {
namespace {

// Request and answer each end in a newline, since both sides wait for `canReadLine` before they
// read.
constexpr char show_request[] = "show\n";
constexpr char show_answer[] = "ok\n";
constexpr qint64 longest_request = 64;

QString user_tag() {
#ifdef _WIN32
    return qEnvironmentVariable("USERNAME");
#else
    return QString::number(getuid());
#endif
}

// The user's private runtime folder (mode 0700) when the session has one; otherwise the
// temporary folder, where the name still differs per user.
QString socket_folder() {
#ifdef _WIN32
    return QDir::tempPath();
#else
    QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir() && QFileInfo(runtime).isWritable())
        return runtime;
    return QDir::tempPath();
#endif
}

}  // namespace

// Hashes user and cleaned folder path, so `/a/b` and `/a/b/` give the same key. Sixteen hex digits
// keep the name short, as Unix limits the length of a socket path.
InstanceKey instance_key(const QString& data_folder) {
    const QByteArray digest =
        QCryptographicHash::hash((user_tag() + '\n' + QDir::cleanPath(data_folder)).toUtf8(),
                                 QCryptographicHash::Sha256)
            .toHex()
            .left(16);
    const QString name = QStringLiteral("brakmoor-voice-") + QString::fromLatin1(digest);
    const QString folder = socket_folder();
#ifdef _WIN32
    return {name, folder + '/' + name + QStringLiteral(".lock")};
#else
    return {folder + '/' + name + QStringLiteral(".sock"),
            folder + '/' + name + QStringLiteral(".lock")};
#endif
}

SingleInstance::SingleInstance(InstanceKey key, QObject* parent)
    : QObject(parent), key_(std::move(key)) {
    // Must be set before `listen`, which applies it when it creates the socket or pipe.
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, &SingleInstance::serve_next);
}

// Repeats lock, question and a 100 ms pause until someone answers, nobody is there or `bound` has
// passed. Each return releases the lock through its destructor. Failing to lock or to listen does
// not stop the start; it is only logged.
SingleInstance::Outcome SingleInstance::claim(std::chrono::milliseconds bound) {
    const QDeadlineTimer deadline(bound);
    while (true) {
        QLockFile lock(key_.lock_path);
        // Held only while deciding; a holder that died is recognised by its process id.
        lock.setStaleLockTime(0);
        if (!lock.tryLock(static_cast<int>(deadline.remainingTime()))) {
            std::fprintf(stderr, "single instance: %s is locked; starting anyway\n",
                         qPrintable(key_.lock_path));
            return Outcome::first;
        }
        switch (ask_running_to_show()) {
            case Answer::shown:
                return Outcome::handed_over;
            case Answer::nobody:
                if (!listen())
                    std::fprintf(stderr, "single instance: cannot listen on %s: %s\n",
                                 qPrintable(key_.server_name), qPrintable(server_.errorString()));
                return Outcome::first;
            case Answer::silent:
                break;
        }
        // Unlocked before the pause, so that other starts can decide in the meantime.
        lock.unlock();
        // A program that is ending (a restart) stops answering before it is gone: wait for it.
        if (deadline.hasExpired()) return Outcome::not_answering;
        QThread::msleep(100);
    }
}

SingleInstance::Answer SingleInstance::ask_running_to_show() const {
    QLocalSocket socket;
    socket.connectToServer(key_.server_name);
    if (!socket.waitForConnected(1000)) {
        const auto error = socket.error();
        // Only these two errors show that no server exists. Anything else, such as a timeout,
        // counts as silent, so a busy program is not mistaken for an absent one.
        return error == QLocalSocket::ServerNotFoundError ||
                       error == QLocalSocket::ConnectionRefusedError
                   ? Answer::nobody
                   : Answer::silent;
    }
    socket.write(show_request);
    if (!socket.waitForBytesWritten(1000)) return Answer::silent;
    // The answer may arrive in pieces; each wait gets its own two seconds, and a closed connection
    // ends the loop as silent.
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(2000)) return Answer::silent;
    }
    return socket.readLine(longest_request) == show_answer ? Answer::shown : Answer::silent;
}

// Called only after `ask_running_to_show` found nobody and while the lock is held; otherwise it
// could remove the socket of a live program.
bool SingleInstance::listen() {
    // Whoever made a socket that nobody answers on has crashed; its file would block listening.
    QLocalServer::removeServer(key_.server_name);
    return server_.listen(key_.server_name);
}

void SingleInstance::release() {
    if (server_.isListening()) server_.close();
}

void SingleInstance::serve_next() {
    // One signal may stand for several waiting connections, so the loop takes them until none is
    // left.
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine()) {
                // An unfinished line is left buffered for the next readyRead, but a peer that
                // sends more than 64 bytes without a newline is cut off.
                if (socket->bytesAvailable() > longest_request) socket->abort();
                return;
            }
            const QByteArray request = socket->readLine(longest_request);
            // The callback runs before the answer is written. The answer goes out even while no
            // callback is set.
            if (request == show_request && on_show_) on_show_();
            if (request == show_request) socket->write(show_answer);
            // Closes only after the pending answer is written; the disconnected signal then
            // deletes the socket.
            socket->disconnectFromServer();
        });
    }
}

}  // namespace brakmoor
