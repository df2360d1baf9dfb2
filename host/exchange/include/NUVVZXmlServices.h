// Exchange-format ("VZXML") services: the import manager and the reader interface, the section
// block services of the review product, the named values of the product framework, the encoded
// first-generation data, the generators and translators of placements and visual properties, and
// the database-integration interface with its DOM handles. The on-disk form is in FORMAT.md.
//
// Every reading service is for outside input: numbers are checked (no "nan", "inf", out of range
// values or counts), and a refused value gives a message naming it.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "NUVBaseUnknown.h"
#include "NUVIVZXmlStream.h"
#include "NUVLightXml.h"
#include "NUVList.h"
#include "NUVMathAxis.h"
#include "NUVString.h"
#include "NUVVisProperties.h"

class NUVDocument;

// ---- Import
// --------------------------------------------------------------------------------------

// The import manager of one exchange-format read. Besides the services below it keeps objects
// under a name and a number for the time of the import.
NUVDeclareIID(NUVIVZXmlImportManager, "c1a7e2f0-6b3d-4a59-8e21-5d0f9b7c3a44");
class NUVIVZXmlImportManager : public virtual NUVBaseUnknown {
  // clang-format off
  NUVDeclareInterface(NUVIVZXmlImportManager)
  // clang-format on
 public:
  virtual HRESULT GetEntry(const char* name, unsigned number, NUVBaseUnknown_var& out) = 0;
  virtual int HasEntry(const char* name, unsigned number) = 0;
  virtual HRESULT SetEntry(const char* name, unsigned number, NUVBaseUnknown* object) = 0;
  // 1 during the first pass of an import: readers check their element and create nothing.
  virtual int IsCheckPass() = 0;
  // The reason of the last refusal, for the user.
  virtual void SetError(const std::string& error) = 0;
  virtual std::string GetError() = 0;
};
NUVDeclareVar(NUVIVZXmlImportManager);

class NUVVZXmlImportManager : public NUVIVZXmlImportManager {
 public:
  explicit NUVVZXmlImportManager(int checkPass = 0) : check_(checkPass) {}
  HRESULT GetEntry(const char* name, unsigned number, NUVBaseUnknown_var& out) override;
  int HasEntry(const char* name, unsigned number) override;
  HRESULT SetEntry(const char* name, unsigned number, NUVBaseUnknown* object) override;
  int IsCheckPass() override { return check_; }
  void SetError(const std::string& error) override { error_ = error; }
  std::string GetError() override { return error_; }
  // The objects registered by readers (Ph2_Unstream_Register), in order.
  const std::vector<NUVBaseUnknown_var>& GetRegistered() const { return registered_; }
  void AddRegistered(NUVBaseUnknown* object) { registered_.emplace_back(object); }

 protected:
  ~NUVVZXmlImportManager() override = default;

 private:
  int check_ = 0;
  std::string error_;
  std::map<std::pair<std::string, unsigned>, NUVBaseUnknown_var> entries_;
  std::vector<NUVBaseUnknown_var> registered_;
};

// What a reader of an exchange element answers.
NUVDeclareIID(NUVIVZXmlUnstream, "c1a7e2f0-6b3d-4a59-8e21-5d0f9b7c3a45");
class NUVIVZXmlUnstream : public virtual NUVBaseUnknown {
  // clang-format off
  NUVDeclareInterface(NUVIVZXmlUnstream)
  // clang-format on
 public:
  // Reads element into the document of target (the receiving document or one of its objects).
  virtual HRESULT Unstream(const NUVLightXmlElementItf* element, NUVBaseUnknown* target,
                           NUVIVZXmlImportManager* manager) = 0;
  virtual HRESULT UnstreamInto(const NUVLightXmlElementItf* element, NUVBaseUnknown* object,
                               NUVIVZXmlImportManager* manager) = 0;
  virtual HRESULT UnstreamTechnoRep(const NUVLightXmlElementItf* element, NUVBaseUnknown* object,
                                    NUVIVZXmlImportManager* manager) = 0;
};
NUVDeclareVar(NUVIVZXmlUnstream);

// Host base of readers: reads nothing (E_NOTIMPL) until a derived class does.
class NUVExtIVZXmlUnstream : public NUVIVZXmlUnstream {
  // clang-format off
  NUVDeclareClass
  // clang-format on
 public:
  HRESULT Unstream(const NUVLightXmlElementItf*, NUVBaseUnknown*,
                   NUVIVZXmlImportManager*) override {
    return E_NOTIMPL;
  }
  HRESULT UnstreamInto(const NUVLightXmlElementItf*, NUVBaseUnknown*,
                       NUVIVZXmlImportManager*) override {
    return E_NOTIMPL;
  }
  HRESULT UnstreamTechnoRep(const NUVLightXmlElementItf*, NUVBaseUnknown*,
                            NUVIVZXmlImportManager*) override {
    return E_NOTIMPL;
  }

