#pragma once
#include <stdexcept>
#include <string>

namespace update {

// Every updater failure carries the exact text the page shows after "Update-Fehler: ".
class UpdateError : public std::runtime_error {
  public:
    explicit UpdateError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace update
