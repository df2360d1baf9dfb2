// The output of a job, committed all or nothing: the folder DIR and a summary file.
//
// DIR's new content is built in a temporary folder beside it ("DIR.tmp-PID-XXXXXX"), every file
// and the folder synced, then swapped in with one atomic exchange of the two names (a plain
// rename when DIR does not exist yet); the old content, now under the temporary name, is removed
// last. The summary and the further files are each written to a unique temporary file beside
// them, synced, and renamed over them once DIR is in place; when a rename fails, the files
// already renamed get their old content back (kept as a link until the end) and DIR is swapped
// back. Files inside DIR travel with DIR's content. When more than one name is replaced, a
// journal beside DIR (".DIR.commit-PID", synced before the first) names what is replaced: a run
// killed in between leaves it, and the next commit of the same output or a load from DIR
// (NUVRecoverJobOutput) finishes the commit when DIR or a file was already replaced and undoes
// it otherwise. Temporary folders and files of earlier runs whose process is gone are removed;
// parent folders made for a save that fails, or for one killed and then undone (the journal
// names them), are removed again.
//
// A DIR that exists must be a folder holding only what a job writes there (its document, its
// pictures, its summary): anything else in it is refused rather than replaced.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// A file committed with DIR: write fills the file at temp (a unique name beside path, or path's
// place in DIR's new content when path is inside DIR); false with a reason stops the commit.
struct NUVJobFile {
  std::filesystem::path path;
  std::function<bool(const std::filesystem::path& temp, std::string& error)> write;
  bool makeFolders = false;  // make path's missing folders (removed again on failure)
};

struct NUVJobOutput {
  std::filesystem::path dir;       // empty: no folder
  std::vector<std::string> names;  // the entries a job writes into DIR
  // Fills the temporary folder; false with a reason stops the commit.
  std::function<bool(const std::filesystem::path& folder, std::string& error)> fill;
  std::filesystem::path summary;  // empty: no summary
  std::string summaryText;
  std::vector<NUVJobFile> files;  // further files (the exchange file), after the summary
};

// Commits output; false with the reason (the system's message) in error, nothing changed.
bool NUVCommitJobOutput(const NUVJobOutput& output, std::string& error);

// Finishes or undoes the commit into dir that a run which is gone left half done.
void NUVRecoverJobOutput(const std::filesystem::path& dir);

// Whether two paths name the same existing file.
bool NUVSameFile(const std::filesystem::path& a, const std::filesystem::path& b);
