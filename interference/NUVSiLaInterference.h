// Implementation of NUVISiInterference for "INTERFERENCE" features: one object per feature,
// kept with it. Everything persistent is an attribute of the feature; the object adds two
// caches (copies of "InterfCoord" and "InterfIndice", replaced whole, never patched) and
// transient members for the visuals (display modes, texts, viewpoint, stored representation).
#pragma once

#include <memory>
#include <vector>

#include "NUVISiInterference.h"
#include "NUVISpecAttrAccess.h"
#include "NUVOrvRegistration.h"
#include "NUVRep.h"

class NUVSiLaInterference : public NUVISiInterference {
  NUVOrvDeclareClass
 public:
  // The implementation object of an interference (any interface pointer of the feature), or
  // null. No reference is added: it lives as long as the feature.
  static NUVSiLaInterference* From(NUVBaseUnknown* interference);

  NUVSiLaInterference();

  NUVILinkableObject_var GetFirstProduct() override;
  NUVILinkableObject_var GetSecondProduct() override;
  NUVPathElement* GetFirstPathElement(int k) override;
  NUVPathElement* GetSecondPathElement(int k) override;
  int Reserved1() override { return 0; }
  int Reserved2() override { return 0; }
  int Reserved3() override { return 0; }
  int Reserved4() override { return 0; }
  void SetSurfaceDisplayModes(int mode1, int mode2, int mode3, int mode4) override;
  void GetSurfaceDisplayModes(int& mode1, int& mode2, int& mode3, int& mode4) override;
  int GetNbEntries() override;
  int GetEntryValue(int k) override;
  void GetContours(double*& coordinates, int& valueCount, int*& pointsPerContour, int& contourCount,
                   int k) override;
  int GetExtraIndex() override { return -1; }
  HRESULT GetPoints(double*& coordinates, int& valueCount, int k) override;
  HRESULT GetSurfaceSet(NUVSiSurfGP*& surface, int k, int n) override;
  void GetEntryPoints(double*& coordinates, int& valueCount, int k) override;
  void GetSurfaces(NUVSiSurfGP** surface1, NUVSiSurfGP** surface2, NUVSiSurfGP** surface3,
                   NUVSiSurfGP** surface4, int k, int n) override;
  int GetStateCode() override;
  int GetState() override;
  HRESULT SetState(int state) override;
  void GetColor(int& red, int& green, int& blue) override;
  int* GetEntryFlags() override;
  int GetEntryFlag(int k) override;
  double* GetDistance() override;
  double* GetDistanceData() override;
  HRESULT SetDistanceData(const double* values) override;
  NUVISpecObject_var GetFather() override;
  HRESULT SetFather(NUVISpecObject_var father) override;
  HRESULT SetEntryFlagBlock(const int* values) override;
  HRESULT SetEntryFlag(int k, int value) override;
  HRESULT SetEntryFlags(int count, const int* values) override;
  HRESULT SetEntryValue(int value, int k) override;
  int Reserved5() override { return 0; }
  HRESULT SetPoints(int n, double** pointArrays, int* pointCounts) override;
  int Reserved6() override { return 0; }
  HRESULT InitFromSurfaces(int type, int n, NUVRepPath** paths1, NUVRepPath** paths2, int* values,
                           double** coordinates, int** counts, int* unread, NUVSiSurfGP** set1,
                           NUVSiSurfGP** set2, NUVSiSurfGP** set3, NUVSiSurfGP** set4,
                           double* distanceData, int state) override;
  HRESULT InitFromPoints(int type, int n, NUVRepPath** paths1, NUVRepPath** paths2, int* values,
                         double** coordinates1, int* unread1, int** counts1, int* unread2,
                         double** coordinates2, int* counts2, double* distanceData) override;
  int Reserved7() override { return 0; }
  int GetViewpoint(NUV3DViewpoint& viewpoint) override;
  HRESULT SetViewpoint(const NUV3DViewpoint& viewpoint) override;
  // The interference holds its own reference on the stored representation; it gives it up when
  // another one is stored and when it goes.
  HRESULT GetStoredRep(NUVRep*& rep, float& value1) override;
  HRESULT SetStoredRep(NUVRep* rep, float value1, float value2) override;
  HRESULT GetStoredRepValue(float& value2) override;
  int GetVersion() override;
  HRESULT SetVersion(int version) override;
  int GetText1(NUVUnicodeString& text) override { return GetText(0, text); }
  HRESULT SetText1(const NUVUnicodeString& text) override { return SetText(0, text); }
  int GetText2(NUVUnicodeString& text) override { return GetText(1, text); }
  HRESULT SetText2(const NUVUnicodeString& text) override { return SetText(1, text); }
  int GetText3(NUVUnicodeString& text) override { return GetText(2, text); }
  HRESULT SetText3(const NUVUnicodeString& text) override { return SetText(2, text); }
  int GetText4(NUVUnicodeString& text) override { return GetText(3, text); }
  HRESULT SetText4(const NUVUnicodeString& text) override { return SetText(3, text); }
  HRESULT SetText5(const NUVUnicodeString& text) override { return SetText(4, text); }
  HRESULT GetText5(NUVUnicodeString& text) override { return GetText(4, text) ? S_OK : E_FAIL; }
  HRESULT SetText6(const NUVUnicodeString& text) override { return SetText(5, text); }
  HRESULT GetText6(NUVUnicodeString& text) override { return GetText(5, text) ? S_OK : E_FAIL; }
  int GetFatherIndex() override;
  HRESULT SetFatherIndex(int index) override;
  NUVListValNUVISpecObject_var GetSubInterferences() override;
  int GetNbSubInterferences() override;
  const double* GetPointCoordinates() override;

