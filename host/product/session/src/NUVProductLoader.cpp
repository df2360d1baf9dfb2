/*
 * Turns a product file into product and part features of an open document. ReadProducts gets an
 * assembly from the import library, TakeMeshes moves its meshes into shared holders, and
 * PlaceProducts walks the tree with parents first and makes features, bags and shapes. A reload
 * goes through the same three steps, but gives PlaceProducts features that already exist.
 * TakeMeshes strips the assembly of its meshes, so its result has to go to PlaceProducts together
 * with that assembly. Features just made are removed again when a later step fails.
 */
#include "NUVProductLoader.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "LifeCycleObject.h"
#include "NUV3DBagRep.h"
#include "NUVDocument.h"
#include "NUVIProduct.h"
#include "NUVISpecAttrAccess.h"
#include "NUVISpecObject.h"
#include "NUVIVisu.h"
#include "NUVMeasureShapes.h"
#include "NUVOsmSUHandler.h"
#include "NUVPLVServices.h"
#include "NUVPickedElement.h"
#include "NUVProductSessionPrivate.h"
#include "NUVProductSources.h"
#include "NUVSettingRepository.h"
#include "NUVSiMuSpecServices.h"
#include "NUVSpecCatalog.h"
#include "NUVSurfacicRep.h"

namespace {

using nuv::import::Assembly;
using nuv::import::Node;
using namespace nuv_product_session;

NUV4x4Matrix ToMatrix(const nuv::import::Matrix4& m) {
  double rows[16];
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) rows[4 * r + c] = m(r, c);
  return NUV4x4Matrix(rows);
}

// Pre-order walk from the root; false when an index is out of range or a node is met twice.
// Whether the file gives the leaf node a colour: its own, an ancestor's or its faces'.
bool Coloured(const Assembly& a, int node) {
  for (int n = node; n >= 0; n = a.nodes[std::size_t(n)].parent)
    if (a.nodes[std::size_t(n)].colour.set) return true;
  const int rep = a.nodes[std::size_t(node)].rep;
  if (rep < 0) return false;
  // The face colours must still be in the assembly here, which is why TakeMeshes puts them back
  // after moving the mesh out. Without them a shape with coloured faces would be given a default
  // colour.
  for (const auto& c : a.reps[std::size_t(rep)].Mesh().faceColours)
    if (c.set) return true;
  return false;
}

// Fills order with node indices, each parent before its children, using an explicit stack so that
// a deep tree does not use up the call stack. PlaceProducts relies on that order to find the
// father product and the parent bag already made. Nodes that cannot be reached from the root are
// left out without an error.
bool Order(const Assembly& a, std::vector<int>& order, std::string& why) {
  const int n = int(a.nodes.size());
  if (a.root < 0 || a.root >= n) {
    why = "the assembly has no root";
    return false;
  }
  std::vector<char> seen(std::size_t(n), 0);
  std::vector<int> stack{a.root};
  while (!stack.empty()) {
    const int i = stack.back();
    stack.pop_back();
    // A node listed twice, for instance {1, 1} among one parent's children, is pushed twice and
    // caught at the second pop. The check also ends the walk when the links form a loop.
    if (seen[std::size_t(i)]) {
      why = "the assembly's structure is not a tree";
      return false;
    }
    seen[std::size_t(i)] = 1;
    order.push_back(i);
    const Node& node = a.nodes[std::size_t(i)];
    if (node.rep < -1 || node.rep >= int(a.reps.size())) {
      why = "a product refers to a shape that does not exist";
      return false;
    }
    // Pushed last to first so that the first child is popped first: children {1, 2, 3} are visited
    // as 1, 2, 3.
    for (auto it = node.children.rbegin(); it != node.children.rend(); ++it) {
      if (*it < 0 || *it >= n || a.nodes[std::size_t(*it)].parent != i) {
        why = "a product's children are inconsistent";
        return false;
      }
      stack.push_back(*it);
    }
  }
  return true;
}

// Features made so far, removed again when the load cannot finish.
struct Undo {
  NUVDocument* document = nullptr;
  std::vector<NUVBaseUnknown_var> features;
  bool done = false;
  // Runs on each early return of PlaceProducts once features can exist. Going backwards removes
  // children before their fathers, the reverse of how they were made.
  ~Undo() {
    if (done) return;
    for (auto it = features.rbegin(); it != features.rend(); ++it) {
      document->RemoveRoot(it->get());
      if (LifeCycleObject_var life{it->get()}) life->remove(0);
    }
  }
};

