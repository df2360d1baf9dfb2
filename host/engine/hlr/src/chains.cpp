// Chaining of one body's feature segments into polylines: segments of one kind join through
// vertices where exactly two feature segments meet; visible pieces that reach a shared vertex
// from both sides continue the same polyline.
#include <algorithm>
#include <deque>

#include "mesh_data.h"
#include "scene.h"

namespace nuv::hlr::detail {
namespace {

// One step of a chain. segment counts from the body's first segment while the chain is walked and
// is changed to an index into the whole segment array before Builder reads it. reversed means the
// step runs from b to a.
struct Oriented {
  std::size_t segment;
  bool reversed;
};

// Turns the parameter intervals of a chain into polylines appended to out_, and adds their
// segments to segmentCount_. ChainBody uses one for the visible output and one for the hidden.
class Builder {
 public:
  Builder(const std::vector<Segment>& segments, const PlaneFrame& frame, std::vector<Polyline>& out,
          std::size_t& segmentCount)
      : segments_(segments), frame_(frame), out_(out), segmentCount_(segmentCount) {}

  // Emits the pieces of a chain; pieces are parameter intervals of each oriented segment.
  void Chain(const std::vector<Oriented>& chain, bool closed,
             const std::vector<std::vector<Interval>>& pieces) {
    // Marks where this chain's polylines begin, so that joining and counting leave those of
    // earlier chains alone.
    const std::size_t firstOut = out_.size();
    bool open = false;
    bool firstAtStart = false;
    for (std::size_t k = 0; k < chain.size(); ++k) {
      const Segment& s = segments_[chain[k].segment];
      const double* from = chain[k].reversed ? s.b : s.a;
      const double* to = chain[k].reversed ? s.a : s.b;
      for (const Interval& iv : pieces[k]) {
        // A piece extends the current polyline only if the previous segment was covered up to its
        // end and this piece starts at 0. With pieces {0,1} then {0,0.4},{0.7,1}, the first
        // polyline runs on to 0.4 and a second starts at 0.7.
        if (open && iv.t0 == 0.0) {
          Append(from, to, iv.t1);
        } else {
          if (k == 0 && iv.t0 == 0.0) firstAtStart = true;
          out_.push_back(Polyline{s.kind, {}, {}});
          Append(from, to, iv.t0);
          Append(from, to, iv.t1);
        }
        open = true;
      }
      if (pieces[k].empty() || pieces[k].back().t1 != 1.0) open = false;
    }
    // A closed chain whose first piece starts where the last one ends is one polyline.
    if (closed && open && firstAtStart && out_.size() - firstOut >= 2) {
      // The last polyline leads into the first, so the first is appended without its starting
      // point, which the last already ends on. The result takes the first one's slot. A loop left
      // as a single polyline needs no joining, as it already ends on its starting point.
      Polyline& first = out_[firstOut];
      Polyline& last = out_.back();
      last.uv.insert(last.uv.end(), first.uv.begin() + 1, first.uv.end());
      last.points.insert(last.points.end(), first.points.begin() + 1, first.points.end());
      first = std::move(last);
      out_.pop_back();
    }
    for (std::size_t i = firstOut; i < out_.size(); ++i) segmentCount_ += out_[i].uv.size() - 1;
  }

 private:
  void Append(const double* from, const double* to, double t) {
    double x, y;
    // The ends are copied rather than interpolated, because from + 1 * (to - from) can round to
    // something other than to.
    if (t == 0.0) {
      x = from[0];
      y = from[1];
    } else if (t == 1.0) {
      x = to[0];
      y = to[1];
    } else {
      x = from[0] + t * (to[0] - from[0]);
      y = from[1] + t * (to[1] - from[1]);
    }
    Polyline& p = out_.back();
    p.uv.push_back({x, y});
    p.points.push_back({frame_.origin[0] + x * frame_.u[0] + y * frame_.v[0],
                        frame_.origin[1] + x * frame_.u[1] + y * frame_.v[1],
                        frame_.origin[2] + x * frame_.u[2] + y * frame_.v[2]});
  }

