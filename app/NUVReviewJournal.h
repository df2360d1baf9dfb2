// nuvreview run JOURNAL [--out DIR]: replays a journal of a user's actions (one a line).
#pragma once

#include <string>
#include <vector>

int NUVRunJournal(const std::vector<std::string>& args);
