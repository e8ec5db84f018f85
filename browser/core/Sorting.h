// The browser's one sort: the directory list by name, the file list by SortField.
#pragma once

#include <cstdint>

#include "BrowserState.h"

// Sorts FileList 1..FileCount by field 1 Name, 2 Ext, 3 Size, 4 Date & Time; any other value
// leaves the list as it is.
void SortFiles(int field);
// Sorts DirList first..last by name.
void SortDirs(int first, int last);
// The Alt-S window: picks SortField with Left and Right, Enter sorts, Esc cancels.
void SortMenu();

// The quicksort of entries lo..hi, with the order of ties that its steps give.
// `lessPivot(a)` and `pivotLess(a)` compare entry a with the pivot copied by `takePivot(m)`
// (entry a before the pivot; the pivot before entry a); `swap(a, b)` exchanges two entries.
// The smaller part is sorted first by recursion and the larger by the loop, so the depth
// stays below log2 of the count whatever the order.
template <typename TakePivot, typename LessPivot, typename PivotLess, typename Swap>
void QuickSortRange(int lo, int hi, TakePivot takePivot, LessPivot lessPivot, PivotLess pivotLess,
                    Swap swap) {
    while (lo < hi) {
        takePivot((lo + hi) / 2);
        int i = lo, j = hi;
        do {
            while (lessPivot(i)) ++i;
            while (pivotLess(j)) --j;
            if (i <= j) {
                swap(i, j);
                ++i;
                --j;
            }
        } while (i <= j);
        if (j - lo < hi - i) {
            if (lo < j) QuickSortRange(lo, j, takePivot, lessPivot, pivotLess, swap);
            lo = i;
        } else {
            if (i < hi) QuickSortRange(i, hi, takePivot, lessPivot, pivotLess, swap);
            hi = j;
        }
    }
}
