// The document type declaration: its internal subset, an external subset file, parameter entities, and the
// element, attribute-list, entity and notation declarations that the parser keeps for entity expansion and
// attribute defaults. Nothing is validated, and nothing here throws on malformed input.

#include <cstring>

#include "foundation/ansi.h"
#include "foundation/zel_xmlparser.h"
#include "foundation/zel_xmlparser_text.h"

using namespace zel_xml_detail;

namespace {

bool IsQuote(char c) {
    return c == '"' || c == '\'';
}

// The end of a word that runs up to white space or one of stops; the terminating zero and ">" always end it.
const char* WordEnd(const char* p, std::string_view stops) {
    while (*p != 0 && *p != '>' && !IsWhite(*p) && stops.find(*p) == std::string_view::npos) ++p;
    return p;
}

// The quoted text at p (on the quote); p ends behind the closing quote, or on the terminating zero.
std::string ReadQuoted(const char*& p) {
    const char quote = *p++;
    const char* start = p;
    while (*p != 0 && *p != quote) ++p;
    std::string text(start, p);
    if (*p != 0) ++p;
    return text;
}

std::string WithoutWhite(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (!IsWhite(c)) out += c;
    }
    return out;
}

TXmlAttrKind KindOfType(std::string_view type) {
    static constexpr struct {
        std::string_view name;
        TXmlAttrKind kind;
    } kTypes[] = {{"CDATA", akCData},     {"ID", akId},
                  {"IDREF", akIdRef},     {"IDREFS", akIdRefs},
                  {"ENTITY", akEntity},   {"ENTITIES", akEntities},
                  {"NMTOKEN", akNmToken}, {"NMTOKENS", akNmTokens}};
    for (const auto& [name, kind] : kTypes) {
        if (type == name) return kind;
    }
    return akUnknown;
}

// The last character of a declaration that stopped at c: its ">", or the character before the end of the text.
const char* DeclarationEnd(const char* c) {
    return *c != 0 ? c : c - 1;
}

} // namespace

TExternalID TExternalID::Read(const char* p) {
    TExternalID id;
    id.EndPos = p;
    const bool system = StartsWith(p, "SYSTEM");
    if (!system && !StartsWith(p, "PUBLIC")) return id;
    const char* c = p + 6;
    const auto quoted = [&](std::string& out) {
        while (*c != 0 && *c != '>' && *c != '[' && !IsQuote(*c)) ++c;
        if (!IsQuote(*c)) {
            id.EndPos = c - 1; // the character that stopped the scan is read again
            return false;
        }
        out = ReadQuoted(c);
        id.EndPos = c - 1;
        return true;
    };
    // PUBLIC names the public identifier first, then the system identifier.
    if (system || quoted(id.PublicId)) quoted(id.SystemId);
    return id;
}

bool TXmlParser::PopAboveFloor(const char*& p) {
    if (openEntities_.size() <= entityFloor_) return false;
    p = PopEntity();
    return true;
}

void TXmlParser::Report(TXmlDtdPartKind kind, const char* begin, const char* end) {
    TXmlDtdPart part;
    part.Kind = kind;
    part.Begin = begin;
    part.End = end;
    DtdPartFound(part);
}