// Returns null when the container or the feature cannot be had, which PlaceProducts turns into a
// failed load. Without attribute access the part is still returned, with its three attributes
// unwritten.
NUVBaseUnknown_var MakePart(NUVDocument* document, const Assembly& a, int index) {
  NUVIContainer_var container = NUVSiMuFindContainers(document, "", kPartContainer, 1);
  if (!container) return nullptr;
  const auto& shape = a.reps[std::size_t(index)];
  NUVISpecObject_var feature;
  NUVOsmSUHandler handler(kPartType, "", kPartCatalog);
  if (FAILED(handler.Instanciate(feature, container.get(), NUVUnicodeString(shape.name))) ||
      !feature)
    return nullptr;
  if (NUVISpecAttrAccess_var attr{feature.get()}) {
    attr->SetString(NUVSpecCatalog::FindKey(kPartCatalog, kPartType, "PartName"), shape.name);
    attr->SetString(NUVSpecCatalog::FindKey(kPartCatalog, kPartType, "SourcePath"), a.sourcePath);
    attr->SetInteger(NUVSpecCatalog::FindKey(kPartCatalog, kPartType, "ShapeIndex"), index);
  }
  return NUVBaseUnknown_var(feature->GetImpl());
}

}  // namespace

nuv::import::Colour NUVDefaultProductColour(std::size_t leaf) {
  // Distinct at a glance, none near white (the background) or black (the outlines).
  static constexpr std::uint8_t kPalette[][3] = {
      {70, 130, 180}, {205, 92, 92},  {60, 179, 113}, {218, 165, 32}, {147, 112, 219},
      {255, 140, 0},  {32, 178, 170}, {199, 21, 133}, {106, 90, 205}, {154, 205, 50}};
  // The palette repeats after ten leaves: leaf 12 gets entry 2, {60, 179, 113}, the same as leaf
  // 2. The trailing true marks the colour as set.
  const auto& c = kPalette[leaf % std::size(kPalette)];
  return {c[0], c[1], c[2], true};
}

