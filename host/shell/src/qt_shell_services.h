#pragma once
#include <QString>
#include <QStringList>
#include <functional>

#include "brakmoor/host_commands.h"

namespace brakmoor {

// Opening the default browser and ending or restarting the process, done the Qt way.
class QtShellServices : public ShellServices {
  public:
    explicit QtShellServices(QStringList arguments) : arguments_(std::move(arguments)) {}
    bool open_in_browser(const std::string& url) override;
    void restart_process() override;
    void exit_process(int code) override;
    // Runs right before a restart starts the new process (which must not find this one).
    void before_restart(std::function<void()> step) { before_restart_ = std::move(step); }
    // A restart starts `launcher` instead of this executable: in a Linux release install it runs
    // the version `current` points at, once this process has ended.
    void restart_through(QString launcher) { launcher_ = std::move(launcher); }

  private:
    bool start_launcher() const;

    QStringList arguments_;  // the program's own arguments, handed on when it restarts
    std::function<void()> before_restart_;
    QString launcher_;
};

}  // namespace brakmoor
