/*
 * Declares one loader per reader family, with XdeFormat choosing among four formats behind
 * LoadXde; each reports through the caller's Progress and returns a LoadResult, and two helpers
 * build failures and file stems.
 */
#pragma once

#include <string>

#include "Progress.h"
#include "nuv/import/Load.h"

namespace nuv::import::detail {

enum class XdeFormat { Step, Iges, Obj, Gltf };

LoadResult LoadStl(const std::string& path, const LoadOptions& options, Progress& progress);
LoadResult LoadXde(const std::string& path, XdeFormat format, const LoadOptions& options,
                   Progress& progress);
LoadResult LoadBrep(const std::string& path, const LoadOptions& options, Progress& progress);

LoadResult Failure(LoadStatus status, std::string message);
std::string FileStem(const std::string& path);

}  // namespace nuv::import::detail
