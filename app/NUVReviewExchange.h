// The runtime's exchange jobs: "import" (an exchange file or a plane definition rebuilt on
// products) and "plane export|import" (one plane's definition), and the exchange file of
// "section --exchange".
#pragma once

#include <string>
#include <vector>

class NUVDocument;

// Writes document's planes and results as an exchange file (atomically). Exit code: 0, or 1 with
// the reason on standard error.
int NUVWriteExchangeFile(NUVDocument* document, const std::string& path);

// args: the job's arguments (after "import" / after "plane"); argv0 finds the sample data. The
// module must be loaded. Exit code: 0 done, 1 the job failed (bad or refused file, products that
// do not load, nothing to write), 2 bad arguments.
int NUVRunImportJob(const std::vector<std::string>& args, const char* argv0);
int NUVRunPlaneJob(const std::vector<std::string>& args, const char* argv0);
