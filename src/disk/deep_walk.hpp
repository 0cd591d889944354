#pragma once
// The totals of a folder nested too deep for the parallel walk, walked without recursion.
#include "disk/walk_plan.hpp"

namespace zelvo::walking {

// The same totals without recursion, for folders nested too deep for the parallel walk. It holds
// one folder open whatever the depth: it goes down by name, closing the folder it leaves, and comes
// back up through "..", checked against the device and inode number it saw on the way down. Paths
// there are far longer than any skip-list entry, so none is compared.
DirTotals deep_totals(const Folder& root, Walk& walk);

}  // namespace zelvo::walking
