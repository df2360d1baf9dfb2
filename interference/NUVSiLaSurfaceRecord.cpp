/*
 * Turns a surface's face and bounding sphere into runs of numbers in flat lists, and back. Sizes
 * works out the record lengths both for ComputeSurfaceSizes and for PackSurface, so announced and
 * written sizes come from one place. Unpacking goes the other way through a Reader that is
 * confined to one record, collects everything in a FaceData and calls Build last. A record that
 * fails a check therefore leaves the surface as it was.
 */
#include "NUVSiLaSurfaceRecord.h"

#include <cmath>
#include <limits>

#include "NUVSiSurfGP.h"

namespace nuv_interf {

namespace {

// Added up in 64 bits; -1 tells HasStrips and HasFans that a size is negative, which makes them
// leave the whole part out.
int64_t Sum(const int* sizes, int count) {
  int64_t s = 0;
  for (int i = 0; i < count; ++i) {
    if (sizes[i] < 0) return -1;
    s += sizes[i];
  }
  return s;
}

// The strip (fan) part is written only when it can be written whole.
bool HasStrips(const NUVIntFaceGP* f) {
  return f->GetNbStrips() >= 1 && f->GetStripSizes() && f->GetStrips() &&
         Sum(f->GetStripSizes(), f->GetNbStrips()) >= 0;
}
bool HasFans(const NUVIntFaceGP* f) {
  return f->GetNbFans() >= 1 && f->GetFanSizes() && f->GetFans() &&
         Sum(f->GetFanSizes(), f->GetNbFans()) >= 0;
}

void Sizes(const NUVSiSurfGP* s, int64_t& d, int64_t& i) {
  const NUVIntFaceGP* f = s ? s->GetFace() : nullptr;
  if (!f) {
    d = 1, i = 1;
    return;
  }
  // The 5 doubles are the size itself, the radius and the centre. The integer base covers the
  // size, three counts, the triangle indices and the strip and fan counts: one triangle with 9
  // vertex and 9 normal values gives d = 23 and i = 9. A single strip of 4 indices adds 1 + 1 + 4
  // for the sum, its size and its indices, so i = 15.
  d = int64_t(f->GetNbVertexValues()) + f->GetNbNormalValues() + 5;
  i = 3 * (int64_t(f->GetNbTriangles()) + 2);
  if (HasStrips(f)) i += 1 + f->GetNbStrips() + Sum(f->GetStripSizes(), f->GetNbStrips());
  if (HasFans(f)) i += 1 + f->GetNbFans() + Sum(f->GetFanSizes(), f->GetNbFans());
}

// Sequential reader of one record that never leaves [begin, end).
template <class T>
class Reader {
 public:
  Reader(const std::vector<T>& v, int64_t begin, int64_t end) : v_(v), pos_(begin), end_(end) {}
  bool Left(int64_t n) const { return n >= 0 && pos_ + n <= end_; }
  bool Next(T& out) {
    if (!Left(1)) return false;
    out = v_[size_t(pos_++)];
    return true;
  }
  // A count or index stored in the record: whole and non-negative (below limit).
  bool Count(int64_t& out, int64_t limit = std::numeric_limits<int>::max()) {
    T raw{};
    if (!Next(raw)) return false;
    // This also runs on records stored as doubles, so not-a-number, infinities and fractions are
    // refused. The range is tested before the cast, which is undefined for a double that does not
    // fit. A value equal to limit passes.
    const double d = double(raw);
    if (!std::isfinite(d) || d < 0 || d > double(limit) || d != std::floor(d)) return false;
    out = int64_t(d);
    return true;
  }
  int64_t Position() const { return pos_; }