 protected:
  ~NUVExtIVZXmlUnstream() override = default;
};

// ---- Export settings
// -----------------------------------------------------------------------------

// Settings of exchange-format writes, from the component "NUVVZXmlExportSettingCtrl".
NUVDeclareIID(NUVIVZXmlExportSettingAtt, "c1a7e2f0-6b3d-4a59-8e21-5d0f9b7c3a46");
class NUVIVZXmlExportSettingAtt : public virtual NUVBaseUnknown {
  // clang-format off
  NUVDeclareInterface(NUVIVZXmlExportSettingAtt)
  // clang-format on
 public:
  // Whether section planes and results are written: setting "ExportSections" of repository
  // "VZXmlExport" (1 when missing). E_FAIL when the setting cannot be read as 0 or 1.
  virtual HRESULT GetExportSections(int& on) = 0;
};
NUVDeclareVar(NUVIVZXmlExportSettingAtt);

// A new settings object of the component (one reference for the caller), or null.
NUVIVZXmlExportSettingAtt_var NUVInstantiateExportSettings();

// ---- Section block services of the review product
// ------------------------------------------------

class NUVZEBVZXmlServices {
 public:
  // out := the fathers under which object's blocks are registered: the exported document when
  // object lives in it. E_INVALIDARG for null arguments; E_FAIL when object is in no document.
  static HRESULT Ph2_Stream_GetFathers(NUVIVZXmlExportManager* manager, NUVBaseUnknown* object,
                                       NUVListValNUVBaseUnknown_var& out);
  // Makes name unique among the blocks registered under father ("Section" for an empty name).
  static HRESULT Ph2_Stream_CheckName(NUVIVZXmlExportManager* manager, NUVBaseUnknown* father,
                                      NUVString& name, void* unused);
  // A new feature node of technology techno named name, kept by the manager; written only once
  // registered. identifier: its identifier in the file.
  static HRESULT Ph2_Stream_CreateFeatureNode(NUVIVZXmlExportManager* manager,
                                              const NUVString& name, const char* techno,
                                              NUVLightXmlElement*& element, NUVString& identifier);
  // Registers the node of object under father. S_FALSE (nothing changed) when a node of object is
  // already registered under father; E_INVALIDARG for a node the manager did not make.
  static HRESULT Ph2_Stream_Register(NUVIVZXmlExportManager* manager, NUVBaseUnknown* object,
                                     NUVBaseUnknown* father, NUVLightXmlElement* element,
                                     const NUVString& identifier, void* unused);
  // 1 when a node of object is registered under father.
  static int Ph2_Stream_IsRegistered(NUVIVZXmlExportManager* manager, NUVBaseUnknown* object,
                                     NUVBaseUnknown* father);
  // out := a new "visProperties" element with every property object's NUVIVisProperties holds
  // (geometry kinds 0 to 3). E_FAIL when object does not answer the interface.
  static HRESULT Ph2_Stream_CreateFeatureVisPropertiesNode(
      NUVIVZXmlExportManager* manager, NUVBaseUnknown* object,
      std::unique_ptr<NUVLightXmlElement>& out);

  // out := the receiving document's compound container (target: the document or an object of
  // it). E_INVALIDARG for a null target; E_FAIL when it lives in no open document.
  static HRESULT Ph2_Unstream_GetPLV(NUVIVZXmlImportManager* manager, NUVBaseUnknown* target,
                                     NUVBaseUnknown_var& out);
  // The node's technology, name and identifier (empty when missing).
  static HRESULT Ph2_Unstream_GetFeatureInfo(NUVIVZXmlImportManager* manager,
                                             const NUVLightXmlElementItf* element,
                                             NUVString& techno, NUVString& name,
                                             NUVString& identifier);
  // text := the text of the node's named value name. type "octet" asks for an integer value.
  // E_FAIL when the value is missing; E_INVALIDARG when it is of another type or malformed.
  static HRESULT R205_Unstream_GetNamedFeatureAttributeInfo(NUVIVZXmlImportManager* manager,
                                                            NUVBaseUnknown* target,
                                                            const NUVLightXmlElementItf* element,
                                                            const char* name, const char* type,
                                                            NUVString& text);
  // Checks the node's "visProperties" child (none is fine): kinds 0 to 3, types 0 to 15, values
  // 0 to 255, each (kind, type) once. false with a message otherwise.
  static bool R205_Unstream_CheckFeatureVisProperties(const NUVLightXmlElementItf* element,
                                                      std::string& error);
  // Applies the node's visual properties to object (NUVIVisProperties::SetPropertiesAtt per
  // kind and type). E_FAIL when they do not pass the check above (nothing applied) or object does
  // not answer the interface.
  static HRESULT R205_Unstream_GetFeatureVisProperties(NUVIVZXmlImportManager* manager,
                                                       NUVBaseUnknown* target,
                                                       const NUVLightXmlElementItf* element,
                                                       NUVBaseUnknown* object, void* unused,
                                                       int flags);
  // Makes name unique among the other features of object's late type in its container
  // ("<name>_<n>", n from 2).
  static HRESULT CheckNameForUnstream(NUVBaseUnknown* applicativeContainer, NUVBaseUnknown* object,
                                      NUVString& name);
  // Records that element gave object.
  static HRESULT Ph2_Unstream_Register(NUVIVZXmlImportManager* manager,
                                       const NUVLightXmlElementItf* element, NUVBaseUnknown* object,
                                       NUVBaseUnknown* target);
};

