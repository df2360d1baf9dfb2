#pragma once
// Loads that go through Open CASCADE run in a reader process of their own (nuv-import-worker),
// so that a crash, a hang or a runaway allocation inside a third-party reader becomes a failed
// load of this process instead of taking it down. The reader hands its result back through a
// memory file; its progress comes back through a pipe.

#include <string>

#include "nuv/import/Load.h"

namespace nuv::import::detail {

LoadResult LoadInReaderProcess(const std::string& path, const LoadOptions& options);

// Starts the reader of path now; LoadInReaderProcess with the same options takes its result.
void PrefetchInReaderProcess(const std::string& path, const LoadOptions& options);

// Entry of the reader process: loads path in this process and writes the encoded result into
// the memory file out, progress lines ("fraction phase") into the pipe progressFd. Returns the
// process exit code.
int RunReaderProcess(const std::string& path, const LoadOptions& options, int out, int progressFd);

// Forks the reader host (nuv::import::StartReaderHost).
bool StartHost(bool spareAhead);

}  // namespace nuv::import::detail
