/*
 * Builds small test documents, moves exchange files in and out of them, and edits exchange text
 * for the tests. Export and import go through real files: text is written to or read from a
 * numbered path in a per-process folder, and the caller gets the string or the result code. The
 * text helpers search for one named value and splice new content into a copy, so a valid export
 * can become a damaged one. Settings are written to the user folder and then reloaded.
 */
#include "exchange_fixture.h"

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "NUVDocumentServices.h"
#include "NUVISiSectionPlaneFactory.h"
#include "NUVSettingRepository.h"
#include "NUVVZXmlServices.h"

namespace exchange_test {

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::string TempPath(const std::string& name) {
  // The counter makes each call's path different within the process, and the process id in the
  // folder name keeps test programs running at the same time apart.
  static int n = 0;
  const std::string dir = testing::TempDir() + "nuv_exchange_" + std::to_string(getpid());
  std::filesystem::create_directories(dir);
  return dir + "/" + std::to_string(++n) + "_" + name;
}

std::unique_ptr<World> CubeWorld() {
  auto world = std::make_unique<World>();
  world->AddMesh("Cube", compute_test::Box({-50, -50, -50}, {50, 50, 50}));
  return world;
}

std::vector<NUVISiSectionPlane_var> Planes(World& world) {
  NUVISiSectionPlaneFactory_var factory(static_cast<NUVBaseUnknown*>(world.doc()));
  NUVListValNUVBaseUnknown_var planes;
  if (factory) factory->ListSectionPlanes(planes);
  std::vector<NUVISiSectionPlane_var> out;
  for (const auto& p : planes) out.emplace_back(p.get());
  return out;
}

std::string DocumentText(World& world) {
  static const std::string path = TempPath("state.nuvdoc");
  EXPECT_TRUE(SUCCEEDED(NUVDocumentServices::SaveAs(world.doc(), path.c_str())));
  return ReadText(path);
}

std::string ExportText(World& world, HRESULT* hr) {
  const std::string path = TempPath("export.vzxml");
  std::string error;
  const HRESULT r = NUVVZXmlExportDocument(world.doc(), path, error);
  // Without hr a failed export is reported here with the writer's message. With hr the code is
  // handed over unchecked, so the caller has to test it.
  if (hr)
    *hr = r;
  else
    EXPECT_EQ(r, S_OK) << error;
  return ReadText(path);
}

HRESULT ImportText(World& world, const std::string& text, std::string* error) {
  const std::string path = TempPath("import.vzxml");
  WriteText(path, text);
  NUVListValNUVBaseUnknown_var objects;
  std::string why;
  const HRESULT hr = NUVVZXmlImportFile(world.doc(), path, objects, why);
  if (error) *error = why;
  return hr;
}

namespace {
// Start and end of the text of value name.
bool FindValue(const std::string& exchange, const std::string& name, std::size_t& start,
               std::size_t& end) {
  const std::size_t at = exchange.find("name=\"" + name + "\"");
  if (at == std::string::npos) return false;
  const std::size_t close = exchange.find('>', at);
  if (close == std::string::npos) return false;
  // A self-closing element has no text, so both positions are set on its slash. WithValueText
  // recognises that slash as the sign that the element must be opened first.
  if (exchange[close - 1] == '/') {
    start = end = close - 1;
    return true;
  }
  start = close + 1;
  end = exchange.find("</value>", start);
  return end != std::string::npos;
}
}  // namespace

std::string WithValueText(const std::string& exchange, const std::string& name,
                          const std::string& text) {
  std::size_t start = 0, end = 0;
  EXPECT_TRUE(FindValue(exchange, name, start, end)) << name;
  if (!FindValue(exchange, name, start, end)) return exchange;
  // An element such as <value .../> becomes <value ...>text</value>: the two characters "/>" are
  // dropped and a closing tag is added. An empty but open element also has start == end, but there
  // the character is '<', so it takes the plain splice below.
  if (start == end && exchange[start] == '/')
    return exchange.substr(0, start) + ">" + text + "</value>" + exchange.substr(start + 2);
  return exchange.substr(0, start) + text + exchange.substr(end);
}

std::string ValueText(const std::string& exchange, const std::string& name) {
  std::size_t start = 0, end = 0;
  if (!FindValue(exchange, name, start, end)) return "<missing>";
  return exchange.substr(start, end - start);
}

std::string Replaced(const std::string& text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at == std::string::npos) return text;
  return text.substr(0, at) + to + text.substr(at + from.size());
}

NUVMathAxis Frame(const NUVMathPoint& origin, const NUVMathVector& normal) {
  NUVMathVector n = normal;
  n.Normalize();
  // The helper direction must not be nearly parallel to n, or the subtraction below would leave
  // almost nothing to normalise. For the normal (1, 0, 0) the Y axis is taken, giving u = (0, 1,
  // 0) and n x u = (0, 0, 1).
  const NUVMathVector ref = std::abs(n.x) < 0.9 ? NUVMathVector(1, 0, 0) : NUVMathVector(0, 1, 0);
  NUVMathVector u = ref - n * ref.Dot(n);
  u.Normalize();
  return NUVMathAxis(origin, u, n.Cross(u), n);
}

void WriteSettings(const char* repository, const std::string& content) {
  const char* dir = std::getenv("NUV_SETTINGS_DIR");
  ASSERT_NE(dir, nullptr);
  std::ofstream(std::string(dir) + "/" + repository + ".toml", std::ios::trunc) << content;
  // Reloading makes a repository that already exists in memory take up the new file content.
  if (NUVSettingRepository* r = NUVSettingRepository::GetRepository(repository, 1, 1)) r->Reload();
}

}  // namespace exchange_test
