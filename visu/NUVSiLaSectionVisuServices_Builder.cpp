// The generic section builder: one contour record as polylines, or as chained contours filled
// in the plane's frame; and its public helpers.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "NUV2DPrimitives.h"
#include "NUV3DBagRep.h"
#include "NUV3DCustomRep.h"
#include "NUV3DFaceGP.h"
#include "NUV3DPrimitives.h"
#include "NUV3DSimpleReps.h"
#include "NUVGraphicAttributeSet.h"
#include "NUVMathAxis.h"
#include "NUVProgress.h"
#include "NUVSiLaSectionContour.h"
#include "NUVSiLaSectionVisuServices.h"
#include "NUVSiLaSectionVisuServices_Internal.h"
#include "NUVSurfacicRep.h"
#include "NUVVisProperties.h"
#include "nuv/tess/evenodd.h"
#include "nuv/tess/tessellate.h"

using nuv_orv_visu::Block;

namespace nuv_orv_visu {

// Fields of NUVAttributeFields that are not set here keep that struct's own defaults, so a new
// attribute has to be assigned here before it can differ between callers.
NUVGraphicAttributeSet Block(unsigned display, NUVColorRule rule, int red, int green, int blue,
                             int thickness, int lineType) {
  NUVAttributeFields f;
  f.display = display;
  f.colorRule = rule;
  f.red = red, f.green = green, f.blue = blue;
  f.thickness = thickness;
  f.lineType = lineType;
  return NUVMakeGraphicAttributeSet(f);
}

// Every call returns the same list, created on first use. BuildSection appends one entry for each
// face whose fill failed, with the record index and the reason given by FillRep.
std::vector<NUVSiLaFillProblem>& FillProblems() {
  static std::vector<NUVSiLaFillProblem> problems;
  return problems;
}

// Needs 3 * nbPoints floats. The box starts from the first point, so no sentinel values enter the
// result. The centre is the middle of the box and the size passed on is its full diagonal: points
// (0,0,0) and (3,4,0) give centre (1.5, 2, 0) and 5. Null or empty input gives a default sphere.
NUV3DBoundingSphere SphereOfBox(const float* xyz, int nbPoints) {
  if (!xyz || nbPoints < 1) return NUV3DBoundingSphere();
  float lo[3] = {xyz[0], xyz[1], xyz[2]}, hi[3] = {xyz[0], xyz[1], xyz[2]};
  for (int i = 1; i < nbPoints; ++i)
    for (int k = 0; k < 3; ++k)
      lo[k] = std::min(lo[k], xyz[3 * i + k]), hi[k] = std::max(hi[k], xyz[3 * i + k]);
  const float dx = hi[0] - lo[0], dy = hi[1] - lo[1], dz = hi[2] - lo[2];
  return NUV3DBoundingSphere(NUVMathPointf(lo[0] + 0.5f * dx, lo[1] + 0.5f * dy, lo[2] + 0.5f * dz),
                             std::sqrt(dx * dx + dy * dy + dz * dz));
}

}  // namespace nuv_orv_visu

namespace {

using nuv_orv_visu::SphereOfBox;

// White acts as "no colour of its own" in this code: open chains then get an attribute block
// without a colour rule, and cloud points are left without an explicit colour.
bool IsWhite(int r, int g, int b) {
  return r == 255 && g == 255 && b == 255;
}

// Opacity of the result's curves (property 1, geometry 3), or -1 when it has no visual
// properties.
int ResultOpacity(NUVISiSectionResult* result, bool& answers) {
  answers = false;
  NUVIVisProperties_var vp(result ? result->GetImpl() : nullptr);
  if (!vp) return -1;
  // Set before the property is read, so a failed read still counts as an answer. The caller then
  // sees answers true with opacity -1, which it treats differently from a result without visual
  // properties.
  answers = true;
  NUVVisPropertiesValues values;
  int opacity = -1;
  if (SUCCEEDED(vp->GetPropertiesAtt(values, NUVPropertyOpacity, NUVGeomLine)))
    values.GetOpacity(opacity);
  return opacity;
}

// The polylines of a record drawn as they are (direct mode): one line primitive over every point
// for a count of -1, else one polyline per count, in one custom representation.
NUV3DCustomRep* DirectRep(const double* coordinates, const int* counts, int nbPolylines,
                          int nbCoordinates, const NUVGraphicAttributeSet& block) {
  // Fewer than 6 doubles is less than two points, which cannot make a line. Below, the division
  // drops a trailing incomplete point: 16 doubles give 5 points.
  if (!coordinates || !counts || nbCoordinates < 6) return nullptr;
  const int nbPoints = nbCoordinates / 3;
  std::vector<float> f(coordinates, coordinates + 3 * std::size_t(nbPoints));
  NUV3DCustomRep* rep = nullptr;
  if (nbPolylines == -1) {
    auto* gp = new NUV3DLineGP(f.data(), nbPoints, 1, 0);
    rep = new NUV3DCustomRep(gp, block);
    // The representation holds its own reference to the primitive, so the one obtained from new is
    // given back here. The same pattern follows each primitive created in the code below.
    gp->Release();
  } else {
    int at = 0;  // points used so far: never beyond the coordinates
    for (int i = 0; i < nbPolylines; ++i) {
      const int n = counts[i];
      // Compared with the points left rather than by adding to at, so a huge count cannot
      // overflow. A count that does not fit ends the loop but keeps the earlier polylines: 5
      // points with counts 3 and 3 draw the first polyline and stop, as only 2 points remain.
      if (n < 0 || n > nbPoints - at) break;
      auto* gp = new NUV3DPolylineGP(f.data() + 3 * std::size_t(at), n, 1);
      // Created with the first polyline, so a record with no usable polyline returns null, which
      // AddAndRelease skips.
      if (!rep)
        rep = new NUV3DCustomRep(gp, block);
      else
        rep->AddGP(gp, block);
      gp->Release();
      at += n;
    }
  }
  if (rep) {
    // The sphere covers every point of the coordinates, including points after the last polyline
    // drawn.
    rep->SetBoundingElement(SphereOfBox(f.data(), nbPoints));
    rep->SetThickness(3);
  }
  return rep;
}

// True when the point counts describe polylines that lie within the coordinates (doubles).
bool CountsFit(const int* counts, int nbPolylines, int doubles) {
  // Summed in 64 bits so that many large counts cannot wrap round and appear to fit. Counts 4 and
  // 5 make 9 points and need at least 27 doubles; spare doubles at the end are accepted.
  long long total = 0;
  for (int i = 0; i < nbPolylines; ++i) {
    if (counts[i] < 0) return false;
    total += counts[i];
  }
  return doubles >= 0 && 3 * total <= doubles;
}

// Hands the caller's reference over to the bag: after the call the bag keeps the child alive and
// the caller must not release it again. A null child is ignored, so a builder's result can be
// passed in unchecked.
void AddAndRelease(NUV3DBagRep* bag, NUVRep* child) {
  if (!child) return;
  bag->AddChild(child);
  child->Release();
}

// Appends count entries of src to a new[] array of n entries, replacing it.
template <class T>
void Grow(T*& array, int n, const T* src, int count) {
  // The array must come from new[], or be null with n equal to 0, because only existing entries
  // are copied and the old block goes through delete[]. The caller adds count to its own counter
  // after the call, since n here is the old size.
  T* out = new T[std::size_t(n + count)];
  if (array) std::copy(array, array + n, out);
  std::copy(src, src + count, out + n);
  delete[] array;
  array = out;
}

}  // namespace

