/*
 * Cuts the products of a section plane and stores the curves in the plane's section result. Build
 * drives the run: it makes the cutting faces from style, size and placement, gathers one path per
 * product, has the interference model or the projection service compute the curves, then moves
 * them into the result's records. The faces and the model are members shared by these steps and
 * emptied by ReleaseBuild, while paths and arrays sit in local holders that free what is left.
 * Ownership passes by setting the holder's pointer to null, so a new hand-over needs the same
 * step.
 */
#include "NUVSiLaSectionPlane_SpecObject.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "NUV3DFaceGP.h"
#include "NUVGraphicAttributeSet.h"
#include "NUVIProduct.h"
#include "NUVIProductInSession.h"
#include "NUVIPrtPart.h"
#include "NUVISiList.h"
#include "NUVISiSectionPlane.h"
#include "NUVISiSectionResult.h"
#include "NUVISiSectionResultFactory.h"
#include "NUVISpecAttrAccess.h"
#include "NUVKeySetNUVSiMuStUpDocument.h"
#include "NUVOrvSectionServices.h"
#include "NUVProductPaths.h"
#include "NUVProductSession.h"
#include "NUVRepPath.h"
#include "NUVSettingRepository.h"
#include "NUVSiInInterfereModel.h"

NUVOrvImplementClass(NUVSiLaSectionPlane_SpecObject, DataExtension, NUVSpecObjectExt,
                     "SECTIONPLANE") NUVOrvTIERow(NUVISpecObject, NUVSiLaSectionPlane_SpecObject)

    namespace {
  bool EnvSet(const char* name) {
    // Presence alone counts: a variable set to "0" also answers true, unlike EnvIs, which compares
    // the whole value.
    return std::getenv(name) != nullptr;
  }
  bool EnvIs(const char* name, const char* value) {
    const char* v = std::getenv(name);
    return v && std::strcmp(v, value) == 0;
  }

  // "Wireframe" of "SectioningRepository"; 1 when it cannot be read.
  int WireframeSetting() {
    int value = 1;
    if (auto* repo = NUVSettingRepository::GetRepository("SectioningRepository", 1, 0))
      repo->ReadSetting("Wireframe", &value, 1);
    return value;
  }

  // Paths and arrays of one build, released when the build ends unless a record took them.
  struct PathArray {
    NUVRepPath** paths = nullptr;
    int count = 0;
    PathArray() = default;
    PathArray(const PathArray&) = delete;
    PathArray& operator=(const PathArray&) = delete;
    ~PathArray() {
      for (int i = 0; paths && i < count; ++i) delete paths[i];
      delete[] paths;
    }
  };

  // Parallel arrays with one entry per record, count entries long. The destructor frees each inner
  // array still present, so an entry given away must be null by then.
  struct EngineOutput {
    int count = 0;
    NUVRepPath** products = nullptr;
    int* indices = nullptr;
    int* modes = nullptr;
    double** coordinates = nullptr;
    int** pointCounts = nullptr;
    int* polylineCounts = nullptr;
    double** lengths = nullptr;
    int* closedCounts = nullptr;
    double** second = nullptr;
    int* secondCounts = nullptr;
    EngineOutput() = default;
    EngineOutput(const EngineOutput&) = delete;
    EngineOutput& operator=(const EngineOutput&) = delete;
    ~EngineOutput() {
      for (int i = 0; i < count; ++i) {
        if (products) delete products[i];
        if (coordinates) delete[] coordinates[i];
        if (pointCounts) delete[] pointCounts[i];
        if (lengths) delete[] lengths[i];
        if (second) delete[] second[i];
      }
      delete[] products;
      delete[] indices;
      delete[] modes;
      delete[] coordinates;
      delete[] pointCounts;
      delete[] polylineCounts;
      delete[] lengths;
      delete[] closedCounts;
      delete[] second;
      delete[] secondCounts;
    }
  };

  bool ReadColour(const NUVGraphicAttributeSet& a, int& r, int& g, int& b) {
    // On false the three colours are untouched, which lets the caller go on to the next rule with
    // its default intact.
    if (!a.HasOwnColor()) return false;
    int alpha = 0;
    a.GetColorRGBA(r, g, b, alpha);
    return true;
  }

  // Leaf rule: the first face colour of the leaf representation.
  bool LeafColour(const NUVRepPath& path, int& r, int& g, int& b) {
    auto* surf = dynamic_cast<NUVSurfacicRep*>(path.GetLeafRep());
    if (!surf || surf->GeomNumberOfFaces() < 1) return false;
    const NUVGraphicAttributeSet* a = surf->GeomFaceAttribut(0);
    return a && ReadColour(*a, r, g, b);
  }

  // Part rule: the first face colour of the first body of the part the product instantiates.
  // Returns false when the leaf rule is to decide instead.
  bool PartColour(const NUVRepPath& path, int& r, int& g, int& b) {
    std::unique_ptr<NUVPathElement> elements(GetPathElemFromPathRep(path));
    // True ends the search, so the 255s set by ProductColour stay and the leaf rule is not tried.
    if (!elements || elements->GetSize() == 0) return true;  // white
    elements->InitToLeafElement();
    NUVBaseUnknown* leaf = elements->NextFatherElement();
    NUVIProductInSession_var product(leaf);
    NUVBaseUnknown_var shape;
    if (!product || FAILED(product->GetShapeOfProduct(shape))) return false;
    NUVIPrtPart_var part(shape.get());
    if (!part || part->GetBodyCount() < 1) return false;
    NUVRawCollint reds, greens, blues;
    // The lists count from 1, so entry 1 is the first face. If the colours cannot be read the
    // answer is still true and the product stays white.
    if (SUCCEEDED(part->GetColorsOnFaces(0, reds, greens, blues)) && reds.Size() > 0)
      r = reds[1], g = greens[1], b = blues[1];
    return true;
  }

  void ProductColour(const NUVRepPath* path, int& r, int& g, int& b) {
    r = g = b = 255;
    if (!path) return;
    // An explicit colour on the way down, above the leaf, wins.
    for (int i = 0; i + 1 < path->GetSize(); ++i) {
      // The bound leaves out the last entry: in a path of 3, entries 0 and 1 are looked at here
      // and the leaf only by the later rules. Either bit of the mask is enough to let a colour
      // count.
      NUVRep* rep = path->GetRep(i);
      if (rep && (rep->GetFlags() & 0x404u) && ReadColour(rep->GetGraphicAttributeSet(), r, g, b))
        return;
    }
    if (EnvIs("ZEB_APPLY_FIRST_SOLID_COLOR", "1") && PartColour(*path, r, g, b)) return;
    LeafColour(*path, r, g, b);
  }

  // The products the engine cuts for one listed object. The engine gives one record per product
  // it is given, so an assembly is given as the part instances below it: each record is then
  // one product's, with that product's colour, as when the products are listed one by one.
  void CollectCutProducts(NUVBaseUnknown * object, int depth, std::vector<NUVBaseUnknown*>& out) {
    NUVIProduct_var product(object);
    const int children = product ? product->GetChildrenCount() : 0;
    // Objects that are no product, products without children and anything deeper than 64 levels
    // are listed as they are. The depth limit also ends the recursion if a structure contains
    // itself.
    if (!product || children <= 0 || depth > 64) {
      out.push_back(object);
      return;
    }
    // An assembly with a shape of its own is listed too, before its children, or that shape would
    // not be cut.
    NUVBaseUnknown_var shape;
    if (NUVIProductInSession_var own{object}; own && SUCCEEDED(own->GetShapeOfProduct(shape)))
      out.push_back(object);
    for (int i = 0; i < children; ++i)
      if (NUVIProduct_var child = product->GetChild(i))
        CollectCutProducts(child.get(), depth + 1, out);
  }

  int RecordKind(const NUVRepPath* path) {
    NUVRep* leaf = path ? path->GetLeafRep() : nullptr;
    return leaf ? int(leaf->GetGraphicAttributeSet().GetType()) : 0;
  }

  // Coordinates of a record: 3 doubles per point of every polyline (of the first count when the
  // polylines are one run, -1); -1 when the counts are unusable.
  long long CoordinateCount(const int* pointCounts, int polylineCount) {
    // No counts means 0 coordinates, which is usable; only -1 marks a record to be rejected.
    if (!pointCounts) return 0;
    long long points = 0;
    if (polylineCount == -1) {
      // With -1 only the first count is read: {5} gives 5 points and 15 doubles. With two
      // polylines {4, 3} the sum is 7 points and 21 doubles.
      points = pointCounts[0];
    } else {
      for (int k = 0; k < polylineCount; ++k) {
        if (pointCounts[k] < 0) return -1;
        points += pointCounts[k];
      }
    }
    // The total is later passed as an int, so a larger one is refused here; summing in long long
    // keeps the test itself from wrapping.
    if (points < 0 || 3 * points > std::numeric_limits<int>::max()) return -1;
    return 3 * points;
  }

  // Makes one rectangular face from four corners in strip order, given in the plane's own axes.
  // The path, bag first and rep second, is what brings in the placement held by the bag's matrix.
  void MakeFace(NUV3DBagRep * bag, NUVVar<NUVSurfacicRep> & rep, NUVRepPath & path,
                const double(*corners)[3], const float normal[3]) {
    float xyz[12];
    double model[12];
    for (int k = 0; k < 4; ++k)
      for (int c = 0; c < 3; ++c) {
        // The corners are kept twice: floats for the drawn face, doubles as model positions
        // without the rounding of the floats.
        model[3 * k + c] = corners[k][c];
        xyz[3 * k + c] = float(corners[k][c]);
      }
    // Strip entries are offsets into xyz, not vertex numbers: vertex 2 starts at float 6. One
    // strip of 4 vertices gives the two triangles of the rectangle.
    const int strip[4] = {0, 3, 6, 9};
    const int sizes[1] = {4};
    auto* gp = new NUV3DPlanarFaceGP(xyz, 12, normal, nullptr, 0, strip, 1, sizes, nullptr, 0,
                                     nullptr, nullptr, 3, 21);
    gp->SetModelPositions(model, 12);
    NUVGraphicAttributeSet attribute(NUVGraphicAttributeSet::kBaseWord0,
                                     NUVGraphicAttributeSet::kBaseWord1);
    attribute.SetType(2);
    rep = NUVVar<NUVSurfacicRep>::Adopt(new NUVSurfacicRep());
    rep->GetGraphicAttributeSet().SetType(2);
    rep->AddGeomFace(gp, attribute);
    gp->Release();
    // The sphere spans the face's own diagonal (first to last strip vertex), so it covers the face.
    const double* a = corners[0];
    const double* d = corners[3];
    const NUVMathPointf centre(float(0.5 * (a[0] + d[0])), float(0.5 * (a[1] + d[1])),
                               float(0.5 * (a[2] + d[2])));
    // For corners (-50, -30, 0) and (50, 30, 0) the centre is the origin, the diagonal about 116.6
    // and the radius about 58.3. This relies on the face being a rectangle, whose corners are
    // equally far from its centre.
    const double diagonal =
        std::sqrt((d[0] - a[0]) * (d[0] - a[0]) + (d[1] - a[1]) * (d[1] - a[1]) +
                  (d[2] - a[2]) * (d[2] - a[2]));
    rep->SetBoundingElement(NUV3DBoundingSphere(centre, float(0.5 * diagonal), 0));
    path.AddRep(bag, 0);
    path.AddRep(rep.get(), 0);
  }

}  // namespace

