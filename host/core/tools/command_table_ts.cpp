// Prints web/host/commands.ts from the host's command table:
//   build/host/core/command_table_ts > web/host/commands.ts
#include <cstdio>

#include "brakmoor/command_table.h"

int main() {
    const std::string text = brakmoor::command_table_typescript();
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() ? 0 : 1;
}
