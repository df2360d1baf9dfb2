/*
 * Turns a BREP file into an assembly of one node and one representation. The text is checked
 * first, then Open CASCADE reads the file again from its path, and the resulting shape is meshed.
 * Each stage returns its own failure before the next starts, and the result is filled only once a
 * mesh with triangles exists.
 */
#include <BRepTools.hxx>
#include <BRep_Builder.hxx>
#include <TopoDS_Shape.hxx>

#include <fstream>
#include <sstream>

#include "Loaders.h"
#include "OcctMessages.h"
#include "OcctProgress.h"
#include "Precheck.h"
#include "ShapeMesh.h"

namespace nuv::import::detail {

namespace {

// BRepTools::Read reports a foreign file on standard output, not through the messenger, so the
// header is checked here first.
bool HasBrepHeader(const std::string& text) {
  // Only the first 4096 characters are searched, so a large foreign file is turned down quickly.
  return text.substr(0, 4096).find("CASCADE Topology V") != std::string::npos;
}

}  // namespace

LoadResult LoadBrep(const std::string& path, const LoadOptions& options, Progress& progress) {
  std::string content;
  {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    content = std::move(all).str();
  }
  if (!HasBrepHeader(content)) {
    return Failure(LoadStatus::Malformed, "'" + path + "' is not a BREP file (no topology header)");
  }
  if (const std::string why = CheckBrep(content); !why.empty())
    return Failure(LoadStatus::Malformed, "BREP file '" + path + "': " + why);
  // Frees the text before the parse, which reads from the path, so the file's content is not held
  // in memory beside the shape.
  content = {};
  MessageCapture messages;
  TopoDS_Shape shape;
  BRep_Builder builder;
  {
    Handle(OcctProgress) indicator = new OcctProgress(progress, 0, 0.4, "read");
    const bool ok = BRepTools::Read(shape, path.c_str(), builder, indicator->Start());
    // Cancellation is tested before ok, so that a read cut short by the user is not reported as a
    // broken file.
    if (progress.Cancelled()) return Failure(LoadStatus::Cancelled, "loading cancelled");
    if (!ok) {
      std::string text = "BREP file '" + path + "' cannot be read";
      const std::string detail = messages.Failures();
      if (!detail.empty()) text += " (" + detail + ")";
      return Failure(LoadStatus::Malformed, text);
    }
  }
  if (shape.IsNull()) return Failure(LoadStatus::Empty, "BREP file '" + path + "' holds no shape");

  const std::string stem = FileStem(path);
  Node node;
  node.name = node.productName = stem;
  node.placement = Matrix4::Identity();
  // The shape's own location moves into the node's placement and is then cleared, so the mesh is
  // made in the local frame and the location is not applied twice. Value counts from 1: a shift of
  // 10 along x is Value(1, 4) and lands in placement(0, 3). The last row stays that of the
  // identity.
  if (!shape.Location().IsIdentity()) {
    const gp_Trsf t = shape.Location().Transformation();
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 4; ++c) node.placement(r, c) = t.Value(r + 1, c + 1);
    }
    shape.Location(TopLoc_Location());
  }
  node.rep = 0;

  MeshStats stats;
  Handle(OcctProgress) indicator = new OcctProgress(progress, 0.4, 1.0, "mesh");
  ShapeData data = MakeShapeData(shape, {}, options, indicator->Start(), stats);
  if (progress.Cancelled()) return Failure(LoadStatus::Cancelled, "loading cancelled");
  // Reached by shapes without faces, such as bare edges, and when no face could be meshed.
  if (data.mesh.triangles.empty()) {
    return Failure(LoadStatus::Empty, "BREP file '" + path + "' holds no surface to show");
  }
  LoadResult result;
  if (stats.facesWithoutTriangulation > 0) {
    result.warnings.push_back(std::to_string(stats.facesWithoutTriangulation) +
                              " faces have no triangles (the mesher failed on them)");
  }
  Assembly& a = result.assembly;
  a.reps.push_back(Representation{stem, std::move(data)});
  a.nodes.push_back(std::move(node));
  a.root = 0;
  return result;
}

}  // namespace nuv::import::detail
