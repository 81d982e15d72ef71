#pragma once
#include <QStringList>

#include "brakmoor/host_commands.h"

namespace brakmoor {

// Opening the default browser and ending or restarting the process, done the Qt way.
class QtShellServices : public ShellServices {
  public:
    explicit QtShellServices(QStringList arguments) : arguments_(std::move(arguments)) {}
    bool open_in_browser(const std::string& url) override;
    void restart_process() override;
    void exit_process(int code) override;

  private:
    QStringList arguments_;  // the program's own arguments, handed on when it restarts
};

}  // namespace brakmoor
