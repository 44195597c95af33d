#include "app/archive/zel_xmlheader.h"

#include <stdexcept>

#include "foundation/ansi.h"
#include "foundation/zel_inttext.h"
#include "foundation/zel_xmlparser.h"
#include "rpc/zel_rpcitem.h"

TZelRpcItem* TZelXmlHeader::GetTarget() {
    if (Target == nullptr && OnGetTarget) OnGetTarget(*this);
    return Target;
}

void TZelXmlHeader::LoadFromString(const std::string& xml, std::int32_t minVersion) {
    DataClass.clear();
    DataVersion = 0;
    TXmlParser parser;
    parser.SetCollapseWhiteSpace(false);
    parser.AttachText(xml);
    parser.Rewind();

    enum class TState { None, Class, Version, Data } state = TState::None;
    bool seenClass = false;
    bool seenVersion = false;
    bool seenData = false;
    while (parser.NextPart()) {
        const std::string& name = parser.PartName();
        switch (parser.PartKind()) {
            case xpStartTag:
                if (state != TState::None) break;
                if (AnsiSameText(name, "dataclass")) {
                    state = TState::Class;
                } else if (AnsiSameText(name, "dataversion")) {
                    state = TState::Version;
                } else if (AnsiSameText(name, "data")) {
                    if (TZelRpcItem* target = GetTarget(); target != nullptr && parser.NextPart())
                        target->LoadFromXml(parser);
                    state = TState::Data;
                }
                break;
            case xpEndTag:
                if (state == TState::Class && AnsiSameText(name, "dataclass")) {
                    state = TState::None;
                    seenClass = true;
                } else if (state == TState::Version && AnsiSameText(name, "dataversion")) {
                    state = TState::None;
                    seenVersion = true;
                } else if (state == TState::Data && AnsiSameText(name, "data")) {
                    state = TState::None;
                    seenData = true;
                }
                break;
            case xpText:
                if (state == TState::Class) {
                    DataClass = parser.PartText();
                    if (const TZelRpcItem* target = GetTarget();
                        target != nullptr && !AnsiSameText(target->ClassName(), DataClass))
                        throw std::runtime_error("Data class mismatch.");
                } else if (state == TState::Version) {
                    // Text that is no integer reads as 0.
                    if (!TryStrToInt(parser.PartText(), DataVersion)) DataVersion = 0;
                    if (DataVersion < minVersion) throw std::runtime_error("Invalid file version.");
                }
                break;
            default: break;
        }
    }
    if (!seenClass) throw std::runtime_error("Missing property data class in xml.");
    if (!seenVersion) throw std::runtime_error("Missing property data version in xml.");
    if (!seenData) throw std::runtime_error("Missing data in xml.");
}
