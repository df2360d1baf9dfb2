/*
 * Packs a LoadResult into one flat block and unpacks it again. Walk fixes the order of the fields;
 * EncodedSize and Encode both run it over a Sink, first to count the bytes and then to fill a
 * buffer of that size. Decode reads the same order back through a Source, which stays failed after
 * the first length that does not fit. Shapes are not in the block: EncodeShape and EncodedShape
 * carry them as separate bytes, and Decode joins them to their representations by number.
 */
#include "Transfer.h"

#include <BinTools.hxx>
#include <TopoDS_Shape.hxx>

#include <cstdint>
#include <cstring>
#include <ios>
#include <istream>
#include <streambuf>
#include <type_traits>

#include "nuv/import/OcctShape.h"

namespace nuv::import::detail {

namespace {

constexpr std::uint64_t kMagic = 0x31534c4f50564e55ull;  // "UNVPOLS1"

// Every array of a mesh crosses the boundary: a field added to the mesh must be added to Walk
// and Decode, and this count with it.
static_assert(sizeof(MeshData) ==
                  6 * sizeof(std::vector<double>) + sizeof(double) + sizeof(nuv::geom::Box),
              "the reader process's transfer does not know every field of MeshData");

// Counts or writes: the same walk sizes the block and then fills it.
struct Sink {
  char* out = nullptr;
  std::size_t at = 0;

  void Bytes(const void* p, std::size_t n) {
    // With out null nothing is copied but at still advances, which is the counting pass. The test
    // on n keeps memcpy away from the null pointer an empty vector may give.
    if (out && n) std::memcpy(out + at, p, n);
    at += n;
  }
  template <class T>
  void Pod(const T& v) {
    static_assert(std::is_trivially_copyable_v<T>);
    Bytes(&v, sizeof v);
  }
  void Size(std::size_t n) { Pod(std::uint64_t(n)); }
  void Text(const std::string& s) {
    Size(s.size());
    Bytes(s.data(), s.size());
  }
  template <class T>
  void Array(const std::vector<T>& v) {
    static_assert(std::is_trivially_copyable_v<T>);
    Size(v.size());
    Bytes(v.data(), v.size() * sizeof(T));
  }
};

void Walk(Sink& s, const LoadResult& r, const std::vector<std::uint64_t>& shapeNumbers) {
  s.Pod(kMagic);
  s.Pod(std::int32_t(r.status));
  s.Text(r.message);
  s.Size(r.warnings.size());
  for (const auto& w : r.warnings) s.Text(w);
  const Assembly& a = r.assembly;
  s.Pod(std::int32_t(a.root));
  s.Text(a.sourcePath);
  s.Size(a.nodes.size());
  for (const Node& n : a.nodes) {
    s.Text(n.name);
    s.Text(n.productName);
    s.Pod(n.placement.m);
    s.Pod(n.colour);
    s.Pod(std::int32_t(n.parent));
    s.Pod(std::int32_t(n.rep));
    s.Array(n.children);
  }
  s.Size(a.reps.size());
  for (std::size_t i = 0; i < a.reps.size(); ++i) {
    const Representation& rep = a.reps[i];
    s.Text(rep.name);
    const MeshData& m = rep.Mesh();
    s.Array(m.positions);
    s.Array(m.triangles);
    s.Array(m.cornerNormals);
    s.Array(m.faceIds);
    s.Array(m.faceColours);
    s.Array(m.featureEdges);
    s.Pod(m.deflection);
    s.Pod(m.box);
    const ShapeData* shape = rep.Shape();
    s.Pod(std::uint8_t(shape ? 1 : 0));
    if (!shape) continue;
    // Looked up by representation index, so mesh representations occupy slots in shapeNumbers too.
    // With two numbers and a shape at index 2, kNullShape is written and Decode makes a null shape
    // of it.
    s.Pod(std::uint64_t(i < shapeNumbers.size() ? shapeNumbers[i] : kNullShape));
    s.Size(shape->bodyFaces.size());
    for (const auto& b : shape->bodyFaces) s.Array(b);
    s.Pod(shape->deflection);
  }
}

// Reads with every length checked against what is left.
struct Source {
  const char* data;
  std::size_t size;
  std::size_t at = 0;
  bool ok = true;

