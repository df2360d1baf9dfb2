/*
 * Presents the container as a tree node with a name and its listed section results. IsListedResult
 * is the one filter behind both GetChildren and the visibility condition, so a change to it
 * affects the children and the node's visibility together.
 */
#include "NUVSiLaSectionCont_NavigateObject.h"

#include <string_view>

#include "NUVIContainer.h"
#include "NUVISiSectionResult.h"
#include "NUVMsgCatalog.h"

NUVOrvImplementClass(NUVSiLaSectionCont_NavigateObject, CodeExtension, NUVBaseUnknown,
                     "contsectionplane");
NUVOrvTIERow(NUVIAlias, NUVSiLaSectionCont_NavigateObject);
NUVOrvTIERow(NUVINavigateObject, NUVSiLaSectionCont_NavigateObject);
NUVOrvTIERow(NUVINavigateObjectPPR, NUVSiLaSectionCont_NavigateObject);

namespace {
// The type name must match exactly, and a result that lacks the section-result interface is not
// listed.
bool IsListedResult(NUVBaseUnknown* member) {
  if (!member || std::string_view(member->IsA()) != "SECTION_RESULT") return false;
  NUVISiSectionResult_var result(member);
  return result && result->GetName() != "FreeSpace";
}
}  // namespace

NUVUnicodeString NUVSiLaSectionCont_NavigateObject::GetAlias() {
  NUVMsgCatalog catalog;
  catalog.LoadMsgCatalog("NUVSiMuTypes");
  const char* type = IsA();
  if (std::string_view(type) == "contsectionplane")
    return catalog.GetCatalogMsg("SECTIONPLANE.TypeName");
  return NUVUnicodeString(type);
}

// The list is newly allocated and holds just the alias, so it follows the catalog text.
NUVListValNUVUnicodeString* NUVSiLaSectionCont_NavigateObject::GetIdentificators() {
  auto* list = new NUVListValNUVUnicodeString();
  list->Append(GetAlias());
  return list;
}

NUVListValNUVBaseUnknown_var* NUVSiLaSectionCont_NavigateObject::GetChildren() {
  NUVIContainer_var container(GetImpl());
  if (!container) return nullptr;
  NUVListValNUVBaseUnknown_var members;
  container->ListMembers(members, "NUVINavigateObject");
  NUVListValNUVBaseUnknown_var* children = nullptr;
  for (const auto& m : members) {
    if (!IsListedResult(m.get())) continue;
    // The list is allocated at the first listed result, so a container without one returns null
    // and not an empty list.
    if (!children) children = new NUVListValNUVBaseUnknown_var();
    NUVINavigateObject_var node(m.get());
    children->Append(NUVBaseUnknown_var(node.get()));
  }
  return children;
}

// The search stops at the first match. It runs over "NUVISpecObject" members, whereas GetChildren
// asks for "NUVINavigateObject".
extern "C" int NUVSiLaSectionCont_Cond_Visible(NUVBaseUnknown* object) {
  NUVIContainer_var container(object);
  if (!container) return 0;
  NUVListValNUVBaseUnknown_var members;
  container->ListMembers(members, "NUVISpecObject");
  for (const auto& m : members)
    if (IsListedResult(m.get())) return 1;
  return 0;
}
