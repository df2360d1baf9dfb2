#pragma once
// A LoadResult as one block of bytes, for handing a load from the reader process back to its
// parent through shared memory. Native byte order and layout: both ends are the same build on
// the same machine. B-rep shapes travel in Open CASCADE's binary shape format, without their
// triangulations (the mesh travels as arrays).

#include <cstddef>
#include <string>
#include <vector>

#include "nuv/import/Load.h"

namespace nuv::import::detail {

// The B-rep shape of each representation (empty for mesh representations).
std::vector<std::string> EncodeShapes(const LoadResult& result);

// Bytes the encoding of result takes; Encode writes exactly that many into out.
std::size_t EncodedSize(const LoadResult& result, const std::vector<std::string>& shapes);
void Encode(const LoadResult& result, const std::vector<std::string>& shapes, char* out);

// Reads what Encode wrote. False, with a reason in error, when the bytes do not hold a sound
// encoding; every count and index is checked against the block.
bool Decode(const char* data, std::size_t size, LoadResult& result, std::string& error);

}  // namespace nuv::import::detail
