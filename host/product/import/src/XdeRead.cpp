// STEP, IGES, OBJ and glTF through an XDE document: the readers fill the document, then one
// traversal turns its shape tree into nodes and shared representations.

#include <IGESCAFControl_Reader.hxx>
#include <Interface_Check.hxx>
#include <Interface_InterfaceModel.hxx>
#include <Quantity_Color.hxx>
#include <Quantity_ColorRGBA.hxx>
#include <RWGltf_CafReader.hxx>
#include <RWObj_CafReader.hxx>
#include <STEPCAFControl_Reader.hxx>
#include <TCollection_AsciiString.hxx>
#include <TDF_Label.hxx>
#include <TDF_LabelSequence.hxx>
#include <TDF_Tool.hxx>
#include <TDataStd_Name.hxx>
#include <TDocStd_Document.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <XCAFDoc_ColorTool.hxx>
#include <XCAFDoc_DocumentTool.hxx>
#include <XCAFDoc_ShapeTool.hxx>
#include <XCAFDoc_VisMaterial.hxx>
#include <XCAFDoc_VisMaterialTool.hxx>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>

#include "Loaders.h"
#include "OcctMessages.h"
#include "OcctProgress.h"
#include "Precheck.h"
#include "ShapeMesh.h"

namespace nuv::import::detail {

namespace {

// Bounds the recursion in AddNode. A single root is at depth 0; under the node made up for several
// roots, they start at depth 1.
constexpr int kMaxDepth = 256;

// Open CASCADE keeps colours linear and converts to sRGB when it writes files, so sRGB gives back
// the values the file holds.
Colour ToColour(const Quantity_Color& c) {
  double rgb[3];
  c.Values(rgb[0], rgb[1], rgb[2], Quantity_TOC_sRGB);
  Colour out;
  std::uint8_t* dst[3] = {&out.r, &out.g, &out.b};
  for (int i = 0; i < 3; ++i) {
    // A value that is not finite becomes 0, since clamp would let NaN through to lround. Rounding
    // is to nearest: 0.5 gives 127.5 and is stored as 128.
    const double v = std::isfinite(rgb[i]) ? std::clamp(rgb[i], 0.0, 1.0) : 0.0;
    *dst[i] = static_cast<std::uint8_t>(std::lround(v * 255.0));
  }
  out.set = true;
  return out;
}

Matrix4 ToMatrix(const TopLoc_Location& loc) {
  Matrix4 m;
  // Relies on a default Matrix4 being the identity, as does the last row below, which the loop
  // leaves untouched.
  if (loc.IsIdentity()) return m;
  const gp_Trsf t = loc.Transformation();
  for (int r = 0; r < 3; ++r) {
    // gp_Trsf counts rows and columns from 1 and has three rows; its fourth column is the
    // translation.
    for (int c = 0; c < 4; ++c) m(r, c) = t.Value(r + 1, c + 1);
  }
  return m;
}

// Owns a standalone XDE document and releases its attributes on exit (the label tree holds
// cycles through its attributes).
struct XdeDocument {
  Handle(TDocStd_Document) doc;
  XdeDocument() {
    doc = new TDocStd_Document("BinXCAF");
    XCAFDoc_DocumentTool::Set(doc->Main(), Standard_False);
    // The unit is given in metres, so the document is in millimetres. ReadInto sets the same unit
    // on the mesh readers.
    XCAFDoc_DocumentTool::SetLengthUnit(doc, 0.001);
  }
  ~XdeDocument() {
    if (!doc.IsNull()) doc->Main().Root().ForgetAllAttributes(Standard_True);
  }
};

// Turns a filled XDE document into an Assembly in two stages. AddNode walks the product tree, and
// RepFor notes each distinct part once in repLabels_; BuildReps then makes one representation per
// noted part, in the same order, so the indices already stored in the nodes match. Build moves the
// assembly out at the end, so an object serves for one call.
class DocumentReader {
 public:
  // options, progress and warnings are kept by reference and must outlive the reader.
  DocumentReader(const Handle(TDocStd_Document) & doc, bool brep, const LoadOptions& options,
                 Progress& progress, std::vector<std::string>& warnings)
      : shapes_(XCAFDoc_DocumentTool::ShapeTool(doc->Main())),
        colours_(XCAFDoc_DocumentTool::ColorTool(doc->Main())),
        materials_(XCAFDoc_DocumentTool::VisMaterialTool(doc->Main())),
        brep_(brep),
        options_(options),
        progress_(progress),
        warnings_(warnings) {}

