// The runtime's "clash" job: clash and distance results between the products of files, kept as
// interferences.
#pragma once

#include <string>
#include <vector>

// args: the job's arguments (after "clash"). The module must be loaded. Exit code: 0 done, 1 the
// job failed (bad file, fewer than two products, cannot save), 2 bad arguments.
int NUVRunClashJob(const std::vector<std::string>& args);