 private:
  const std::vector<T>& v_;
  int64_t pos_, end_;
};

// Indices designate the first float of a vertex.
template <class T>
bool ReadIndices(Reader<T>& r, int64_t n, int64_t vertexValues, std::vector<int>& out) {
  // Tested before the resize, so a damaged count cannot ask for more memory than the record could
  // fill.
  if (!r.Left(n)) return false;
  out.resize(size_t(n));
  for (int64_t k = 0; k < n; ++k) {
    int64_t idx = 0;
    if (!r.Count(idx) || idx % 3 != 0 || idx >= vertexValues) return false;
    out[size_t(k)] = int(idx);
  }
  return true;
}

// Strip or fan part: count, then when count >= 1 the sizes, their sum and the indices.
template <class T>
bool ReadRuns(Reader<T>& r, int64_t vertexValues, std::vector<int>& sizes,
              std::vector<int>& indices) {
  int64_t count = 0;
  if (!r.Count(count)) return false;
  sizes.clear(), indices.clear();
  // A zero count stands alone, without sizes or sum, just as PackSurface writes it.
  if (count < 1) return true;
  if (!r.Left(count + 1)) return false;
  int64_t total = 0;
  for (int64_t k = 0; k < count; ++k) {
    int64_t s = 0;
    if (!r.Count(s)) return false;
    sizes.push_back(int(s));
    total += s;
  }
  int64_t sum = 0;
  // The stored sum has to agree with the sizes: after sizes 4 and 5 a 9 must follow before the
  // indices start.
  if (!r.Count(sum) || sum != total) return false;
  return sum == 0 || ReadIndices(r, sum, vertexValues, indices);
}

// Holding place for a record while it is read, so that the surface is changed only after the whole
// record has passed.
struct FaceData {
  std::vector<float> vertices, normals;
  std::vector<int> triangles, stripSizes, strips, fanSizes, fans;
  float radius = 0, centre[3] = {0, 0, 0};
};

void Build(NUVSiSurfGP* surface, const FaceData& d) {
  auto* face = new NUVIntFaceGP();
  face->SetVertices(d.vertices.data(), int(d.vertices.size()));
  face->SetNormals(d.normals.data(), int(d.normals.size()));
  // Triangles, strips and fans are passed as numbers of primitives, vertices and normals as
  // numbers of floats: 6 triangle indices make 2 triangles.
  face->SetTriangles(d.triangles.data(), int(d.triangles.size() / 3));
  face->SetStrips(d.strips.data(), int(d.stripSizes.size()), d.stripSizes.data());
  face->SetFans(d.fans.data(), int(d.fanSizes.size()), d.fanSizes.data());
  surface->SetFace(face);
  face->Release();
  surface->SetRadius(d.radius);
  surface->SetCenter(d.centre);
}

template <class T>
bool ReadFloats(Reader<T>& r, int64_t n, std::vector<float>& out) {
  if (!r.Left(n)) return false;
  out.resize(size_t(n));
  for (int64_t k = 0; k < n; ++k) {
    T v{};
    // The result needs no test, because Left(n) has already covered these n reads.
    r.Next(v);
    out[size_t(k)] = float(v);
  }
  return true;
}

// Radius and centre, four values at the end of a double part.
bool ReadSphere(Reader<double>& r, FaceData& d) {
  double v[4];
  for (double& x : v)
    if (!r.Next(x)) return false;
  d.radius = float(v[0]);
  for (int c = 0; c < 3; ++c) d.centre[c] = float(v[1 + c]);
  return true;
}

// Size of a record from its first value: whole, at least min, and inside the list.
bool RecordSize(double raw, int64_t offset, int64_t listSize, int64_t min, int64_t& size) {
  if (!std::isfinite(raw)) return false;
  // A fraction is cut off here, whereas Reader::Count refuses it. The limits are compared in
  // double before the cast; at offset 4 of a list of 27 values the size may be 23 at most.
  const double t = std::trunc(raw);
  if (t < double(min) || t > double(listSize - offset)) return false;
  size = int64_t(t);
  return true;
}

}  // namespace

SurfaceSizes ComputeSurfaceSizes(NUVSiSurfGP* const* set, int n) {
  SurfaceSizes out;
  if (!set || n <= 0) return out;
  for (int i = 0; i < n; ++i) {
    int64_t d, k;
    Sizes(set[i], d, k);
    out.doubles.push_back(d), out.integers.push_back(k);
    out.totalDoubles += d, out.totalIntegers += k;
  }
  return out;
}

void PackSurface(const NUVSiSurfGP* surface, std::vector<double>& doubles,
                 std::vector<int>& integers) {
  int64_t d, k;
  // The sizes go in front and must match what is appended below to the value, because unpacking
  // takes them as the end of the record.
  Sizes(surface, d, k);
  doubles.push_back(double(d));
  integers.push_back(int(k));
  const NUVIntFaceGP* f = surface ? surface->GetFace() : nullptr;
  if (!f) return;
  for (int i = 0; i < f->GetNbVertexValues(); ++i) doubles.push_back(f->GetVertices()[i]);
  for (int i = 0; i < f->GetNbNormalValues(); ++i) doubles.push_back(f->GetNormals()[i]);
  float c[3];
  surface->GetCenter(c);
  doubles.insert(doubles.end(), {double(surface->GetRadius()), c[0], c[1], c[2]});
  integers.insert(integers.end(),
                  {f->GetNbVertexValues(), f->GetNbNormalValues(), f->GetNbTriangles()});
  for (int i = 0; i < 3 * f->GetNbTriangles(); ++i) integers.push_back(f->GetTriangles()[i]);
  // Writes a strip or fan part. An absent one still gets its 0 count, the slot that Sizes includes
  // in its base.
  auto runs = [&](bool present, int count, const int* sizes, const int* indices) {
    integers.push_back(present ? count : 0);
    if (!present) return;
    integers.insert(integers.end(), sizes, sizes + count);
    const int64_t sum = Sum(sizes, count);
    integers.push_back(int(sum));
    integers.insert(integers.end(), indices, indices + sum);
  };
  runs(HasStrips(f), f->GetNbStrips(), f->GetStripSizes(), f->GetStrips());
  runs(HasFans(f), f->GetNbFans(), f->GetFanSizes(), f->GetFans());
}

bool UnpackSurface(NUVSiSurfGP* surface, const std::vector<double>& doubles, int64_t doubleOffset,
                   const std::vector<int>& integers, int64_t integerOffset) {
  if (!surface || doubleOffset < 1 || integerOffset < 1 ||
      doubleOffset >= int64_t(doubles.size()) || integerOffset >= int64_t(integers.size()))
    return false;
  int64_t dSize = 0, iSize = 0;
  // The minimum of 2 doubles and 6 integers turns away the empty record, whose parts both have
  // size 1, so an empty slot returns false.
  if (!RecordSize(doubles[size_t(doubleOffset)], doubleOffset, int64_t(doubles.size()), 2, dSize) ||
      !RecordSize(integers[size_t(integerOffset)], integerOffset, int64_t(integers.size()), 6,
                  iSize))
    return false;
  Reader<int> ir(integers, integerOffset + 1, integerOffset + iSize);
  Reader<double> dr(doubles, doubleOffset + 1, doubleOffset + dSize);
  int64_t nv = 0, nn = 0, nt = 0;
  // The counts in the integer part have to explain the length of the double part exactly; a
  // mismatch is caught before any coordinate is read.
  if (!ir.Count(nv) || !ir.Count(nn) || !ir.Count(nt) || nv + nn + 5 != dSize) return false;
  FaceData d;
  if (!ReadIndices(ir, 3 * nt, nv, d.triangles) || !ReadRuns(ir, nv, d.stripSizes, d.strips) ||
      !ReadRuns(ir, nv, d.fanSizes, d.fans))
    return false;
  if (!ReadFloats(dr, nv, d.vertices) || !ReadFloats(dr, nn, d.normals) || !ReadSphere(dr, d))
    return false;
  Build(surface, d);
  return true;
}

bool UnpackSurfaceDoubles(NUVSiSurfGP* surface, const std::vector<double>& doubles,
                          int64_t offset) {
  if (!surface || offset < 1 || offset >= int64_t(doubles.size())) return false;
  int64_t size = 0;
  if (!RecordSize(doubles[size_t(offset)], offset, int64_t(doubles.size()), 2, size)) return false;
  // One reader is enough because counts and values alternate in a single list. The reads below
  // must keep their order, with the sphere last.
  Reader<double> r(doubles, offset + 1, offset + size);
  FaceData d;
  int64_t nv = 0, nn = 0, nt = 0;
  if (!r.Count(nv) || !ReadFloats(r, nv, d.vertices) || !r.Count(nn) ||
      !ReadFloats(r, nn, d.normals) || !r.Count(nt) || !ReadIndices(r, 3 * nt, nv, d.triangles) ||
      !ReadRuns(r, nv, d.stripSizes, d.strips) || !ReadRuns(r, nv, d.fanSizes, d.fans) ||
      !ReadSphere(r, d))
    return false;
  Build(surface, d);
  return true;
}

}  // namespace nuv_interf
