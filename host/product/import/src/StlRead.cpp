// STL reader: binary parsed straight from the file buffer, ASCII through std::from_chars, both
// welded by WeldFloatTriangles.

#include <algorithm>
#include <atomic>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

#include "FileBuffer.h"
#include "Loaders.h"
#include "WeldFloat.h"

namespace nuv::import::detail {

namespace {

// A binary file opens with 80 bytes of free text and a 32-bit triangle count. Each record then has
// 12 bytes of normal, 36 bytes of corners and 2 bytes of attributes.
constexpr std::size_t kHeaderBytes = 84;
constexpr std::size_t kRecordBytes = 50;
// Keeps three corners per triangle countable in 32 bits: the limit is 1431655764 triangles, or
// 4294967292 corners.
constexpr std::size_t kMaxTriangles = (std::numeric_limits<std::uint32_t>::max() - 1) / 3;

bool IsSpace(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

char Lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

bool StartsWithSolid(const unsigned char* data, std::size_t size) {
  std::size_t i = 0;
  while (i < size && IsSpace(data[i])) ++i;
  // The loop leaves i at or below size, so the subtraction cannot wrap. Only the five letters are
  // compared; what follows them is not looked at.
  if (size - i < 5) return false;
  return EqualsNoCase(std::string_view(reinterpret_cast<const char*>(data + i), 5), "solid");
}

// Binary STL records hold raw floats and a zero attribute word, so control bytes show up early;
// ASCII files have none.
bool LooksLikeText(const unsigned char* data, std::size_t size) {
  const std::size_t n = std::min<std::size_t>(size, 4096);
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char c = data[i];
    // Bytes from 0x80 upwards pass, so a solid name in UTF-8 does not make a text file look
    // binary.
    if ((c < 0x20 && !IsSpace(c)) || c == 0x7f) return false;
  }
  return true;
}

std::uint32_t ReadU32(const unsigned char* p) {
  std::uint32_t v;
  // Copied bytewise because the source may be unaligned. The file is little-endian, so a
  // big-endian machine has to swap.
  std::memcpy(&v, p, sizeof v);
  if constexpr (std::endian::native == std::endian::big) {
    v = ((v & 0xffu) << 24) | ((v & 0xff00u) << 8) | ((v >> 8) & 0xff00u) | (v >> 24);
  }
  return v;
}

void ReadFloats(const unsigned char* p, float* out, int count) {
  // Records are 50 bytes long, so floats in every other record fall off a 4-byte boundary; memcpy
  // avoids reading them through a float pointer.
  std::memcpy(out, p, sizeof(float) * count);
  if constexpr (std::endian::native == std::endian::big) {
    for (int i = 0; i < count; ++i) {
      std::uint32_t v;
      std::memcpy(&v, out + i, sizeof v);
      v = ((v & 0xffu) << 24) | ((v & 0xff00u) << 8) | ((v >> 8) & 0xff00u) | (v >> 24);
      std::memcpy(out + i, &v, sizeof v);
    }
  }
}

// A token-driven reader for a range of the text, used both for a whole file and for one piece of
// it. Parse moves p_ forward and appends to corners_, and the helpers share that position. One
// object serves one call of Parse, since neither the position nor the results are reset.
class AsciiParser {
 public:
  // Parses [from, to) of the file that starts at `file` (for line numbers). Reports progress
  // only when `progress` is given.
  AsciiParser(const char* file, const char* from, const char* to, Progress* progress)
      : file_(file), begin_(from), p_(from), end_(to), progress_(progress) {}