// ---- Named values of the product framework
// -------------------------------------------------------

class NUVOrvVZXMLServicesStream {
 public:
  // Each appends one named value to element (E_INVALIDARG for a null element or a number that is
  // not finite; nothing is appended then).
  static HRESULT Ph2_Stream_CreateIntegerListNode(NUVIVZXmlExportManager* manager,
                                                  NUVLightXmlElement* element,
                                                  const std::vector<int>& values, const char* name);
  static HRESULT Ph2_Stream_CreateDoubleListNode(NUVIVZXmlExportManager* manager,
                                                 NUVLightXmlElement* element,
                                                 const std::vector<double>& values,
                                                 const char* name);
  static HRESULT Ph2_Stream_CreateIntegerNode(NUVIVZXmlExportManager* manager,
                                              NUVLightXmlElement* element, int value,
                                              const char* name);
  // Origin, then first, second and third direction.
  static HRESULT Ph2_Stream_CreatePlanePositionNode(NUVIVZXmlExportManager* manager,
                                                    NUVLightXmlElement* element,
                                                    const NUVMathAxis& axis, const char* name);
};

class NUVOrvVZXMLServicesUnstream {
 public:
  // Readers of one named value of a node: S_OK with the values; S_FALSE when the node has no
  // value of that name (outputs untouched); E_FAIL with a message when it is of another type,
  // holds more than maxCount values or a value outside lo..hi, or is malformed.
  static HRESULT Ph2_Unstream_GetIntegerList(const NUVLightXmlElementItf* element, const char* name,
                                             std::size_t maxCount, long long lo, long long hi,
                                             std::vector<long long>& values, std::string& error);
  static HRESULT Ph2_Unstream_GetDoubleList(const NUVLightXmlElementItf* element, const char* name,
                                            std::size_t maxCount, std::vector<double>& values,
                                            std::string& error);
  static HRESULT Ph2_Unstream_GetInteger(const NUVLightXmlElementItf* element, const char* name,
                                         long long lo, long long hi, long long& value,
                                         std::string& error);
  // A right-handed orthonormal frame (within 1e-6) with coordinates within 1e12 mm.
  static HRESULT Ph2_Unstream_GetPlanePosition(const NUVLightXmlElementItf* element,
                                               const char* name, NUVMathAxis& axis,
                                               std::string& error);
  // Every child of a node is a well-formed named value (known type, count equal to the values,
  // each name once) or its "visProperties". false with a message otherwise.
  static bool Ph2_Unstream_CheckNamedValues(const NUVLightXmlElementItf* element,
                                            std::string& error);
};

// ---- Encoded first-generation data
// ---------------------------------------------------------------

class NUVOrvVZXmlEncodeDecodeImpl {
 public:
  enum Kind { SECTION = 1 };
  // element := a "component" of type "NUVNull" carrying data (encoded as base64 of its XML).
  static HRESULT EncodeData(const NUVLightXmlElementItf& data, Kind kind,
                            NUVLightXmlElement& element);
  // decoded := the data element carried by element. E_FAIL with a message when element is no
  // component of that kind, the encoding is damaged or the data is no XML.
  static HRESULT DecodeData(const NUVLightXmlElementItf* element, NUVLightXmlElement& decoded,
                            Kind kind, std::string& error);
};

// ---- Placements and visual properties as elements
// ------------------------------------------------

class NUVVZXmlLightGeneratorServices {
 public:
  // out := element name holding the axis as a 4x3 matrix: twelve numbers, first, second and third
  // direction, then origin.
  static void CreateVZXml4x3Matrix(const NUVMathAxis& axis, const char* name,
                                   NUVLightXmlElement& out);
};
class NUVVZXmlLightTranslatorServices {
 public:
  // The frame checks of Ph2_Unstream_GetPlanePosition.
  static bool TranslateVZXml4x3Matrix(const NUVLightXmlElementItf* element, NUVMathAxis& axis,
                                      std::string& error);
};

