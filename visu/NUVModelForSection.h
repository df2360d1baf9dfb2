// Model objects of picked section curves: NUVModelForSection stands for the cut product of a
// curve picked in the section viewer (its display text is the product's identificators), and
// NUVModelForGrid is the exported model class of grid representations.
#pragma once

#include "NUVIGraphicDisplay.h"
#include "NUVOrvHostTypes.h"
#include "NUVOrvRegistration.h"
#include "NUVVisManager.h"

class NUVModelForSection : public NUVModelForRep3D {
  NUVOrvDeclareClass
 public:
  NUVModelForSection() = default;
  // The cut product the picked curve stands for (held), or null.
  NUVBaseUnknown* GetProduct() const { return product_.get(); }
  void SetProduct(NUVBaseUnknown* product) { product_ = product; }

 protected:
  ~NUVModelForSection() override = default;

 private:
  NUVBaseUnknown_var product_;
};

// Display text of a picked section curve (registered for "NUVModelForSection").
class NUVModelForSection_GraphicDisplay : public NUVIGraphicDisplay {
  NUVOrvDeclareClass
 public:
  NUVModelForSection_GraphicDisplay() = default;
  // The held product's identificators joined by " / "; empty without product or navigation.
  NUVUnicodeString& GetDisplayText(NUVUnicodeString& text) override;

 protected:
  ~NUVModelForSection_GraphicDisplay() override = default;
};

class NUVModelForGrid : public NUVModelForRep3D {
  NUVOrvDeclareClass
 public:
  NUVModelForGrid() = default;
  NUVModelForGrid(const NUVModelForGrid& other) : NUVModelForRep3D() { SetRep(other.GiveRep()); }
  NUVModelForGrid& operator=(const NUVModelForGrid& other) {
    SetRep(other.GiveRep());
    return *this;
  }

 protected:
  ~NUVModelForGrid() override = default;
};