  // Builds the nodes, then meshes the representations while progress runs from lo to hi.
  LoadResult Build(const std::string& path, double lo, double hi) {
    TDF_LabelSequence roots;
    shapes_->GetFreeShapes(roots);
    if (roots.IsEmpty()) return Failure(LoadStatus::Empty, "'" + path + "' holds no shape");
    Assembly& a = out_;
    // A lone root becomes the assembly's root directly. Several roots are gathered under an extra
    // node at index 0, named after the file.
    if (roots.Length() == 1) {
      a.root = AddNode(roots.Value(1), TDF_Label(), -1, 0);
    } else {
      Node top;
      top.name = top.productName = FileStem(path);
      a.nodes.push_back(std::move(top));
      a.root = 0;
      for (int i = 1; i <= roots.Length() && !tooDeep_; ++i) {
        // The index goes into a local first: AddNode appends to a.nodes and may move its storage,
        // so a reference to a.nodes[0] must not be taken before the call returns.
        const int child = AddNode(roots.Value(i), TDF_Label(), 0, 1);
        a.nodes[0].children.push_back(child);
      }
    }
    if (tooDeep_) {
      return Failure(LoadStatus::Malformed, "'" + path + "': the assembly is nested deeper than " +
                                                std::to_string(kMaxDepth) + " levels");
    }
    if (!BuildReps(lo, hi)) return Failure(LoadStatus::Cancelled, "loading cancelled");

    std::size_t triangles = 0;
    for (const Representation& rep : a.reps) triangles += rep.Mesh().TriangleCount();
    // Nodes and representations may exist without a single triangle, for instance when the parts
    // hold just curves, and that counts as empty.
    if (triangles == 0)
      return Failure(LoadStatus::Empty, "'" + path + "' holds no surface to show");
    LoadResult result;
    result.assembly = std::move(out_);
    return result;
  }

 private:
  static std::string Name(const TDF_Label& label) {
    Handle(TDataStd_Name) name;
    if (label.IsNull() || !label.FindAttribute(TDataStd_Name::GetID(), name)) return {};
    // Without a replacement character, this conversion yields UTF-8, so names outside ASCII
    // survive.
    return TCollection_AsciiString(name->Get()).ToCString();
  }

  Colour LabelColour(const TDF_Label& label) const {
    if (label.IsNull()) return {};
    Quantity_Color c;
    // The surface colour wins over the general one, and both win over the base colour of a visual
    // material. With none of them the result has set false, which callers use to fall back to
    // another label.
    if (!colours_.IsNull() && (colours_->GetColor(label, XCAFDoc_ColorSurf, c) ||
                               colours_->GetColor(label, XCAFDoc_ColorGen, c))) {
      return ToColour(c);
    }
    if (!materials_.IsNull()) {
      const Handle(XCAFDoc_VisMaterial) m = materials_->GetShapeMaterial(label);
      if (!m.IsNull() && !m->IsEmpty()) return ToColour(m->BaseColor().GetRGB());
    }
    return {};
  }