  const std::vector<Segment>& segments_;
  const PlaneFrame& frame_;
  std::vector<Polyline>& out_;
  std::size_t& segmentCount_;
};

}  // namespace

// Links the body's segments through their shared vertices, walks each unused one into a chain, and
// cuts the chain into visible and, on request, hidden pieces. segments and visibility are indexed
// over the whole scene, drawn from 0 at begin. Segments marked point are left out throughout.
void ChainBody(const std::vector<Segment>& segments, std::size_t begin, std::size_t end,
               std::uint32_t vertexBegin, std::uint32_t vertexEnd, const Visibility& visibility,
               const Visibility& drawn, const PlaneFrame& frame, bool collectHidden,
               BodyResult& out) {
  const std::size_t vertexCount = vertexEnd - vertexBegin;
  // Incidence of segment ends on vertices, as a CSR in segment order.
  std::vector<std::uint32_t> offsets(vertexCount + 1, 0);
  auto local = [&](std::uint32_t v) -> std::size_t { return v - vertexBegin; };
  for (std::size_t i = begin; i < end; ++i) {
    const Segment& s = segments[i];
    if (s.point) continue;
    // Counts go one slot up so that the running sum below turns them into start offsets: vertices
    // with 2 and 1 ends give 0, 2, 3. An end with kNone is tied to no vertex.
    if (s.va != kNone) ++offsets[local(s.va) + 1];
    if (s.vb != kNone) ++offsets[local(s.vb) + 1];
  }
  for (std::size_t v = 0; v < vertexCount; ++v) offsets[v + 1] += offsets[v];
  std::vector<std::uint32_t> cursor(offsets.begin(), offsets.end() - 1);
  std::vector<std::uint32_t> incident(offsets.back());
  for (std::size_t i = begin; i < end; ++i) {
    const Segment& s = segments[i];
    if (s.point) continue;
    if (s.va != kNone) incident[cursor[local(s.va)]++] = static_cast<std::uint32_t>(i - begin);
    if (s.vb != kNone) incident[cursor[local(s.vb)]++] = static_cast<std::uint32_t>(i - begin);
  }
  std::vector<std::uint32_t>().swap(cursor);

  // The other segment at a vertex where exactly two meet, if it continues the chain.
  std::vector<std::uint8_t> used(end - begin, 0);
  // Takes and returns indices relative to begin. The second comparison with current catches a
  // segment whose two ends are the same vertex: it fills both slots and has no neighbour there.
  auto next = [&](std::size_t current, std::uint32_t v) -> std::size_t {
    if (v == kNone) return kNone;
    const std::size_t l = local(v);
    if (offsets[l + 1] - offsets[l] != 2) return kNone;
    std::size_t other = incident[offsets[l]];
    if (other == current) other = incident[offsets[l] + 1];
    if (other == current) return kNone;
    if (segments[begin + other].kind != segments[begin + current].kind) return kNone;
    return other;
  };

  Builder visible(segments, frame, out.visible, out.visibleSegments);
  Builder hidden(segments, frame, out.hidden, out.hiddenSegments);
  std::deque<Oriented> chain;
  std::vector<Oriented> ordered;
  std::vector<std::vector<Interval>> shown, covered;
  std::vector<Interval> seen;
  for (std::size_t start = 0; start < end - begin; ++start) {
    if (used[start] || segments[begin + start].point) continue;
    chain.clear();
    chain.push_back({start, false});
    used[start] = 1;
    bool closed = false;
    // Forward from the end of the start segment.
    for (std::size_t cur = start;;) {
      const Segment& s = segments[begin + cur];
      const std::uint32_t v = chain.back().reversed ? s.va : s.vb;
      const std::size_t nx = next(cur, v);
      if (nx == kNone) break;
      // Coming back to the start segment means the walk has gone round a loop.
      if (nx == start) {
        closed = true;
        break;
      }
      if (used[nx]) break;
      used[nx] = 1;
      // The walk enters the new segment at v, so it is reversed when v is its b end.
      chain.push_back({nx, segments[begin + nx].vb == v});
      cur = nx;
    }
    // A closed loop already holds all its segments. An open chain is extended backward from its
    // start, prepending so that the order stays that of travel.
    if (!closed) {
      for (std::size_t cur = start;;) {
        const Segment& s = segments[begin + cur];
        const std::uint32_t v = chain.front().reversed ? s.vb : s.va;
        const std::size_t nx = next(cur, v);
        if (nx == kNone || used[nx]) break;
        used[nx] = 1;
        // Here the new segment has to finish at v, so the test is the mirror of the forward one:
        // reversed when v is its a end.
        chain.push_front({nx, segments[begin + nx].va == v});
        cur = nx;
      }
    }

    ordered.assign(chain.begin(), chain.end());
    shown.assign(ordered.size(), {});
    if (collectHidden) covered.assign(ordered.size(), {});
    for (std::size_t k = 0; k < ordered.size(); ++k) {
      const std::size_t g = begin + ordered[k].segment;
      ordered[k].segment = g;
      auto oriented = [&](const Visibility& from, std::size_t at, std::vector<Interval>& vis) {
        vis.clear();
        for (std::size_t i = from.first[at]; i < from.first[at + 1]; ++i) {
          // Reversing maps {0.2,0.5} to {0.5,0.8}. Values 0 and 1 swap exactly, which the equality
          // tests in Chain need, and the list is then flipped to keep the intervals ascending.
          const Interval iv = from.visible[i];
          vis.push_back(ordered[k].reversed ? Interval{1.0 - iv.t1, 1.0 - iv.t0} : iv);
        }
        if (ordered[k].reversed) std::reverse(vis.begin(), vis.end());
      };
      oriented(drawn, g - begin, shown[k]);
      if (collectHidden) {
        oriented(visibility, g, seen);
        // The hidden pieces are the gaps between the visible ones: {0.2,0.5},{0.7,1} leaves
        // {0,0.2} and {0.5,0.7}. They come from visibility, not drawn, so a stretch that is
        // visible but absent from drawn appears in neither output.
        double at = 0.0;
        for (const Interval& iv : seen) {
          if (iv.t0 > at) covered[k].push_back({at, iv.t0});
          at = iv.t1;
        }
        if (at < 1.0) covered[k].push_back({at, 1.0});
      }
    }
    visible.Chain(ordered, closed, shown);
    if (collectHidden) hidden.Chain(ordered, closed, covered);
  }
}

}  // namespace nuv::hlr::detail
