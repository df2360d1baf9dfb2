// Small scenes for the viewer tests.
#pragma once

#include <vector>

#include "NUV3DBagRep.h"
#include "NUV3DCustomRep.h"
#include "NUV3DFaceGP.h"
#include "NUV3DPrimitives.h"
#include "NUVGraphicAttributeSet.h"
#include "NUVSurfacicRep.h"
#include "NUVViewer.h"

// Attribute block with an own colour.
NUVGraphicAttributeSet Colored(int red, int green, int blue, int thickness = 1);

// Custom rep holding one planar face: the square [x0, x0 + size] x [y0, y0 + size] at height z,
// with a square hole of side hole at its centre when hole > 0.
NUV3DCustomRep* NewSquareFace(double x0, double y0, double size, double z, double hole,
                              const NUVGraphicAttributeSet& attribute);
// Surfacic rep of the closed box [x0, x1] x [y0, y1] x [z0, z1] (12 triangles turning
// counter-clockwise seen from outside) in one colour.
NUVSurfacicRep* NewBox(double x0, double y0, double z0, double x1, double y1, double z1,
                       const NUVGraphicAttributeSet& attribute);
// Custom rep holding one polyline through the points (x, y, z triples).
NUV3DCustomRep* NewPolyline(const std::vector<float>& xyz, const NUVGraphicAttributeSet& attribute);

// A parallel view looking down -z at (cx, cy), seeing height model units across.
void LookDown(NUVViewer& viewer, double cx, double cy, double height);

// Screen position (pixels, y up) of a model point in viewer.
NUVMathPoint2D ScreenOf(NUVViewer& viewer, const NUVMathPoint& p);