namespace nuv_product_session {

// Entry s of the result belongs to a.reps[s]. Afterwards the assembly's meshes are moved from,
// apart from the face colours, so PlaceProducts needs this result to build the shapes.
std::vector<std::shared_ptr<const nuv::geom::SharedMesh>> TakeMeshes(Assembly& a) {
  // The meshes move into their shared holders: the arrays are never copied.
  std::vector<std::shared_ptr<const nuv::geom::SharedMesh>> meshes;
  meshes.reserve(a.reps.size());
  for (auto& rep : a.reps) {
    meshes.push_back(nuv::geom::SharedMesh::Make(std::move(rep.Mesh())));
    // The B-rep's body colours are read from the face colours: a few, kept.
    rep.Mesh().faceColours = meshes.back()->Data().faceColours;
  }
  return meshes;
}

NUVProductLoadResult PlaceProducts(NUVDocument* document, const Assembly& a,
                                   std::vector<std::shared_ptr<const nuv::geom::SharedMesh>> meshes,
                                   std::vector<NUVBaseUnknown_var>& products,
                                   std::vector<NUVBaseUnknown_var>& parts) {
  NUVProductLoadResult r;
  auto fail = [&r](const std::string& why) {
    r.status = E_FAIL;
    r.message = why;
    r.roots.RemoveAll();
    r.leaves.RemoveAll();
    return r;
  };
  if (!document || !document->IsOpen()) return fail("no open document to load the products in");
  std::vector<int> order;
  std::string why;
  if (!Order(a, order, why)) return fail(why);
  // Features given are the document's own, placed again; missing ones are made here.
  const bool reuse = !products.empty();
  // Slots are matched by position: products[i] is node i and parts[s] is shape s, so the sizes
  // must agree exactly.
  if (reuse && (products.size() != a.nodes.size() || parts.size() != a.reps.size()))
    return fail("the file no longer matches the products of the document");
  products.resize(a.nodes.size());
  parts.resize(a.reps.size());
  meshes.resize(a.reps.size());

  Undo undo;
  undo.document = document;
  undo.done = reuse;
  std::size_t leaves = 0;
  // One representation per distinct shape, filled at its first use. A bolt placed by eight nodes
  // is built once and shared by eight bags: r.parts grows by 1, r.leaves by 8.
  std::vector<NUVVar<NUVRep>> shapes(a.reps.size());
  std::vector<NUVVar<NUV3DBagRep>> bags(a.nodes.size());
  for (int i : order) {
    const Node& node = a.nodes[std::size_t(i)];
    NUVIProduct_var product(products[std::size_t(i)].get());
    if (reuse && !product) return fail("the file no longer matches the products of the document");
    if (!product) {
      NUVIProduct* father = node.parent >= 0
                                ? NUVIProduct_var(products[std::size_t(node.parent)].get()).get()
                                : nullptr;
      product = NUVProductServices::CreateProduct(
          document, NUVUnicodeString(node.productName.empty() ? node.name : node.productName),
          father);
      if (!product) return fail("product \"" + node.name + "\" could not be made");
      undo.features.emplace_back(product->GetImpl());
      products[std::size_t(i)] = NUVBaseUnknown_var(product->GetImpl());
      if (NUVISpecObject_var spec{product.get()})
        if (!node.name.empty()) spec->SetName(NUVUnicodeString(node.name));
    }

    auto bag = NUVVar<NUV3DBagRep>::Adopt(new NUV3DBagRep());
    if (!node.placement.IsIdentity()) bag->SetMatrix(ToMatrix(node.placement));
    // The node's own colour goes on its bag. A leaf without one gets a palette colour just when
    // neither an ancestor nor its faces give any; otherwise its bag is left uncoloured.
    if (node.colour.set) {
      bag->SetColorRGBA(node.colour.r, node.colour.g, node.colour.b, 255);
    } else if (node.rep >= 0 && !Coloured(a, i)) {
      const nuv::import::Colour c = NUVDefaultProductColour(leaves);
      bag->SetColorRGBA(c.r, c.g, c.b, 255);
    }
    // Counted for coloured leaves too, and after the palette lookup: the third leaf takes entry 2
    // whether or not the first two needed a default.
    if (node.rep >= 0) ++leaves;
    if (node.parent >= 0) bags[std::size_t(node.parent)]->AddChild(bag.get());
    if (node.rep >= 0) {
      const auto s = std::size_t(node.rep);
      if (!shapes[s]) {
        // The mesh can be moved out because shapes[s] is set from here on and this branch is not
        // entered again for s.
        shapes[s] = NUVVar<NUVRep>::Adopt(meshes[s] ? NUVMakeSurfacicRep(std::move(meshes[s]))
                                                    : NUVMakeSurfacicRep(a.reps[s]));
        if (!parts[s]) {
          if (reuse) return fail("the file no longer matches the parts of the document");
          parts[s] = MakePart(document, a, node.rep);
          if (!parts[s]) return fail("the part of \"" + a.reps[s].name + "\" could not be made");
          undo.features.push_back(parts[s]);
        }
        const auto* brep = a.reps[s].Shape();
        // The measure services find the B-rep of a picked face through its mesh.
        if (auto* surf = dynamic_cast<NUVSurfacicRep*>(shapes[s].get()); surf && brep) {
          NUVRegisterMeshShape(surf->GetSharedMesh(), brep->shape);
          // Picks come near the B-rep's vertices and edges too.
          surf->SetWireframe([shape = brep->shape] { return NUVMakeShapeWireframe(shape); });
        }
        // Set on reload as well, since the extension holds the representation and colours in
        // memory fields, not in the feature's attributes. A shape without a B-rep passes no
        // bodies, so GetBodyCount gives 0.
        SetPartData(
            parts[s].get(), shapes[s].get(),
            brep ? brep->BodyFaceColours() : std::vector<std::vector<nuv::import::Colour>>{});
        ++r.parts;
        if (auto* surf = dynamic_cast<NUVSurfacicRep*>(shapes[s].get()))
          if (surf->GetSharedMesh()) r.triangles += surf->GetSharedMesh()->TriangleCount();
      }
      bag->AddChild(shapes[s].get());
      nuv_product_session::SetProductPart(product->GetImpl(), parts[s].get());
      r.leaves.Append(NUVBaseUnknown_var(product->GetImpl()));
    }
    NUVProductServices::SetShape(product->GetImpl(), bag.get());
    // The visualisation takes the bag now, so that the bag stands for the product in paths.
    if (NUVI3DGeoVisu_var visu{product.get()}) visu->GetRep();
    bags[std::size_t(i)] = bag;
    if (node.parent < 0) r.roots.Append(NUVBaseUnknown_var(product->GetImpl()));
  }
  undo.done = true;
  // The document's product set changed: whatever follows its compound (a plane's 3D cut) must
  // catch up.
  NUVPLVServices::NotifyCompoundChanged(document);
  return r;
}

namespace {

// What the reader is asked for: options, where not given, from the user's settings.
nuv::import::LoadOptions ReadOptions(const NUVProductLoadOptions& options) {
  nuv::import::LoadOptions load;
  load.progress = options.progress;
  // For comparisons with the isolated reader: a damaged file can then take this process down.
  if (const char* in = std::getenv("NUV_IMPORT_IN_PROCESS"); in && std::string(in) == "1")
    load.isolate = false;
  load.threads = options.threads;
  double deflection = options.deflection;
  auto* repo = NUVSettingRepository::GetRepository("SectioningRepository", 1, 0);
  // A negative deflection means not given. The negated test after the read also catches NaN, so a
  // setting of -1 or NaN becomes 0.
  if (deflection < 0.0) {
    deflection = 0.0;
    if (repo) repo->ReadSetting("MeshDeflection", &deflection, 1);
    if (!(deflection >= 0.0)) deflection = 0.0;
  }
  load.linearDeflection = deflection;
  // The reader's budget: seconds and megabytes; 0 or missing takes the loader's defaults.
  double seconds = options.timeLimit, megabytes = options.memoryLimitMB;
  // Negative asks for the setting, while 0 skips it. A value that is still not positive afterwards
  // leaves load's own default in place.
  if (repo) {
    if (seconds < 0.0) repo->ReadSetting("ImportTimeLimit", &seconds, 1);
    if (megabytes < 0.0) repo->ReadSetting("ImportMemoryLimit", &megabytes, 1);
  }
  if (std::isfinite(seconds) && seconds > 0.0) load.timeLimit = seconds;
  // The upper bound keeps the product within a 64-bit size: 1e12 megabytes is about 1.05e18 bytes.
  // A limit of 512 gives 536870912.
  if (std::isfinite(megabytes) && megabytes > 0.0 && megabytes < 1e12)
    load.memoryLimit = std::size_t(megabytes * 1048576.0);
  // Relative to each part's box diagonal, and in radians; a missing or unusable value keeps the
  // loader's default.
  double relative = 0.0, angular = 0.0;
  if (repo && repo->ReadSetting("MeshRelativeDeflection", &relative, 1) > 0 && relative > 0.0 &&
      relative < 1.0)
    load.relativeDeflection = relative;
  if (repo && repo->ReadSetting("MeshAngularDeflection", &angular, 1) > 0 && angular > 0.0 &&
      angular < 3.14)
    load.angularDeflection = angular;
  return load;
}

}  // namespace

// Touches no document. The assembly is assigned just on success; on failure the caller's one stays
// as it was, and an empty loader message is replaced by the status name. Warnings are passed on in
// both cases.
NUVProductLoadResult ReadProducts(const std::string& path, const NUVProductLoadOptions& options,
                                  nuv::import::Assembly& assembly) {
  nuv::import::LoadResult read = nuv::import::Load(path, ReadOptions(options));
  NUVProductLoadResult r;
  r.warnings = std::move(read.warnings);
  if (!read.Ok()) {
    r.status = E_FAIL;
    r.loadStatus = read.status;
    r.message = read.message.empty() ? nuv::import::StatusName(read.status) : read.message;
    return r;
  }
  assembly = std::move(read.assembly);
  return r;
}

}  // namespace nuv_product_session

