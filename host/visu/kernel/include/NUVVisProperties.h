// Visual properties of model objects: colour, opacity, line type, width, show, ... by property
// type and geometry kind, as the property requests and the visual extensions exchange them.
#pragma once

#include <array>
#include <map>

#include "NUVBaseUnknown.h"

// Property types by number. Values without a name here travel as plain numbers.
using NUVVisPropertyType = int;
inline constexpr NUVVisPropertyType NUVPropertyColor = 0;
inline constexpr NUVVisPropertyType NUVPropertyOpacity = 1;
inline constexpr NUVVisPropertyType NUVPropertySymbol = 2;
inline constexpr NUVVisPropertyType NUVPropertyLineType = 3;
inline constexpr NUVVisPropertyType NUVPropertyWidth = 4;
inline constexpr NUVVisPropertyType NUVPropertyShow = 7;
inline constexpr int NUVVisPropertyTypeCount = 16;

// Geometry kinds that a property applies to.
inline constexpr int NUVGeomObject = 0;  // the whole object (show, pick)
inline constexpr int NUVGeomMesh = 1;    // surfaces
inline constexpr int NUVGeomPoint = 2;   // points
inline constexpr int NUVGeomLine = 3;    // curves

// Show attribute values.
inline constexpr int NUVShow = 0;
inline constexpr int NUVNoShow = 1;

// A set of property values. Each property type holds a value (the colour three) that is either
// present or absent, and an inheritance flag. Getters return S_OK with the value, or E_FAIL and
// leave their outputs unchanged when the value is absent.
class NUVVisPropertiesValues {
 public:
  NUVVisPropertiesValues() = default;
  virtual ~NUVVisPropertiesValues() = default;
  NUVVisPropertiesValues(const NUVVisPropertiesValues&) = default;
  NUVVisPropertiesValues& operator=(const NUVVisPropertiesValues&) = default;

  HRESULT SetColor(unsigned red, unsigned green, unsigned blue, int inheritance = 0);
  HRESULT GetColor(unsigned& red, unsigned& green, unsigned& blue) const;
  HRESULT GetColor(int& red, int& green, int& blue) const;
  // Opacity 0 to 255 (255 opaque); the visual extensions also read the values 20 and 30 as
  // markers set by the property rules.
  HRESULT SetOpacity(unsigned opacity, int inheritance = 0);
  HRESULT GetOpacity(unsigned& opacity) const;
  HRESULT GetOpacity(int& opacity) const;
  HRESULT SetLineType(unsigned lineType, int inheritance = 0);
  HRESULT GetLineType(unsigned& lineType) const;
  HRESULT GetLineType(int& lineType) const;
  HRESULT SetWidth(unsigned width, int inheritance = 0);
  HRESULT GetWidth(unsigned& width) const;
  HRESULT GetWidth(int& width) const;
  // show: NUVShow (0) or NUVNoShow (1).
  HRESULT SetShow(int show, int inheritance = 0);
  HRESULT GetShow(int& show) const;
  // Any property type by number (for the types without an accessor of their own).
  HRESULT SetValue(NUVVisPropertyType type, int value, int inheritance = 0);
  HRESULT GetValue(NUVVisPropertyType type, int& value) const;

  int GetInheritance(NUVVisPropertyType type) const;
  HRESULT SetInheritance(NUVVisPropertyType type, int inheritance);
  bool Has(NUVVisPropertyType type) const;
  // Makes the value of type absent.
  void Remove(NUVVisPropertyType type);
  // Copies the value and inheritance flag of type from other (absent there: absent here).
  void CopyProperty(NUVVisPropertyType type, const NUVVisPropertiesValues& other);

 private:
  struct Slot {
    bool present = false;
    int inheritance = 0;
    std::array<int, 3> v{};
  };
  static bool Valid(NUVVisPropertyType type) { return type >= 0 && type < NUVVisPropertyTypeCount; }
  HRESULT Put(NUVVisPropertyType type, int a, int b, int c, int inheritance);
  const Slot* Find(NUVVisPropertyType type) const;
  std::array<Slot, NUVVisPropertyTypeCount> slots_{};
};

// A private working copy of property values.
class NUVVisPropertiesPrivateValues : public NUVVisPropertiesValues {
 public:
  NUVVisPropertiesPrivateValues() = default;
  NUVVisPropertiesPrivateValues(const NUVVisPropertiesValues& values)
      : NUVVisPropertiesValues(values) {}
};

NUVDeclareIID(NUVIVisProperties, "8d3c2f6e-41a7-4b5e-9c0d-2e7f1a6b3c01");
class NUVIVisProperties : public virtual NUVBaseUnknown {
  NUVDeclareInterface(NUVIVisProperties) public :
      // Stores property type of values for geometry kind. level and marker travel with the
      // request for the rules of derived classes.
      virtual HRESULT SetPropertiesAtt(NUVVisPropertiesValues& values, NUVVisPropertyType type,
                                       int geomType, unsigned int level = 0, int marker = 0) = 0;
  // Fills property type of values from what is stored for geometry kind (absent when nothing
  // is stored).
  virtual HRESULT GetPropertiesAtt(NUVVisPropertiesValues& values, NUVVisPropertyType type,
                                   int geomType, unsigned int level = 0, int marker = 0) = 0;
};
NUVDeclareVar(NUVIVisProperties);

// Show state of a model object, as graphic properties: 1 shown, 0 hidden.
NUVDeclareIID(NUVIGraphicProperties, "8d3c2f6e-41a7-4b5e-9c0d-2e7f1a6b3c02");
class NUVIGraphicProperties : public virtual NUVBaseUnknown {
  NUVDeclareInterface(NUVIGraphicProperties) public :
      // The show query: non-zero when the object is shown.
      virtual int GetShowState() = 0;
  virtual HRESULT SetShowState(int shown) = 0;
};
NUVDeclareVar(NUVIGraphicProperties);

// Host base of the visual-property extensions: keeps the properties of the object it extends
// (per geometry kind and property type) and answers both interfaces above from them; the show
// state of the graphic properties is the show property of the whole object (kind 0).
class NUVExtIVisProperties : public NUVIVisProperties, public NUVIGraphicProperties {
  NUVDeclareClass public : NUVExtIVisProperties() = default;

  // Stores property type of values (removes it when values do not carry it) for geometry kind
  // geomType: S_OK; E_INVALIDARG for a type out of 0..15 or a negative kind. Any kind is stored:
  // the three queries below describe the object to property editors and do not filter.
  HRESULT SetPropertiesAtt(NUVVisPropertiesValues& values, NUVVisPropertyType type, int geomType,
                           unsigned int level = 0, int marker = 0) override;
  // S_OK with the stored property copied into values (absent there when nothing is stored);
  // E_INVALIDARG as SetPropertiesAtt.
  HRESULT GetPropertiesAtt(NUVVisPropertiesValues& values, NUVVisPropertyType type, int geomType,
                           unsigned int level = 0, int marker = 0) override;
  // Geometry kind a property type applies to: colour, opacity, line type and width go to curves
  // (3), show and the others to the whole object (0).
  virtual HRESULT GetPropertyGeomType(void* unused, NUVVisPropertyType type, int& geomType);
  // Kinds 0 to 3 are supported.
  virtual HRESULT IsGeomTypeSupported(const int& geomType);
  // S_OK.
  virtual HRESULT CheckPropertyArgs(int a, int b);

  int GetShowState() override;
  HRESULT SetShowState(int shown) override;

 protected:
  ~NUVExtIVisProperties() override = default;

 private:
  std::map<int, NUVVisPropertiesValues> stored_;  // by geometry kind
};
