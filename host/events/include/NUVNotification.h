// Notifications: transient, reference-counted objects that travel with an event. A notification's
// kind is its class: IsA() answers the class name and IsAKindOf() walks the meta class chain, so a
// subscriber to a base class name also receives the derived kinds.
#pragma once

#include "NUVBaseUnknown.h"

class NUVNotification : public NUVBaseUnknown {
  NUVDeclareClass public : NUVNotification() = default;

 protected:
  ~NUVNotification() override = default;
};

// Base of the model notifications: the object the change is about and, for some kinds, a second
// object (the father of a created or deleted object, the related object of a modification).
class NUVModelNotification : public NUVNotification {
  NUVDeclareClass public : NUVModelNotification(NUVBaseUnknown* object, NUVBaseUnknown* second);
  // The object as it was handed over (no reference added).
  NUVBaseUnknown* GetObject() const { return object_.get(); }
  NUVBaseUnknown* GetSecondObject() const { return second_.get(); }

 protected:
  ~NUVModelNotification() override = default;

 private:
  NUVBaseUnknown_var object_;
  NUVBaseUnknown_var second_;
};

// An object was created; the second object is its father (may be null).
class NUVCreate : public NUVModelNotification {
  NUVDeclareClass public : NUVCreate(NUVBaseUnknown* object, NUVBaseUnknown* father)
      : NUVModelNotification(object, father) {}
  NUVBaseUnknown* GetFather() const { return GetSecondObject(); }
};

// An object is being deleted; the second object is its father (may be null).
class NUVDelete : public NUVModelNotification {
  NUVDeclareClass public : NUVDelete(NUVBaseUnknown* object, NUVBaseUnknown* father)
      : NUVModelNotification(object, father) {}
  NUVBaseUnknown* GetFather() const { return GetSecondObject(); }
};

// An object was modified. The interface identifier names the aspect that changed (the class
// identifier of NUVBaseUnknown for the whole object); the second object is a related object.
class NUVModify : public NUVModelNotification {
  NUVDeclareClass public : NUVModify(NUVBaseUnknown* object, const IID& aspect = IID_NUVBaseUnknown,
                                     int flag = 1, NUVBaseUnknown* related = nullptr)
      : NUVModelNotification(object, related), aspect_(aspect), flag_(flag) {}
  const IID& GetAspect() const { return aspect_; }
  int GetFlag() const { return flag_; }

 private:
  IID aspect_;
  int flag_;
};

// An object must be drawn again; its representation is unchanged.
class NUVRedraw : public NUVModelNotification {
  NUVDeclareClass public : explicit NUVRedraw(NUVBaseUnknown* object)
      : NUVModelNotification(object, nullptr) {}
};

// The 3D representation of an object must be rebuilt.
class NUVModifyRep : public NUVModelNotification {
  NUVDeclareClass public : explicit NUVModifyRep(NUVBaseUnknown* object)
      : NUVModelNotification(object, nullptr) {}
};

// The feature tree below an object changed (members added, removed or renamed).
class NUVModifySpec : public NUVModelNotification {
  NUVDeclareClass public : explicit NUVModifySpec(NUVBaseUnknown* object)
      : NUVModelNotification(object, nullptr) {}
};

// The placement of an object changed: 12 doubles, first, second and third direction, then origin.
class NUVModifyMatrix : public NUVModelNotification {
  NUVDeclareClass public :
      // matrix may be null (all zeros).
      NUVModifyMatrix(NUVBaseUnknown* object, const double* matrix);
  const double* GetMatrix() const { return matrix_; }

 private:
  double matrix_[12] = {};
};

// The show attribute of an object changed. The meaning of the two further values is the
// dispatcher's (the visualisation passes them on unchanged).
class NUVModifyShowAttribut : public NUVModelNotification {
  NUVDeclareClass public
      : NUVModifyShowAttribut(NUVBaseUnknown* object, int show, int value1 = 1, int value2 = 0)
      : NUVModelNotification(object, nullptr), show_(show), value1_(value1), value2_(value2) {}
  int GetShowAttribut() const { return show_; }
  int GetValue1() const { return value1_; }
  int GetValue2() const { return value2_; }
  void GetValues(int& value1, int& value2) const { value1 = value1_, value2 = value2_; }

 private:
  int show_, value1_, value2_;
};
