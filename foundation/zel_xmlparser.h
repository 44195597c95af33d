#pragma once

// A pull parser for XML that lies in memory as one zero-terminated 8-bit text: attach, rewind, then NextPart until
// false, looking at the kind, name, text and attributes of each part. It does not validate and never throws on
// malformed input: it yields whatever parts the text gives. Text and attribute values come out in Windows-1252,
// converted from UTF-8 when the document's declaration says UTF-8 or names no encoding.
//
// The parser walks the text in place and reuses the buffers of the current part, so reading a document costs no
// allocation per part once the buffers have grown. Declarations of a document type are kept for entity expansion
// and attribute defaults; entity expansion is bounded in depth and total size.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

enum TXmlPartKind : std::uint8_t {
    xpNone,
    xpProlog,      // <?xml ...?>
    xpComment,     // <!-- ... -->
    xpInstruction, // <?target ...?>
    xpDoctype,     // <!DOCTYPE ...>
    xpStartTag,
    xpEmptyTag, // <name/>
    xpEndTag,   // </name>
    xpText,
    xpCData, // <![CDATA[...]]>
};

enum TXmlValueKind : std::uint8_t { vkNormal, vkImplied, vkFixed, vkDefault };
enum TXmlAttrKind : std::uint8_t {
    akUnknown,
    akCData,
    akId,
    akIdRef,
    akIdRefs,
    akEntity,
    akEntities,
    akNmToken,
    akNmTokens,
    akNotation,
    akEnumeration
};
enum TXmlContentKind : std::uint8_t { ckEmpty, ckAny, ckChildren, ckMixed };
enum TXmlDefaultKind : std::uint8_t { dkDefault, dkRequired, dkImplied, dkFixed };

struct TNvpNode {
    std::string Name;
    std::string Value;
};

struct TAttr : TNvpNode {
    TXmlValueKind ValueKind = vkNormal;
    TXmlAttrKind Kind = akUnknown; // as the document type declares the attribute
};

struct TAttrDef : TNvpNode {  // Value is the declared default
    std::string TypeText;     // the type word, or the enumeration without white space
    std::string NotationText; // the notations of a NOTATION type
    TXmlAttrKind Kind = akUnknown;
    TXmlDefaultKind DefaultKind = dkDefault;
};

struct TEntityDef : TNvpNode { // Value is the replacement text of an internal entity
    std::string SystemId;
    std::string PublicId;
    std::string NotationName;
};

struct TNotationDef : TNvpNode { // Value is the system identifier
    std::string PublicId;
};

// Name/value nodes kept in name order, by bytes or ignoring ASCII letter case. A new node goes in front of nodes
// with an equal name, so a lookup finds the one added last. Removed nodes keep their buffers for the next one.
template <class Node>
class TNvpList {
public:
    explicit TNvpList(bool caseSensitive) : caseSensitive_(caseSensitive) {}

    [[nodiscard]] std::size_t Count() const { return count_; }
    [[nodiscard]] bool Empty() const { return count_ == 0; }
    [[nodiscard]] const Node& operator[](std::size_t index) const { return nodes_[index]; }
    [[nodiscard]] Node& operator[](std::size_t index) { return nodes_[index]; }
    [[nodiscard]] auto begin() const { return nodes_.begin(); }
    [[nodiscard]] auto end() const { return nodes_.begin() + static_cast<std::ptrdiff_t>(count_); }

    // The node, valid until the list changes next.
    Node& AddSorted(std::string_view name, std::string_view value);
    [[nodiscard]] const Node* FindNode(std::string_view name) const;
    [[nodiscard]] Node* FindNode(std::string_view name);
    [[nodiscard]] std::string_view ValueOf(std::string_view name) const;
    void Delete(std::size_t index);
    // Removes the node that FindNode finds; false when there is none.
    bool Remove(std::string_view name);
    void Clear() { count_ = 0; }

private:
    [[nodiscard]] int Compare(std::string_view left, std::string_view right) const;
    [[nodiscard]] std::size_t LowerBound(std::string_view name) const;

    bool caseSensitive_;
    std::vector<Node> nodes_;
    std::size_t count_ = 0;
};

using TAttrList = TNvpList<TAttr>;

struct TElemDef {
    std::string Name;
    TXmlContentKind ContentKind = ckAny;
    std::string ContentText; // the content model without white space
    TNvpList<TAttrDef> AttrDefs{false};
};

// Element declarations in name order, ignoring ASCII letter case.
class TElemList {
public:
    [[nodiscard]] const TElemDef* FindDecl(std::string_view name) const;
    TElemDef* FindDecl(std::string_view name);
    // Replaces a declaration of the same name.
    TElemDef& AddDecl(std::unique_ptr<TElemDef> decl);
    [[nodiscard]] std::size_t Count() const { return decls_.size(); }
    [[nodiscard]] bool Empty() const { return decls_.empty(); }
    void Clear() { decls_.clear(); }

private:
    [[nodiscard]] std::size_t LowerBound(std::string_view name) const;
    std::vector<std::unique_ptr<TElemDef>> decls_;
};