  // Adds the node for product and, recursively, its components, and returns its index. instance is
  // the label that places the product in its parent, null for a root; parent is -1 for the top.
  int AddNode(const TDF_Label& product, const TDF_Label& instance, int parent, int depth) {
    const int index = static_cast<int>(out_.nodes.size());
    // The slot is taken before the recursion, so a parent comes ahead of its children: a root with
    // two simple parts gives indices 0, 1 and 2. The node itself is built in a local and moved in
    // at the end, because the recursion may reallocate the vector.
    out_.nodes.emplace_back();
    if (depth > kMaxDepth) {
      // The empty node stays behind, but the flag stops the loops over siblings and makes Build
      // fail.
      tooDeep_ = true;
      return index;
    }
    const TopoDS_Shape shape = XCAFDoc_ShapeTool::GetShape(product);
    Node node;
    node.productName = Name(product);
    node.name = Name(instance);
    if (node.name.empty()) node.name = node.productName;
    TopLoc_Location loc = shape.Location();
    // The product's own location applies first, then that of the instance. The parent's is not
    // included, so the placement is relative to the parent.
    if (!instance.IsNull()) loc = XCAFDoc_ShapeTool::GetLocation(instance) * loc;
    node.placement = ToMatrix(loc);
    node.colour = LabelColour(instance);
    // A colour on the instance overrides that of the shared product.
    if (!node.colour.set) node.colour = LabelColour(product);
    node.parent = parent;

    if (XCAFDoc_ShapeTool::IsAssembly(product)) {
      TDF_LabelSequence components;
      XCAFDoc_ShapeTool::GetComponents(product, components);
      for (int i = 1; i <= components.Length() && !tooDeep_; ++i) {
        TDF_Label referred;
        // A component that refers to no shape is left out and gets no node.
        if (!XCAFDoc_ShapeTool::GetReferredShape(components.Value(i), referred)) continue;
        node.children.push_back(AddNode(referred, components.Value(i), index, depth + 1));
      }
    } else if (!shape.IsNull()) {
      node.rep = RepFor(product);
    }
    out_.nodes[index] = std::move(node);
    return index;
  }

  // Gives the representation index of a part, the same one whenever its label comes up again: a
  // bolt placed ten times yields ten nodes with one rep. The label's entry, its path in the
  // document tree, serves as the key.
  int RepFor(const TDF_Label& part) {
    TCollection_AsciiString entry;
    TDF_Tool::Entry(part, entry);
    const auto [it, added] = repOf_.try_emplace(entry.ToCString(), 0);
    if (added) {
      it->second = static_cast<int>(repLabels_.size());
      repLabels_.push_back(part);
    }
    return it->second;
  }

  // Face colours of a part: the face's own, else the colour of a sub-shape holding it (solid,
  // shell), else the part's.
  void ColourFaces(const TDF_Label& part, const TopTools_IndexedMapOfShape& faces,
                   std::vector<Colour>& colours) const {
    // Rank records what coloured a face: 0 nothing yet, 2 a larger sub-shape, 3 the face's own
    // label. paint needs a strictly higher level, so the order of the labels does not let a solid
    // overwrite a face, and among equals the first one wins.
    std::vector<int> rank(colours.size(), 0);
    const TopoDS_Shape located = XCAFDoc_ShapeTool::GetShape(part);
    TopTools_IndexedMapOfShape lookup;  // same order as `faces`, but with the part's location
    // The map compares location as well as geometry, so sub-shapes, which carry the part's
    // location, would not be found among faces that have had it removed.
    TopExp::MapShapes(located, TopAbs_FACE, lookup);
    auto paint = [&](const TopoDS_Shape& face, const Colour& c, int level) {
      const int i = lookup.FindIndex(face);
      // FindIndex counts from 1 and gives 0 for a face that is not in the part.
      if (i < 1 || static_cast<std::size_t>(i) > colours.size() || rank[i - 1] >= level) return;
      colours[i - 1] = c;
      rank[i - 1] = level;
    };
    TDF_LabelSequence subs;
    XCAFDoc_ShapeTool::GetSubShapes(part, subs);
    for (int i = 1; i <= subs.Length(); ++i) {
      const Colour c = LabelColour(subs.Value(i));
      if (!c.set) continue;
      const TopoDS_Shape sub = XCAFDoc_ShapeTool::GetShape(subs.Value(i));
      if (sub.IsNull()) continue;
      if (sub.ShapeType() == TopAbs_FACE) {
        paint(sub, c, 3);
      } else {
        for (TopExp_Explorer f(sub, TopAbs_FACE); f.More(); f.Next()) paint(f.Current(), c, 2);
      }
    }
    // The part's colour fills just the faces that no sub-shape has painted.
    const Colour own = LabelColour(part);
    if (own.set) {
      for (std::size_t i = 0; i < colours.size(); ++i) {
        if (rank[i] == 0) colours[i] = own;
      }
    }
  }

