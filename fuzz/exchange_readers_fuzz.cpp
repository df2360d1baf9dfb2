// libFuzzer target of the exchange readers: an input is read as an exchange file (both
// generations of section data) or, when its document element is not "vzxml", as a plane
// definition through the section container. Every read goes into one document holding a cube;
// the planes a read makes are removed again, so inputs do not pile up.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "LifeCycleObject.h"
#include "NUVDocument.h"
#include "NUVILinkableObject.h"
#include "NUVISiSectionPlaneFactory.h"
#include "NUVProductLoader.h"
#include "NUVSiMuSpecServices.h"
#include "NUVVZXmlServices.h"
#include "nuv/import/Model.h"

namespace {

NUVDocument* doc = nullptr;
std::string scratch;

void MakeDocument() {
  doc = NUVDocument::Create("NUVProduct", "fuzz");
  nuv::import::Assembly a;
  a.nodes.resize(1);
  a.root = 0;
  a.nodes[0].name = a.nodes[0].productName = "Cube";
  a.nodes[0].rep = 0;
  nuv::import::MeshData mesh;
  for (int k = 0; k < 8; ++k) {
    mesh.positions.push_back(k & 1 ? 50 : -50);
    mesh.positions.push_back(k & 2 ? 50 : -50);
    mesh.positions.push_back(k & 4 ? 50 : -50);
  }
  const std::uint32_t q[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                 {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  for (const auto& f : q)
    mesh.triangles.insert(mesh.triangles.end(), {f[0], f[1], f[2], f[0], f[2], f[3]});
  nuv::import::Representation rep;
  rep.name = "Cube";
  rep.data = mesh;
  a.reps.push_back(rep);
  NUVAddProducts(doc, a);
}

void RemovePlanes() {
  NUVISiSectionPlaneFactory_var factory(static_cast<NUVILinkableObject*>(doc));
  NUVListValNUVBaseUnknown_var planes;
  if (factory) factory->ListSectionPlanes(planes);
  for (const auto& p : planes)
    if (LifeCycleObject_var life{p.get()}) life->remove(0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const std::string dir =
      (std::filesystem::temp_directory_path() / ("nuv_fuzz_" + std::to_string(getpid()))).string();
  std::filesystem::create_directories(dir + "/settings");
  setenv("NUV_SETTINGS_DIR", (dir + "/settings").c_str(), 1);
  setenv("NUV_RESOURCES", NUV_SOURCE_DIR "/resources", 0);
  scratch = dir + "/input.xml";
  MakeDocument();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  NUVLightXmlElement root;
  std::string error;
  if (!NUVLightXmlParser::Parse(text, root, error)) return 0;
  if (root.GetName() == "vzxml") {
    NUVListValNUVBaseUnknown_var objects;
    NUVVZXmlImportElement(doc, root, objects, error);
  } else {
    std::ofstream(scratch, std::ios::binary | std::ios::trunc) << text;
    NUVIContainer_var container;
    NUVSiMuFindElseCreateContainer(container, static_cast<NUVILinkableObject*>(doc),
                                   "contsectionplane", 1);
    if (NUVIZEBDBIntegration_var db{container.get()}) db->ImportFile(NUVString(scratch));
  }
  RemovePlanes();
  return 0;
}
