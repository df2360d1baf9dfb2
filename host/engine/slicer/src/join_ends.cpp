#include <algorithm>
#include <cmath>

#include "chains.h"

namespace nuv::slicer::detail {
namespace {

double Dist2(const Vec3& a, const Vec3& b) {
  const double x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
  return x * x + y * y + z * z;
}

struct EndPoint {
  Vec3 p;
  std::uint32_t chain;
  std::uint32_t is_tail;  // 0 the chain's first point, 1 its last
};

struct Candidate {
  double d2;
  std::uint32_t a, b;  // end ids 2 * chain + is_tail
  // A tail meeting a head keeps both chains' directions; two heads or two tails need a reversal.
  bool mixed;
  bool operator<(const Candidate& o) const {
    if (mixed != o.mixed) return !mixed;
    if (d2 != o.d2) return d2 < o.d2;
    if (a != o.a) return a < o.a;
    return b < o.b;
  }
};

}  // namespace

// Chains linked end to end become one: a chain is entered at an end without a partner and
// followed across the links; what is left are rings of links, which close.
void FollowLinks(ChainSet& cs, const std::vector<std::uint32_t>& partner,
                 const std::vector<std::uint32_t>& by_key) {
  const std::size_t n = cs.chains.size();
  ChainSet joined;
  joined.touch = std::move(cs.touch);
  joined.points.reserve(cs.points.size());
  std::vector<std::uint8_t> used(n, 0);
  // Runs from chain c along the links; forward enters c at its head.
  const auto follow = [&](std::uint32_t c, bool forward) {
    Chain out;
    out.first = joined.points.size();
    out.key = cs.chains[c].key;
    out.head = forward ? cs.chains[c].head : cs.chains[c].tail;
    const std::uint32_t start = c;
    const bool start_forward = forward;
    bool first_piece = true;
    while (true) {
      used[c] = 1;
      const Chain& in = cs.chains[c];
      out.key = std::min(out.key, in.key);
      const Vec3* p = cs.points.data() + in.first;
      // Ends within tolerance are one point: the earlier piece's end stands for both.
      for (std::size_t i = first_piece ? 0 : 1; i < in.count; ++i)
        joined.points.push_back(forward ? p[i] : p[in.count - 1 - i]);
      first_piece = false;
      const std::uint32_t to = partner[2 * c + (forward ? 1 : 0)];
      if (to == kNone) {
        out.tail = forward ? in.tail : in.head;
        break;
      }
      c = to / 2;
      forward = (to % 2) == 0;
      if (c == start && forward == start_forward) {
        out.closed = true;
        out.head = out.tail = kOpenEnd;
        joined.points.pop_back();  // the start point stands for the last piece's end
        break;
      }
      if (used[c]) break;  // unreachable with symmetric links; keeps a fault from looping
    }
    out.count = joined.points.size() - out.first;
    joined.chains.push_back(out);
  };
  for (std::uint32_t c : by_key) {
    const Chain& ch = cs.chains[c];
    if (used[c] || ch.closed) continue;
    if (partner[2 * c] == kNone) {
      follow(c, true);
    } else if (partner[2 * c + 1] == kNone) {
      follow(c, false);
    }
  }
  for (std::uint32_t c : by_key) {
    if (used[c]) continue;
    const Chain& ch = cs.chains[c];
    if (ch.closed || partner[2 * c] == kNone) {
      Chain copy = ch;
      copy.first = joined.points.size();
      joined.points.insert(joined.points.end(),
                           cs.points.begin() + static_cast<std::ptrdiff_t>(ch.first),
                           cs.points.begin() + static_cast<std::ptrdiff_t>(ch.first + ch.count));
      joined.chains.push_back(copy);
      used[c] = 1;
    } else {
      // Only loops are left: entered at the head, they come back to it.
      follow(c, true);
    }
  }
  cs = std::move(joined);
}

void JoinNearEnds(ChainSet& cs, double tolerance) {
  if (!(tolerance > 0)) return;
  const std::size_t n = cs.chains.size();
  std::vector<EndPoint> ends;
  for (std::size_t i = 0; i < n; ++i) {
    const Chain& c = cs.chains[i];
    if (c.closed || c.count < 2) continue;
    ends.push_back({cs.points[c.first], std::uint32_t(i), 0});
    ends.push_back({cs.points[c.first + c.count - 1], std::uint32_t(i), 1});
  }
  if (ends.empty()) return;
  // Sweep along x: only ends within tolerance in x can pair.
  std::sort(ends.begin(), ends.end(), [](const EndPoint& a, const EndPoint& b) {
    if (a.p.x != b.p.x) return a.p.x < b.p.x;
    return 2 * a.chain + a.is_tail < 2 * b.chain + b.is_tail;
  });
  const double tol2 = tolerance * tolerance;
  std::vector<Candidate> cands;
  for (std::size_t i = 0; i < ends.size(); ++i)
    for (std::size_t j = i + 1; j < ends.size() && ends[j].p.x - ends[i].p.x <= tolerance; ++j) {
      const double d2 = Dist2(ends[i].p, ends[j].p);
      if (d2 > tol2) continue;
      const EndPoint &e = ends[i], &f = ends[j];
      // A chain closing on itself needs three points to enclose anything.
      if (e.chain == f.chain && cs.chains[e.chain].count < 4) continue;
      const std::uint32_t ia = 2 * e.chain + e.is_tail, ib = 2 * f.chain + f.is_tail;
      cands.push_back({d2, std::min(ia, ib), std::max(ia, ib), e.is_tail == f.is_tail});
    }
  if (cands.empty()) return;
  std::sort(cands.begin(), cands.end());
  std::vector<std::uint32_t> partner(2 * n, kNone);
  for (const Candidate& c : cands) {
    if (partner[c.a] != kNone || partner[c.b] != kNone) continue;
    partner[c.a] = c.b;
    partner[c.b] = c.a;
  }

  std::vector<std::uint32_t> by_key(n);
  for (std::size_t i = 0; i < n; ++i) by_key[i] = std::uint32_t(i);
  std::sort(by_key.begin(), by_key.end(), [&](std::uint32_t a, std::uint32_t b) {
    return cs.chains[a].key != cs.chains[b].key ? cs.chains[a].key < cs.chains[b].key : a < b;
  });

  FollowLinks(cs, partner, by_key);
}

}  // namespace nuv::slicer::detail