// Constructor and destructor are defined here because the header only declares the path and model
// classes, and unique_ptr needs the full types to delete them.
NUVSiLaSectionPlane_SpecObject::NUVSiLaSectionPlane_SpecObject() = default;
NUVSiLaSectionPlane_SpecObject::~NUVSiLaSectionPlane_SpecObject() {
  ReleaseBuild();
}

void NUVSiLaSectionPlane_SpecObject::ReleaseBuild() {
  // The model goes first, since it was given raw pointers to the paths in faces_. The build mode
  // is not reset and so serves later builds too.
  model_.reset();
  specId_ = 0;
  faces_.clear();
  for (auto& r : faceReps_) r = nullptr;
  faceBag_ = nullptr;
}

void NUVSiLaSectionPlane_SpecObject::MakeFaces(NUVISiSectionPlane& plane) {
  faces_.clear();
  for (auto& r : faceReps_) r = nullptr;
  const int style = plane.GetSectionStyle();
  // Any style other than 2 or 3 is treated as a plain plane with one face.
  const int faceCount = style == 2 ? 2 : style == 3 ? 6 : 1;

  std::unique_ptr<NUVMathAxis> axis(plane.GetPosition());
  faceBag_ = NUVVar<NUV3DBagRep>::Adopt(new NUV3DBagRep());
  if (axis) faceBag_->SetMatrix(NUV4x4Matrix(*axis));

  const double h = plane.GetHeight() / 2.0, w = plane.GetWidth() / 2.0;
  const bool swapped = EnvIs("ZEB_SECTION_SWAP_HEIGHT_WIDTH", "1");
  double c[8][3] = {};
  // Height runs along X and width along Y, centred on the origin. Height 100 and width 60 put
  // corner 0 at (-50, -30) and corner 3 at (50, 30); swapped, they lie at (-30, -50) and (30, 50).
  const double base[4][2] = {{-h, -w}, {h, -w}, {-h, w}, {h, w}};
  const double swap[4][2] = {{-w, -h}, {-w, h}, {w, -h}, {w, h}};
  const double t = faceCount > 1 ? plane.GetThickness() : 0.0;
  for (int k = 0; k < 4; ++k) {
    const double* xy = swapped ? swap[k] : base[k];
    c[k][0] = c[k + 4][0] = xy[0];
    c[k][1] = c[k + 4][1] = xy[1];
    // The lifted corners go from 0 to the thickness along the plane's Z, so a slice or box lies on
    // one side of the plane and is not centred on it.
    c[k + 4][2] = t;
  }
  const float up[3] = {0, 0, 1}, alongX[3] = {1, 0, 0}, alongY[3] = {0, 1, 0};
  // Corners 0 and 2 share their X in the base layout but their Y in the swapped one, so the side
  // normals must change with the layout.
  const float* sideA = swapped ? alongY : alongX;  // faces through corners 0-2 and 1-3
  const float* sideB = swapped ? alongX : alongY;  // faces through corners 0-1 and 2-3
  // Vertices of each face in strip order (4..7 are the lifted corners 0'..3').
  const int order[6][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 2, 4, 6},
                           {1, 3, 5, 7}, {0, 1, 4, 5}, {2, 3, 6, 7}};
  // Opposite faces share one normal, so these vectors give a face's direction but not which side
  // is outside.
  const float* normals[6] = {up, up, sideA, sideA, sideB, sideB};
  // The face count takes the first rows of the table: row 0 for a plane, rows 0 and 1 for a slice,
  // all six for a box. Reordering the rows would break the smaller styles.
  for (int f = 0; f < faceCount; ++f) {
    double corners[4][3];
    for (int k = 0; k < 4; ++k)
      for (int x = 0; x < 3; ++x) corners[k][x] = c[order[f][k]][x];
    auto path = std::make_unique<NUVRepPath>();
    MakeFace(faceBag_.get(), faceReps_[f], *path, corners, normals[f]);
    faces_.push_back(std::move(path));
  }
}