  // Fills corners (9 floats per triangle). Returns false with error() set on malformed input.
  bool Parse() {
    // About 250 bytes of text per facet in common writers; a guess that saves most regrowth.
    corners_.reserve(static_cast<std::size_t>(end_ - begin_) / 250 * 9);
    std::string_view tok;
    bool inFacet = false;
    bool sawEndSolid = false;
    int polygon = 0;  // corners of the current facet
    // Holds the first vertex of the facet in fan[0..2] and the latest one in fan[3..5].
    float fan[6] = {};
    const char* nextReport = begin_;
    while (NextToken(tok)) {
      // Progress is checked by position, about once every 4 MiB of text, so that tokens stay
      // cheap. Reading takes the first 0.7 of the scale and welding the rest.
      if (progress_ != nullptr && p_ >= nextReport) {
        if (!progress_->Report(0.7 * double(p_ - begin_) / double(end_ - begin_), "read")) {
          cancelled_ = true;
          return false;
        }
        nextReport = p_ + (std::size_t(1) << 22);
      }
      if (EqualsNoCase(tok, "vertex")) {
        if (!inFacet) return Fail("'vertex' outside a facet");
        float v[3];
        for (float& c : v) {
          if (!ParseNumber(c)) return Fail("bad vertex coordinate");
        }
        // Facets with more than three vertices are fanned from their first vertex.
        if (polygon < 2) {
          std::memcpy(fan + 3 * polygon, v, sizeof v);
        } else {
          // From the third vertex on, each one closes a triangle with the first and the previous
          // vertex. A facet A B C D gives A B C and then A C D, because C replaces B in the fan.
          corners_.insert(corners_.end(), fan, fan + 6);
          corners_.insert(corners_.end(), v, v + 3);
          std::memcpy(fan + 3, v, sizeof v);
        }
        ++polygon;
      } else if (EqualsNoCase(tok, "facet")) {
        if (inFacet) return Fail("'facet' before 'endfacet'");
        inFacet = true;
        polygon = 0;
        // The normal may be left out: if the next word is something else, the position goes back
        // so the main loop sees that word. A normal that is present must have three valid numbers,
        // though their values are not kept.
        const char* save = p_;
        std::string_view next;
        if (NextToken(next) && EqualsNoCase(next, "normal")) {
          for (int i = 0; i < 3; ++i) {
            float ignored;
            if (!ParseNumber(ignored)) return Fail("bad facet normal");
          }
        } else {
          p_ = save;
        }
      } else if (EqualsNoCase(tok, "outer")) {
        std::string_view next;
        if (!NextToken(next) || !EqualsNoCase(next, "loop")) return Fail("'outer' without 'loop'");
      } else if (EqualsNoCase(tok, "endloop")) {
        if (!inFacet) return Fail("'endloop' outside a facet");
      } else if (EqualsNoCase(tok, "endfacet")) {
        if (!inFacet) return Fail("'endfacet' without 'facet'");
        // Triangles start at the third vertex, so a shorter facet has added nothing and needs only
        // to be counted.
        if (polygon < 3) ++shortFacets_;
        inFacet = false;
      } else if (EqualsNoCase(tok, "solid")) {
        if (inFacet) return Fail("'solid' inside a facet");
        // Only the first solid gives the name; several solids in one file run together into a
        // single list of corners. The rest of the line is skipped because a name may contain words
        // such as "facet".
        SkipLine(solidCount_++ == 0 ? &name_ : nullptr);
        // Each solid needs its own closing word, so an earlier 'endsolid' does not count for a
        // later solid.
        sawEndSolid = false;
      } else if (EqualsNoCase(tok, "endsolid")) {
        if (inFacet) return Fail("'endsolid' inside a facet");
        SkipLine(nullptr);
        sawEndSolid = true;
      } else {
        // Cut to 40 characters, as a token in a damaged file can be very long.
        return Fail("unexpected '" + std::string(tok.substr(0, 40)) + "'");
      }
    }
    if (inFacet) return Fail("the file ends inside a facet (truncated?)");
    missingEndSolid_ = !sawEndSolid;
    return true;
  }

  const std::vector<float>& Corners() const { return corners_; }
  const std::string& Error() const { return error_; }
  const std::string& Name() const { return name_; }
  bool Cancelled() const { return cancelled_; }
  std::size_t ShortFacets() const { return shortFacets_; }
  bool MissingEndSolid() const { return missingEndSolid_; }
  std::vector<float>& MutableCorners() { return corners_; }

 private:
  bool NextToken(std::string_view& tok) {
    while (p_ < end_ && IsSpace(static_cast<unsigned char>(*p_))) ++p_;
    if (p_ >= end_) return false;
    const char* s = p_;
    while (p_ < end_ && !IsSpace(static_cast<unsigned char>(*p_))) ++p_;
    tok = std::string_view(s, static_cast<std::size_t>(p_ - s));
    return true;
  }

