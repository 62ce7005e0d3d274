#ifndef QEL_EXAMPLES_RIBBON_SNAPSHOT_ADDRESS_SPACE_H
#define QEL_EXAMPLES_RIBBON_SNAPSHOT_ADDRESS_SPACE_H

// The address space a limit on it (RLIMIT_AS, as `ulimit -v` and batch clusters set it) leaves
// the program. Mesa's software renderer maps far more than it touches (LLVM, and a stack and a
// malloc arena for each of its threads) and, when a mapping is refused inside the drawing,
// crashes, aborts or waits for ever for a thread it never made: the picture stage reckons with
// what is left before it asks.

namespace address_space {

constexpr long long kMiB = 1024 * 1024;

// The bytes the limit leaves: the limit less what is mapped now (the first figure of
// /proc/self/statm); 0 when more is mapped. -1 without a limit, or when what is mapped cannot be
// read.
long long Left();

// The address space a thread takes whole as soon as it runs and allocates: its stack (the
// default the thread library gives) and the malloc arena of its own it gets, which glibc reserves
// at its largest heap's size, 64 MiB.
long long PerThread();

}  // namespace address_space

#endif
