#pragma once
// How the C library's heap treats memory the program has freed.

namespace korvalen {

// Keeps a few megabytes freed at the top of the heap for the next allocation instead of
// handing them back to the system at once. A feed is turned into files one region at a
// time, and each region frees what the next one allocates again; returned to the system
// after every region, those pages are faulted in anew each time, which costs more than
// the regions' whole tree. Blocks of a megabyte and more (a downloaded feed) are still
// mapped and returned on their own. Called once, at the start of a program.
void KeepFreedHeapForReuse();

}  // namespace korvalen
