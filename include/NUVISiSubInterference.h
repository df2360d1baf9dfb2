// Interface of a sub-interference feature (late type "SUBINTERFERENCE"): one contact loop of an
// interference, given as indices of points of the interference's first coordinate block.
//
// Attributes: "Father" (the interference), "ListOfIndicesOfPts" (0-based point indices, x, y, z
// per point), "Relevant" (one int), "Coment" (texts). The bounding sphere of the loop's points
// is computed on demand from the interference's stored coordinates; indices that lie outside
// them are skipped.
#pragma once

#include "NUVBaseUnknown.h"
#include "NUVList.h"
#include "NUVMathPointf.h"
#include "NUVOrvHostTypes.h"
#include "NUVString.h"

class NUVCheckContact;
class NUV3DViewpoint;

NUVDeclareIID(NUVISiSubInterference, "0d7c5e21-94b3-4f68-a2e1-7c3b9f6d0a84");
class NUVISiSubInterference : public virtual NUVBaseUnknown {
 public:
  // Links the interference under "Father". points are the interference's points (not kept).
  // E_FAIL when either is missing or the link cannot be written.
  virtual HRESULT SetFather(const double* points, NUVISiInterference_var interference) = 0;
  // Takes the point indices of loop (0-based) of contact: "ListOfIndicesOfPts", "Relevant" :=
  // (relevant), "Coment" := one empty text (text is not stored); computes the sphere. E_FAIL,
  // with nothing written, when the attributes cannot be reached, contact is null or loop is not
  // one of its loops.
  virtual HRESULT InitFromLoop(int loop, NUVCheckContact* contact, NUVUnicodeString text,
                               int relevant) = 0;
  virtual NUVISpecObject_var GetFather() = 0;
  // Number of indices in the cache (0 until the cache is filled after a reload).
  virtual int GetNbPoints() = 0;
  // Bounding sphere, computed on first need.
  virtual double GetRadius() = 0;
  virtual void GetCenter(NUVMathPointf& center) = 0;
  virtual HRESULT SetComment(const NUVListValNUVUnicodeString& texts) = 0;
  virtual void GetComment(NUVListValNUVUnicodeString& texts) = 0;
  virtual void SetRelevant(int relevant) = 0;
  // "Relevant" position 1; 0 when unreadable.
  virtual int GetRelevant() = 0;
  virtual void SetViewpoint(const NUV3DViewpoint& viewpoint) = 0;
  // 1 and a copy when a viewpoint is stored, 0 otherwise.
  virtual int GetViewpoint(NUV3DViewpoint& viewpoint) = 0;

  NUVDeclareInterface(NUVISiSubInterference)
};
NUVDeclareVar(NUVISiSubInterference);
