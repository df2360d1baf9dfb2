// Exchange files: writing a document's blocks and reading a file's elements with their readers.
#include <string>

#include "LifeCycleObject.h"
#include "NUVDocument.h"
#include "NUVILinkableObject.h"
#include "NUVISpecObject.h"
#include "NUVVZXmlServices.h"

namespace {
// The cast to unsigned shows a negative code as eight hex digits, so -1 becomes 0xffffffff; with
// prefix and terminator that takes 11 of the 16 bytes.
std::string Hex(HRESULT hr) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08x", unsigned(hr));
  return buf;
}

std::string NameOf(NUVBaseUnknown* object) {
  NUVISpecObject_var spec(object);
  return spec ? spec->GetName().str() : std::string("an object");
}

// Builds the prefix of the import messages. The index counts from 0 but is shown from 1, and an
// absent attribute is left out: index 0 of a component with type NUVNull and no name reads as
// element 1 with the type alone.
std::string Describe(const NUVLightXmlElementItf& e, std::size_t index) {
  std::string d = "element " + std::to_string(index + 1) + " <" + e.GetName();
  std::string v;
  if (e.GetAttribute("techno", v)) d += " techno=\"" + v + "\"";
  if (e.GetAttribute("type", v)) d += " type=\"" + v + "\"";
  if (e.GetAttribute("name", v)) d += " name=\"" + v + "\"";
  return d + ">";
}
}  // namespace

// The caller's holder keeps the created object alive next to the returned interface. A null result
// means that no reader could be had for this type, so test it before use.
NUVIVZXmlUnstream_var NUVVZXmlFindReader(const std::string& lateType, NUVBaseUnknown_var& holder) {
  holder = NUVBaseUnknown_var::Adopt(NUVVZXmlNewTypeObject(lateType.c_str()));
  return NUVIVZXmlUnstream_var(holder.get());
}

HRESULT NUVVZXmlExportDocument(NUVDocument* document, const std::string& path, std::string& error) {
  if (!document || !document->IsOpen()) {
    error = "no open document to write";
    return E_INVALIDARG;
  }
  // Stays 1 when there is no settings object or its value cannot be read, which makes a failing
  // component stop the export.
  int sections = 1;
  if (NUVIVZXmlExportSettingAtt_var settings = NUVInstantiateExportSettings())
    if (FAILED(settings->GetExportSections(sections))) sections = 1;
  auto manager = NUVVar<NUVVZXmlExportManager>::Adopt(new NUVVZXmlExportManager(document));
  NUVListValNUVBaseUnknown_var containers;
  document->ListContainers(containers);
  // A container's writer hands its members to the manager and reports nothing of its own.
  for (const auto& c : containers)
    if (NUVIVZXmlStream_var stream{c.get()}) stream->DeclareComponents(manager.get());
  // Runs by index and asks for the size on each round, because DeclareComponents gets the manager
  // and may lengthen the list being walked; an iterator could be invalidated by that. For the same
  // reason the component is held in a variable of its own.
  for (std::size_t i = 0; i < manager->GetDeclaredComponents().size(); ++i) {
    NUVBaseUnknown_var component = manager->GetDeclaredComponents()[i];
    NUVIVZXmlStream_var stream(component.get());
    if (!stream) continue;
    const HRESULT hr = stream->DeclareComponents(manager.get());
    // With the setting at 0 a failing component is passed over and the remaining ones are still
    // declared.
    if (FAILED(hr) && sections) {
      error = "cannot write " + NameOf(component.get()) + " (" + Hex(hr) + ")";
      return hr;
    }
  }
  // The file is written after the last component has been declared, so an earlier error return
  // leaves the path untouched.
  if (!NUVLightXmlParser::WriteFile(manager->BuildDocument(), path, error)) return E_FAIL;
  return S_OK;
}

