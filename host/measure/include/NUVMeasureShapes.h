// Measure services on B-rep shapes: the geometry of a vertex, an edge or a face of a shape, read
// from its analytic curves and surfaces, in the shape's own frame (millimetres).
#pragma once

#include <memory>

#include "NUVIMeasurable.h"
#include "NUVSurfacicRep.h"
#include "nuv/import/Model.h"

enum class NUVSubShapeKind { kVertex, kEdge, kFace };

// Number of sub-shapes of that kind (as TopExp::MapShapes numbers them); 0 for a null shape.
int NUVCountSubShapes(const nuv::import::ShapeHandle& shape, NUVSubShapeKind kind);

// Sub-shape index (1-based, in TopExp::MapShapes order) of that kind: a vertex is a point; an
// edge a line (its segment), a circle (arcs too) or a curve; a face a plane (origin at the middle
// of its parameter range, normal outward), a cylinder, a cone (axis point nearest that middle), a
// sphere or a surface. kNone for an index out of range.
NUVMeasureGeometry NUVMeasureSubShape(const nuv::import::ShapeHandle& shape, NUVSubShapeKind kind,
                                      int index);

// Face index measured as NUVMeasureSubShape does, with the pick near (the shape's frame): the
// face's surface point nearest it and the outward unit normal there (picked stays false when
// the point cannot be projected or the normal is not defined there).
NUVMeasureGeometry NUVMeasurePickedFace(const nuv::import::ShapeHandle& shape, int index,
                                        const NUVMathPoint& near);

// The shape's vertices and edges (numbered as NUVMeasureSubShape numbers them) for picking: edges
// as the polygons its faces' triangulation has on them (the triangles' own nodes), else its 3D
// polygon, else points along the curve. Null for a null shape.
std::shared_ptr<const NUVRepWireframe> NUVMakeShapeWireframe(const nuv::import::ShapeHandle& shape);
