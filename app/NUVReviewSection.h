// The runtime's "section" job: load products, cut them with one section plane, report and save.
#pragma once

#include <string>
#include <vector>

// args: the job's arguments (after "section"); argv0 finds the resources next to the runtime.
// The module must be loaded. Returns the process exit code: 0 done, 1 the job failed (bad file,
// nothing cut, cannot save), 2 bad arguments.
int NUVRunSectionJob(const std::vector<std::string>& args, const char* argv0);

// The help text of the job.
const char* NUVSectionJobUsage();
