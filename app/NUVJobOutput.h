// The output of a job, committed all or nothing: the folder DIR and a summary file.
//
// DIR's new content is built in a temporary folder beside it ("DIR.tmp-PID-XXXXXX"), every file
// and the folder synced, then swapped in with one atomic exchange of the two names (a plain
// rename when DIR does not exist yet); the old content, now under the temporary name, is removed
// last. The summary is written to a unique temporary file beside it, synced, and renamed over the
// summary once DIR is in place; when that rename fails, DIR is swapped back. A summary inside DIR
// travels with DIR's content. Temporary folders and files of earlier runs whose process is gone
// are removed; parent folders made for a save that fails are removed again.
//
// A DIR that exists must be a folder holding only what a job writes there (its document, its
// pictures, its summary): anything else in it is refused rather than replaced.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

struct NUVJobOutput {
  std::filesystem::path dir;       // empty: no folder
  std::vector<std::string> names;  // the entries a job writes into DIR
  // Fills the temporary folder; false with a reason stops the commit.
  std::function<bool(const std::filesystem::path& folder, std::string& error)> fill;
  std::filesystem::path summary;  // empty: no summary
  std::string summaryText;
};

// Commits output; false with the reason (the system's message) in error, nothing changed.
bool NUVCommitJobOutput(const NUVJobOutput& output, std::string& error);

// Whether two paths name the same existing file.
bool NUVSameFile(const std::filesystem::path& a, const std::filesystem::path& b);
