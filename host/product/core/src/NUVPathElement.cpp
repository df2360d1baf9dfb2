/*
 * Stores a path as counted handles, top first, with brothers in a separate list, and walks it with
 * one cursor shared by both directions. The Init methods choose the direction and place the cursor
 * just outside the path, or on the leaf for InitToLeafObject. Changing the path does not adjust
 * the cursor, so start a walk again after adding or removing elements.
 */
#include "NUVPathElement.h"

int NUVPathElement::AddChildElement(NUVBaseUnknown* object, NUVBaseUnknown*) {
  if (!object) return 0;
  elements_.emplace_back(object);
  return 1;
}

int NUVPathElement::AddFatherElement(NUVBaseUnknown* object, NUVBaseUnknown*) {
  if (!object) return 0;
  elements_.insert(elements_.begin(), NUVBaseUnknown_var(object));
  return 1;
}

int NUVPathElement::AddBrotherElement(NUVBaseUnknown* object, NUVBaseUnknown*) {
  if (!object) return 0;
  brothers_.emplace_back(object);
  return 1;
}

int NUVPathElement::RemoveLeafElement() {
  if (elements_.empty()) return 0;
  elements_.pop_back();
  return 1;
}

void NUVPathElement::Empty() {
  elements_.clear();
  brothers_.clear();
  cursor_ = -1, down_ = true;
}

NUVBaseUnknown* NUVPathElement::GetElement(int position) const {
  return position >= 0 && position < GetSize() ? elements_[size_t(position)].get() : nullptr;
}

NUVBaseUnknown* NUVPathElement::GetBrother(int index) const {
  return index >= 0 && index < GetBrotherCount() ? brothers_[size_t(index)].get() : nullptr;
}

// Moves first, then reads. With three elements the cursor goes from -1 to 0, 1, 2, then 3, which
// gives null and stays there. A walk set up towards the top gets null.
NUVBaseUnknown* NUVPathElement::NextChildElement() {
  if (!down_ || cursor_ >= GetSize()) return nullptr;
  ++cursor_;
  return GetElement(cursor_);
}

NUVBaseUnknown* NUVPathElement::NextFatherElement() {
  if (down_ || cursor_ < 0) return nullptr;
  --cursor_;
  return GetElement(cursor_);
}

// The cursor sits on the leaf itself, so the next step up gives its father. On an empty path it
// becomes -1, and both this call and the next step give null.
NUVBaseUnknown* NUVPathElement::InitToLeafObject() {
  cursor_ = GetSize() - 1, down_ = false;
  return GetLeafElement();
}

NUVBaseUnknown* NUVPathElement::SearchObject(const char* interfaceName) const {
  NUVMetaClass* meta = interfaceName ? NUVFindInterface(interfaceName) : nullptr;
  return meta ? FindElement(meta->GetClassId()) : nullptr;
}

NUVBaseUnknown* NUVPathElement::FindElement(const IID& iid) const {
  for (auto it = elements_.rbegin(); it != elements_.rend(); ++it) {
    void* out = nullptr;
    if (*it && SUCCEEDED((*it)->QueryInterface(iid, &out)) && out) {
      // The reference the query added went to the object behind every interface of it.
      (*it)->GetImpl()->Release();
      return it->get();
    }
  }
  return nullptr;
}

// Brothers and the cursor are not compared.
bool NUVPathElement::operator==(const NUVPathElement& other) const {
  if (GetSize() != other.GetSize()) return false;
  for (int i = 0; i < GetSize(); ++i)
    if (!NUVIsSameObject(GetElement(i), other.GetElement(i))) return false;
  return true;
}
