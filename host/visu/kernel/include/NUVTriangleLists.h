// The one walk over a face's index lists: explicit triangles, then strips (every other triangle
// of a strip turned so that all keep the strip's orientation), then fans.
#pragma once

#include <cstddef>
#include <vector>

template <class F>
void NUVForEachListedTriangle(const std::vector<int>& triangles, const std::vector<int>& strips,
                              const std::vector<int>& stripSizes, const std::vector<int>& fans,
                              const std::vector<int>& fanSizes, F&& add) {
  for (std::size_t t = 0; t + 2 < triangles.size(); t += 3)
    add(triangles[t], triangles[t + 1], triangles[t + 2]);
  std::size_t start = 0;
  for (int size : stripSizes) {
    for (int i = 0; i + 2 < size; ++i) {
      const int* s = strips.data() + start + i;
      if (i % 2 == 0)
        add(s[0], s[1], s[2]);
      else
        add(s[1], s[0], s[2]);
    }
    start += std::size_t(size);
  }
  start = 0;
  for (int size : fanSizes) {
    const int* fan = fans.data() + start;
    for (int i = 1; i + 1 < size; ++i) add(fan[0], fan[i], fan[i + 1]);
    start += std::size_t(size);
  }
}
