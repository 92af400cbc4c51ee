// A test binary that links counting_new.cpp has every operator new counted: how many calls and
// how many bytes, so that a test can hold a piece of code to what it allocates.
#ifndef TESTS_SUPPORT_COUNTING_NEW_H
#define TESTS_SUPPORT_COUNTING_NEW_H

#include <atomic>

extern std::atomic<long> allocations;     // calls of operator new and new[] so far
extern std::atomic<long> allocatedBytes;  // the bytes they asked for

#endif
