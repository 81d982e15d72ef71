#pragma once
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

  private:
    QStringList arguments_;  // the program's own arguments, handed on when it restarts
    std::function<void()> before_restart_;
};

}  // namespace brakmoor
