/*
 * Supplies what the writers and readers of section blocks share, along with the import manager's
 * entry table, the export setting and an error text kept per thread. On the writing side the
 * services narrow the manager interface to the concrete export manager and let it keep the nodes;
 * a name is made unique among those already used under its father before a node is built and
 * registered. On the reading side attributes and values are taken from an element, visual
 * properties are parsed in full before they are applied, and created objects are registered with
 * the import manager. That registration is what an import returns to its caller, or removes after
 * a failure.
 */
#include "NUVVZXmlServices.h"

#include <algorithm>
#include <set>

#include "NUVDocument.h"
#include "NUVIContainer.h"
#include "NUVILinkableObject.h"
#include "NUVISpecObject.h"
#include "NUVSettingRepository.h"

NUVImplementInterface(NUVIVZXmlImportManager, NUVBaseUnknown)
    NUVImplementInterface(NUVIVZXmlUnstream, NUVBaseUnknown)
        NUVImplementInterface(NUVIVZXmlExportSettingAtt, NUVBaseUnknown)
            NUVImplementInterface(NUVIZEBDBIntegration, NUVBaseUnknown)
                NUVImplementHostClass(NUVExtIVZXmlUnstream, NUVBaseUnknown)

    // ---- Import manager
    // ------------------------------------------------------------------------------

    HRESULT NUVVZXmlImportManager::GetEntry(const char* name, unsigned number,
                                            NUVBaseUnknown_var& out) {
  // A null name is looked up as the empty name. The out parameter keeps its former content when
  // nothing is found.
  auto it = entries_.find({name ? name : "", number});
  if (it == entries_.end()) return E_FAIL;
  out = it->second;
  return S_OK;
}

int NUVVZXmlImportManager::HasEntry(const char* name, unsigned number) {
  return entries_.count({name ? name : "", number}) ? 1 : 0;
}

// A second call with the same name and number replaces the first entry. A null object is stored
// too: HasEntry then reports 1 and GetEntry succeeds with an empty pointer, so callers who store
// null must test what they get back.
HRESULT NUVVZXmlImportManager::SetEntry(const char* name, unsigned number, NUVBaseUnknown* object) {
  if (!name) return E_INVALIDARG;
  entries_[{name, number}] = NUVBaseUnknown_var(object);
  return S_OK;
}

// ---- Export settings ----------------------------------------------------------------------------

namespace {
class ExportSettings : public NUVIVZXmlExportSettingAtt {
 public:
  // Without a repository or a stored setting the answer is 1 with success. A setting that cannot
  // be read, or is neither 0 nor 1, gives E_FAIL and leaves the argument as it was; the export
  // then falls back to 1 itself.
  HRESULT GetExportSections(int& on) override {
    NUVSettingRepository* repository = NUVSettingRepository::GetRepository("VZXmlExport", 1, 0);
    if (!repository || !repository->HasSetting("ExportSections")) {
      on = 1;
      return S_OK;
    }
    int v = 1;
    if (repository->ReadSetting("ExportSections", &v, 1) != 1 || (v != 0 && v != 1)) return E_FAIL;
    on = v;
    return S_OK;
  }

 protected:
  // Being protected, it keeps outside code from deleting the object or placing it on the stack;
  // its life is ruled by the smart pointer that adopts it.
  ~ExportSettings() override = default;
};

// One text per thread: a reader sees what was last set on its own thread, and a message stays
// until the next set call replaces it.
thread_local std::string dbError;
}  // namespace

NUVIVZXmlExportSettingAtt_var NUVInstantiateExportSettings() {
  return NUVIVZXmlExportSettingAtt_var::Adopt(new ExportSettings());
}

void NUVZEBDBIntegrationSetError(const std::string& error) {
  dbError = error;
}
std::string NUVZEBDBIntegrationGetError() {
  return dbError;
}

DOM_Document DOM_Document::createDocument() {
  DOM_Document d;
  d.root_ = std::make_shared<NUVLightXmlElement>();
  return d;
}

// ---- Section blocks: writing
// ---------------------------------------------------------------------

namespace {
// Gives null both for a null manager and for another implementation of the interface, so one test
// in each caller covers the two cases.
NUVVZXmlExportManager* Concrete(NUVIVZXmlExportManager* manager) {
  return dynamic_cast<NUVVZXmlExportManager*>(manager);
}

// A closed document counts as none, so callers need no open test of their own.
NUVDocument* DocumentOf(NUVBaseUnknown* object) {
  NUVILinkableObject_var linkable(object);
  NUVDocument* doc = linkable ? linkable->GetDocument() : nullptr;
  return doc && doc->IsOpen() ? doc : nullptr;
}
}  // namespace