  void SkipLine(std::string* keep) {
    const char* s = p_;
    while (p_ < end_ && *p_ != '\n') ++p_;
    if (keep != nullptr) {
      std::string_view line(s, static_cast<std::size_t>(p_ - s));
      while (!line.empty() && IsSpace(static_cast<unsigned char>(line.front())))
        line.remove_prefix(1);
      while (!line.empty() && IsSpace(static_cast<unsigned char>(line.back())))
        line.remove_suffix(1);
      *keep = std::string(line);
    }
  }

  bool ParseNumber(float& value) {
    while (p_ < end_ && IsSpace(static_cast<unsigned char>(*p_))) ++p_;
    const char* s = p_;
    // std::from_chars does not accept a leading plus sign, which some files write.
    if (s < end_ && *s == '+') ++s;
    auto [ptr, ec] = std::from_chars(s, end_, value);
    // from_chars leaves value untouched here, so the text is read again as a double, from a
    // terminated copy because strtod needs one. "1e50" exceeds the float maximum and becomes
    // infinity, "-1e50" becomes minus infinity, and "1e-60" becomes 0.
    if (ec == std::errc::result_out_of_range) {
      // Beyond float range: keep the sign and magnitude class so the triangle is dropped (overflow)
      // or kept at zero (underflow).
      char buf[64];
      const std::size_t len = std::min<std::size_t>(static_cast<std::size_t>(ptr - p_), 63);
      std::memcpy(buf, p_, len);
      buf[len] = '\0';
      const double d = std::strtod(buf, nullptr);
      const float inf = std::numeric_limits<float>::infinity();
      value = std::fabs(d) > std::numeric_limits<float>::max() ? (d < 0 ? -inf : inf) : 0.0f;
    } else if (ec != std::errc()) {
      return false;
    }
    // A number must end at white space or at the end of the range, so "1.5x" is refused. p_ moves
    // only on success, which leaves it at the bad number for Fail to count lines.
    if (ptr < end_ && !IsSpace(static_cast<unsigned char>(*ptr))) return false;
    p_ = ptr;
    return true;
  }

  bool Fail(const std::string& what) {
    std::size_t line = 1;
    for (const char* q = file_; q < p_ && q < end_; ++q) line += *q == '\n';
    error_ = "line " + std::to_string(line) + ": " + what;
    return false;
  }

