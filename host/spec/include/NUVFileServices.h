// Whole-file writes shared by the host's stores (documents, exchange files, plane definitions).
#pragma once

#include <string>

// Writes data to path through a temporary file of the same folder, flushed, synced and renamed:
// path holds either its old content or all of data, never a part. false with a message naming
// path in error.
bool NUVWriteFileAtomically(const std::string& path, const std::string& data, std::string& error);