const char* TXmlParser::ReadDoctype(const char* p) {
    // Entities open around the declaration (markup in an entity's text) stay open: the cursor lies in them.
    const std::size_t savedFloor = entityFloor_;
    const std::size_t base = entityFloor_ = openEntities_.size();
    partKind_ = xpDoctype;
    enum { beforeName, afterName, afterSubset } phase = beforeName;
    const char* c = p + 9;
    for (;;) {
        const char ch = *c;
        if (ch == 0) {
            if (PopAboveFloor(c)) continue;
            break;
        }
        if (ch == '>') break;
        if (ch == '%') {
            c = EnterParameterEntity(c);
        } else if (ch == '[') {
            c = ReadDeclarations(c + 1);
            phase = afterSubset;
        } else if (ch == ']') {
            phase = afterSubset;
            ++c;
        } else if (IsWhite(ch)) {
            ++c;
        } else if (phase == beforeName) {
            if (IsNameStart(ch)) {
                const char* name = c;
                c = WordEnd(c, "[");
                doctypeRoot_.assign(name, c);
                phase = afterName;
            } else {
                ++c;
            }
        } else if (phase == afterName) {
            if (StartsWith(c, "SYSTEM") || StartsWith(c, "PUBLIC")) {
                const TExternalID id = TExternalID::Read(c);
                const auto parser = CreateEntityParser(id.SystemId, id.PublicId, {});
                const char* declarations = parser->text_ != nullptr ? std::strstr(parser->text_, "<!") : nullptr;
                if (declarations != nullptr && WithinBudget(parser->DocumentText().size() + kFileCost)) {
                    expanded_ += parser->DocumentText().size() + kFileCost;
                    // The subset's own entities must be gone before its text is.
                    const std::size_t depth = entityFloor_ = openEntities_.size();
                    ReadDeclarations(declarations);
                    PopEntitiesTo(depth);
                    entityFloor_ = base;
                }
                c = id.EndPos + 1;
            } else {
                ++c;
            }
        } else {
            Report(dpError, c, c);
            ++c;
        }
    }
    partKind_ = xpDoctype; // a processing instruction in the subset took the part's fields for a while
    partName_.clear();
    partText_.clear();
    partAttributes_.Clear();
    if (openEntities_.size() > base) {
        Report(dpError, c, c);
        // The cursor lies in an entity's text, which goes now: the part ends at the outermost reference instead.
        c = openEntities_[base].ResumeAt - 1;
        PopEntitiesTo(base);
    }
    entityFloor_ = savedFloor;
    doctypeEnd_ = DeclarationEnd(c);
    return doctypeEnd_;
}

const char* TXmlParser::ReadDeclarations(const char* p) {
    const char* c = p;
    for (;;) {
        const char ch = *c;
        if (ch == 0) {
            if (PopAboveFloor(c)) continue;
            return c;
        }
        if (ch == ']' || ch == '>') return c;
        if (ch == '%') {
            c = EnterParameterEntity(c);
            continue;
        }
        if (ch == '<') {
            if (StartsWith(c, "<!ELEMENT")) {
                c = ReadElementDecl(c);
            } else if (StartsWith(c, "<!ATTLIST")) {
                c = ReadAttListDecl(c);
            } else if (StartsWith(c, "<!ENTITY")) {
                c = ReadEntityDecl(c);
            } else if (StartsWith(c, "<!NOTATION")) {
                c = ReadNotationDecl(c);
            } else if (StartsWith(c, "<?")) {
                const char* end = ReadInstruction(c);
                TXmlDtdPart part;
                part.Kind = dpInstruction;
                part.Begin = c;
                part.End = end;
                part.Target = partName_;
                part.Text = partText_;
                DtdPartFound(part);
                c = end;
            } else if (StartsWith(c, "<!--")) {
                const char* end = ReadComment(c);
                Report(dpComment, c, end);
                c = end;
            } else {
                Report(dpError, c, c);
            }
        }
        if (*c != 0) ++c;
    }
}

const char* TXmlParser::EnterParameterEntity(const char* p) {
    const char* semicolon = FindSemicolon(p + 1);
    if (semicolon == nullptr) return p + 1;
    const std::string_view name(p + 1, static_cast<std::size_t>(semicolon - p - 1));
    const TEntityDef* entity = parameterEntities_.FindNode(name);
    if (entity != nullptr && !entity->Value.empty() && MayEnter(entity->Value.size()))
        return PushEntity(entity->Value, semicolon + 1);
    return semicolon + 1;
}

std::string TXmlParser::ReplaceParameterRefs(std::string_view value, std::size_t depth) {
    std::string out;
    std::size_t run = 0;
    for (;;) {
        const std::size_t percent = value.find('%', run);
        if (percent == std::string_view::npos) break;
        const std::size_t semicolon = value.find(';', percent + 2);
        if (semicolon == std::string_view::npos) break;
        out.append(value.substr(run, percent - run));
        run = semicolon + 1;
        const TEntityDef* entity = parameterEntities_.FindNode(value.substr(percent + 1, semicolon - percent - 1));
        if (entity == nullptr) {
            out.append(value.substr(percent, semicolon + 1 - percent));
        } else if (depth < kMaxEntityDepth && WithinBudget(entity->Value.size())) {
            expanded_ += entity->Value.size() + kEntityCost;
            out += ReplaceParameterRefs(entity->Value, depth + 1);
        }
    }
    out.append(value.substr(run));
    return out;
}

