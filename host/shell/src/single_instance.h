#pragma once
#include <QLocalServer>
#include <QObject>
#include <QString>
#include <chrono>
#include <functional>

namespace brakmoor {

// Where one user's program with one data folder meets a second start of itself: the local
// server's name (a socket path on Unix, a pipe name on Windows) and the lock file that makes the
// decision at start-up one at a time.
struct InstanceKey {
    QString server_name;
    QString lock_path;
};

// Per user and per data folder; on Unix in the user's runtime folder when there is one.
InstanceKey instance_key(const QString& data_folder);

// One program at a time: the first start listens; a later one asks it to show its window and
// ends. A socket left behind by a program that crashed does not count as a running program.
class SingleInstance : public QObject {
  public:
    enum class Outcome { first, handed_over, not_answering };

    explicit SingleInstance(InstanceKey key, QObject* parent = nullptr);

    // Decides within about `bound`. `handed_over`: the running program was asked to show itself;
    // `not_answering`: one is running but did not answer in time.
    Outcome claim(std::chrono::milliseconds bound);

    // Called on the main thread each time a later start asks for the window.
    void on_show_requested(std::function<void()> callback) { on_show_ = std::move(callback); }

    // Stops answering, so that a restart of this program can take over while this one ends.
    void release();

  private:
    enum class Answer { shown, nobody, silent };
    Answer ask_running_to_show() const;
    bool listen();
    void serve_next();

    InstanceKey key_;
    QLocalServer server_;
    std::function<void()> on_show_;
};

}  // namespace brakmoor