void NUVSiLaSectionPlane_SpecObject::BuildCuttingFaces(int& faceCount, NUVRepPath**& faces) {
  faceCount = 0;
  faces = nullptr;
  NUVISiSectionPlane_var plane(GetImpl());
  if (!plane) return;
  MakeFaces(*plane);
  faceCount = int(faces_.size());
  faces = new NUVRepPath*[faces_.size()];
  // Copies are handed out, so the caller can delete them while faces_ keeps its own.
  for (std::size_t i = 0; i < faces_.size(); ++i) faces[i] = new NUVRepPath(*faces_[i]);
}

HRESULT NUVSiLaSectionPlane_SpecObject::GetProductRepPaths(int& count, NUVRepPath**& paths) {
  count = 0;
  paths = nullptr;
  NUVISiSectionPlane_var plane(GetImpl());
  if (!plane) return E_FAIL;
  NUVISiList_var list = plane->GetList();
  if (!list) return S_OK;
  NUVListValNUVBaseUnknown_var listed;
  list->GetListOfObjects(listed);
  std::vector<NUVBaseUnknown*> objects;
  for (int k = 1; k <= listed.Size(); ++k) CollectCutProducts(listed[k].get(), 0, objects);
  if (objects.empty()) return S_OK;
  // The parentheses zero the array, so an object without a path stays null at its own index and
  // the order still matches the objects.
  paths = new NUVRepPath*[objects.size()]();
  count = int(objects.size());
  for (std::size_t k = 0; k < objects.size(); ++k) {
    int a = 0, madeForCall = 0;
    NUVRepPath* path = GetRepPathFromSpecObject(objects[k], a, madeForCall);
    if (!path) continue;
    // A path the host keeps stays the host's: the caller gets a copy.
    paths[k] = madeForCall == 1 ? path : new NUVRepPath(*path);
  }
  return S_OK;
}