  // Makes a representation for each label in repLabels_ and returns false when progress asks to
  // stop. The interval from lo to hi is shared out by face count.
  bool BuildReps(double lo, double hi) {
    std::vector<TopoDS_Shape> shapes;
    std::vector<double> weight;
    double total = 0;
    for (const TDF_Label& label : repLabels_) {
      // The location is removed because AddNode has already put it into the node's placement;
      // keeping it would apply it twice.
      shapes.push_back(XCAFDoc_ShapeTool::GetShape(label).Located(TopLoc_Location()));
      // Starting at 1 gives a part without faces some weight and keeps total above zero. Parts of
      // 9 and 29 faces weigh 10 and 30, so between 0.5 and 1 the first one runs from 0.5 to 0.625.
      double faces = 1;
      for (TopExp_Explorer f(shapes.back(), TopAbs_FACE); f.More(); f.Next()) faces += 1;
      weight.push_back(faces);
      total += faces;
    }
    MeshStats stats;
    double done = 0;
    for (std::size_t i = 0; i < repLabels_.size(); ++i) {
      const double from = lo + (hi - lo) * done / total;
      const double to = lo + (hi - lo) * (done + weight[i]) / total;
      done += weight[i];
      if (!progress_.Report(from, brep_ ? "mesh" : "weld")) return false;
      const TDF_Label label = repLabels_[i];
      Representation rep;
      rep.name = Name(label);
      auto colour = [&](const TopTools_IndexedMapOfShape& faces, std::vector<Colour>& colours) {
        ColourFaces(label, faces, colours);
      };
      if (brep_) {
        Handle(OcctProgress) indicator = new OcctProgress(progress_, from, to, "mesh");
        rep.data = MakeShapeData(shapes[i], colour, options_, indicator->Start(), stats);
        // A cancelled mesher may leave the shape partly meshed, so the representation is dropped
        // here.
        if (progress_.Cancelled()) return false;
      } else {
        // Mesh formats arrive with their triangles on the faces, so these are gathered as they are
        // and no mesher runs.
        TopTools_IndexedMapOfShape faces;
        TopExp::MapShapes(shapes[i], TopAbs_FACE, faces);
        MeshData mesh = MeshFromTriangulations(faces, stats);
        colour(faces, mesh.faceColours);
        rep.data = std::move(mesh);
      }
      out_.reps.push_back(std::move(rep));
    }
    // stats adds up over the parts, which gives one warning of each kind for the whole file.
    if (stats.facesWithoutTriangulation > 0) {
      warnings_.push_back(std::to_string(stats.facesWithoutTriangulation) +
                          " faces have no triangles (the mesher failed on them)");
    }
    if (stats.droppedTriangles > 0) {
      warnings_.push_back("dropped " + std::to_string(stats.droppedTriangles) +
                          " degenerate triangles");
    }
    return progress_.Report(hi, brep_ ? "mesh" : "weld");
  }