HRESULT NUVZEBVZXmlServices::Ph2_Stream_GetFathers(NUVIVZXmlExportManager* manager,
                                                   NUVBaseUnknown* object,
                                                   NUVListValNUVBaseUnknown_var& out) {
  NUVVZXmlExportManager* m = Concrete(manager);
  if (!m || !object) return E_INVALIDARG;
  // Emptied after the argument check, so a call refused with E_INVALIDARG leaves the caller's list
  // unchanged.
  out.RemoveAll();
  return m->GetFathersOf(object, out);
}

HRESULT NUVVZXmlExportManager::GetFathersOf(NUVBaseUnknown* object,
                                            NUVListValNUVBaseUnknown_var& out) {
  NUVDocument* doc = DocumentOf(object);
  if (!doc) return E_FAIL;
  // An object of another document than the one being exported is no error: the call succeeds and
  // adds no father. Callers have to look at the list, not just at the result code.
  if (GetDocument() && GetDocument() != doc) return S_OK;
  out.Append(NUVBaseUnknown_var(static_cast<NUVILinkableObject*>(doc)));
  return S_OK;
}

// Makes the name unique among those under the father by adding a number from 2 upwards. With
// Section and Section_2 in use, Section becomes Section_3; an empty name starts from Section. The
// number is added to the original name each time, so suffixes do not pile up.
HRESULT NUVZEBVZXmlServices::Ph2_Stream_CheckName(NUVIVZXmlExportManager* manager,
                                                  NUVBaseUnknown* father, NUVString& name, void*) {
  NUVVZXmlExportManager* m = Concrete(manager);
  if (!m) return E_INVALIDARG;
  const std::vector<std::string> used = m->NamesUnder(father);
  const std::string base = name.IsEmpty() ? std::string("Section") : name.str();
  std::string candidate = base;
  for (int n = 2; std::find(used.begin(), used.end(), candidate) != used.end(); ++n)
    candidate = base + "_" + std::to_string(n);
  name = NUVString(candidate);
  return S_OK;
}

HRESULT NUVZEBVZXmlServices::Ph2_Stream_CreateFeatureNode(NUVIVZXmlExportManager* manager,
                                                          const NUVString& name, const char* techno,
                                                          NUVLightXmlElement*& element,
                                                          NUVString& identifier) {
  NUVVZXmlExportManager* m = Concrete(manager);
  // Cleared before the arguments are checked, so a refused call cannot leave an old node pointer
  // with the caller.
  element = nullptr;
  if (!m || !techno || !*techno) return E_INVALIDARG;
  std::string id;
  element = m->NewNode(name.str(), techno, id);
  identifier = NUVString(id);
  return element ? S_OK : E_FAIL;
}

HRESULT NUVZEBVZXmlServices::Ph2_Stream_Register(NUVIVZXmlExportManager* manager,
                                                 NUVBaseUnknown* object, NUVBaseUnknown* father,
                                                 NUVLightXmlElement* element, const NUVString&,
                                                 void*) {
  NUVVZXmlExportManager* m = Concrete(manager);
  if (!m) return E_INVALIDARG;
  return m->RegisterNode(object, father, element);
}

int NUVZEBVZXmlServices::Ph2_Stream_IsRegistered(NUVIVZXmlExportManager* manager,
                                                 NUVBaseUnknown* object, NUVBaseUnknown* father) {
  NUVVZXmlExportManager* m = Concrete(manager);
  return m && m->IsRegistered(object, father) ? 1 : 0;
}

// Asks for each property type on each of the geometry numbers 0 to 3 and writes those that are
// present. An object without any still yields an empty node and success, while one that has no
// visual property interface gives E_FAIL and leaves the output untouched.
HRESULT NUVZEBVZXmlServices::Ph2_Stream_CreateFeatureVisPropertiesNode(
    NUVIVZXmlExportManager*, NUVBaseUnknown* object, std::unique_ptr<NUVLightXmlElement>& out) {
  NUVIVisProperties_var props(object);
  if (!props) return E_FAIL;
  auto node = std::make_unique<NUVLightXmlElement>("visProperties");
  for (int geom = 0; geom <= 3; ++geom)
    for (int type = 0; type < NUVVisPropertyTypeCount; ++type) {
      NUVVisPropertiesValues values;
      // A successful call is not enough: the values must also hold the type asked for, or a
      // default number would be written as if it had been set.
      if (FAILED(props->GetPropertiesAtt(values, type, geom)) || !values.Has(type)) continue;
      std::string text;
      // Colour is the one type with three numbers, so red is written as 255 0 0; the others write
      // a single number. ReadVisProperties expects the same counts.
      if (type == NUVPropertyColor) {
        int r = 0, g = 0, b = 0;
        values.GetColor(r, g, b);
        text = std::to_string(r) + " " + std::to_string(g) + " " + std::to_string(b);
      } else {
        int v = 0;
        values.GetValue(type, v);
        text = std::to_string(v);
      }
      NUVLightXmlElement* p = node->AddChild("property");
      p->SetAttribute("geometry", std::to_string(geom));
      p->SetAttribute("type", std::to_string(type));
      p->SetAttribute("values", text);
      // Left out when zero, which matches the default of 0 that ReadVisProperties uses for a
      // missing attribute.
      if (values.GetInheritance(type))
        p->SetAttribute("inheritance", std::to_string(values.GetInheritance(type)));
    }
  out = std::move(node);
  return S_OK;
}