  const char* file_;
  const char* begin_;
  const char* p_;
  const char* end_;
  Progress* progress_;
  std::vector<float> corners_;
  std::string name_;
  std::string error_;
  std::size_t shortFacets_ = 0;
  int solidCount_ = 0;
  bool missingEndSolid_ = false;
  bool cancelled_ = false;
};

// Start of the text after the first whole "endfacet" token at or after `from`, or `end`.
const char* AfterEndFacet(const char* from, const char* file, const char* end) {
  constexpr std::string_view kWord = "endfacet";
  for (const char* q = from; q + kWord.size() <= end; ++q) {
    if (Lower(*q) != 'e') continue;
    // Looks at the character before q even when q is the starting point, so a start in the middle
    // of a word cannot match a tail of it. The check after the word does the same for longer
    // words.
    if (q > file && !IsSpace(static_cast<unsigned char>(q[-1]))) continue;
    const char* after = q + kWord.size();
    if (after < end && !IsSpace(static_cast<unsigned char>(*after))) continue;
    if (EqualsNoCase(std::string_view(q, kWord.size()), kWord)) return after;
  }
  return end;
}

struct AsciiMesh {
  // Corners in file order, in pieces (9 floats per triangle); firstTriangle[i] is the index of
  // the first triangle of pieces[i], with a final entry for the total.
  std::vector<std::vector<float>> pieces;
  std::vector<std::size_t> firstTriangle{0};
  std::string name;
  std::string error;
  std::size_t shortFacets = 0;
  bool missingEndSolid = false;
  bool cancelled = false;
};

// Large files are cut after "endfacet" tokens and the pieces parsed in parallel; any trouble in a
// piece sends the whole file through one sequential pass, so errors read the same either way.
AsciiMesh ParseAscii(const unsigned char* data, std::size_t size, unsigned threads,
                     Progress& progress) {
  const char* file = reinterpret_cast<const char*>(data);
  const char* end = file + size;
  constexpr std::size_t kPiece = std::size_t(4) << 20;
  AsciiMesh out;
  // Cutting pays only with at least two pieces of 4 MiB. Cuts fall after whole facets, so every
  // piece can begin with no facet open.
  if (threads > 1 && size >= 2 * kPiece) {
    std::vector<const char*> cuts{file};
    while (cuts.back() < end) {
      const char* target = cuts.back() + kPiece;
      // The cut is the first facet end at or past the target, so pieces are a little over 4 MiB. A
      // 10 MiB file is cut near 4 and 8 MiB, which gives three pieces.
      cuts.push_back(target >= end ? end : AfterEndFacet(target, file, end));
    }
    const std::size_t pieces = cuts.size() - 1;
    std::vector<std::unique_ptr<AsciiParser>> parsers(pieces);
    std::atomic<std::size_t> doneBytes{0};
    std::atomic<bool> failed{false};
    ParallelFor(pieces, threads, [&](std::size_t i) {
      // Pieces not yet started are skipped after a failure and leave a null parser behind, which
      // is why the results are read only if nothing failed.
      if (failed) return;
      parsers[i] = std::make_unique<AsciiParser>(file, cuts[i], cuts[i + 1], nullptr);
      if (!parsers[i]->Parse()) failed = true;
      const std::size_t done = doneBytes += static_cast<std::size_t>(cuts[i + 1] - cuts[i]);
      if (!progress.Report(0.7 * double(done) / double(size), "read")) failed = true;
    });
    // Checked before failed, because a cancelled load sets that flag too and must not start the
    // sequential pass.
    if (progress.Cancelled()) {
      out.cancelled = true;
      return out;
    }
    if (!failed) {
      for (auto& p : parsers) {
        // Running totals: pieces of 10 and 7 triangles give 0, 10, 17. The size has to be taken
        // before the next line moves the corners away.
        out.firstTriangle.push_back(out.firstTriangle.back() + p->Corners().size() / 9);
        out.pieces.push_back(std::move(p->MutableCorners()));
        out.shortFacets += p->ShortFacets();
      }
      out.name = parsers.front()->Name();
      // Only the last piece can tell whether the file ends with 'endsolid'; earlier pieces
      // normally stop in the middle of a solid.
      out.missingEndSolid = parsers.back()->MissingEndSolid();
      return out;
    }
  }
  // Reached by small files, by single-threaded loads and after trouble in a piece. It parses from
  // the start of the file with progress reports.
  AsciiParser parser(file, file, end, &progress);
  if (!parser.Parse()) {
    out.cancelled = parser.Cancelled();
    out.error = parser.Error();
    if (out.error.empty() && !out.cancelled) out.error = "parse error";
    return out;
  }
  out.firstTriangle.push_back(parser.Corners().size() / 9);
  out.pieces.push_back(std::move(parser.MutableCorners()));
  out.name = parser.Name();
  out.shortFacets = parser.ShortFacets();
  out.missingEndSolid = parser.MissingEndSolid();
  return out;
}

// The run of binary records a weld thread is reading; `load` tells one load from the next.
struct RecordBlock {
  // Zero never matches a running load, since loadCounter is incremented before use and so starts
  // at 1.
  std::uint64_t load = 0;
  std::size_t first = 0, count = 0;
  std::vector<unsigned char> bytes;
};
// Outlives a single load on threads that are reused, so the load number must be compared as well
// as the range; otherwise records of an earlier file could be taken for this one.
thread_local RecordBlock tlsBlock;
std::atomic<std::uint64_t> loadCounter{0};

LoadResult Cancelled() {
  return Failure(LoadStatus::Cancelled, "loading cancelled");
}

LoadResult Finish(const std::string& path, MeshData&& mesh, const WeldReport& weld,
                  std::vector<std::string> warnings) {
  if (weld.droppedNonFinite > 0) {
    warnings.push_back("dropped " + std::to_string(weld.droppedNonFinite) +
                       " triangles with non-finite coordinates");
  }
  if (weld.droppedDegenerate > 0) {
    warnings.push_back("dropped " + std::to_string(weld.droppedDegenerate) +
                       " triangles with coincident corners");
  }
  // A load that ends without triangles is a failure, even if every record was read and then
  // dropped. The warnings collected so far are not passed on in that case.
  if (mesh.triangles.empty()) {
    return Failure(LoadStatus::Empty, "'" + path + "' holds no usable triangle");
  }
  LoadResult result;
  result.warnings = std::move(warnings);
  Assembly& a = result.assembly;
  a.sourcePath = path;
  const std::string stem = FileStem(path);
  // The assembly is the smallest possible: one representation holding the mesh, and one root node
  // that refers to it by index 0. All names come from the file name.
  a.reps.push_back(Representation{stem, std::move(mesh)});
  Node node;
  node.name = stem;
  node.productName = stem;
  node.rep = 0;
  a.nodes.push_back(std::move(node));
  a.root = 0;
  return result;
}

}  // namespace

LoadResult LoadStl(const std::string& path, const LoadOptions& options, Progress& progress) {
  const unsigned threads = ResolveThreads(options.threads);
  if (!progress.Report(0, "read")) return Cancelled();
  // A binary file is welded from positional reads of its records, never held whole: the file's
  // copy would be the largest array of the load.
  FileReader reader;
  std::string error;
  if (!reader.Open(path, error)) {
    return Failure(LoadStatus::Unreadable, "cannot read '" + path + "': " + error);
  }
  const std::size_t size = reader.Size();
  if (size == 0) return Failure(LoadStatus::Empty, "'" + path + "' is empty");
  const std::string changed =
      "cannot read '" + path + "': the file changed while it was being read";
  // The first 4096 bytes, or the whole file if shorter, are enough to choose the format. From 84
  // bytes of file size on, they include the triangle count at offset 80.
  std::vector<unsigned char> head(std::min<std::size_t>(size, 4096));
  if (!reader.ReadAt(0, head.size(), head.data())) return Failure(LoadStatus::Unreadable, changed);

  std::vector<std::string> warnings;
  // An exact size match outranks the text test, because the 80 header bytes of a binary file may
  // themselves begin with "solid". For 12 triangles the size must be 84 + 600 = 684 bytes. The
  // product is formed in 64 bits, as 50 times a large count does not fit in 32.
  const bool sizeMatchesBinary =
      size >= kHeaderBytes &&
      kHeaderBytes + kRecordBytes * std::uint64_t(ReadU32(head.data() + 80)) == size;
  const bool ascii = !sizeMatchesBinary && LooksLikeText(head.data(), head.size());
  FileBuffer file;
  // Text is loaded whole, since the parser needs one continuous range of characters.
  if (ascii && !file.Read(path, threads, error)) {
    return Failure(LoadStatus::Unreadable, "cannot read '" + path + "': " + error);
  }
  if (ascii && !StartsWithSolid(file.Data(), file.Size())) {
    return Failure(LoadStatus::Malformed,
                   "'" + path + "' is not an STL file (text that does not start with 'solid')");
  }

  MeshData mesh;
  WeldReport weld;
  if (ascii) {
    const unsigned char* data = file.Data();
    AsciiMesh parsed = ParseAscii(data, file.Size(), threads, progress);
    if (parsed.cancelled) return Cancelled();
    if (!parsed.error.empty()) {
      return Failure(LoadStatus::Malformed, "malformed ASCII STL '" + path + "': " + parsed.error);
    }
    if (parsed.shortFacets > 0) {
      warnings.push_back("skipped " + std::to_string(parsed.shortFacets) +
                         " facets with fewer than three vertices");
    }
    if (parsed.missingEndSolid) warnings.push_back("no 'endsolid' at the end of the file");
    const std::size_t count = parsed.firstTriangle.back();
    if (count > kMaxTriangles) {
      return Failure(LoadStatus::Malformed, "'" + path + "' has too many triangles");
    }
    if (!progress.Report(0.7, "weld")) return Cancelled();
    const auto& starts = parsed.firstTriangle;
    weld = WeldFloatTriangles(
        count,
        [&](std::size_t t, float* f) {
          // upper_bound finds the first start beyond t, so the piece is the one before it. With
          // starts 0, 10, 17, triangle 10 lands in piece 1 at offset 0. An empty piece repeats a
          // start and is passed over.
          const std::size_t piece =
              static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), t) -
                                       starts.begin()) -
              1;
          std::memcpy(f, &parsed.pieces[piece][9 * (t - starts[piece])], 9 * sizeof(float));
        },
        threads, mesh);
  } else {
    if (size < kHeaderBytes) {
      return Failure(LoadStatus::Malformed, "'" + path + "' is too short for a binary STL (" +
                                                std::to_string(size) + " bytes)");
    }
    const std::uint64_t announced = ReadU32(head.data() + 80);
    const std::uint64_t complete = (size - kHeaderBytes) / kRecordBytes;
    const std::uint64_t extra = (size - kHeaderBytes) % kRecordBytes;
    std::uint64_t count = announced;
    // The header promises more than there is. A leftover part of a record points to a file cut
    // short and is refused; if the data ends on a whole record, the complete records are read with
    // a warning.
    if (announced > complete) {
      if (extra != 0) {
        return Failure(LoadStatus::Malformed,
                       "truncated binary STL '" + path + "': the header announces " +
                           std::to_string(announced) + " triangles, the file holds " +
                           std::to_string(complete) + " and a partial record");
      }
      warnings.push_back("the header announces " + std::to_string(announced) +
                         " triangles, the file holds " + std::to_string(complete) + "; read " +
                         std::to_string(complete));
      count = complete;
    } else if (announced < complete || extra != 0) {
      // The file holds more than announced. A count of 0 is taken as never filled in, so all
      // records are read if they divide evenly. Otherwise the count is followed: 614 bytes with 8
      // announced leave 614 - 84 - 400 = 130 bytes ignored.
      if (announced == 0) {
        if (extra != 0) {
          return Failure(LoadStatus::Malformed, "binary STL '" + path +
                                                    "' announces no triangle and its size is not "
                                                    "a whole number of records");
        }
        warnings.push_back("the header announces 0 triangles; read the " +
                           std::to_string(complete) + " records the file holds");
        count = complete;
      } else {
        warnings.push_back("ignored " +
                           std::to_string(size - kHeaderBytes - kRecordBytes * announced) +
                           " bytes after the " + std::to_string(announced) + " triangles");
      }
    }
    // Applied to the count finally chosen, which may come from the file size and not from the
    // header.
    if (count > kMaxTriangles) {
      return Failure(LoadStatus::Malformed, "'" + path + "' has too many triangles");
    }
    if (!progress.Report(0.3, "weld")) return Cancelled();
    // Each thread reads the weld's run of records it is at; the weld asks for them in order.
    const std::uint64_t load = ++loadCounter;
    // Set from inside the weld's callback, which has no way to return an error, and looked at once
    // the weld is done.
    std::atomic<bool> readFailed{false};
    const std::size_t total = static_cast<std::size_t>(count);
    weld = WeldFloatTriangles(
        total,
        [&](std::size_t t, float* f) {
          RecordBlock& block = tlsBlock;
          // A new block is read if the thread's block belongs to another load or does not contain
          // t; otherwise the bytes in memory are reused.
          if (block.load != load || t < block.first || t >= block.first + block.count) {
            block.load = load;
            // Rounds down to the start of the chunk, so triangle 5 of the third chunk loads that
            // chunk from its first record. The last block is shortened to the records that remain.
            block.first = t / kWeldChunkTriangles * kWeldChunkTriangles;
            block.count = std::min(kWeldChunkTriangles, total - block.first);
            block.bytes.resize(block.count * kRecordBytes);
            if (!reader.ReadAt(kHeaderBytes + block.first * kRecordBytes, block.bytes.size(),
                               block.bytes.data())) {
              readFailed = true;
              // Zeros give the weld defined input to finish with; the mesh made from them is
              // thrown away after the readFailed check.
              std::fill(block.bytes.begin(), block.bytes.end(), 0);
            }
          }
          // The 12 bytes of the record's normal are skipped and the nine corner floats read; the
          // attribute word is not used.
          ReadFloats(block.bytes.data() + (t - block.first) * kRecordBytes + 12, f, 9);
        },
        threads, mesh);
    // tlsBlock is per thread, so this releases the buffer of the calling thread alone.
    tlsBlock = {};
    if (readFailed || weld.inconsistent) return Failure(LoadStatus::Unreadable, changed);
  }
  if (weld.inconsistent) return Failure(LoadStatus::Unreadable, changed);
  if (!progress.Report(1, "weld")) return Cancelled();
  return Finish(path, std::move(mesh), weld, std::move(warnings));
}

}  // namespace nuv::import::detail
