// The current selection: the objects the user picked, in picking order (positions 1 .. size).
#pragma once

#include "NUVBaseUnknown.h"
#include "NUVList.h"

class NUVCSO {
 public:
  int GetSize() const { return elements_.Size(); }
  // Element at position 1 .. GetSize(); null out of range. No reference added.
  NUVBaseUnknown* GetElement(int position) const { return elements_[position].get(); }
  // A null object is refused.
  void AddElement(NUVBaseUnknown* object) {
    if (object) elements_.Append(NUVBaseUnknown_var(object));
  }
  void Empty() { elements_.RemoveAll(); }

 private:
  NUVListValNUVBaseUnknown_var elements_;
};