namespace nuv_orv_visu {

// One chain as the result gave it, and what it is in the frames asked so far.
struct ChainPiece {
  std::vector<double> points;
  bool closed = false;
  int totalPoints = 0;
  // The mutex and the frames are mutable because pieces are shared as const through the cache
  // while frames are still added on demand. The mutex guards only the frames; the other fields are
  // filled before the piece is shared.
  mutable std::mutex mutex;
  mutable std::vector<std::pair<std::array<double, 16>, std::unique_ptr<FramedChain>>> frames;
};

namespace {

// The chains of one record's polylines as the result gave them.
struct ChainedRecord {
  // Used only as part of the cache key. It is compared as an address and not dereferenced through
  // this field.
  const NUVISiSectionResult* result = nullptr;
  std::vector<int> counts;
  std::vector<double> coordinates;
  using Piece = ChainPiece;
  // Held by pointer because a piece contains a mutex and so cannot be moved, and so that the
  // address passed on in Chain::piece stays the same when the vector grows.
  std::vector<std::unique_ptr<Piece>> chains;
};

// The records chained lately. The result's 3D representation, its section window's and the
// preview chain the same records one after the other at every move: the chaining is done once
// and read back by exact equality of the polylines. Bounded; the oldest goes first.
class ChainCache {
 public:
  static constexpr std::size_t kRecords = 16;

  // The chains of the polylines, made by make on a miss.
  template <class Make>
  std::shared_ptr<const ChainedRecord> Get(const NUVISiSectionResult* result, const double* xyz,
                                           const int* counts, int nbPolylines, long doubles,
                                           Make&& make) {
    {
      // The lock covers only the lookup and is released before make runs, so a slow chaining does
      // not block other records. Two threads that miss the same record at once will both chain it
      // and both store it.
      std::lock_guard<std::mutex> lock(mutex_);
      for (auto at = records_.begin(); at != records_.end(); ++at) {
        const ChainedRecord& r = **at;
        // The cheap tests come first: pointer and sizes, then counts, then coordinates. The size
        // tests must precede the others, as std::equal and memcmp read as many entries as the
        // stored record has. The coordinates are compared bit by bit, so the slightest move of a
        // point is a miss.
        if (r.result == result && r.counts.size() == std::size_t(nbPolylines) &&
            long(r.coordinates.size()) == doubles &&
            std::equal(r.counts.begin(), r.counts.end(), counts) &&
            std::memcmp(r.coordinates.data(), xyz, std::size_t(doubles) * sizeof(double)) == 0) {
          std::shared_ptr<const ChainedRecord> hit = *at;
          // A hit moves to the back, so the front is the record unused for longest and the next to
          // go. The erase invalidates the iterator, which is why the function returns straight
          // afterwards.
          records_.erase(at);
          records_.push_back(hit);
          return hit;
        }
      }
    }
    auto made = std::make_shared<ChainedRecord>();
    made->result = result;
    made->counts.assign(counts, counts + nbPolylines);
    made->coordinates.assign(xyz, xyz + doubles);
    make(*made);
    std::lock_guard<std::mutex> lock(mutex_);
    // Dropping a record here does not free it under a caller still walking its chains: the
    // shared_ptr returned by Get keeps it alive.
    if (records_.size() >= kRecords) records_.erase(records_.begin());
    records_.push_back(made);
    return made;
  }