// A system or public identifier at a position of the text. EndPos is the last character that belongs to it, so
// that reading goes on behind EndPos; at anything but SYSTEM or PUBLIC it is the position itself.
struct TExternalID {
    std::string PublicId;
    std::string SystemId;
    const char* EndPos = nullptr;
    static TExternalID Read(const char* p);
};

enum TXmlDtdPartKind : std::uint8_t { dpElement, dpAttList, dpEntity, dpNotation, dpInstruction, dpComment, dpError };

// What a declaration reader hands to TXmlParser::DtdPartFound; the pointers are valid during the call only.
struct TXmlDtdPart {
    TXmlDtdPartKind Kind = dpError;
    const char* Begin = nullptr; // first and last character
    const char* End = nullptr;
    const TElemDef* Element = nullptr; // dpElement, dpAttList
    const TEntityDef* Entity = nullptr;
    const TNotationDef* Notation = nullptr;
    std::string_view Target, Text; // dpInstruction, with the parser's PartAttributes
};

class TXmlParser;

struct TEntityStackNode {
    std::unique_ptr<TXmlParser> EntityParser; // an external entity's file; empty for an internal entity
    std::string Text;                         // an internal entity's replacement text, framed by zeros
    std::string SavedEncoding;
    const char* ResumeAt = nullptr;
};

// The entity texts being read, innermost last. A deque, so that the texts never move while they are read.
using TEntityStack = std::deque<TEntityStackNode>;

class TXmlParser {
public:
    TXmlParser();
    virtual ~TXmlParser();
    TXmlParser(const TXmlParser&) = delete;
    TXmlParser& operator=(const TXmlParser&) = delete;

    // Forgets the document and its declarations.
    void Clear();
    // Reads text in place: it must stay alive and unchanged while the parser reads it. An attached text never makes
    // the parser open a file: external entities and subsets read as empty.
    void AttachText(const char* text);
    void AttachText(const std::string& text) { AttachText(text.c_str()); }
    void AttachText(std::string&&) = delete;
    // Reads the whole file; external entities are then resolved against its folder. False, with the parser
    // cleared, when it cannot be read.
    bool LoadFromFile(const std::filesystem::path& fileName);
    // Must be called after attaching and before the first NextPart.
    void Rewind();
    // Reads the next part; false at the end of the text, and on every call after it.
    bool NextPart();

    [[nodiscard]] std::string_view DocumentText() const;
    [[nodiscard]] const std::string& SourceName() const { return sourceName_; }
    [[nodiscard]] const std::string& DocumentVersion() const { return documentVersion_; }
    [[nodiscard]] const std::string& DocumentEncoding() const { return documentEncoding_; }
    [[nodiscard]] bool DocumentStandalone() const { return documentStandalone_; }
    [[nodiscard]] const std::string& DoctypeRoot() const { return doctypeRoot_; }
    [[nodiscard]] const char* DoctypeEnd() const { return doctypeEnd_; }
    // Upper-cased encoding of the last XML declaration read; empty before one.
    [[nodiscard]] const std::string& ActiveEncoding() const { return activeEncoding_; }

    // On by default: text parts are trimmed, their white space runs collapse to one blank, empty ones are skipped.
    [[nodiscard]] bool CollapseWhiteSpace() const { return collapseWhiteSpace_; }
    void SetCollapseWhiteSpace(bool collapse) { collapseWhiteSpace_ = collapse; }

    [[nodiscard]] TXmlPartKind PartKind() const { return partKind_; }
    // The tag name as written, or the target of a processing instruction.
    [[nodiscard]] const std::string& PartName() const { return partName_; }
    // Text part, CDATA section or processing instruction.
    [[nodiscard]] const std::string& PartText() const { return partText_; }
    // In name order, looked up ignoring letter case.
    [[nodiscard]] const TAttrList& PartAttributes() const { return partAttributes_; }
    [[nodiscard]] const char* PartBegin() const { return partBegin_; }
    [[nodiscard]] const char* PartEnd() const { return partEnd_; }

    [[nodiscard]] const TElemList& ElementDecls() const { return elementDecls_; }
    [[nodiscard]] const TNvpList<TEntityDef>& GeneralEntities() const { return generalEntities_; }
    [[nodiscard]] const TNvpList<TEntityDef>& ParameterEntities() const { return parameterEntities_; }
    [[nodiscard]] const TNvpList<TNotationDef>& NotationDecls() const { return notationDecls_; }

