// Creator of interference features, an extension of the section, clash and distance results.
#pragma once

#include "NUVIContainer.h"
#include "NUVISiInterferenceFactory.h"
#include "NUVISpecAttrAccess.h"
#include "NUVOrvRegistration.h"

// Both public creations take the same name, type, arrays, colour and document, and differ in how
// the two sides arrive: one product object per side, or an array of representation paths per side.
// The sides are what storePaths writes, so Create can serve either form without knowing which one
// it was given. The private Store methods each write one part of the new feature and report by
// HRESULT.
class NUVSiLa_InterfFactory : public NUVISiInterferenceFactory {
  NUVOrvDeclareClass
 public:
  // Each side is a single object here, whatever n is, whereas the other creation takes an array of
  // paths for each side.
  NUVISpecObject_var CreateInterferenceFromProducts(
      NUVUnicodeString name, int type, NUVBaseUnknown_var product1, NUVBaseUnknown_var product2,
      int n, int* values, double** coordinates, int* valueCounts, int** pointsPerPolyline,
      int* polylineCounts, double** secondCoordinates, int* secondCounts, double* distanceData,
      int red, int green, int blue, NUVDocument* document) override;
  NUVISpecObject_var CreateInterference(NUVUnicodeString name, int type, NUVRepPath** paths1,
                                        NUVRepPath** paths2, int n, int* values,
                                        double** coordinates, int* valueCounts,
                                        int** pointsPerPolyline, int* polylineCounts,
                                        double** secondCoordinates, int* secondCounts,
                                        double* distanceData, int red, int green, int blue,
                                        NUVDocument* document) override;
  // Creation event of the new feature with the father.
  void NotifyCreation(NUVISpecObject_var created);

 private:
  // Bundles the caller's arrays so that they pass through the private steps as one argument. It
  // holds bare pointers and has no destructor: a copy shares the same arrays, and none may be used
  // once the caller's arrays are gone.
  struct Geometry {
    double** coordinates;
    int* valueCounts;
    int** pointsPerPolyline;
    int* polylineCounts;
    double** secondCoordinates;
    int* secondCounts;
    double* distanceData;
  };
  // Steps shared by both creations; storePaths writes the two sides.
  template <class StorePathsFn>
  NUVISpecObject_var Create(const NUVUnicodeString& name, int type, int n, int* values,
                            const Geometry& geometry, int red, int green, int blue,
                            NUVDocument* document, StorePathsFn storePaths);
  // values is const here though the public methods take it as int*, so this step can only read it.
  HRESULT StoreInfos(NUVISpecAttrAccess* access, int type, int n, const int* values, int red,
                     int green, int blue);
  HRESULT StoreRepPaths(NUVISpecObject* created, int n, NUVRepPath** paths1, NUVRepPath** paths2);
  HRESULT StoreProductPaths(NUVISpecObject* created, int n, NUVBaseUnknown* product1,
                            NUVBaseUnknown* product2);
  HRESULT StoreContours(NUVISpecObject* created, int n, const Geometry& geometry);
  // n >= 2: one run of points per entry and side, with running totals in "InterfNbPt".
  HRESULT StoreEntries(NUVISpecObject* created, int n, const Geometry& geometry);

  // A member and not a local, so the handle lasts from one creation to the next on the same
  // factory object.
  NUVIContainer_var startUpContainer_;
};