 private:
  std::mutex mutex_;
  std::vector<std::shared_ptr<const ChainedRecord>> records_;
};

ChainCache& Chains() {
  static auto* cache = new ChainCache();  // never destroyed: used from static teardown paths
  return *cache;
}

// Takes one chain per call from the result. The cursor returned as next is passed into the
// following call, and the first flag is 1 on the opening call only. Chains already collected are
// kept if a later call refuses.
void ChainWithResult(NUVISiSectionResult* result, const double* coordinates, const int* counts,
                     int nbPolylines, ChainedRecord& out) {
  int cursor = 0;
  bool first = true;
  // At most nbPolylines + 1 calls, so a result whose cursor jumps back and forth cannot loop for
  // ever.
  for (int calls = 0; calls <= nbPolylines; ++calls) {
    int n = -1, next = -1, total = 0;
    double* pts = nullptr;
    result->ChainPolylineArrays(nbPolylines, counts, cursor, coordinates, first ? 1 : 0, n, pts,
                                next, total);
    first = false;
    // Takes ownership of the new[] array at once, so it is freed on each way out of this pass,
    // including the refusals below. The points are copied into the piece before that happens.
    std::unique_ptr<double[]> owned(pts);
    if (n < 0 || next < 0) break;  // refused: nothing more to take
    if (n > 0 && pts) {
      auto piece = std::make_unique<ChainPiece>();
      piece->points.assign(pts, pts + 3 * std::size_t(n));
      // Closed as the result's own chaining counts it: the ends meet and 4 points or more.
      const double* a = pts;
      const double* b = pts + 3 * (n - 1);
      // Four points are the least a closed loop can have: a triangle is three corners plus the
      // first one repeated. The ends must agree within 0.001 on each axis separately, not by
      // distance.
      piece->closed = n >= 4 && std::fabs(a[0] - b[0]) < 0.001 && std::fabs(a[1] - b[1]) < 0.001 &&
                      std::fabs(a[2] - b[2]) < 0.001;
      piece->totalPoints = total;
      out.chains.push_back(std::move(piece));
    }
    // A next of 0 marks the end, and an unchanged cursor would fetch the same chain again. The
    // test comes after the push, so the last chain is kept.
    if (next == 0 || next == cursor) break;
    cursor = next;
  }
}

}  // namespace

// Calls onChain once per chain, in the order the result gave them, with the same colour each time.
// Chain::points and Chain::piece point into the shared record, which is held for the duration of
// this call, so a callback must copy whatever it wants to keep.
void ChainArrays(NUVISiSectionResult* result, const double* coordinates, const int* counts,
                 int nbPolylines, int red, int green, int blue,
                 const std::function<void(const Chain&)>& onChain) {
  if (!result || !coordinates || !counts || nbPolylines < 1) return;
  long points = 0;
  for (int i = 0; i < nbPolylines; ++i) {
    if (counts[i] < 0) return;  // the result refuses them: no chain
    points += counts[i];
  }
  // The last size is in doubles, three per point. The lambda runs inside Get and only on a miss,
  // so its captures by reference do not outlive this call.
  const std::shared_ptr<const ChainedRecord> chained = Chains().Get(
      result, coordinates, counts, nbPolylines, 3 * points,
      [&](ChainedRecord& r) { ChainWithResult(result, coordinates, counts, nbPolylines, r); });
  Chain chain;
  chain.red = red, chain.green = green, chain.blue = blue;
  for (const std::unique_ptr<ChainPiece>& piece : chained->chains) {
    chain.closed = piece->closed;
    chain.points = piece->points.data();
    chain.nbPoints = int(piece->points.size() / 3);
    chain.totalPoints = piece->totalPoints;
    chain.piece = piece.get();
    onChain(chain);
  }
}

namespace {

// The two outputs differ in length on purpose. The outline keeps all n points so that it draws
// closed, while the ring leaves out the last one, which repeats the first. A square given as 5
// points yields 15 outline floats and 4 ring points. The ring and the heights stay in double for
// the fill; only the outline is rounded to float.
void Frame(const double* points, int n, const NUV4x4Matrix& inverse, FramedChain& out) {
  out.outline.resize(3 * std::size_t(n));
  out.ring.reserve(std::size_t(n));
  double zlo = INFINITY, zhi = -INFINITY, extent = 0.0;
  for (int i = 0; i < n; ++i) {
    const NUVMathPoint q =
        inverse.Apply(NUVMathPoint(points[3 * i], points[3 * i + 1], points[3 * i + 2]));
    if (i + 1 < n) out.ring.push_back({q.x, q.y});
    zlo = std::min(zlo, q.z), zhi = std::max(zhi, q.z);
    extent = std::max({extent, std::abs(q.x), std::abs(q.y), std::abs(q.z)});
    out.outline[3 * i] = float(q.x), out.outline[3 * i + 1] = float(q.y);
    out.outline[3 * i + 2] = float(q.z);
  }
  out.zlo = zlo, out.zhi = zhi, out.extent = extent;
}

}  // namespace

// Returns the chain in the plane's frame, computed once per matrix. The key is the 16 matrix
// entries compared bit by bit. The returned reference belongs to the piece and lasts until four
// newer frames have pushed it out, so use it before asking for others.
const FramedChain& InFrame(const Chain& chain, const NUV4x4Matrix& inverse) {
  std::array<double, 16> key;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) key[std::size_t(4 * r + c)] = inverse.Get(r, c);
  const ChainPiece& piece = *chain.piece;
  std::lock_guard<std::mutex> lock(piece.mutex);
  for (const auto& [k, framed] : piece.frames)
    if (std::memcmp(k.data(), key.data(), sizeof key) == 0) return *framed;
  // Keeps four frames at most and drops the one added first; a hit does not renew an entry. The
  // entries are pointers, so erasing one does not move the other framed chains.
  if (piece.frames.size() >= 4) piece.frames.erase(piece.frames.begin());
  auto framed = std::make_unique<FramedChain>();
  Frame(chain.points, chain.nbPoints, inverse, *framed);
  piece.frames.emplace_back(key, std::move(framed));
  return *piece.frames.back().second;
}

