#pragma once
#include <cstdint>

// Heap allocations made by the whole process (C++ and C, SDL's included) since it started.
uint64_t heapAllocations();