void NUVPrefetchProducts(const std::string& path, const NUVProductLoadOptions& options) {
  nuv::import::Prefetch(path, nuv_product_session::ReadOptions(options));
}

NUVProductLoadResult NUVAddProducts(NUVDocument* document, const Assembly& a) {
  std::vector<NUVBaseUnknown_var> products, parts;
  return nuv_product_session::PlaceProducts(document, a, {}, products, parts);
}

NUVProductLoadResult NUVAddProducts(NUVDocument* document, Assembly&& a) {
  std::vector<NUVBaseUnknown_var> products, parts;
  auto meshes = nuv_product_session::TakeMeshes(a);
  return nuv_product_session::PlaceProducts(document, a, std::move(meshes), products, parts);
}

NUVProductLoadResult NUVLoadProducts(NUVDocument* document, const std::string& path,
                                     const NUVProductLoadOptions& options) {
  // The content hash reads the file while the loader reads it.
  std::string hash;
  std::thread hashing([&] { hash = NUVProductFileHash(path); });
  nuv::import::Assembly assembly;
  NUVProductLoadResult read = nuv_product_session::ReadProducts(path, options, assembly);
  // hash belongs to the thread until this join. The join comes before the early return because
  // destroying a std::thread that is still joinable terminates the program.
  hashing.join();
  if (FAILED(read.status)) return read;
  std::vector<NUVBaseUnknown_var> products, parts;
  auto meshes = nuv_product_session::TakeMeshes(assembly);
  NUVProductLoadResult r =
      nuv_product_session::PlaceProducts(document, assembly, std::move(meshes), products, parts);
  // products and parts, filled by PlaceProducts, tie node and shape indices to features in the
  // record. A failure here is just a warning: the products stay placed, but a later reload has no
  // complete record to find them by.
  if (SUCCEEDED(r.status) && FAILED(nuv_product_session::RecordProductSource(
                                 document, path, hash, assembly, products, parts)))
    r.warnings.push_back("where the products came from could not be recorded");
  r.warnings.insert(r.warnings.begin(), read.warnings.begin(), read.warnings.end());
  return r;
}