// Returns a new bag that the caller must release, possibly empty but not null. With draw off
// nothing is added to it, yet the contour branch still sets the red flags and, if orient is on,
// still appends the oriented contours to acc.
NUV3DBagRep* BuildSection(const SectionInput& in, Accumulator& acc) {
  auto* main = new NUV3DBagRep();
  // Records of one run of points (polyline count -1) cannot be chained: drawn directly.
  const bool contour = in.chainMode == 1 && in.recordKind != 2 && in.nbPolylines >= 1;

  if (in.coordinates && !contour) {
    if (in.draw) {
      const NUVGraphicAttributeSet block =
          Block(in.recordId == -1 ? 1 : 0, NUVColorRule::kUnlessWhite, in.red, in.green, in.blue,
                in.thickness, in.lineType);
      AddAndRelease(main,
                    DirectRep(in.coordinates, in.counts, in.nbPolylines, in.nbCoordinates, block));
    }
  } else if (in.coordinates && in.counts && in.result &&
             CountsFit(in.counts, in.nbPolylines,
                       in.coordinateLimit >= 0 ? in.coordinateLimit : in.nbCoordinates)) {
    bool answers = false;
    // Three outline styles follow: marker only when the result has no visual properties, the
    // section colour when the opacity is exactly 20, and black for other opacities, including a
    // failed read.
    const int opacity = ResultOpacity(in.result, answers);
    const NUVGraphicAttributeSet outline =
        !answers ? Block(1, NUVColorRule::kMarkerOnly, 0, 0, 0, in.thickness, in.lineType)
        : opacity == 20
            ? Block(1, NUVColorRule::kAlways, in.red, in.green, in.blue, in.thickness, in.lineType)
            : Block(1, NUVColorRule::kAlways, 0, 0, 0, in.thickness, in.lineType);
    NUV4x4Matrix m, inverse;
    // The comma expression fills m before it is inverted; GetInvertedMatrix returns 0 on success.
    // Without an axis, or with a matrix that cannot be inverted, planar is false and closed chains
    // are drawn as plain lines without a fill.
    const bool planar = in.axis && (m = NUV4x4Matrix(*in.axis), m.GetInvertedMatrix(inverse) == 0);

    // The closed contours, closing point dropped, by the face they lie in: a slice or box has
    // faces at several heights along the plane's normal, each filled on its own.
    struct FaceFill {
      // The height is that of the first loop put in the face. Later loops are compared with it and
      // do not shift it. The sizes split points into loops in order, so their sum must equal the
      // number of points.
      double height;
      std::vector<nuv::tess::Point2> points;
      std::vector<int> sizes;
    };
    std::vector<FaceFill> faces;
    NUVSiLaSectionContour* oriented = nullptr;
    int lastRed = 255, lastGreen = 255, lastBlue = 255;

    ChainArrays(in.result, in.coordinates, in.counts, in.nbPolylines, in.recordRed, in.recordGreen,
                in.recordBlue, [&](const Chain& c) {
                  lastRed = c.red, lastGreen = c.green, lastBlue = c.blue;
                  // Pure red is an exact match. Near red accepts red from 225 and green and blue
                  // from 0 to 100: (230, 40, 60) counts, (220, 40, 60) does not. The flags are
                  // only ever raised here, so they add up over the records if the caller keeps
                  // passing the same variables.
                  if (c.red == 255 && c.green == 0 && c.blue == 0)
                    acc.pureRedFound = 1;
                  else if (std::abs(c.red - 255) <= 30 && std::abs(c.green - 50) <= 50 &&
                           std::abs(c.blue - 50) <= 50)
                    acc.nearRedFound = 1;
                  const int n = c.nbPoints;
                  if (c.closed && planar) {
                    const FramedChain& framed = InFrame(c, inverse);
                    const std::vector<nuv::tess::Point2>& ring = framed.ring;
                    const double zlo = framed.zlo, zhi = framed.zhi, extent = framed.extent;
                    std::vector<float> xy;
                    // The oriented contours take x and y of all n points, closing point included,
                    // unlike the ring used for the fill. This also happens for loops that turn out
                    // not to be flat in the plane.
                    if (in.orient) {
                      xy.resize(2 * std::size_t(n));
                      for (int i = 0; i < n; ++i)
                        xy[2 * i] = framed.outline[3 * i],
                               xy[2 * i + 1] = framed.outline[3 * i + 1];
                    }
                    // Loops across the plane (a box's side faces) are seen edge on: no fill.
                    const double tol = 1e-9 * (1.0 + extent);
                    if (zhi - zlo <= tol) {
                      auto f = std::find_if(faces.begin(), faces.end(), [&](const FaceFill& x) {
                        return std::abs(x.height - zlo) <= tol;
                      });
                      if (f == faces.end()) f = faces.insert(faces.end(), FaceFill{zlo, {}, {}});
                      f->points.insert(f->points.end(), ring.begin(), ring.end());
                      // Must match the number of ring points just appended, which is n - 1 because
                      // the closing point was dropped.
                      f->sizes.push_back(n - 1);
                    }
                    if (in.draw) {
                      auto* gp = new NUV3DPolylineGP(framed.outline.data(), n, 1);
                      auto* rep = new NUV3DCustomRep(gp, outline);
                      gp->Release();
                      rep->SetBoundingElement(SphereOfBox(framed.outline.data(), n));
                      auto* bag = new NUV3DBagRep();
                      // The outline was stored in the plane's frame, so the bag's matrix m brings
                      // it back to model space. The sphere set on the representation is in the
                      // plane's frame as well.
                      bag->SetMatrix(m);
                      AddAndRelease(bag, rep);
                      AddAndRelease(main, bag);
                    }
                    if (in.orient) {
                      if (!oriented) {
                        auto* copy = new float[xy.size()];
                        std::copy(xy.begin(), xy.end(), copy);
                        oriented = new NUVSiLaSectionContour(n, copy);
                      } else {
                        oriented->AddContour(n, xy.data());
                      }
                    }
                    return;
                  }
                  if (!in.draw) return;
                  // Open chains, and closed ones without a plane to fill them in.
                  const NUVGraphicAttributeSet line =
                      IsWhite(c.red, c.green, c.blue)
                          ? Block(0, NUVColorRule::kNone, 0, 0, 0, in.thickness, in.lineType)
                          : Block(0, NUVColorRule::kAlways, in.red, in.green, in.blue, in.thickness,
                                  in.lineType);
                  std::vector<float> f(c.points, c.points + 3 * std::size_t(n));
                  auto* gp = new NUV3DPolylineGP(f.data(), n, 1);
                  auto* rep = new NUV3DCustomRep(gp, line);
                  gp->Release();
                  rep->SetBoundingElement(SphereOfBox(f.data(), n));
                  auto* bag = new NUV3DBagRep();
                  AddAndRelease(bag, rep);
                  AddAndRelease(main, bag);
                });

    // Set only if at least one closed chain was met with orient on. Orientation waits until all
    // loops have been added, so that it can work on the whole set at once.
    if (oriented) {
      oriented->OrientContours();
      int count = 0, total = 0;
      int* sizes = nullptr;
      float* pts = nullptr;
      oriented->GetContourData(count, sizes, total, pts);
      // Both arrays are grown before the counters are updated, because Grow takes the old counters
      // as the number of entries to keep. The point array is counted in floats, two per point: 5
      // new points add 10.
      Grow(acc.contourSizes, acc.nbContours, sizes, count);
      Grow(acc.contourPoints, acc.nbContourFloats, pts, 2 * total);
      acc.nbContours += count;
      acc.nbContourFloats += 2 * total;
      oriented->Release();
    }
    if (!faces.empty() && in.draw) {
      // The product's colour for the 2D fill when the list holds its three entries.
      int fr = lastRed, fg = lastGreen, fb = lastBlue;
      NUVRawCollint colours;
      in.result->GetPartColorFor2DFill(colours);
      // The colour list is flat and counted from 1, three entries per record. Record 2 reads
      // entries 7, 8 and 9, so the list must hold at least 9. If it is shorter, the fill keeps the
      // colour of the last chain.
      if (in.recordIndex >= 0 && colours.Size() >= 3 * in.recordIndex + 3) {
        fr = colours.Get(3 * in.recordIndex + 1);
        fg = colours.Get(3 * in.recordIndex + 2);
        fb = colours.Get(3 * in.recordIndex + 3);
      }
      for (const FaceFill& f : faces) {
        std::string why;
        // FillRep is not told the height, so equal loops at two heights share one face
        // representation. Each gets its own bag, whose matrix lifts the face along the plane's
        // normal before m places it in the model.
        if (NUVRep* face = FillRep(f.points, f.sizes, fr, fg, fb, why)) {
          auto* bag = new NUV3DBagRep();
          NUV4x4Matrix lift;
          lift.SetTranslation(NUVMathVector(0, 0, f.height));
          bag->SetMatrix(m * lift);
          AddAndRelease(bag, face);
          AddAndRelease(main, bag);
        } else {
          // A failed fill costs only that face: its outlines are already in the main bag and the
          // remaining faces are still tried.
          FillProblems().push_back({in.recordIndex, why});
        }
      }
    }
  }

  // Independent of the branches above, so a record can show its cloud with its lines or without
  // any. The const_cast is needed only for the signature, as GenerateCloudFromPoints just reads
  // the points.
  if (in.draw && in.nbCloudPoints > 0 && in.cloudPoints)
    AddAndRelease(main, NUVSiLaSectionVisuServices::GenerateCloudFromPoints(
                            in.nbCloudPoints, const_cast<double*>(in.cloudPoints), in.red, in.green,
                            in.blue));
  return main;
}

}  // namespace nuv_orv_visu

