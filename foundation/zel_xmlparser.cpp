#include "foundation/zel_xmlparser.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <system_error>
#include <utility>

#include "foundation/ansi.h"
#include "foundation/zel_xmlparser_text.h"

using namespace zel_xml_detail;

// ---------------------------------------------------------------------------------------------------------------
// Lists

template <class Node>
int TNvpList<Node>::Compare(std::string_view left, std::string_view right) const {
    return caseSensitive_ ? left.compare(right) : CompareNoCase(left, right);
}

template <class Node>
std::size_t TNvpList<Node>::LowerBound(std::string_view name) const {
    std::size_t low = 0;
    std::size_t high = count_;
    while (low < high) {
        const std::size_t middle = (low + high) / 2;
        if (Compare(nodes_[middle].Name, name) < 0) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return low;
}

template <class Node>
Node& TNvpList<Node>::AddSorted(std::string_view name, std::string_view value) {
    if (count_ == nodes_.size()) nodes_.emplace_back();
    // Reuse the spare node's buffers: a tag's attributes then cost no allocation once the list has grown.
    Node& spare = nodes_[count_];
    std::string nameBuffer = std::move(spare.Name);
    std::string valueBuffer = std::move(spare.Value);
    spare = Node{};
    nameBuffer.assign(name);
    valueBuffer.assign(value);
    spare.Name = std::move(nameBuffer);
    spare.Value = std::move(valueBuffer);
    const std::size_t position = LowerBound(name);
    const auto first = nodes_.begin();
    std::rotate(first + static_cast<std::ptrdiff_t>(position), first + static_cast<std::ptrdiff_t>(count_),
                first + static_cast<std::ptrdiff_t>(count_ + 1));
    ++count_;
    return nodes_[position];
}

template <class Node>
const Node* TNvpList<Node>::FindNode(std::string_view name) const {
    const std::size_t position = LowerBound(name);
    return position < count_ && Compare(nodes_[position].Name, name) == 0 ? &nodes_[position] : nullptr;
}

template <class Node>
Node* TNvpList<Node>::FindNode(std::string_view name) {
    return const_cast<Node*>(std::as_const(*this).FindNode(name));
}

template <class Node>
std::string_view TNvpList<Node>::ValueOf(std::string_view name) const {
    const Node* node = FindNode(name);
    return node != nullptr ? std::string_view(node->Value) : std::string_view();
}

template <class Node>
bool TNvpList<Node>::Remove(std::string_view name) {
    const std::size_t position = LowerBound(name);
    if (position >= count_ || Compare(nodes_[position].Name, name) != 0) return false;
    Delete(position);
    return true;
}

template <class Node>
void TNvpList<Node>::Delete(std::size_t index) {
    const auto first = nodes_.begin();
    std::rotate(first + static_cast<std::ptrdiff_t>(index), first + static_cast<std::ptrdiff_t>(index + 1),
                first + static_cast<std::ptrdiff_t>(count_));
    --count_;
}

template class TNvpList<TAttr>;
template class TNvpList<TAttrDef>;
template class TNvpList<TEntityDef>;
template class TNvpList<TNotationDef>;

std::size_t TElemList::LowerBound(std::string_view name) const {
    return static_cast<std::size_t>(
        std::partition_point(decls_.begin(), decls_.end(),
                             [&](const auto& decl) { return CompareNoCase(decl->Name, name) < 0; }) -
        decls_.begin());
}

const TElemDef* TElemList::FindDecl(std::string_view name) const {
    const std::size_t position = LowerBound(name);
    return position < decls_.size() && CompareNoCase(decls_[position]->Name, name) == 0 ? decls_[position].get()
                                                                                        : nullptr;
}

TElemDef* TElemList::FindDecl(std::string_view name) {
    return const_cast<TElemDef*>(std::as_const(*this).FindDecl(name));
}

TElemDef& TElemList::AddDecl(std::unique_ptr<TElemDef> decl) {
    const std::size_t position = LowerBound(decl->Name);
    const auto at = decls_.begin() + static_cast<std::ptrdiff_t>(position);
    if (position < decls_.size() && CompareNoCase(decls_[position]->Name, decl->Name) == 0) {
        *at = std::move(decl);
        return **at;
    }
    return **decls_.insert(at, std::move(decl));
}

// ---------------------------------------------------------------------------------------------------------------
// Text conversion

void XmlUtf8ToCp1252Append(std::string& out, std::string_view text, char defaultByte) {
    const std::size_t size = text.size();
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const auto continuation = [&](std::size_t i) { return i < size && (at(i) & 0xC0) == 0x80; };
    std::size_t i = 0;
    while (i < size) {
        std::size_t plain = i;
        while (plain < size && at(plain) < 0x80) ++plain;
        out.append(text.data() + i, plain - i);
        if ((i = plain) == size) break;
        const unsigned lead = at(i);
        const std::size_t length = lead >= 0xC0 && lead < 0xE0   ? 2
                                   : lead >= 0xE0 && lead < 0xF0 ? 3
                                   : lead >= 0xF0 && lead < 0xF8 ? 4
                                                                 : 1;
        std::size_t complete = 1;
        while (complete < length && continuation(i + complete)) ++complete;
        char32_t code = 0;
        bool valid = length > 1 && length < 4 && complete == length;
        if (valid) {
            code = lead & (length == 2 ? 0x1F : 0x0F);
            for (std::size_t k = 1; k < length; ++k) code = (code << 6) | (at(i + k) & 0x3F);
            valid = code >= (length == 2 ? 0x80U : 0x800U); // an overlong form hides another character
        }
        char c{};
        out += valid && UnicodeToAnsiChar(code, c) ? c : defaultByte;
        // A broken sequence costs one replacement and never the characters behind it.
        i += complete;
    }
}

std::string XmlUtf8ToCp1252(std::string_view text, char defaultByte) {
    std::string out;
    out.reserve(text.size());
    XmlUtf8ToCp1252Append(out, text, defaultByte);
    return out;
}

void TXmlParser::AppendDecoded(std::string& out, std::string_view text) const {
    if (activeEncoding_ == "UTF-8") {
        XmlUtf8ToCp1252Append(out, text);
    } else {
        out.append(text);
    }
}

std::string TXmlParser::DecodeText(std::string_view text) const {
    std::string out;
    AppendDecoded(out, text);
    return out;
}

// ---------------------------------------------------------------------------------------------------------------
// Document

TXmlParser::TXmlParser() = default;
TXmlParser::~TXmlParser() = default;

void TXmlParser::Clear() {
    std::string().swap(ownedText_);
    text_ = nullptr;
    fromFile_ = false;
    fileName_.clear();
    sourceName_.clear();
    documentVersion_.clear();
    documentEncoding_.clear();
    documentStandalone_ = false;
    doctypeRoot_.clear();
    doctypeEnd_ = nullptr;
    elementDecls_.Clear();
    generalEntities_.Clear();
    parameterEntities_.Clear();
    notationDecls_.Clear();
    Rewind();
}

void TXmlParser::AttachText(const char* text) {
    Clear();
    text_ = text;
    sourceName_ = "<REFERENCE>";
}

bool TXmlParser::LoadFromFile(const std::filesystem::path& fileName) {
    Clear();
    std::error_code error;
    const auto size = std::filesystem::file_size(fileName, error);
    std::ifstream in(fileName, std::ios::binary);
    if (error || !in) return false;
    // A zero on either side: the text ends at the first, and a position before the first character stays inside.
    ownedText_.assign(static_cast<std::size_t>(size) + 2, '\0');
    if (!in.read(ownedText_.data() + 1, static_cast<std::streamsize>(size))) {
        Clear();
        return false;
    }
    text_ = ownedText_.data() + 1;
    fromFile_ = true;
    fileName_ = fileName;
    sourceName_ = fileName.string();
    return true;
}

void TXmlParser::Rewind() {
    partKind_ = xpNone;
    partName_.clear();
    partText_.clear();
    partBegin_ = partEnd_ = next_ = nullptr;
    partAttributes_.Clear();
    openEntities_.clear();
    // Every pass decodes the same way, whatever an earlier pass or document declared.
    activeEncoding_.clear();
    expanded_ = 0;
    semicolonFrom_ = semicolonAt_ = nullptr;
}

std::string_view TXmlParser::DocumentText() const {
    return text_ != nullptr ? std::string_view(text_) : std::string_view();
}

bool TXmlParser::NextPart() {
    if (text_ == nullptr) return false;
    for (;;) {
        const char* p = next_ != nullptr ? next_ : text_;
        while (*p == 0 && !openEntities_.empty()) p = PopEntity(); // reading goes on behind the reference
        if (*p == 0) {
            partBegin_ = partEnd_ = next_ = p;
            return false;
        }
        partBegin_ = p;
        bool found = true;
        const char* end = nullptr;
        if (StartsWith(p, "<?xml") && IsWhite(p[5])) {
            end = ReadProlog(p);
        } else if (StartsWith(p, "<?")) {
            end = ReadInstruction(p);
        } else if (StartsWith(p, "<!--")) {
            end = ReadComment(p);
        } else if (StartsWith(p, "<!DOCTYPE")) {
            end = ReadDoctype(p);
        } else if (StartsWith(p, "<![CDATA[")) {
            end = ReadCData(p);
        } else if (*p == '<') {
            end = ReadTag(p);
        } else {
            end = ReadText(p, found);
        }
        partEnd_ = end;
        next_ = end + 1;
        if (found) return true;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Parts

const char* TXmlParser::ReadProlog(const char* p) {
    partKind_ = xpProlog;
    partName_.clear();
    partText_.clear();
    const char* stop = ReadAttributes(partAttributes_, p + 5);
    const char* close = std::strstr(stop, "?>");
    if (openEntities_.empty()) {
        documentVersion_ = partAttributes_.ValueOf("version");
        documentEncoding_ = partAttributes_.ValueOf("encoding");
        documentStandalone_ = partAttributes_.ValueOf("standalone") == "yes";
    }
    const auto encoding = partAttributes_.ValueOf("encoding");
    activeEncoding_ = encoding.empty() ? "UTF-8" : UpperAscii(encoding);
    return close != nullptr ? close + 1 : LastChar(stop);
}

const char* TXmlParser::ReadInstruction(const char* p) {
    partKind_ = xpInstruction;
    const char* target = p + 2;
    const char* behind = target;
    if (*behind != 0 && *behind != '>') ++behind;
    while (*behind != 0 && !IsWhite(*behind) && *behind != '>' && *behind != '?') ++behind;
    partName_.assign(target, behind);
    ReadAttributes(partAttributes_, behind);
    const char* close = std::strstr(target, "?>");
    if (close == nullptr) {
        partText_.assign(behind);
        return LastChar(behind);
    }
    partText_.assign(behind, std::max(behind, close));
    return close + 1;
}

const char* TXmlParser::ReadComment(const char* p) {
    partKind_ = xpComment;
    const char* close = std::strstr(p + 4, "-->");
    return close != nullptr ? close + 2 : LastChar(p + 4);
}

const char* TXmlParser::ReadCData(const char* p) {
    partKind_ = xpCData;
    const char* start = p + 9;
    const char* close = std::strstr(start, "]]>");
    partText_.clear();
    AppendDecoded(partText_, close != nullptr ? std::string_view(start, close) : std::string_view(start));
    return close != nullptr ? close + 2 : LastChar(start);
}

const char* TXmlParser::ReadTag(const char* p) {
    partKind_ = xpStartTag;
    const char* name = p + 1;
    if (*name == '/') {
        partKind_ = xpEndTag;
        ++name;
    }
    const char* behind = name;
    if (*behind != 0 && *behind != '>') ++behind;
    while (*behind != 0 && !IsWhite(*behind) && *behind != '/' && *behind != '>') ++behind;
    partName_.assign(name, behind);
    const char* stop = ReadAttributes(partAttributes_, behind);
    if (*stop == '/') partKind_ = xpEmptyTag;
    if (partKind_ != xpEndTag) ProcessAttributes();
    const char* close = std::strchr(stop, '>');
    return close != nullptr ? close : LastChar(stop);
}

void TXmlParser::ProcessAttributes() {
    if (!elementDecls_.Empty()) ApplyAttrDefs();
    const bool utf8 = activeEncoding_ == "UTF-8";
    for (std::size_t i = 0; i < partAttributes_.Count(); ++i) {
        TAttr& attr = partAttributes_[i];
        std::string& value = attr.Value;
        if (value.find('&') != std::string::npos) {
            scratch_.clear();
            ExpandAttrValue(value, scratch_, 0);
            value.swap(scratch_);
        } else if (utf8 && HasHighByte(value)) {
            scratch_.clear();
            XmlUtf8ToCp1252Append(scratch_, value);
            value.swap(scratch_);
        }
        if (attr.Kind != akUnknown && attr.Kind != akCData) {
            CollapseWhite(value);
        } else {
            std::replace_if(value.begin(), value.end(), IsWhite, ' ');
        }
    }
}

void TXmlParser::ApplyAttrDefs() {
    const TElemDef* decl = elementDecls_.FindDecl(partName_);
    if (decl == nullptr) return;
    for (const TAttrDef& def : decl->AttrDefs) {
        TAttr* attr = partAttributes_.FindNode(def.Name);
        if (attr == nullptr && !def.Value.empty()) {
            attr = &partAttributes_.AddSorted(def.Name, def.Value);
            attr->ValueKind = vkDefault;
        }
        if (attr == nullptr) continue; // a missing required attribute is not reported
        if (def.DefaultKind == dkImplied) attr->ValueKind = vkImplied;
        if (def.DefaultKind == dkFixed) {
            attr->ValueKind = vkFixed;
            attr->Value = def.Value;
        }
        attr->Kind = def.Kind;
    }
}

void TXmlParser::ExpandAttrValue(std::string_view raw, std::string& out, std::size_t depth) {
    std::size_t run = 0;
    for (;;) {
        const std::size_t amp = raw.find('&', run);
        if (amp == std::string_view::npos) break;
        const std::size_t semicolon = raw.find(';', amp + 2);
        if (semicolon == std::string_view::npos) break;
        AppendDecoded(out, raw.substr(run, amp - run));
        const std::string_view name = raw.substr(amp + 1, semicolon - amp - 1);
        run = semicolon + 1;
        // Character and entity references are resolved in one pass, so that "&amp;#65;" stays "&#65;".
        if (name.front() == '#') {
            out += CharRefByte(name);
        } else if (const char predefined = PredefinedEntity(name)) {
            out += predefined;
        } else if (const TEntityDef* entity = generalEntities_.FindNode(name)) {
            if (depth >= kMaxEntityDepth) continue;
            if (!entity->Value.empty()) {
                if (!WithinBudget(entity->Value.size())) continue;
                expanded_ += entity->Value.size() + kEntityCost;
                ExpandAttrValue(entity->Value, out, depth + 1);
            } else {
                ExpandAttrValue(ExternalEntityText(*entity), out, depth + 1);
            }
        } else {
            out.append(raw.substr(amp, semicolon + 1 - amp)); // an unknown reference stays as written
        }
    }
    AppendDecoded(out, raw.substr(run));
}

const char* TXmlParser::ReadText(const char* p, bool& found) {
    partKind_ = xpText;
    partText_.clear();
    const char* run = p;
    for (;;) {
        const char c = *p;
        if (c == '&') {
            AppendDecoded(partText_, std::string_view(run, p));
            p = run = ReadReference(p);
        } else if (c == 0 && !openEntities_.empty()) {
            AppendDecoded(partText_, std::string_view(run, p));
            p = run = PopEntity(); // the text goes on behind the entity's reference
        } else if (c == '<' || c == 0) {
            AppendDecoded(partText_, std::string_view(run, p));
            break;
        } else {
            ++p;
        }
    }
    if (collapseWhiteSpace_) {
        CollapseWhite(partText_);
        found = !partText_.empty();
    }
    return p - 1; // every text, the entities' too, has a zero in front of it
}

const char* TXmlParser::ReadReference(const char* p) {
    const char* semicolon = FindSemicolon(p + 1);
    if (semicolon == nullptr) return p + 1; // the "&" is dropped
    const std::string_view name(p + 1, static_cast<std::size_t>(semicolon - p - 1));
    const char* behind = semicolon + 1;
    if (!name.empty() && name.front() == '#') {
        partText_ += CharRefByte(name);
    } else if (const char predefined = PredefinedEntity(name)) {
        partText_ += predefined;
    } else if (const TEntityDef* entity = generalEntities_.FindNode(name)) {
        if (!entity->Value.empty()) {
            if (MayEnter(entity->Value.size())) return PushEntity(entity->Value, behind);
        } else if (MayEnter(0)) {
            auto parser = CreateEntityParser(entity->SystemId, entity->PublicId, entity->NotationName);
            if (MayEnter(parser->DocumentText().size())) return PushEntityParser(std::move(parser), behind);
        }
    } else {
        AppendDecoded(partText_, name);
    }
    return behind;
}

// ---------------------------------------------------------------------------------------------------------------
// Entities

bool TXmlParser::WithinBudget(std::size_t size) const {
    return expanded_ + size + kEntityCost <= kMaxExpansion;
}

bool TXmlParser::MayEnter(std::size_t size) const {
    return openEntities_.size() < kMaxEntityDepth && WithinBudget(size);
}

const char* TXmlParser::PushEntity(std::string_view text, const char* resumeAt) {
    expanded_ += text.size() + kEntityCost;
    auto& node = openEntities_.emplace_back();
    node.Text.reserve(text.size() + 2);
    node.Text += '\0';
    node.Text += text;
    node.Text += '\0';
    node.SavedEncoding = activeEncoding_;
    node.ResumeAt = resumeAt;
    semicolonFrom_ = semicolonAt_ = nullptr;
    return node.Text.c_str() + 1;
}

const char* TXmlParser::PushEntityParser(std::unique_ptr<TXmlParser> parser, const char* resumeAt) {
    if (parser->text_ == nullptr) return PushEntity({}, resumeAt);
    expanded_ += parser->DocumentText().size() + kFileCost;
    auto& node = openEntities_.emplace_back();
    node.EntityParser = std::move(parser);
    node.SavedEncoding = activeEncoding_;
    node.ResumeAt = resumeAt;
    semicolonFrom_ = semicolonAt_ = nullptr;
    return node.EntityParser->text_;
}

const char* TXmlParser::PopEntity() {
    if (openEntities_.empty()) return nullptr;
    const char* resumeAt = openEntities_.back().ResumeAt;
    if (!openEntities_.back().SavedEncoding.empty()) activeEncoding_ = openEntities_.back().SavedEncoding;
    openEntities_.pop_back();
    semicolonFrom_ = semicolonAt_ = nullptr;
    return resumeAt;
}

void TXmlParser::PopEntitiesTo(std::size_t depth) {
    while (openEntities_.size() > depth) openEntities_.pop_back();
    semicolonFrom_ = semicolonAt_ = nullptr;
}

const char* TXmlParser::FindSemicolon(const char* from) {
    // Remembers the last answer: a text full of "&" without ";" would otherwise be scanned to its end for each.
    const std::less_equal<const char*> notAfter;
    if (semicolonFrom_ != nullptr && notAfter(semicolonFrom_, from) && notAfter(from, semicolonAt_))
        return *semicolonAt_ == ';' ? semicolonAt_ : nullptr;
    const char* at = from;
    while (*at != 0 && *at != ';') ++at;
    semicolonFrom_ = from;
    semicolonAt_ = at;
    return *at == ';' ? at : nullptr;
}

std::string TXmlParser::ExternalEntityText(const TEntityDef& entity) {
    if (!WithinBudget(kFileCost)) return {};
    auto parser = CreateEntityParser(entity.SystemId, entity.PublicId, entity.NotationName);
    const auto text = parser->DocumentText();
    if (!WithinBudget(text.size() + kFileCost)) return {};
    expanded_ += text.size() + kFileCost;
    return std::string(text);
}

std::unique_ptr<TXmlParser> TXmlParser::CreateEntityParser(const std::string& systemId, const std::string&,
                                                           const std::string&) {
    auto parser = std::make_unique<TXmlParser>();
    // Text that arrived from elsewhere must not make the program read its files.
    if (!fromFile_ || systemId.empty()) return parser;
    std::string name = systemId;
    std::replace(name.begin(), name.end(), '\\', '/');
    std::filesystem::path file(name);
    if (file.is_relative()) file = fileName_.parent_path() / file;
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error) || std::filesystem::file_size(file, error) > kMaxEntityFile ||
        error)
        return parser;
    parser->LoadFromFile(file);
    return parser;
}

void TXmlParser::DtdPartFound(const TXmlDtdPart&) {}

// ---------------------------------------------------------------------------------------------------------------
// Shared routines

namespace zel_xml_detail {

void CollapseWhite(std::string& text) {
    std::size_t out = 0;
    bool blank = false;
    for (const char c : text) {
        if (IsWhite(c)) {
            blank = out > 0;
            continue;
        }
        if (blank) text[out++] = ' ';
        blank = false;
        text[out++] = c;
    }
    text.resize(out);
}

char CharRefByte(std::string_view name) {
    std::string_view digits = name.substr(1);
    unsigned radix = 10;
    if (!digits.empty() && (digits.front() == 'x' || digits.front() == 'X')) {
        radix = 16;
        digits.remove_prefix(1);
    }
    if (digits.empty()) return ' ';
    std::uint32_t code = 0;
    for (const char c : digits) {
        unsigned digit = 16;
        if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0');
        if (radix == 16 && c >= 'a' && c <= 'f') digit = static_cast<unsigned>(c - 'a' + 10);
        if (radix == 16 && c >= 'A' && c <= 'F') digit = static_cast<unsigned>(c - 'A' + 10);
        if (digit >= radix) return ' ';
        code = std::min<std::uint32_t>(code * radix + digit, 0x110000); // anything beyond Unicode stays beyond
    }
    if (code < 256) return static_cast<char>(code);
    char c{};
    return UnicodeToAnsiChar(code, c) ? c : '\xBF';
}

char PredefinedEntity(std::string_view name) {
    if (name == "lt") return '<';
    if (name == "gt") return '>';
    if (name == "amp") return '&';
    if (name == "apos") return '\'';
    if (name == "quot") return '"';
    return 0;
}

const char* ReadAttributes(TAttrList& list, const char* p) {
    list.Clear();
    for (;;) {
        while (IsWhite(*p)) ++p;
        if (*p == '>' || *p == 0 || !IsNameStart(*p)) return p;
        const char* name = p;
        while (*p != 0 && !IsWhite(*p) && *p != '/' && *p != '=' && *p != '>') ++p;
        const std::string_view nameText(name, static_cast<std::size_t>(p - name));
        while (IsWhite(*p)) ++p;
        if (*p == '>' || *p == 0) return p; // a name that ends the tag has no value and is dropped
        if (*p != '=') {
            list.AddSorted(nameText, {}); // the character begins the next name
            continue;
        }
        ++p;
        while (IsWhite(*p)) ++p;
        if (*p == '>' || *p == 0) return p;
        const char* value = p;
        const char* valueEnd = nullptr;
        if (*p == '"' || *p == '\'') {
            const char quote = *p++;
            value = p;
            while (*p != 0 && *p != quote) ++p;
            valueEnd = p;
            if (*p != 0) ++p;
        } else {
            while (*p != 0 && !IsWhite(*p) && *p != '>') ++p;
            valueEnd = p;
        }
        list.AddSorted(nameText, std::string_view(value, static_cast<std::size_t>(valueEnd - value)));
    }
}

} // namespace zel_xml_detail