  Handle(XCAFDoc_ShapeTool) shapes_;
  Handle(XCAFDoc_ColorTool) colours_;
  Handle(XCAFDoc_VisMaterialTool) materials_;
  bool brep_;
  const LoadOptions& options_;
  Progress& progress_;
  std::vector<std::string>& warnings_;
  Assembly out_;
  std::map<std::string, int> repOf_;
  // Indexed by representation number; BuildReps depends on this order.
  std::vector<TDF_Label> repLabels_;
  bool tooDeep_ = false;
};

const char* FormatName(XdeFormat format) {
  switch (format) {
    case XdeFormat::Step:
      return "STEP";
    case XdeFormat::Iges:
      return "IGES";
    case XdeFormat::Obj:
      return "OBJ";
    case XdeFormat::Gltf:
      return "glTF";
  }
  return "";
}

std::string WithDetail(std::string text, const MessageCapture& messages) {
  const std::string detail = messages.Failures();
  if (!detail.empty()) text += " (" + detail + ")";
  return text;
}

// Names and colours end up in the nodes and meshes; the other kinds of data are switched off
// because nothing here reads them.
void Configure(STEPCAFControl_Reader& r) {
  r.SetColorMode(Standard_True);
  r.SetNameMode(Standard_True);
  r.SetLayerMode(Standard_False);
  r.SetPropsMode(Standard_False);
  r.SetGDTMode(Standard_False);
  r.SetMatMode(Standard_False);
  r.SetViewMode(Standard_False);
}
void Configure(IGESCAFControl_Reader& r) {
  r.SetColorMode(Standard_True);
  r.SetNameMode(Standard_True);
  r.SetLayerMode(Standard_False);
}
// The STEP reader holds its base reader inside, while the IGES one derives from it. These
// overloads let ReadExchange reach the model and the roots in the same way for both.
XSControl_Reader& Base(STEPCAFControl_Reader& r) {
  return r.ChangeReader();
}
XSControl_Reader& Base(IGESCAFControl_Reader& r) {
  return r;
}

// STEP or IGES: parse, check, transfer into `doc`. Returns Ok or the failure.
template <class CafReader>
LoadResult ReadExchange(const Handle(TDocStd_Document) & doc, const std::string& path,
                        XdeFormat format, Progress& progress, const MessageCapture& messages) {
  const std::string what = std::string(FormatName(format)) + " file '" + path + "'";
  CafReader caf;
  Configure(caf);
  XSControl_Reader& reader = Base(caf);
  if (!progress.Report(0, "read")) return Failure(LoadStatus::Cancelled, "loading cancelled");
  const IFSelect_ReturnStatus status = caf.ReadFile(path.c_str());
  if (status != IFSelect_RetDone) {
    const char* why = status == IFSelect_RetVoid ? "holds no data" : "cannot be parsed";
    return Failure(LoadStatus::Malformed, WithDetail(what + " " + why, messages));
  }
  // A file with syntax errors may still parse into a model missing entities; refuse it rather
  // than show part of a product.
  const Handle(Interface_InterfaceModel) model = reader.Model();
  if (model.IsNull() || model->NbEntities() == 0) {
    // IGES has no header keyword to recognise, so text that is not IGES reads as no entity.
    return format == XdeFormat::Step
               ? Failure(LoadStatus::Empty, what + " holds no entity")
               : Failure(LoadStatus::Malformed, what + " holds no IGES entity");
  }
  const Handle(Interface_Check) check = model->GlobalCheck();
  if (check->HasFailed()) {
    // Failures are counted from 1, and the first one is enough for the message.
    const std::string detail = check->NbFails() > 0 ? check->CFail(1) : "";
    return Failure(LoadStatus::Malformed,
                   what + " is damaged" + (detail.empty() ? "" : ": " + detail));
  }
  if (reader.NbRootsForTransfer() == 0) return Failure(LoadStatus::Empty, what + " holds no shape");
  if (!progress.Report(0.25, "transfer"))
    return Failure(LoadStatus::Cancelled, "loading cancelled");
  // Reading has the range up to 0.25 and the transfer goes on to 0.5, where Build takes over for
  // STEP and IGES.
  Handle(OcctProgress) indicator = new OcctProgress(progress, 0.25, 0.5, "transfer");
  // Transfer wants a handle it may modify, so it gets a copy that refers to the same document.
  Handle(TDocStd_Document) target = doc;
  const bool ok = caf.Transfer(target, indicator->Start());
  // Cancelling can also make Transfer fail, so it is tested first; otherwise the file would be
  // reported as malformed.
  if (progress.Cancelled()) return Failure(LoadStatus::Cancelled, "loading cancelled");
  if (!ok) {
    return Failure(LoadStatus::Malformed,
                   WithDetail(what + ": no shape could be translated", messages));
  }
  return {};
}

// Runs the format's reader into `doc`. Returns Ok or the failure.
LoadResult ReadInto(const Handle(TDocStd_Document) & doc, const std::string& path, XdeFormat format,
                    Progress& progress, const MessageCapture& messages) {
  if (format == XdeFormat::Step) {
    return ReadExchange<STEPCAFControl_Reader>(doc, path, format, progress, messages);
  }
  if (format == XdeFormat::Iges) {
    return ReadExchange<IGESCAFControl_Reader>(doc, path, format, progress, messages);
  }
  const std::string what = std::string(FormatName(format)) + " file '" + path + "'";
  std::unique_ptr<RWMesh_CafReader> reader;
  if (format == XdeFormat::Obj) {
    reader = std::make_unique<RWObj_CafReader>();
  } else {
    auto gltf = std::make_unique<RWGltf_CafReader>();
    gltf->SetParallel(true);
    reader = std::move(gltf);
    // glTF defines Y as up, so its scene is turned to Z up. The OBJ reader is given no such
    // system.
    reader->SetSystemCoordinateSystem(RWMesh_CoordinateSystem_Zup);
  }
  reader->SetDocument(doc);
  // Asks for millimetres, as in XdeDocument: glTF is in metres, so a length of 1 in the file
  // becomes 1000.
  reader->SetSystemLengthUnit(0.001);
  // A file that is read only in part is refused, both here and by the Partial flag tested below.
  reader->SetFillIncompleteDocument(Standard_False);
  Handle(OcctProgress) indicator = new OcctProgress(progress, 0, 0.7, "read");
  const bool ok = reader->Perform(path.c_str(), indicator->Start());
  if (progress.Cancelled()) return Failure(LoadStatus::Cancelled, "loading cancelled");
  if (!ok || (reader->ExtraStatus() & RWMesh_CafReaderStatusEx_Partial) != 0) {
    return Failure(LoadStatus::Malformed, WithDetail(what + " cannot be read", messages));
  }
  return {};
}

}  // namespace

// Checks, reads and converts one file, handing back the first failure it meets.
LoadResult LoadXde(const std::string& path, XdeFormat format, const LoadOptions& options,
                   Progress& progress) {
  if (format == XdeFormat::Gltf) {
    std::string ext = std::filesystem::path(path).extension().string();
    // The cast is needed because tolower is undefined for negative char values, which bytes
    // outside ASCII can be.
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    const std::string why = CheckGltf(path, ext == ".glb");
    if (!why.empty()) return Failure(LoadStatus::Malformed, "glTF file '" + path + "': " + why);
  }
  MessageCapture messages;
  // Declared before the DocumentReader so that it is destroyed after it, while the reader's tools
  // are no longer in use.
  XdeDocument xde;
  LoadResult read = ReadInto(xde.doc, path, format, progress, messages);
  if (!read.Ok()) return read;
  const bool brep = format == XdeFormat::Step || format == XdeFormat::Iges;
  std::vector<std::string> warnings;
  DocumentReader reader(xde.doc, brep, options, progress, warnings);
  // The start matches where ReadInto left the progress: 0.5 after a STEP or IGES transfer, 0.7
  // after a mesh reader.
  LoadResult result = reader.Build(path, brep ? 0.5 : 0.7, 1.0);
  if (result.Ok()) result.warnings = std::move(warnings);
  return result;
}

}  // namespace nuv::import::detail