NUV3DBagRep* NUVSiLaSectionVisuServices::BuildGenericSection(
    int recordIndex, double* coordinates, int* pointsPerPolyline, int nbPolylines, int red,
    int green, int blue, int thickness, int lineType, NUVISiSectionResult_var result,
    NUVMathAxis* axis, float*& contourPoints, int*& contourSizes, int& nbContours,
    int& nbContourFloats, int& pureRedFound, int& nearRedFound, int chainMode, int recordKind,
    int orient, int recordId, int nbCoordinates, int nbCloudPoints, double* cloudPoints) {
  nuv_orv_visu::SectionInput in;
  in.recordIndex = recordIndex;
  in.coordinates = coordinates;
  in.counts = pointsPerPolyline;
  in.nbPolylines = nbPolylines;
  in.nbCoordinates = nbCoordinates;
  in.red = in.recordRed = red;
  in.green = in.recordGreen = green;
  in.blue = in.recordBlue = blue;
  // The record's own colour is what its chains carry.
  int id = 0, cc = 0, pc = 0, kind = 0, np = 0;
  NUVRepPath* path = nullptr;
  double *c = nullptr, *p = nullptr;
  int* n = nullptr;
  // Only the colour from this call is used; the coordinates and counts drawn are the ones passed
  // as arguments. Without a result, the record colour stays equal to the section colour assigned
  // above.
  if (result)
    result->GetContour(recordIndex, id, path, c, cc, n, pc, in.recordRed, in.recordGreen,
                       in.recordBlue, kind, np, p);
  in.thickness = thickness;
  in.lineType = lineType;
  in.result = result.get();
  in.axis = axis;
  in.chainMode = chainMode;
  in.recordKind = recordKind;
  in.orient = orient;
  in.recordId = recordId;
  in.nbCloudPoints = nbCloudPoints;
  in.cloudPoints = cloudPoints;
  // Built from the caller's in/out arguments. Nothing is copied back after BuildSection, so its
  // updates must reach the caller through these members.
  nuv_orv_visu::Accumulator acc{contourPoints,   contourSizes, nbContours,
                                nbContourFloats, pureRedFound, nearRedFound};
  return nuv_orv_visu::BuildSection(in, acc);
}