  const char* Take(std::size_t n) {
    // at stays within size, so size - at cannot wrap, whereas at + n could for a huge n.
    if (!ok || n > size - at) {
      ok = false;
      return nullptr;
    }
    const char* p = data + at;
    at += n;
    return p;
  }
  template <class T>
  bool Pod(T& v) {
    const char* p = Take(sizeof v);
    if (p) std::memcpy(&v, p, sizeof v);
    return p != nullptr;
  }
  bool Size(std::size_t& n, std::size_t unit) {
    std::uint64_t v = 0;
    // unit is the least space one element takes, so the count is bounded before the caller
    // allocates and n * unit cannot overflow. With 80 bytes left after the count and a unit of 24,
    // 3 elements pass and 4 fail.
    if (!Pod(v) || v > (size - at) / (unit ? unit : 1)) return ok = false;
    n = std::size_t(v);
    return true;
  }
  bool Text(std::string& s) {
    std::size_t n = 0;
    if (!Size(n, 1)) return false;
    const char* p = Take(n);
    if (p) s.assign(p, n);
    return p != nullptr;
  }
  template <class T>
  bool Array(std::vector<T>& v) {
    std::size_t n = 0;
    if (!Size(n, sizeof(T))) return false;
    const char* p = Take(n * sizeof(T));
    if (!p) return false;
    v.resize(n);
    if (n) std::memcpy(v.data(), p, n * sizeof(T));
    return true;
  }
};

// An input stream over bytes that stay where they are.
struct MemoryBuf : std::streambuf {
  MemoryBuf(const char* p, std::size_t n) {
    char* b = const_cast<char*>(p);
    setg(b, b, b + n);
  }
  // The base class refuses to seek, so this is what makes tellg and seekg work here. The end
  // itself is a valid target; anything outside the bytes returns -1 and leaves the position alone.
  pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode) override {
    char* base = eback();
    off_type to = dir == std::ios_base::beg   ? off
                  : dir == std::ios_base::cur ? (gptr() - base) + off
                                              : (egptr() - base) + off;
    if (to < 0 || to > egptr() - base) return pos_type(off_type(-1));
    setg(base, base + to, egptr());
    return pos_type(to);
  }
  pos_type seekpos(pos_type pos, std::ios_base::openmode which) override {
    return seekoff(off_type(pos), std::ios_base::beg, which);
  }
};

}  // namespace

void EncodeShape(const TopoDS_Shape& shape, std::ostream& out) {
  BinTools::Write(shape, out, Standard_False, Standard_False, BinTools_FormatVersion_CURRENT);
  // Flushing brings out errors still held back by buffering, so that the test below sees them.
  out.flush();
  if (!out) throw std::ios_base::failure("the shape cannot be written");
}

ShapeHandle EncodedShape(std::string bytes) {
  // The closure owns the bytes because MemoryBuf reads them in place and makes no copy.
  auto read = [bytes = std::move(bytes)] {
    MemoryBuf buf(bytes.data(), bytes.size());
    std::istream in(&buf);
    TopoDS_Shape shape;
    try {
      BinTools::Read(shape, in);
    } catch (...) {
      return TopoDS_Shape();
    }
    // Running into the end of the bytes sets eofbit or failbit, which does not discard the shape;
    // badbit does.
    return in.bad() ? TopoDS_Shape() : shape;
  };
  return ShapeHandle(std::make_shared<const ShapeHandle::Impl>(std::move(read)));
}

std::size_t EncodedSize(const LoadResult& result, const std::vector<std::uint64_t>& shapeNumbers) {
  Sink s;
  Walk(s, result, shapeNumbers);
  return s.at;
}

