#pragma once

namespace brakmoor {

// Makes the web engine's processes give freed memory back to the system. Where the engine's heap
// is glibc's malloc (Qt WebEngine on Linux), glibc by default raises its thresholds as large
// blocks come and go and keeps what was freed: a renderer that swelled while the machine was
// starved of CPU stays swollen for the rest of the session. Fixed thresholds make large blocks
// mappings of their own and trim the heaps' free tops. Set for the processes started after this
// call (glibc reads them when a process starts); a value the user set is kept.
void return_freed_memory_in_engine_processes();

}  // namespace brakmoor
