// The runtime's "clash" job: clash and distance results between the products of files, kept as
// interferences.
#pragma once

#include <string>
#include <vector>

#include "NUVClashServices.h"

// args: the job's arguments (after "clash"). The module must be loaded. Exit code: 0 done, 1 the
// job failed (bad file, fewer than two products, cannot save), 2 bad arguments.
int NUVRunClashJob(const std::vector<std::string>& args);

// A clash pair kept as an interference of the clash result (contact segments, its
// sub-interferences when the settings ask for them), and a distance pair as the distance
// result's "out". Null when the result cannot hold it.
NUVISpecObject_var NUVKeepClashPair(NUVISpecObject* result, const NUVClashPairResult& pair);
NUVISpecObject_var NUVKeepDistancePair(NUVISpecObject* result, const NUVClashPairResult& pair);