std::string TXmlParser::ReplaceCharRefs(std::string_view value) const {
    std::string out;
    std::size_t run = 0;
    for (;;) {
        const std::size_t amp = value.find("&#", run);
        if (amp == std::string_view::npos) break;
        const std::size_t semicolon = value.find(';', amp + 2);
        if (semicolon == std::string_view::npos) break;
        out.append(value.substr(run, amp - run));
        run = semicolon + 1;
        const char c = CharRefByte(value.substr(amp + 1, semicolon - amp - 1));
        // The value is read again as document text later, so the character is written in the document's encoding.
        if (activeEncoding_ == "UTF-8") {
            out += AnsiToUtf8(std::string_view(&c, 1));
        } else {
            out += c;
        }
    }
    out.append(value.substr(run));
    return out;
}

const char* TXmlParser::ReadElementDecl(const char* p) {
    const char* c = p + 9;
    while (*c != 0 && *c != '>' && !IsNameStart(*c)) ++c;
    const char* name = c;
    c = WordEnd(c, {});
    auto decl = std::make_unique<TElemDef>();
    decl->Name.assign(name, c);
    const char* close = std::strchr(c, '>');
    const std::string_view model(c, close != nullptr ? static_cast<std::size_t>(close - c) : std::strlen(c));
    decl->ContentText = ReplaceParameterRefs(WithoutWhite(model));
    const std::string_view content = decl->ContentText;
    if (content == "EMPTY") {
        decl->ContentKind = ckEmpty;
    } else if (content.starts_with("(#PCDATA")) {
        decl->ContentKind = ckMixed;
    } else if (content.starts_with("(")) {
        decl->ContentKind = ckChildren;
    } else {
        decl->ContentKind = ckAny;
    }
    const char* end = close != nullptr ? close : LastChar(c);
    if (!decl->Name.empty()) {
        TXmlDtdPart part;
        part.Kind = dpElement;
        part.Begin = p;
        part.End = end;
        part.Element = &elementDecls_.AddDecl(std::move(decl));
        DtdPartFound(part);
    }
    return end;
}

const char* TXmlParser::ReadAttListDecl(const char* p) {
    enum { elementName, attrName, type, notation, defaultValue, fixedValue } state = elementName;
    TElemDef* element = nullptr;
    TAttrDef* def = nullptr; // valid until the element's list changes, which only the next attribute does
    const char* c = p + 9;
    for (;;) {
        const char ch = *c;
        if (ch == 0) {
            if (PopAboveFloor(c)) continue;
            break;
        }
        if (ch == '>') break;
        if (ch == '%') {
            c = EnterParameterEntity(c);
            continue;
        }
        if (IsWhite(ch)) {
            ++c;
            continue;
        }
        switch (state) {
            case elementName: {
                const char* name = c;
                c = WordEnd(c, "\"'#");
                const std::string_view elementText(name, static_cast<std::size_t>(c - name));
                element = elementDecls_.FindDecl(elementText);
                if (element == nullptr) {
                    auto decl = std::make_unique<TElemDef>();
                    decl->Name = elementText;
                    decl->ContentText = "ANY";
                    element = &elementDecls_.AddDecl(std::move(decl));
                }
                state = attrName;
                break;
            }
            case attrName: {
                const char* name = c;
                c = WordEnd(c, "\"'#");
                const std::string_view attrText(name, static_cast<std::size_t>(c - name));
                element->AttrDefs.Remove(attrText);
                def = &element->AttrDefs.AddSorted(attrText, {});
                state = type;
                break;
            }
            case type: {
                if (ch == '(') {
                    const char* start = ++c;
                    while (*c != 0 && *c != ')') ++c;
                    def->TypeText = ReplaceCharRefs(ReplaceParameterRefs(WithoutWhite({start, c})));
                    def->Kind = akEnumeration;
                    if (*c != 0) ++c;
                    state = defaultValue;
                    break;
                }
                const char* word = c;
                c = WordEnd(c, "\"'#");
                def->TypeText.assign(word, c);
                if (def->TypeText == "NOTATION") {
                    def->Kind = akNotation;
                    state = notation;
                } else {
                    def->Kind = KindOfType(def->TypeText);
                    state = defaultValue;
                }
                break;
            }
            case notation: {
                if (ch != '(') {
                    ++c;
                    break;
                }
                const char* start = ++c;
                while (*c != 0 && *c != ')') ++c;
                def->NotationText = WithoutWhite(ReplaceParameterRefs({start, c}));
                if (*c != 0) ++c;
                state = defaultValue;
                break;
            }
            case defaultValue:
            case fixedValue: {
                if (IsQuote(ch)) {
                    def->Value = ReplaceCharRefs(ReplaceParameterRefs(ReadQuoted(c)));
                    if (state == defaultValue) def->DefaultKind = dkDefault;
                    state = attrName;
                } else if (ch == '#' && state == defaultValue) {
                    const char* word = c;
                    c = WordEnd(c, "\"'");
                    const std::string keyword = ReplaceParameterRefs({word, c});
                    if (keyword == "#REQUIRED" || keyword == "#IMPLIED") {
                        def->DefaultKind = keyword == "#REQUIRED" ? dkRequired : dkImplied;
                        state = attrName;
                    } else if (keyword == "#FIXED") {
                        def->DefaultKind = dkFixed;
                        state = fixedValue;
                    }
                } else {
                    ++c; // the rest of a type, or anything else, is passed over
                }
                break;
            }
        }
    }
    TXmlDtdPart part;
    part.Kind = dpAttList;
    part.Begin = p;
    part.End = DeclarationEnd(c);
    part.Element = element;
    DtdPartFound(part);
    return part.End;
}

