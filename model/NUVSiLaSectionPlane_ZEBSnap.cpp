#include "NUVSiLaSectionPlane_ZEBSnap.h"

NUVOrvImplementClass(NUVSiLaSectionPlane_ZEBSnap, DataExtension, NUVIZEBSnap, "SECTIONPLANE");
NUVOrvBOARow(NUVIZEBSnap, NUVSiLaSectionPlane_ZEBSnap);

int NUVSiLaSectionPlane_ZEBSnap::GetSnapPoint(double& x, double& y, double& z) {
  if (state_ != 1) return 0;
  x = x_, y = y_, z = z_;
  return 1;
}