namespace nuv_orv_visu {

namespace {

// The fills on show. The result's 3D representation, its section window's and the preview fill
// the same loops in the same plane frame one after the other at every move: they share one face
// per loop set (a representation may have several parents; nothing changes a filled face in
// place). A face only the list still holds is dropped.
struct ShownFill {
  // The loops and the colour are stored in full next to the hash, because a hit has to be
  // confirmed by comparing them. The NUVVar holds the list's own reference to the face.
  std::vector<nuv::tess::Point2> points;
  std::vector<int> sizes;
  int red, green, blue;
  NUVVar<NUVRep> rep;
};

std::unordered_multimap<std::uint64_t, ShownFill>& ShownFills() {
  static auto* fills = new std::unordered_multimap<std::uint64_t, ShownFill>();  // never destroyed
  return *fills;
}

std::uint64_t FillKey(const std::vector<nuv::tess::Point2>& points, const std::vector<int>& sizes,
                      int red, int green, int blue) {
  // Word by word: a byte-wise hash of a large loop set cost as much as the rest of a shared
  // fill. Equal keys are checked by exact equality, so the key only has to spread.
  std::uint64_t h = 1469598103934665603ull;
  // The xor brings the word in, the multiplication by an odd constant spreads it towards the high
  // bits and the shift brings high bits back down. The result depends on the order of the words,
  // so the same loops in another order give another key and their own face.
  auto mix = [&h](std::uint64_t w) {
    h ^= w;
    h *= 0x9E3779B97F4A7C15ull;
    h ^= h >> 29;
  };
  // Two 32-bit values share one word, red low and green high. The step through uint32_t keeps a
  // negative value from filling the upper half with sign bits.
  mix(std::uint64_t(std::uint32_t(red)) | std::uint64_t(std::uint32_t(green)) << 32);
  mix(std::uint64_t(std::uint32_t(blue)) | std::uint64_t(sizes.size()) << 32);
  for (int n : sizes) mix(std::uint64_t(std::uint32_t(n)));
  for (const nuv::tess::Point2& p : points) {
    std::uint64_t x, y;
    std::memcpy(&x, &p.x, sizeof x);
    std::memcpy(&y, &p.y, sizeof y);
    // Multiplying y first makes the two coordinates unequal in weight. With a plain xor, (1, 2)
    // and (2, 1) would give the same word and every point with x equal to y would give 0.
    mix(x ^ (y * 0xC2B2AE3D27D4EB4Full));
  }
  return h;
}

NUVRep* MakeFillRep(const std::vector<nuv::tess::Point2>& points, const std::vector<int>& sizes,
                    int red, int green, int blue, std::string& why);

}  // namespace

// Returns a face with one reference for the caller to release, whether it was found or newly made.
// On failure it returns null with the reason in why, and the list is left unchanged, so the same
// loops are tried again next time.
NUVRep* FillRep(const std::vector<nuv::tess::Point2>& points, const std::vector<int>& sizes,
                int red, int green, int blue, std::string& why) {
  auto& fills = ShownFills();
  const std::uint64_t key = FillKey(points, sizes, red, green, blue);
  for (auto [at, end] = fills.equal_range(key); at != end; ++at) {
    const ShownFill& f = at->second;
    if (f.red == red && f.green == green && f.blue == blue && f.sizes == sizes &&
        f.points == points) {
      // The reference for the caller. Without it, the caller's release would take away the one
      // held by the list.
      f.rep->AddRef();
      return f.rep.get();
    }
  }
  NUVRep* rep = MakeFillRep(points, sizes, red, green, blue, why);
  if (!rep) return nullptr;
  // A count of 1 means that only the list still holds the face. Such faces are dropped only when a
  // new one is made, so a run of hits leaves them in place, ready to be shared again.
  std::erase_if(fills, [](const auto& e) { return e.second.rep->RefCount() == 1; });
  fills.emplace(key, ShownFill{points, sizes, red, green, blue, NUVVar<NUVRep>(rep)});
  return rep;
}

namespace {

NUVRep* MakeFillRep(const std::vector<nuv::tess::Point2>& points, const std::vector<int>& sizes,
                    int red, int green, int blue, std::string& why) {
  // Contours of a defective mesh may cross: they are filled by the even-odd rule, not refused.
  NUVReportProgress("fill", 0.0);
  const nuv::tess::EvenOddFill fill = nuv::tess::FillEvenOdd(points, sizes);
  const nuv::tess::Tessellation& tess = fill.tess;
  if (!tess.ok()) {
    why = fill.note;
    return nullptr;
  }
  // The triangle indices refer to the points returned with the fill, so these are used from here
  // on instead of the input points.
  const std::vector<nuv::tess::Point2>& used = fill.points;
  // A tessellation can succeed and still produce nothing, for example for a loop that runs out and
  // back along one line. This is reported as a failure, so that no empty face enters the list.
  if (tess.triangles.empty()) {
    why = "the contours enclose no area";
    return nullptr;
  }
  const std::size_t nv = used.size();
  std::vector<double> model(3 * nv, 0.0);
  std::vector<float> vertices(3 * nv, 0.0f);
  // The box is taken from the rounded floats, since those are the positions drawn.
  float lo[2] = {INFINITY, INFINITY}, hi[2] = {-INFINITY, -INFINITY};
  for (std::size_t i = 0; i < nv; ++i) {
    model[3 * i] = used[i].x, model[3 * i + 1] = used[i].y;
    vertices[3 * i] = float(used[i].x), vertices[3 * i + 1] = float(used[i].y);
    lo[0] = std::min(lo[0], vertices[3 * i]), hi[0] = std::max(hi[0], vertices[3 * i]);
    lo[1] = std::min(lo[1], vertices[3 * i + 1]), hi[1] = std::max(hi[1], vertices[3 * i + 1]);
  }
  std::vector<int> triangles;
  triangles.reserve(tess.triangles.size() * 3);
  for (const auto& t : tess.triangles)
    for (int v : t) triangles.push_back(3 * v);
  const float normal[3] = {0, 0, 1};
  // The vertex size counts floats while the triangle size counts triangles, so the two arguments
  // are in different units. The unused strips and fans are passed as null with a count of 0.
  auto* face = new NUV3DPlanarFaceGP(vertices.data(), int(vertices.size()), normal,
                                     triangles.data(), int(tess.triangles.size()), nullptr, 0,
                                     nullptr, nullptr, 0, nullptr, nullptr, 3, 21);
  // The model's own numbers for area, export and measures; the floats only draw.
  face->SetModelPositions(model.data(), int(model.size()));
  auto* rep = new NUV3DCustomRep(face, Block(1, NUVColorRule::kAlways, red, green, blue, 1, 1));
  face->Release();
  const float dx = hi[0] - lo[0], dy = hi[1] - lo[1];
  rep->SetBoundingElement(NUV3DBoundingSphere(
      NUVMathPointf(lo[0] + 0.5f * dx, lo[1] + 0.5f * dy, 0.0f), std::sqrt(dx * dx + dy * dy)));
  rep->SetType(2);
  return rep;
}

}  // namespace

}  // namespace nuv_orv_visu

