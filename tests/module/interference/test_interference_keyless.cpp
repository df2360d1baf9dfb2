// A document catalog whose interferences have no separate point lists: the key set hands out no
// key for them, and storing points must say so. A program of its own, because the key set keeps
// the keys it found for the whole process.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "NUVDocument.h"
#include "NUVDocumentServices.h"
#include "NUVIContainer.h"
#include "NUVISiInterference.h"
#include "NUVKeySetNUVSiMuStUpDocument.h"
#include "NUVOsmSUHandler.h"
#include "NUVSiLaInterference.h"
#include "NUVSiMuSpecServices.h"
#include "NUVSpecCatalog.h"

namespace {

using Keys = NUVKeySetNUVSiMuStUpDocument;

// The document catalog without the two lines of the separate points.
std::string CatalogWithoutPointLists() {
  std::ifstream in(std::string(NUV_SOURCE_DIR) + "/resources/startup/NUVSiMuStUpDocument.feat");
  std::stringstream out;
  for (std::string line; std::getline(in, line);)
    if (line.find("InterfCoordPoint") == std::string::npos &&
        line.find("InterfNbPoint") == std::string::npos)
      out << line << "\n";
  return out.str();
}

TEST(InterferenceWithoutPointLists, StoringPointsFails) {
  const std::string text = CatalogWithoutPointLists();
  ASSERT_NE(text.find("startup INTERFERENCE"), std::string::npos);
  ASSERT_EQ(NUVSpecCatalog::LoadText("NUVSiMuStUpDocument.feat", text.c_str()), S_OK);
  ASSERT_EQ(Keys::GetKeyINTERFERENCEInterfCoordPoint(), nullptr);
  ASSERT_NE(Keys::GetKeyINTERFERENCEInterfCoord(), nullptr);

  NUVDocument* doc = NUVDocument::Create("NUVProduct", "Keyless");
  ASSERT_NE(doc, nullptr);
  {
    NUVIContainer_var container = NUVSiMuFindContainers(doc, "", "contsectionplane", 1);
    ASSERT_TRUE(container);
    NUVISpecObject_var feature;
    ASSERT_EQ(NUVOsmSUHandler("INTERFERENCE", "", "NUVSiMuStUpDocument.feat")
                  .Instanciate(feature, container, "keyless"),
              S_OK);
    // The module's implementation answers for the feature (and links the module in).
    ASSERT_NE(NUVSiLaInterference::From(feature.get()), nullptr);
    NUVISiInterference_var interference(feature.get());
    ASSERT_TRUE(interference);
    double xyz[6] = {0, 0, 0, 1, 2, 3};
    double* sets[1] = {xyz};
    int counts[1] = {2};
    EXPECT_EQ(interference->SetPoints(1, sets, counts), E_FAIL);
  }
  NUVDocumentServices::Remove(doc);
}

}  // namespace