    // Text converted as the active encoding says.
    [[nodiscard]] std::string DecodeText(std::string_view text) const;

    // Limits that stop entity expansion (a reference beyond them expands to nothing) and external files.
    static constexpr std::size_t kMaxEntityDepth = 32;
    static constexpr std::size_t kMaxExpansion = 16 << 20; // bytes of entity text per pass over a document
    static constexpr std::uintmax_t kMaxEntityFile = 16 << 20;
    // What entering an entity costs beyond its text, so that a flood of tiny entities or file loads ends early too.
    static constexpr std::size_t kEntityCost = 64;
    static constexpr std::size_t kFileCost = 4096;

protected:
    // A parser holding the file that an external entity or subset names; it holds no text when the file is not
    // there or when this parser's text was attached.
    virtual std::unique_ptr<TXmlParser> CreateEntityParser(const std::string& systemId, const std::string& publicId,
                                                           const std::string& notationName);
    // Every declaration, comment, processing instruction and stray character of a document type.
    virtual void DtdPartFound(const TXmlDtdPart& part);

private:
    // Part readers: each returns the last character of its part.
    const char* ReadProlog(const char* p);
    const char* ReadInstruction(const char* p);
    const char* ReadComment(const char* p);
    const char* ReadCData(const char* p);
    const char* ReadTag(const char* p);
    const char* ReadText(const char* p, bool& found);
    const char* ReadReference(const char* p);
    void ProcessAttributes();
    void ApplyAttrDefs();

    // Document type declarations.
    const char* ReadDoctype(const char* p);
    const char* ReadDeclarations(const char* p);
    const char* EnterParameterEntity(const char* p);
    const char* ReadElementDecl(const char* p);
    const char* ReadAttListDecl(const char* p);
    const char* ReadEntityDecl(const char* p);
    const char* ReadNotationDecl(const char* p);
    void Report(TXmlDtdPartKind kind, const char* begin, const char* end);

    // Expansions on a copied value; depth counts nested entities.
    void ExpandAttrValue(std::string_view raw, std::string& out, std::size_t depth);
    std::string ReplaceParameterRefs(std::string_view value, std::size_t depth = 0);
    std::string ReplaceCharRefs(std::string_view value) const;

    // Entity texts. Declarations read entities above entityFloor_ only: below it lie texts that an enclosing reader
    // still points into.
    [[nodiscard]] bool WithinBudget(std::size_t size) const;
    [[nodiscard]] bool MayEnter(std::size_t size) const;
    bool PopAboveFloor(const char*& p);
    const char* PushEntity(std::string_view text, const char* resumeAt);
    const char* PushEntityParser(std::unique_ptr<TXmlParser> parser, const char* resumeAt);
    const char* PopEntity();
    void PopEntitiesTo(std::size_t depth);
    [[nodiscard]] std::size_t EntityDepth() const { return openEntities_.size(); }
    const char* FindSemicolon(const char* from);
    std::string ExternalEntityText(const TEntityDef& entity);

    void AppendDecoded(std::string& out, std::string_view text) const;

    std::string ownedText_; // a loaded file, framed by zeros
    const char* text_ = nullptr;
    bool fromFile_ = false;
    std::filesystem::path fileName_;
    std::string sourceName_;
    std::string documentVersion_;
    std::string documentEncoding_;
    bool documentStandalone_ = false;
    std::string doctypeRoot_;
    const char* doctypeEnd_ = nullptr;
    bool collapseWhiteSpace_ = true;
    TEntityStack openEntities_;
    std::string activeEncoding_;
    TElemList elementDecls_;
    TNvpList<TEntityDef> generalEntities_{true};
    TNvpList<TEntityDef> parameterEntities_{true};
    TNvpList<TNotationDef> notationDecls_{false};

    TXmlPartKind partKind_ = xpNone;
    std::string partName_;
    std::string partText_;
    const char* partBegin_ = nullptr;
    const char* partEnd_ = nullptr;
    const char* next_ = nullptr; // where the next part begins
    TAttrList partAttributes_{false};

    std::size_t expanded_ = 0; // entity text entered in this pass
    std::size_t entityFloor_ = 0;
    std::string scratch_;                 // reused while attribute values are expanded
    const char* semicolonFrom_ = nullptr; // the first ";" at or behind semicolonFrom_ is semicolonAt_ (or none)
    const char* semicolonAt_ = nullptr;
};

// UTF-8 to Windows-1252 byte by byte; a character without a Windows-1252 form, a four-byte sequence or a broken
// sequence gives defaultByte, and the text behind it is read normally.
std::string XmlUtf8ToCp1252(std::string_view text, char defaultByte = '\xBF');
void XmlUtf8ToCp1252Append(std::string& out, std::string_view text, char defaultByte = '\xBF');