// Turns a 2D polygon set into a planar face at z = 0 with its normal along z. The face returned
// through the pointer belongs to the caller. All indices are checked before anything is written,
// so on E_FAIL the face, centre and radius are as the caller left them.
HRESULT NUVSiLaSectionVisuServices::TransformTo3D(NUV2DPolyPolygonGP* polygon,
                                                  NUV3DPlanarFaceGP** face, int computeBox,
                                                  float*& centre, float& radius) {
  if (!polygon || !face || polygon->GetNbElements() < 1 || !polygon->GetIndices() ||
      !polygon->GetVertices())
    return E_FAIL;
  std::vector<int> tri, strips, stripSizes, fans, fanSizes;
  const int* idx = polygon->GetIndices();
  const int nbIdx = polygon->GetNbIndices();
  const int nbVert = polygon->GetNbVertices();
  int at = 0, used = 0;
  for (int e = 0; e < polygon->GetNbElements(); ++e) {
    int type = 0, n = 0;
    // The length is tested against the indices left before any is read, so a wrong element size
    // cannot run past the index array.
    if (!polygon->GetElement(e, type, n) || n < 0 || n > nbIdx - at) return E_FAIL;
    std::vector<int>* dst = type == NUV2DPolyPolygonGP::kTriangles ? &tri
                            : type == NUV2DPolyPolygonGP::kStrip   ? &strips
                            : type == NUV2DPolyPolygonGP::kFan     ? &fans
                                                                   : nullptr;
    if (type == NUV2DPolyPolygonGP::kStrip) stripSizes.push_back(n);
    if (type == NUV2DPolyPolygonGP::kFan) fanSizes.push_back(n);
    for (int k = 0; k < n; ++k) {
      const int i = idx[at + k];
      if (i < 1 || i > nbVert) return E_FAIL;
      // The polygon counts vertices from 1 and the 3D face wants float offsets: index 3 becomes 6.
      // Elements of another type add no geometry, but their indices are still checked and still
      // count in the highest vertex used.
      if (dst) dst->push_back((i - 1) * 3);
      used = std::max(used, i);
    }
    at += n;
  }
  const float* v2 = polygon->GetVertices();
  // The box follows the indices rather than the vertex array, so a vertex that nothing refers to
  // does not enlarge it. The radius is the full diagonal: a box of 6 by 8 gives 10. Both outputs
  // are left alone unless computeBox is 1 and centre is given.
  if (computeBox == 1 && centre) {
    float lo[2] = {INFINITY, INFINITY}, hi[2] = {-INFINITY, -INFINITY};
    for (int i = 0; i < at; ++i) {
      const int k = idx[i] - 1;
      lo[0] = std::min(lo[0], v2[2 * k]), hi[0] = std::max(hi[0], v2[2 * k]);
      lo[1] = std::min(lo[1], v2[2 * k + 1]), hi[1] = std::max(hi[1], v2[2 * k + 1]);
    }
    centre[0] = lo[0] + 0.5f * (hi[0] - lo[0]);
    centre[1] = lo[1] + 0.5f * (hi[1] - lo[1]);
    radius = std::hypot(hi[0] - lo[0], hi[1] - lo[1]);
  }
  // Copies vertices only up to the highest one used. Unused ones in between stay, because removing
  // them would shift the offsets computed above.
  std::vector<float> v3(3 * std::size_t(used));
  for (int i = 0; i < used; ++i) v3[3 * i] = v2[2 * i], v3[3 * i + 1] = v2[2 * i + 1];
  const float normal[3] = {0, 0, 1};
  *face = new NUV3DPlanarFaceGP(v3.data(), int(v3.size()), normal, tri.data(), int(tri.size() / 3),
                                strips.data(), int(stripSizes.size()), stripSizes.data(),
                                fans.data(), int(fanSizes.size()), fanSizes.data(), nullptr, 3, 21);
  return *face ? S_OK : E_FAIL;
}

