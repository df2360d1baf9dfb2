/*
 * Turns a path into a LoadResult: the lower-cased extension selects a format, cheap file checks
 * reject hopeless paths, and a format-specific loader does the reading. Depending on the format
 * and options.isolate, that loader runs in a separate reader process or right here behind a set of
 * catch clauses. Either way, failures come back as a status and a message, and a failed result
 * carries an empty assembly. A caller may start the reader early with a prefetch and collect its
 * result through a later load with the same options.
 */
#include "nuv/import/Load.h"

#include <unistd.h>
#include <Standard_Failure.hxx>
#include <Standard_OutOfMemory.hxx>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <new>
#include <system_error>

#include "Isolated.h"
#include "Loaders.h"

namespace nuv::import {

namespace detail {

LoadResult Failure(LoadStatus status, std::string message) {
  LoadResult r;
  r.status = status;
  r.message = std::move(message);
  return r;
}

// Drops the directory and only the last extension: "a/gear.v2.step" gives "gear.v2".
std::string FileStem(const std::string& path) {
  return std::filesystem::path(path).stem().string();
}

}  // namespace detail

const char* StatusName(LoadStatus status) {
  switch (status) {
    case LoadStatus::Ok:
      return "ok";
    case LoadStatus::NotFound:
      return "not found";
    case LoadStatus::Unreadable:
      return "unreadable";
    case LoadStatus::Unsupported:
      return "unsupported";
    case LoadStatus::Malformed:
      return "malformed";
    case LoadStatus::Empty:
      return "empty";
    case LoadStatus::Cancelled:
      return "cancelled";
  }
  // Reached only by a value outside the enumerators, for example one cast from an integer.
  return "unknown";
}

namespace {

using detail::Failure;

enum class Format { Unknown, Step, Iges, Brep, Stl, Obj, Gltf };

// Judges by the last extension alone, never by content: "PART.STP" is Step, while "part.stl.gz"
// and a file named just ".stl" are Unknown.
Format FormatOf(const std::string& path) {
  std::string ext = std::filesystem::path(path).extension().string();
  // The lambda takes unsigned char because std::tolower is undefined for negative values, which a
  // plain char can hold for non-ASCII bytes.
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (ext == ".stp" || ext == ".step") return Format::Step;
  if (ext == ".igs" || ext == ".iges") return Format::Iges;
  if (ext == ".brep") return Format::Brep;
  if (ext == ".stl") return Format::Stl;
  if (ext == ".obj") return Format::Obj;
  if (ext == ".gltf" || ext == ".glb") return Format::Gltf;
  return Format::Unknown;
}

LoadResult Dispatch(const std::string& path, Format format, const LoadOptions& options,
                    detail::Progress& progress) {
  using detail::XdeFormat;
  switch (format) {
    case Format::Stl:
      return detail::LoadStl(path, options, progress);
    case Format::Brep:
      return detail::LoadBrep(path, options, progress);
    case Format::Step:
      return detail::LoadXde(path, XdeFormat::Step, options, progress);
    case Format::Iges:
      return detail::LoadXde(path, XdeFormat::Iges, options, progress);
    case Format::Obj:
      return detail::LoadXde(path, XdeFormat::Obj, options, progress);
    case Format::Gltf:
      return detail::LoadXde(path, XdeFormat::Gltf, options, progress);
    case Format::Unknown:
      break;
  }
  return Failure(LoadStatus::Unsupported, "unsupported file type: '" + path + "'");
}

// STL stays in this process even when isolation is requested. Prefetch and Load both ask here, so
// a prefetch is started only for a format that Load would also send to the reader.
bool Isolated(Format format, const LoadOptions& options) {
  return options.isolate && format != Format::Stl && format != Format::Unknown;
}

}  // namespace

void Prefetch(const std::string& path, const LoadOptions& options) {
  std::error_code ec;
  // Gives up silently, leaving it to Load to report the reason. The separate ec test matters
  // because a failing file_size returns the largest value, not 0.
  if (!Isolated(FormatOf(path), options) || !std::filesystem::is_regular_file(path, ec) ||
      std::filesystem::file_size(path, ec) == 0 || ec || ::access(path.c_str(), R_OK) != 0)
    return;
  detail::PrefetchInReaderProcess(path, options);
}

LoadResult Load(const std::string& path, const LoadOptions& options) {
  const Format format = FormatOf(path);
  if (format == Format::Unknown) {
    return Failure(LoadStatus::Unsupported,
                   "unsupported file type: '" + path +
                       "' (expected .step, .stp, .iges, .igs, .brep, .stl, .obj, .gltf or .glb)");
  }
  std::error_code ec;
  // Follows symbolic links, so a link to a regular file is accepted and a dangling one counts as
  // not found.
  const auto status = std::filesystem::status(path, ec);
  if (!std::filesystem::exists(status)) {
    return Failure(LoadStatus::NotFound, "file not found: '" + path + "'");
  }
  if (!std::filesystem::is_regular_file(status)) {
    return Failure(LoadStatus::Unreadable, "not a regular file: '" + path + "'");
  }
  if (::access(path.c_str(), R_OK) != 0) {
    return Failure(LoadStatus::Unreadable, "cannot read '" + path + "': " + std::strerror(errno));
  }
  if (std::filesystem::file_size(path, ec) == 0 && !ec) {
    return Failure(LoadStatus::Empty, "'" + path + "' is empty");
  }

  if (Isolated(format, options)) {
    LoadResult result = detail::LoadInReaderProcess(path, options);
    if (result.Ok()) {
      // The result names the path the caller passed in, whatever the reader filled in.
      result.assembly.sourcePath = path;
    } else {
      result.assembly = Assembly{};
    }
    return result;
  }

  detail::Progress progress(options.progress);
  LoadResult result;
  try {
    result = Dispatch(path, format, options, progress);
  } catch (const std::bad_alloc&) {
    // Standard_OutOfMemory derives from Standard_Failure, so its clause must stay ahead of that
    // one to be reached.
    return Failure(LoadStatus::Malformed, "out of memory while loading '" + path + "'");
  } catch (const Standard_OutOfMemory&) {
    return Failure(LoadStatus::Malformed, "out of memory while loading '" + path + "'");
  } catch (const Standard_Failure& e) {
    // An exception with a null or empty message is described by its type name instead.
    return Failure(LoadStatus::Malformed,
                   "cannot load '" + path + "': " +
                       (e.GetMessageString() && *e.GetMessageString() ? e.GetMessageString()
                                                                      : e.DynamicType()->Name()));
  } catch (const std::exception& e) {
    return Failure(LoadStatus::Malformed, "cannot load '" + path + "': " + e.what());
  } catch (...) {
    return Failure(LoadStatus::Malformed, "cannot load '" + path + "': unknown error");
  }
  if (result.Ok()) {
    result.assembly.sourcePath = path;
    progress.Report(1, "done");
  } else {
    // Discards whatever a loader had built before it failed or was cancelled.
    result.assembly = Assembly{};
  }
  return result;
}

}  // namespace nuv::import