class NUVVZXmlGeneratorServices {
 public:
  // "Color" (red, green, blue) of values when present.
  static void CreateVZXmlSurfaceAttributes(const NUVVisPropertiesValues& values, int geomType,
                                           const char* name, NUVLightXmlElement& out);
  // "Width", "LineType", then "Color" last, each when present.
  static void CreateVZXmlLineAttributes(const NUVVisPropertiesValues& values, int geomType,
                                        const char* name, NUVLightXmlElement& out);
  // "Show" when present.
  static void CreateVZXmlGeneralAttributes(const NUVVisPropertiesValues& values, int geomType,
                                           const char* name, NUVLightXmlElement& out);
};
class NUVVZXmlTranslatorServices {
 public:
  // values receives what the element holds; false with a message for an unknown child, a child
  // given twice or a value outside 0..255 (show: 0 or 1).
  static bool TranslateVZXmlSurfaceAttributes(const NUVLightXmlElementItf* element,
                                              NUVVisPropertiesValues& values, std::string& error);
  static bool TranslateVZXmlLineAttributes(const NUVLightXmlElementItf* element,
                                           NUVVisPropertiesValues& values, std::string& error);
  static bool TranslateVZXmlGeneralAttributes(const NUVLightXmlElementItf* element,
                                              NUVVisPropertiesValues& values, std::string& error);
};

// ---- Database integration
// ------------------------------------------------------------------------

// Handles of XML documents and elements passed by value (shared trees).
class DOM_Element {
 public:
  DOM_Element() = default;
  explicit DOM_Element(std::shared_ptr<NUVLightXmlElement> e) : e_(std::move(e)) {}
  bool isNull() const { return !e_; }
  NUVLightXmlElement* get() const { return e_.get(); }

 private:
  std::shared_ptr<NUVLightXmlElement> e_;
};
class DOM_Document {
 public:
  DOM_Document() = default;
  // A new empty document.
  static DOM_Document createDocument();
  bool isNull() const { return !root_; }
  NUVLightXmlElement* getDocumentElement() const { return root_.get(); }

 private:
  std::shared_ptr<NUVLightXmlElement> root_;
};

NUVDeclareIID(NUVIZEBDBIntegration, "c1a7e2f0-6b3d-4a59-8e21-5d0f9b7c3a47");
class NUVIZEBDBIntegration : public virtual NUVBaseUnknown {
  // clang-format off
  NUVDeclareInterface(NUVIZEBDBIntegration)
  // clang-format on
 public:
  virtual DOM_Element ExportElement(DOM_Document document, NUVString text) = 0;
  // Writes the object's definition into file; a null document when it could not.
  virtual DOM_Document ExportFile(NUVString file, NUVString text) = 0;
  virtual HRESULT ImportText(void* data, NUVString text) = 0;
  // Reads a definition from file; S_OK, or a failure code with nothing changed.
  virtual HRESULT ImportFile(NUVString file) = 0;
  virtual HRESULT ImportElement(DOM_Element element) = 0;
};
NUVDeclareVar(NUVIZEBDBIntegration);

// Why the last database-integration call of this thread failed ("" after a success).
void NUVZEBDBIntegrationSetError(const std::string& error);
std::string NUVZEBDBIntegrationGetError();

// ---- Files
// ---------------------------------------------------------------------------------------

// Writes the exchange file of document: every container answering NUVIVZXmlStream declares its
// components, each declared component writes its blocks, and the registered blocks are written in
// order, atomically. E_FAIL with a message when a component fails to write (the export option
// off writes a file without sections) or the file cannot be written.
HRESULT NUVVZXmlExportDocument(NUVDocument* document, const std::string& path, std::string& error);

// Reads an exchange file into document: a first pass checks every element with its reader and
// creates nothing; the second reads them. objects receives what the readers registered. Any
// refusal: a failure code, a message naming the element, and the document as it was.
HRESULT NUVVZXmlImportFile(NUVDocument* document, const std::string& path,
                           NUVListValNUVBaseUnknown_var& objects, std::string& error);
// The same from an element already parsed (the document element of an exchange file).
HRESULT NUVVZXmlImportElement(NUVDocument* document, const NUVLightXmlElementItf& root,
                              NUVListValNUVBaseUnknown_var& objects, std::string& error);

// The reader extension for the late type of an exchange element ("VZXMLPH2_" + technology for a
// feature node, "VZXML" + type for a component), or null. holder keeps the object of that late
// type that the reader extends; the reader is used while holder lives.
NUVIVZXmlUnstream_var NUVVZXmlFindReader(const std::string& lateType, NUVBaseUnknown_var& holder);
