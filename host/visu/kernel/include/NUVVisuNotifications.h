// Notifications of visual changes, dispatched through model events to the visual extensions
// (NUVExtIVisu::ModifyRep). Recognise them with IsAKindOf(class name) or dynamic_cast.
#pragma once

#include "NUVBaseUnknown.h"
#include "NUVNotification.h"
#include "NUVVisProperties.h"

class NUVPathElement;

// Visual notifications travel as model notifications (the object and no second object). The
// show-attribute change is the events layer's NUVModifyShowAttribut.
class NUVVisuNotification : public NUVModelNotification {
  NUVDeclareClass public : explicit NUVVisuNotification(NUVBaseUnknown* object)
      : NUVModelNotification(object, nullptr) {}

 protected:
  ~NUVVisuNotification() override = default;
};

// A visual property of an object changed: property type for geometry kind, new values.
class NUVModifyVisProperties : public NUVVisuNotification {
  NUVDeclareClass public :
      // path: the path element of the object, or null for an empty path (not held).
      NUVModifyVisProperties(NUVBaseUnknown* object, NUVPathElement* path, int geomType,
                             NUVVisPropertyType type, const NUVVisPropertiesValues& values)
      : NUVVisuNotification(object),
        path_(path),
        geomType_(geomType),
        type_(type),
        values_(values) {}
  NUVPathElement* GetPathElement() const { return path_; }
  int GetGeomType() const { return geomType_; }
  NUVVisPropertyType GetPropertyType() const { return type_; }
  const NUVVisPropertiesValues& GetValues() const { return values_; }

 protected:
  ~NUVModifyVisProperties() override = default;

 private:
  NUVPathElement* path_;
  int geomType_;
  NUVVisPropertyType type_;
  NUVVisPropertiesValues values_;
};