// ---- Section blocks: reading
// ---------------------------------------------------------------------

HRESULT NUVZEBVZXmlServices::Ph2_Unstream_GetPLV(NUVIVZXmlImportManager*, NUVBaseUnknown* target,
                                                 NUVBaseUnknown_var& out) {
  if (!target) return E_INVALIDARG;
  // The target may be any linkable object of an open document; the result is that document's
  // compound container, and E_FAIL if it has none.
  NUVDocument* doc = DocumentOf(target);
  if (!doc || !doc->GetCompoundContainer()) return E_FAIL;
  out = NUVBaseUnknown_var(doc->GetCompoundContainer());
  return S_OK;
}

// Missing attributes come back as empty strings with success, so a caller that needs one of them
// must test it for being empty.
HRESULT NUVZEBVZXmlServices::Ph2_Unstream_GetFeatureInfo(NUVIVZXmlImportManager*,
                                                         const NUVLightXmlElementItf* element,
                                                         NUVString& techno, NUVString& name,
                                                         NUVString& identifier) {
  if (!element) return E_INVALIDARG;
  techno = NUVString(element->GetAttributeOr("techno", ""));
  name = NUVString(element->GetAttributeOr("name", ""));
  identifier = NUVString(element->GetAttributeOr("id", ""));
  return S_OK;
}

// Returns the raw text of the first value with this name; turning it into a number is left to the
// caller. The codes tell the cases apart: E_FAIL when there is no such value, E_INVALIDARG when it
// exists with another type.
HRESULT NUVZEBVZXmlServices::R205_Unstream_GetNamedFeatureAttributeInfo(
    NUVIVZXmlImportManager*, NUVBaseUnknown*, const NUVLightXmlElementItf* element,
    const char* name, const char* type, NUVString& text) {
  if (!element || !name || !type) return E_INVALIDARG;
  for (std::size_t i = 0; i < element->GetChildCount(); ++i) {
    const NUVLightXmlElementItf* v = element->GetChild(i);
    if (!v || v->GetName() != "value" || v->GetAttributeOr("name", "") != name) continue;
    const std::string t = v->GetAttributeOr("type", "");
    // There is no octet type in the file: an octet is stored as an integer, so that type is
    // accepted in its place. Its range is not checked here.
    if (std::string(type) == "octet" ? t != "integer" : t != type) return E_INVALIDARG;
    text = NUVString(v->GetText());
    return S_OK;
  }
  return E_FAIL;
}

namespace {
// One parsed property: three values for a colour, one for any other type. ReadVisProperties
// guarantees these counts, and the code that applies them indexes the values without a further
// test.
struct VisProperty {
  int geom = 0, type = 0, inheritance = 0;
  std::vector<long long> values;
};

bool ReadVisProperties(const NUVLightXmlElementItf* element, std::vector<VisProperty>& out,
                       std::string& error) {
  out.clear();
  const NUVLightXmlElementItf* node = element ? element->FindChild("visProperties") : nullptr;
  // No node means that no properties were given, which is valid and leaves the list empty.
  if (!node) return true;
  // Pairs of geometry and type already met. The same type may occur on several geometries, but
  // twice on one geometry would make the result depend on the order in the file.
  std::set<std::pair<int, int>> seen;
  for (std::size_t i = 0; i < node->GetChildCount(); ++i) {
    const NUVLightXmlElementItf* p = node->GetChild(i);
    if (!p || p->GetName() != "property") {
      error = "visProperties: unexpected element <" + (p ? p->GetName() : std::string()) + ">";
      return false;
    }
    long long geom = 0, type = 0, inheritance = 0;
    std::string why;
    if (!nuv::lightxml::ParseInt(p->GetAttributeOr("geometry", ""), 0, 3, geom, why) ||
        !nuv::lightxml::ParseInt(p->GetAttributeOr("type", ""), 0, NUVVisPropertyTypeCount - 1,
                                 type, why) ||
        !nuv::lightxml::ParseInt(p->GetAttributeOr("inheritance", "0"), 0, 1, inheritance, why)) {
      error = "visProperties: " + why;
      return false;
    }
    VisProperty vp;
    vp.geom = int(geom);
    vp.type = int(type);
    vp.inheritance = int(inheritance);
    // Show is a switch and takes 0 or 1; the other types take 0 to 255.
    const long long hi = type == NUVPropertyShow ? 1 : 255;
    if (!nuv::lightxml::ParseInts(p->GetAttributeOr("values", ""), 3, 0, hi, vp.values, why)) {
      error = "visProperties: property " + std::to_string(type) + ": " + why;
      return false;
    }
    // The parser above limits the list to three numbers at most; this asks for the exact count. A
    // colour given as 10 20 passes the first test and is refused here, since it needs 3.
    const std::size_t want = type == NUVPropertyColor ? 3 : 1;
    if (vp.values.size() != want) {
      error = "visProperties: property " + std::to_string(type) + " needs " + std::to_string(want) +
              " values";
      return false;
    }
    if (!seen.insert({vp.geom, vp.type}).second) {
      error = "visProperties: property " + std::to_string(type) + " of geometry " +
              std::to_string(geom) + " given twice";
      return false;
    }
    out.push_back(std::move(vp));
  }
  return true;
}
}  // namespace

