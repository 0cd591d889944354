#pragma once
// Every pool of threads the application keeps, sized here together: the asynchronous runtime's
// workers and its blocking pool, and the data-parallel pool's arenas under the process-wide cap on
// the pool's threads. The cap is what all the arenas may want at once; sized for one arena alone,
// the others starve whenever it is busy (a search while a whole-disk scan runs).
#include <cstddef>
#include <tbb/task_arena.h>

namespace zelvo::pools {

// The runtime: one worker runs one task per asynchronous call; blocking work (walks, searches,
// child programs) runs apart, so a long scan never holds a worker.
unsigned runtime_workers();
unsigned blocking_threads();

// The data-parallel pool's default share: one thread per processor.
int data_parallel_threads();

// The walks' own threads. On a cold cache each of them mostly waits for the disk, so many more of
// them than processors keep more listings and metadata reads in flight: on the bench tree, cold,
// 32 threads took half the time of 8, 64 a little less again, 128 no less than 64; warm, the
// same as 8. They wait in the kernel, not spinning, so a warm walk pays nothing for them.
int walk_threads();
tbb::task_arena& walk_arena();

// The search's metadata reads: as wide as the walks' (on a cold disk its threads mostly wait) but
// apart from them, so a search never queues behind a scan's tasks. Its work is only enqueued, so
// no slot is kept for a caller.
int search_read_threads();
tbb::task_arena& search_read_arena();

// The cap on the pool's threads, set before either arena is made (their accessors see to it): room
// for every arena full at once beside the default share.
std::size_t thread_cap();
void set_thread_cap();

}  // namespace zelvo::pools
