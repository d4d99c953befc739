#pragma once
// How many marker pairs a merge needs at least: a homography has eight degrees of freedom and
// each pair fixes two. The alignment, the pair search, the Merge button and the project file
// check all follow this one rule.

#include <cstddef>

inline constexpr std::size_t MergePairsNeeded = 4;
