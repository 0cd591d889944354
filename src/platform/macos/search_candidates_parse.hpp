#pragma once
// What mdfind -0 and plocate --null print: the CandidateReader of platform/search_candidates.hpp.
#include "platform/search_candidates.hpp"