namespace {
// The late type of the reader of an element of the exchange document; empty with a message.
std::string ReaderType(const NUVLightXmlElementItf& e, std::string& error) {
  // The error text doubles as the failure flag, so it must be empty on entry; the import passes a
  // fresh string for each element. A component of type NUVNull gives VZXMLNUVNull.
  std::string v;
  if (e.GetName() == "feature") {
    if (!e.GetAttribute("techno", v) || v.empty()) error = "a feature node without techno";
    return error.empty() ? "VZXMLPH2_" + v : std::string();
  }
  if (e.GetName() == "component") {
    if (!e.GetAttribute("type", v) || v.empty()) error = "a component without type";
    return error.empty() ? "VZXML" + v : std::string();
  }
  error = "unexpected element <" + e.GetName() + ">";
  return std::string();
}

// Takes back what a failed import created, last object first, so that later objects go before the
// earlier ones they may build on.
void Remove(const std::vector<NUVBaseUnknown_var>& objects) {
  for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
    NUVISpecObject_var spec(it->get());
    if (!spec || !spec->GetFather()) continue;  // already gone with another
    if (LifeCycleObject_var life{it->get()}) life->remove(0);
  }
}
}  // namespace

// Reads in two passes over the same elements: the first with check 1, the second with check 0. A
// refusal in the first pass ends the import before the second begins. The object list is emptied
// at the start and filled after the second pass has succeeded, so it is empty on each error
// return.
HRESULT NUVVZXmlImportElement(NUVDocument* document, const NUVLightXmlElementItf& root,
                              NUVListValNUVBaseUnknown_var& objects, std::string& error) {
  objects.RemoveAll();
  if (!document || !document->IsOpen()) {
    error = "no open document to read into";
    return E_INVALIDARG;
  }
  if (root.GetName() != "vzxml") {
    error = "not an exchange file (document element <" + root.GetName() + ">)";
    return E_FAIL;
  }
  if (root.GetAttributeOr("format", "") != "1") {
    error = "unknown exchange format \"" + root.GetAttributeOr("format", "") + "\"";
    return E_FAIL;
  }
  // All reader types are worked out before a reader runs, so an unknown element at the end of the
  // file stops the import before the first one is read.
  std::vector<std::string> types;
  for (std::size_t i = 0; i < root.GetChildCount(); ++i) {
    std::string why;
    std::string t = ReaderType(*root.GetChild(i), why);
    if (t.empty()) {
      error = Describe(*root.GetChild(i), i) + ": " + why;
      return E_FAIL;
    }
    types.push_back(t);
  }
  NUVILinkableObject& receiving = *document;
  NUVBaseUnknown* target = &receiving;
  for (int check : {1, 0}) {
    // Each pass has its own manager, so entries and registered objects of the checking pass do not
    // reach the second.
    auto manager = NUVVar<NUVVZXmlImportManager>::Adopt(new NUVVZXmlImportManager(check));
    for (std::size_t i = 0; i < types.size(); ++i) {
      const NUVLightXmlElementItf& e = *root.GetChild(i);
      NUVBaseUnknown_var holder;
      NUVIVZXmlUnstream_var reader = NUVVZXmlFindReader(types[i], holder);
      if (!reader) {
        error = Describe(e, i) + ": no reader for " + types[i];
        return E_FAIL;
      }
      const HRESULT hr = reader->Unstream(&e, target, manager.get());
      if (FAILED(hr)) {
        const std::string why = manager->GetError();
        error = Describe(e, i) + ": " + (why.empty() ? "refused (" + Hex(hr) + ")" : why);
        // Objects are taken back in the second pass alone; the reader's own message, when it left
        // one, wins over the bare code.
        if (!check) Remove(manager->GetRegistered());
        return hr;
      }
    }
    if (!check)
      for (const auto& o : manager->GetRegistered()) objects.Append(o);
  }
  return S_OK;
}

// A parse error is passed on as the parser worded it; the path is put in front of import errors
// here.
HRESULT NUVVZXmlImportFile(NUVDocument* document, const std::string& path,
                           NUVListValNUVBaseUnknown_var& objects, std::string& error) {
  NUVLightXmlElement root;
  if (!NUVLightXmlParser::ParseFile(path, root, error)) return E_FAIL;
  const HRESULT hr = NUVVZXmlImportElement(document, root, objects, error);
  if (FAILED(hr)) error = path + ": " + error;
  return hr;
}
