// Representations of an interference feature ("INTERFERENCE") in the 3D scene (NUVI3DGeoVisu)
// and in the review viewers, among them the 2D section window (NUVIZEBGeoVisu).
//
// By state: 8 draws the penetration surfaces (with the contours in the interference's colour);
// 13 (a kept section) draws the filled section when the fill applies (3D: the plane's 3D cut on,
// style plane, volume cut off; review viewers: the result's fill mode, unless the
// interference's kind in its result is 2), else its contours; any other state draws the contours
// and penetrations. Distances add arrows, end marks and the length text in the user's unit (a 2D
// annotation for clash results in 3D).
//
// Building a representation never writes the document.
#pragma once

#include "NUVISiInterference.h"
#include "NUVISiSectionResult.h"
#include "NUVIVisu.h"
#include "NUVOrvRegistration.h"

class NUV3DCustomRep;

class NUVSiLaInterference_3DGeoVisu : public NUVExtIVisu {
  NUVOrvDeclareClass
 public:
  NUVSiLaInterference_3DGeoVisu() = default;

  NUVRep* BuildRep() override;
  // A section interference goes into the path; then the host decodes the rest. E_FAIL for no
  // interference or no visualisation manager.
  HRESULT DecodeGraphic(const NUVPickPath& pick, NUVPathElement& element) override;
  // Colour (0), opacity (1), line type (3) and width (4) reach every line primitive of rep
  // (penetration faces and filled faces keep theirs); colour changes are stored in the
  // interference's visual properties. Type 11 remembers the interference's own colour, which an
  // opacity change other than the father's colour markers (20, 30) puts back, and so does a
  // line-type change until a width change.
  void SetLineGraphicAttribute(NUVRep* rep, NUVVisPropertyType type,
                               NUVVisPropertiesValues& values) override;

 protected:
  ~NUVSiLaInterference_3DGeoVisu() override = default;

 private:
  NUVRep* BuildContourRep(NUVISiInterference_var interference);
  NUVRep* BuildSurfaceRep(NUVISiInterference_var interference);
  void UpdateCustomRep(NUV3DCustomRep& rep, NUVVisPropertyType type,
                       const NUVVisPropertiesValues& values, NUVISiInterference* interference);
  void UpdateOwnAttribute(NUVRep& rep, NUVVisPropertyType type,
                          const NUVVisPropertiesValues& values, NUVISiInterference* interference);
  // The remembered colour, taken from the interference when nothing took it yet.
  void Remembered(NUVISiInterference* interference, int colour[3]);

  bool colourSaved_ = false;
  bool widthApplied_ = false;
  bool remembered_ = false;
  int rememberedColour_[3] = {0, 0, 0};
  // Colour to store in the interference's visual properties once the walk is over.
  bool pendingStore_ = false;
  int pendingColour_[3] = {0, 0, 0};
};

class NUVSiLaInterference_ZEBGeoVisu : public NUVExtIVisu {
  NUVOrvDeclareClass
 public:
  NUVSiLaInterference_ZEBGeoVisu() = default;

  NUVRep* BuildRep() override;
  // A section interference always goes into the path; then the host decodes the rest.
  HRESULT DecodeGraphic(const NUVPickPath& pick, NUVPathElement& element) override;
  // Width (4), line type (3) and colour (0) reach the custom reps of rep; filled faces keep
  // their colour.
  void SetLineGraphicAttribute(NUVRep* rep, NUVVisPropertyType type,
                               NUVVisPropertiesValues& values) override;

 protected:
  ~NUVSiLaInterference_ZEBGeoVisu() override = default;

 private:
  NUVRep* BuildContourRep(NUVISiInterference_var interference);
  NUVRep* BuildSurfaceRep(NUVISiInterference_var interference);
  NUVRep* BuildSectionRep(NUVISiInterference_var interference);
  // A copy of the interference's stored representation (its 3D children copied, so that
  // attribute changes on the copy leave the stored one alone), or null.
  NUVRep* BuildStoredRepCopy(NUVISiInterference_var interference);
};

// 0-based position of the interference among the section interferences of its result, found by
// identity; -1 when it is not listed there.
int NUVSiLaInterferencePosition(NUVISiSectionResult* result, NUVISiInterference* interference);
