#pragma once
// A LoadResult as one block of bytes, for handing a load from the reader process back to its
// parent through shared memory. Native byte order and layout: both ends are the same build on
// the same machine. B-rep shapes travel apart, each in Open CASCADE's binary shape format without
// its triangulation (the mesh travels as arrays), so that the reader can write a shape while it
// still makes the mesh; the block refers to them by number.

#include <TopoDS_Shape.hxx>

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "nuv/import/Load.h"

namespace nuv::import::detail {

// Writes shape to out; throws when Open CASCADE cannot.
void EncodeShape(const TopoDS_Shape& shape, std::ostream& out);
// What EncodeShape wrote, as a handle that reads it back on first use; a shape that cannot be
// read back is null.
ShapeHandle EncodedShape(std::string bytes);

// The number of a representation whose shape is null (none is handed over for it).
constexpr std::uint64_t kNullShape = ~std::uint64_t(0);

// Bytes the encoding of result takes; Encode writes exactly that many into out. shapeNumbers
// gives, for each representation, the number of the shape handed over for it (unused for mesh
// representations).
std::size_t EncodedSize(const LoadResult& result, const std::vector<std::uint64_t>& shapeNumbers);
void Encode(const LoadResult& result, const std::vector<std::uint64_t>& shapeNumbers, char* out);

// Reads what Encode wrote, taking each representation's shape from shapes by its number. False,
// with a reason in error, when the bytes do not hold a sound encoding or name a shape that is
// missing or null; every count and index is checked against the block.
bool Decode(const char* data, std::size_t size, const std::vector<ShapeHandle>& shapes,
            LoadResult& result, std::string& error);

}  // namespace nuv::import::detail