// Makes one representation per point and a single sphere around them all. The caller owns the bag
// returned. Null means there was nothing to show, which AddAndRelease accepts.
NUV3DBagRep* NUVSiLaSectionVisuServices::GenerateCloudFromPoints(int nbPoints, double* xyz, int red,
                                                                 int green, int blue) {
  if (nbPoints < 1 || !xyz) return nullptr;
  auto* bag = new NUV3DBagRep();
  std::vector<float> f(xyz, xyz + 3 * std::size_t(nbPoints));
  for (int i = 0; i < nbPoints; ++i) {
    auto* p = new NUV3DPointRep(NUVMathPointf(f[3 * i], f[3 * i + 1], f[3 * i + 2]), 1);
    if (!IsWhite(red, green, blue))
      p->SetColorRGBA(unsigned(red), unsigned(green), unsigned(blue), 255);
    AddAndRelease(bag, p);
  }
  bag->SetBoundingElement(SphereOfBox(f.data(), nbPoints));
  return bag;
}

void NUVSiLaSectionVisuServices::GetBBFromGP(float* points, int nbContours, int* pointsPerContour,
                                             float*& centre, float& radius) {
  long n = 0;
  // A negative count is taken as 0 and a missing count array as no points at all. The points of
  // all contours lie one after the other, two floats each, so only the total is needed.
  for (int k = 0; pointsPerContour && k < nbContours; ++k) n += std::max(0, pointsPerContour[k]);
  float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
  for (long i = 0; points && i < n; ++i) {
    lo[0] = std::min(lo[0], points[2 * i]), hi[0] = std::max(hi[0], points[2 * i]);
    lo[1] = std::min(lo[1], points[2 * i + 1]), hi[1] = std::max(hi[1], points[2 * i + 1]);
  }
  if (centre) {
    centre[0] = lo[0] + 0.5f * (hi[0] - lo[0]);
    centre[1] = lo[1] + 0.5f * (hi[1] - lo[1]);
  }
  // The full diagonal of the box, as in TransformTo3D. It is set even when centre is null.
  radius = std::sqrt((hi[0] - lo[0]) * (hi[0] - lo[0]) + (hi[1] - lo[1]) * (hi[1] - lo[1]));
}

// The primitive is returned without adding a reference, so the caller must not release it. A null
// or unsupported representation returns null and leaves kind as it was.
NUVGraphicPrimitive* NUVSiLaSectionVisuServices::GetFaceFromLineRep(NUVRep* rep, int index,
                                                                    int& kind) {
  NUVGraphicPrimitive* gp = nullptr;
  if (auto* s = dynamic_cast<NUVSurfacicRep*>(rep))
    gp = s->GeomFace(index);
  else if (auto* c = dynamic_cast<NUV3DCustomRep*>(rep))
    gp = c->GetGP(index);
  if (!gp) return nullptr;
  // Planar faces are tested before the general face type, so they get 1 even if they also match
  // the second test. A primitive of neither sort is still returned, with kind unchanged, so the
  // caller should give kind a value beforehand.
  if (dynamic_cast<NUV3DPlanarFaceGP*>(gp) || dynamic_cast<NUV3DPolylineGP*>(gp))
    kind = 1;
  else if (dynamic_cast<NUV3DFaceGP*>(gp))
    kind = 0;
  return gp;
}

// The return value is a status, not the count: 1 for a null representation, 0 otherwise. A type
// not listed here gives status 0 with a count of 0.
int NUVSiLaSectionVisuServices::GetNbGP(NUVRep* rep, int& count) {
  count = 0;
  if (!rep) return 1;
  if (auto* s = dynamic_cast<NUVSurfacicRep*>(rep)) count = s->GeomNumberOfFaces();
  if (auto* c = dynamic_cast<NUV3DCylinderRep*>(rep); c && c->HasGeometry()) count = 1;
  if (auto* p = dynamic_cast<NUV3DCurvedPipeRep*>(rep); p && p->HasGeometry()) count = 1;
  if (auto* c = dynamic_cast<NUV3DCustomRep*>(rep)) count = c->GetGPSize();
  return 0;
}