int NUVSiLaSectionPlane_SpecObject::Build() {
  NUVISiSectionPlane_var plane(GetImpl());
  if (!plane) return 1;
  // A frozen result is left alone; the check comes before anything is made, so there is nothing to
  // release.
  if (NUVISiSectionResult_var existing = plane->GetSectionResult())
    if (existing->GetFreezeMode() == 1) return 1;
  // A slice or box whose stored thickness is no depth (an older document, a style changed
  // after the thickness) is not cut: the result stays as it was.
  if (const double t = plane->GetThickness();
      plane->GetSectionStyle() >= 2 && !(std::isfinite(t) && t > 0.0))
    return 1;

  MakeFaces(*plane);
  // These are borrowed pointers: faces_ must not change until the model is gone.
  std::vector<NUVRepPath*> facePaths;
  for (const auto& f : faces_) facePaths.push_back(f.get());

  // A local holder, so these paths outlive the model, which ReleaseBuild destroys before this
  // function returns.
  PathArray products;
  if (FAILED(GetProductRepPaths(products.count, products.paths))) {
    ReleaseBuild();
    return 1;
  }
  // A product without geometry (a reopened document whose files are missing) cannot be cut;
  // the kept section stays as it is rather than being replaced by nothing.
  for (int k = 0; k < products.count; ++k)
    if (!products.paths[k]) {
      ReleaseBuild();
      return 1;
    }
  // The variable can turn wireframe on whatever the setting says, but it cannot turn it off.
  const bool wireframe = WireframeSetting() == 1 || EnvSet("ZEB_SECTION_WIREFRAME");
  model_ = std::make_unique<NUVSiInInterfereModel>();
  specId_ = model_->AddSpec(products.paths, products.count, facePaths.data(), int(facePaths.size()),
                            2, wireframe ? 22 : 21, 0.0, 0.0, 5.0, 0.0, 3, 1);
  const int cut3D = plane->Get3DCutMode();
  const int style = plane->GetSectionStyle();

  EngineOutput out;
  const bool projection = EnvSet("ZEB_SECTION_PROJECTION");
  if (!projection) {
    model_->Compute();
    model_->GetResult(specId_, &out.count, &out.products, &out.indices, nullptr, &out.modes,
                      nullptr, &out.coordinates, &out.pointCounts, &out.polylineCounts,
                      &out.lengths, &out.closedCounts, 3, 0, &out.second, &out.secondCounts);
  } else {
    // A second set of paths is needed because the output takes ownership of its products, while
    // the first set stays with its own holder.
    PathArray again;
    GetProductRepPaths(again.count, again.paths);
    std::unique_ptr<NUVMathAxis> axis(plane->GetPosition());
    NUVOrvSectionServices::ComputeProjectionFor3DCom(again.count, again.paths, axis.get(),
                                                     &out.coordinates, &out.pointCounts,
                                                     &out.polylineCounts);
    // The products of the output are those paths, in the same order.
    out.count = again.count;
    out.products = again.paths;
    // Without this both holders would delete the same paths at the end of the build.
    again.paths = nullptr;
    again.count = 0;
  }

  // The result feature, made on the first build.
  NUVBaseUnknown_var resultFeature;
  NUVISpecAttrAccess_var attr(GetImpl());
  const NUVSpecAttrKey* key = NUVKeySetNUVSiMuStUpDocument::GetKeySECTIONPLANESectionResult();
  if (attr && key) {
    attr->GetLink(key, resultFeature);
    if (!resultFeature) {
      if (NUVISiSectionResultFactory_var factory{GetImpl()}) {
        NUVISpecObject_var made = factory->CreateSectionResult(
            NUVUnicodeString(), NUVBaseUnknown_var(GetImpl()), nullptr);
        // A new feature is filled only once it is linked to the plane, so a failed link leaves
        // nothing to fill.
        if (made && SUCCEEDED(attr->SetLink(key, made->GetImpl())))
          resultFeature = NUVBaseUnknown_var(made->GetImpl());
      }
    }
  }

  if (resultFeature) {
    if (NUVISiSectionResult_var result{resultFeature.get()}) {
      // Has to come before AllocateContours, because it is meant for a result that holds no
      // contours yet.
      if (result->GetNbContours() == 0)
        result->ReplaceInterferences(NUVListValNUVISpecObject_var(),
                                     buildMode_ == 10 || buildMode_ == 20 ? buildMode_ : 0);
      if (!out.coordinates || !out.pointCounts || !out.polylineCounts) {
        result->ClearContours();
      } else {
        const bool seconds = out.second && out.secondCounts;
        // A record is kept if it has usable polylines or at least one second point. Zero polylines
        // and no second points drop it.
        auto valid = [&](int i) {
          return (out.coordinates[i] && out.pointCounts[i] && out.polylineCounts[i] != 0 &&
                  CoordinateCount(out.pointCounts[i], out.polylineCounts[i]) >= 0) ||
                 (seconds && out.secondCounts[i] > 0 && out.second[i]);
        };
        // Counting first gives the exact number to allocate. The filling loop applies the same
        // test, so r stays below that number.
        int records = 0;
        for (int i = 0; i < out.count; ++i) records += valid(i) ? 1 : 0;
        result->AllocateContours(records);
        if (!projection) plane->SetInterfMode(out.modes, out.modes ? out.count : 0);
        // The identifier is -1 only for a slice or box with 3D cut on; a plain plane gets 1 even
        // with 3D cut on.
        const int identifier = cut3D != 0 && style >= 2 ? -1 : 1;
        NUVRawCollint colours;
        int r = 0;
        // i walks the computed records and r the stored ones: if only 0 and 2 of three are valid,
        // they are stored at 0 and 1.
        for (int i = 0; i < out.count; ++i) {
          if (!valid(i)) continue;
          NUVRepPath* path = out.products ? out.products[i] : nullptr;
          int red, green, blue;
          ProductColour(path, red, green, blue);
          // Three entries per stored record, in the order of r. They are added before SetContour,
          // so a refused record still keeps its place in the list.
          colours.Append(red), colours.Append(green), colours.Append(blue);
          const bool lines = out.coordinates[i] && out.pointCounts[i];
          const long long coords =
              lines ? CoordinateCount(out.pointCounts[i], out.polylineCounts[i]) : 0;
          double* points = seconds ? out.second[i] : nullptr;
          const int pointCount = seconds && points ? out.secondCounts[i] : 0;
          if (SUCCEEDED(result->SetContour(
                  r, identifier, path, lines ? out.coordinates[i] : nullptr,
                  int(coords > 0 ? coords : 0), lines ? out.pointCounts[i] : nullptr,
                  lines ? out.polylineCounts[i] : 0, red, green, blue, RecordKind(path), points,
                  pointCount))) {
            // The record owns them now.
            if (out.products) out.products[i] = nullptr;
            // Only a successful SetContour takes the arrays. After a failure they stay in the
            // output and are freed with it.
            if (lines) out.coordinates[i] = nullptr, out.pointCounts[i] = nullptr;
            if (points) out.second[i] = nullptr;
          }
          ++r;
        }
        result->SetPartColorFor2DFill(colours);
      }
      // Runs after both branches, so the box also follows contours that were just cleared.
      result->ComputeContoursBoundingBox();
    }
    if (NUVISpecObject_var spec{resultFeature.get()}) spec->Update();
  }
  ReleaseBuild();
  return 1;
}
