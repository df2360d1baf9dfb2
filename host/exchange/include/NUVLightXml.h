// The light XML layer of the exchange format: an element tree (name, attributes in order,
// children in order, text) that is parsed from and written to XML text with pugixml.
//
// Parsing is for outside input: the text is limited in size, depth and element count, and a text
// that is not well-formed XML gives an error, never a partial tree. Writing is deterministic: the
// same tree gives the same bytes.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Read access to an element.
class NUVLightXmlElementItf {
 public:
  virtual ~NUVLightXmlElementItf() = default;
  virtual const std::string& GetName() const = 0;
  // true with the value when the attribute is there.
  virtual bool GetAttribute(const char* name, std::string& value) const = 0;
  // The value, or fallback when the attribute is missing.
  std::string GetAttributeOr(const char* name, const char* fallback) const {
    std::string v;
    return GetAttribute(name, v) ? v : std::string(fallback ? fallback : "");
  }
  virtual std::size_t GetChildCount() const = 0;
  // 0-based; null out of range.
  virtual const NUVLightXmlElementItf* GetChild(std::size_t index) const = 0;
  // The first child of that name, or null.
  const NUVLightXmlElementItf* FindChild(const char* name) const;
  // Concatenated character data of the element itself (not of its children).
  virtual const std::string& GetText() const = 0;
};

class NUVLightXmlElement : public NUVLightXmlElementItf {
 public:
  NUVLightXmlElement() = default;
  explicit NUVLightXmlElement(std::string name) : name_(std::move(name)) {}
  NUVLightXmlElement(const NUVLightXmlElement& other);
  NUVLightXmlElement& operator=(const NUVLightXmlElement& other);

  const std::string& GetName() const override { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  bool GetAttribute(const char* name, std::string& value) const override;
  // Replaces the value when the attribute exists (its place stays), else appends it.
  void SetAttribute(const std::string& name, const std::string& value);
  const std::vector<std::pair<std::string, std::string>>& GetAttributes() const { return attrs_; }
  std::size_t GetChildCount() const override { return children_.size(); }
  const NUVLightXmlElementItf* GetChild(std::size_t index) const override;
  NUVLightXmlElement* GetChildElement(std::size_t index);
  // Appends a new child and returns it (owned by this element).
  NUVLightXmlElement* AddChild(const std::string& name);
  // Appends child (ownership passes); returns it.
  NUVLightXmlElement* AddChild(std::unique_ptr<NUVLightXmlElement> child);
  const std::string& GetText() const override { return text_; }
  void SetText(std::string text) { text_ = std::move(text); }
  // Back to an element without name, attributes, children or text.
  void Clear();

 private:
  std::string name_;
  std::vector<std::pair<std::string, std::string>> attrs_;
  std::vector<std::unique_ptr<NUVLightXmlElement>> children_;
  std::string text_;
};

class NUVLightXmlParser {
 public:
  // Limits of a parse; texts beyond them are refused.
  static constexpr std::size_t kMaxTextBytes = 64u << 20;
  static constexpr int kMaxDepth = 64;
  static constexpr std::size_t kMaxElements = 1u << 20;

  // root := the document element of text. false with a message (root unchanged) when the text is
  // not well-formed, has no single document element, or goes beyond a limit.
  static bool Parse(const std::string& text, NUVLightXmlElement& root, std::string& error);
  // Reads a whole file (refused beyond kMaxTextBytes or when it is no regular file) and parses
  // it.
  static bool ParseFile(const std::string& path, NUVLightXmlElement& root, std::string& error);
  // The XML text of element as document element: declaration, two-space indent, attributes in
  // their order, "\n" line ends.
  static std::string GetXml(const NUVLightXmlElementItf& element);
  // GetXml written to path atomically (NUVWriteFileAtomically). path must not name a folder.
  static bool WriteFile(const NUVLightXmlElementItf& element, const std::string& path,
                        std::string& error);
};

// Checked numbers of outside texts. Each refuses an empty text, trailing characters, "nan",
// "inf" and values out of range, with a message in error that quotes the text.
namespace nuv::lightxml {
bool ParseInt(const std::string& text, long long lo, long long hi, long long& value,
              std::string& error);
bool ParseDouble(const std::string& text, double& value, std::string& error);
// Blank-separated numbers, at most maxCount of them.
bool ParseDoubles(const std::string& text, std::size_t maxCount, std::vector<double>& values,
                  std::string& error);
bool ParseInts(const std::string& text, std::size_t maxCount, long long lo, long long hi,
               std::vector<long long>& values, std::string& error);
// Shortest text that reads back as the same double ("%.17g" when nothing shorter does).
std::string FormatDouble(double value);
}  // namespace nuv::lightxml