const char* TXmlParser::ReadEntityDecl(const char* p) {
    enum { beforeName, afterName, afterExternal, notationName, complete } state = beforeName;
    bool parameter = false;
    std::string name, value, notationText;
    TExternalID id;
    const char* c = p + 8;
    while (*c != 0 && *c != '>') {
        const char ch = *c;
        if (ch == '%' && state == beforeName) {
            parameter = true;
            ++c;
        } else if (state == beforeName && IsNameStart(ch)) {
            const char* start = c;
            c = WordEnd(c, "\"'");
            name.assign(start, c);
            state = afterName;
        } else if (state == afterName && IsQuote(ch)) {
            value = ReadQuoted(c);
            state = complete;
        } else if (state == afterName && (StartsWith(c, "SYSTEM") || StartsWith(c, "PUBLIC"))) {
            id = TExternalID::Read(c);
            c = id.EndPos + 1;
            state = afterExternal;
        } else if (state == afterExternal && StartsWith(c, "NDATA")) {
            c += 5;
            state = notationName;
        } else if (state == notationName && IsNameStart(ch)) {
            const char* start = c;
            c = WordEnd(c, {});
            notationText.assign(start, c);
            state = complete;
        } else {
            ++c;
        }
    }
    const char* end = DeclarationEnd(c);
    if (name.empty()) return end;
    auto& list = parameter ? parameterEntities_ : generalEntities_;
    value = parameter ? ReplaceCharRefs(value) : ReplaceCharRefs(ReplaceParameterRefs(value));
    list.Remove(name);
    TEntityDef& entity = list.AddSorted(name, value);
    entity.SystemId = std::move(id.SystemId);
    entity.PublicId = std::move(id.PublicId);
    entity.NotationName = std::move(notationText);
    TXmlDtdPart part;
    part.Kind = dpEntity;
    part.Begin = p;
    part.End = end;
    part.Entity = &entity;
    DtdPartFound(part);
    return end;
}

const char* TXmlParser::ReadNotationDecl(const char* p) {
    const char* c = p + 10;
    while (IsWhite(*c)) ++c;
    const char* name = c;
    c = WordEnd(c, {});
    const std::string nameText(name, c);
    while (IsWhite(*c)) ++c;
    const TExternalID id = TExternalID::Read(c);
    if (id.EndPos != c) c = id.EndPos + 1;
    while (*c != 0 && *c != '>') ++c;
    const char* end = DeclarationEnd(c);
    if (nameText.empty()) return end;
    TNotationDef& notationDef = notationDecls_.AddSorted(nameText, id.SystemId);
    notationDef.PublicId = id.PublicId;
    TXmlDtdPart part;
    part.Kind = dpNotation;
    part.Begin = p;
    part.End = end;
    part.Notation = &notationDef;
    DtdPartFound(part);
    return end;
}
