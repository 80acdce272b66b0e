// Whose memory an allocation is: the platform's own code (its devices, windows, hosts and the
// system's libraries it calls) keeps its memory apart from the programs' heaps.
#pragma once

namespace plat {

// True while the calling thread runs the platform's own code. What is allocated then belongs
// to the platform and comes from the host's memory: a program that routes its global operator
// new to a heap of its own sends such requests to the host instead, as a system's memory
// never counts against a program's heap.
bool HostAllocating() noexcept;

} // namespace plat