// Runs the same parser as the applying method and drops the result, so a node that passes here is
// also accepted there. It needs no object, which suits a pass that creates nothing.
bool NUVZEBVZXmlServices::R205_Unstream_CheckFeatureVisProperties(
    const NUVLightXmlElementItf* element, std::string& error) {
  std::vector<VisProperty> props;
  return ReadVisProperties(element, props, error);
}

HRESULT NUVZEBVZXmlServices::R205_Unstream_GetFeatureVisProperties(
    NUVIVZXmlImportManager* manager, NUVBaseUnknown*, const NUVLightXmlElementItf* element,
    NUVBaseUnknown* object, void*, int) {
  std::vector<VisProperty> props;
  std::string error;
  // The whole node is parsed before the first property is set, so a bad entry at its end leaves
  // the object unchanged. The message goes to the manager, where the import picks it up with
  // GetError.
  if (!ReadVisProperties(element, props, error)) {
    if (manager) manager->SetError(error);
    return E_FAIL;
  }
  NUVIVisProperties_var target(object);
  if (!target) return E_FAIL;
  // Each property gets its own values object holding nothing else, so one call sets one type on
  // one geometry.
  for (const VisProperty& p : props) {
    NUVVisPropertiesValues values;
    if (p.type == NUVPropertyColor)
      values.SetColor(unsigned(p.values[0]), unsigned(p.values[1]), unsigned(p.values[2]),
                      p.inheritance);
    else
      values.SetValue(p.type, int(p.values[0]), p.inheritance);
    target->SetPropertiesAtt(values, p.type, p.geom);
  }
  return S_OK;
}

// Makes the name unique among members of the same container and the same type. With Cut and Cut_2
// taken by others of its type, Cut becomes Cut_3. An empty name, or an object without a container,
// is left alone with success.
HRESULT NUVZEBVZXmlServices::CheckNameForUnstream(NUVBaseUnknown*, NUVBaseUnknown* object,
                                                  NUVString& name) {
  NUVISpecObject_var spec(object);
  NUVIContainer_var container = spec ? spec->GetFeatContainer() : nullptr;
  if (!container || name.IsEmpty()) return S_OK;
  std::set<std::string> used;
  NUVListValNUVBaseUnknown_var members;
  container->ListMembers(members, "NUVISpecObject");
  for (const auto& m : members) {
    // The object itself is skipped, or its present name would count as taken and it would be
    // renamed for no reason.
    if (!m || NUVIsSameObject(m.get(), object)) continue;
    NUVISpecObject_var other(m.get());
    if (other && std::string(other->GetType()) == spec->GetType())
      used.insert(other->GetName().str());
  }
  std::string candidate = name.str();
  for (int n = 2; used.count(candidate); ++n) candidate = name.str() + "_" + std::to_string(n);
  name = NUVString(candidate);
  return S_OK;
}

// Objects are to be registered in the order they are created, as a failed import removes them in
// reverse. One that is not registered is neither returned by the import nor removed after a
// failure. The element is tested for null and not otherwise used.
HRESULT NUVZEBVZXmlServices::Ph2_Unstream_Register(NUVIVZXmlImportManager* manager,
                                                   const NUVLightXmlElementItf* element,
                                                   NUVBaseUnknown* object, NUVBaseUnknown*) {
  auto* m = dynamic_cast<NUVVZXmlImportManager*>(manager);
  if (!m || !element || !object) return E_INVALIDARG;
  m->AddRegistered(object);
  return S_OK;
}
