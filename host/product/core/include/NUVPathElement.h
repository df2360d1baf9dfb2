// A path of objects from the top down to a leaf: a product path from the root product, then
// what lies below it (a feature of the product, a result, an interference), as picks, selections
// and interferences give them.
//
// The path holds a reference on each element; elements are the objects themselves (not an
// interface of them). Positions are 0-based from the top. Brothers are further objects that
// stand beside the leaf (picked together with it). The cursor walks the path in one of two
// orders:
//   InitToTopElement, then NextChildElement: top first, down to the leaf, then null;
//   InitToLeafElement, then NextFatherElement: leaf first, up to the top, then null;
//   InitToLeafObject gives the leaf at once, after which NextFatherElement gives its father.
#pragma once

#include <vector>

#include "NUVBaseUnknown.h"

class NUVPathElement {
 public:
  NUVPathElement() = default;
  explicit NUVPathElement(NUVBaseUnknown* leaf) { AddChildElement(leaf); }
  NUVPathElement(const NUVPathElement& other) = default;
  NUVPathElement& operator=(const NUVPathElement& other) = default;
  virtual ~NUVPathElement() = default;

  // Below the leaf / above the top / beside the leaf. A null object is refused (0); 1 otherwise.
  // The second argument is accepted for callers that pass one and not used.
  int AddChildElement(NUVBaseUnknown* object, NUVBaseUnknown* unused = nullptr);
  int AddFatherElement(NUVBaseUnknown* object, NUVBaseUnknown* unused = nullptr);
  int AddBrotherElement(NUVBaseUnknown* object, NUVBaseUnknown* unused = nullptr);
  int RemoveLeafElement();
  void Empty();

  int GetSize() const { return static_cast<int>(elements_.size()); }
  // Element at position (0-based from the top), null out of range. No reference added.
  NUVBaseUnknown* GetElement(int position) const;
  NUVBaseUnknown* operator[](int position) const { return GetElement(position); }
  NUVBaseUnknown* GetTopElement() const { return GetElement(0); }
  NUVBaseUnknown* GetLeafElement() const { return GetElement(GetSize() - 1); }
  int GetBrotherCount() const { return static_cast<int>(brothers_.size()); }
  NUVBaseUnknown* GetBrother(int index) const;

  void InitToTopElement() { cursor_ = -1, down_ = true; }
  NUVBaseUnknown* NextChildElement();
  void InitToLeafElement() { cursor_ = GetSize(), down_ = false; }
  NUVBaseUnknown* NextFatherElement();
  NUVBaseUnknown* InitToLeafObject();

  // The element nearest the leaf that answers the interface called interfaceName (its class
  // name, "NUVISiSectionPlane") / iid; null when none or the interface is unknown. No reference
  // added: the path holds the element.
  NUVBaseUnknown* SearchObject(const char* interfaceName) const;
  NUVBaseUnknown* FindElement(const IID& iid) const;

  // Same objects (identity of the extended objects) in the same order.
  bool operator==(const NUVPathElement& other) const;

 private:
  std::vector<NUVBaseUnknown_var> elements_, brothers_;
  int cursor_ = -1;
  bool down_ = true;
};