void Encode(const LoadResult& result, const std::vector<std::uint64_t>& shapeNumbers, char* out) {
  Sink s;
  // Sink checks no bounds: out must hold what EncodedSize returned for the same result and
  // shapeNumbers.
  s.out = out;
  Walk(s, result, shapeNumbers);
}

bool Decode(const char* data, std::size_t size, const std::vector<ShapeHandle>& shapes,
            LoadResult& result, std::string& error) {
  Source s{data, size};
  // Drops what was decoded so far, so that a failure does not leave a half-filled result.
  auto bad = [&](const char* what) {
    error = std::string("the reader process handed back a damaged result (") + what + ")";
    result = LoadResult{};
    return false;
  };
  std::uint64_t magic = 0;
  if (!s.Pod(magic) || magic != kMagic) return bad("header");
  std::int32_t status = 0;
  if (!s.Pod(status) || status < int(LoadStatus::Ok) || status > int(LoadStatus::Cancelled))
    return bad("status");
  result.status = LoadStatus(status);
  std::size_t n = 0;
  // A warning takes at least the 8 bytes of its length, so 40 bytes left allow at most 5.
  if (!s.Text(result.message) || !s.Size(n, sizeof(std::uint64_t))) return bad("message");
  result.warnings.resize(n);
  for (auto& w : result.warnings)
    if (!s.Text(w)) return bad("warnings");
  Assembly& a = result.assembly;
  std::int32_t root = -1;
  if (!s.Pod(root) || !s.Text(a.sourcePath) || !s.Size(n, 1)) return bad("assembly");
  a.root = root;
  a.nodes.resize(n);
  for (Node& node : a.nodes) {
    std::int32_t parent = 0, rep = 0;
    if (!s.Text(node.name) || !s.Text(node.productName) || !s.Pod(node.placement.m) ||
        !s.Pod(node.colour) || !s.Pod(parent) || !s.Pod(rep) || !s.Array(node.children))
      return bad("nodes");
    node.parent = parent;
    node.rep = rep;
  }
  if (!s.Size(n, 1)) return bad("representations");
  a.reps.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    Representation rep;
    MeshData m;
    std::uint8_t isShape = 0;
    // The deflection test is written as !(x >= 0) so that NaN is refused along with negative
    // values.
    if (!s.Text(rep.name) || !s.Array(m.positions) || !s.Array(m.triangles) ||
        !s.Array(m.cornerNormals) || !s.Array(m.faceIds) || !s.Array(m.faceColours) ||
        !s.Array(m.featureEdges) || !s.Pod(m.deflection) || !(m.deflection >= 0.0) ||
        !s.Pod(m.box) || !s.Pod(isShape))
      return bad("mesh");
    if (!isShape) {
      rep.data = std::move(m);
      a.reps.push_back(std::move(rep));
      continue;
    }
    ShapeData shape;
    std::uint64_t number = 0;
    std::size_t bodies = 0;
    if (!s.Pod(number) || !s.Size(bodies, sizeof(std::uint64_t))) return bad("shape");
    shape.bodyFaces.resize(bodies);
    for (auto& b : shape.bodyFaces)
      if (!s.Array(b)) return bad("bodies");
    if (!s.Pod(shape.deflection)) return bad("shape");
    // Tested first, since kNullShape is the largest 64-bit value and would fail the range check
    // below.
    if (number == kNullShape)
      shape.shape = MakeShapeHandle(TopoDS_Shape());
    else if (number >= shapes.size() || shapes[std::size_t(number)].IsNull())
      return bad("B-rep");
    else
      shape.shape = shapes[std::size_t(number)];
    shape.mesh = std::move(m);
    rep.data = std::move(shape);
    a.reps.push_back(std::move(rep));
  }
  // Bytes left over mean that writer and reader disagree about the layout, even if each read
  // succeeded.
  if (s.at != size) return bad("trailing bytes");
  return true;
}

}  // namespace nuv::import::detail