  // ---- implementation operations ----
  // Per-entry product paths in the layout of the stored data version (an entry without a path
  // on one side gets an empty path there, so that entries stay aligned).
  HRESULT StorePaths(int n, NUVRepPath** paths1, NUVRepPath** paths2);
  void GetSurfacesFromPoints(NUVSiSurfGP** surface1, NUVSiSurfGP** surface2, NUVSiSurfGP** surface3,
                             NUVSiSurfGP** surface4, int k, int n);
  void GetSurfacesFromIndices(NUVSiSurfGP** surface1, NUVSiSurfGP** surface2,
                              NUVSiSurfGP** surface3, NUVSiSurfGP** surface4, int k, int n);
  HRESULT GetSurfacesDefault(NUVSiSurfGP*& surface, int k, int n);
  HRESULT BuildSurface(NUVSiSurfGP*& surface, int k);
  HRESULT StoreGeometry(int n, double** coordinates, int** counts, int* unread, NUVSiSurfGP** set1,
                        NUVSiSurfGP** set2, NUVSiSurfGP** set3, NUVSiSurfGP** set4,
                        double* distanceData, int state);
  void NotifyModification();
  // Replaces the sub-interferences by one per contact loop of the points, when the environment
  // and the "Clash" settings ask for them (see the .cpp). E_FAIL when none are made.
  HRESULT ComputeSubInterferences(int pointCount, const double* points);
  // Removes every sub-interference (last first); they describe geometry that is being replaced.
  void RemoveSubInterferences();
  // Number of values of the first coordinate block (0 when there is none), for callers that
  // read GetPointCoordinates.
  int GetPointValueCount();
  // Frees both caches (as the component state 1 does); the next read refills them.
  void FreeCaches();

 protected:
  ~NUVSiLaInterference() override;

 private:
  NUVVar<NUVISpecAttrAccess> Access();
  bool ReadInfos(std::vector<int>& infos);
  // E_FAIL when a fill could not complete: checked before it writes anything.
  HRESULT CanFill(int n);
  // Rewrites "InterfInfos" in the full layout for an InitFrom operation (colour kept).
  HRESULT RewriteInfos(int type, int n, const int* values);
  HRESULT RecomputeAnyEntry(std::vector<int>& infos);
  void LoadGeometryCache();
  void LoadIndexCache();
  NUVILinkableObject_var SideProduct(int side);
  NUVPathElement* SidePathElement(int side, int k);
  int GetText(int i, NUVUnicodeString& text) const;
  HRESULT SetText(int i, const NUVUnicodeString& text);

  int displayModes_[4] = {0, 0, 0, 0};
  std::vector<double> coordCache_;
  std::vector<int> indexCache_;
  std::unique_ptr<NUV3DViewpoint> viewpoint_;
  NUVVar<NUVRep> storedRep_;
  float storedValue1_ = 0.0f, storedValue2_ = 0.0f;
  NUVUnicodeString texts_[6];
};
