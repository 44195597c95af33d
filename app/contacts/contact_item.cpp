#include "app/contacts/contact_item.h"

#include <utility>

#include "jobbase/zel_lang.h"

void SetContactDefaults(TRpcDetailedItem& item, std::int32_t group) {
    item.Kind = ikContact;
    item.GroupRef = group;
    item.State = isDone;
    item.Priority = ipNormal;
    item.Flags = {ifRead};
    item.Subject = ZelLangText("TZelMain.ContactNoName", "Kontakt ohne Namen");
}

void AddComLink(TRpcComLinkList& links, TRpcComLinkKind kind, TRpcComLinkCategory category, bool preferred,
                const std::string& text) {
    if (text.empty()) return;
    TRpcComLinkItem link;
    link.Kind = kind;
    link.Category = category;
    link.Preferred = preferred;
    link.Text = text;
    links.Add(std::move(link));
}

bool HasUserField(const rpc_userfieldslib_types::TRpcUserFieldList& fields, std::string_view name) {
    for (const TRpcUserField& field : fields)
        if (field.Name == name) return true;
    return false;
}

void SetItemUserField(TRpcDetailedItem& item, const rpc_userfieldslib_types::TRpcUserFieldList& fields,
                      const std::string& name, const std::string& value) {
    if (!HasUserField(fields, name)) return;
    for (rpc_itemslib_types::TRpcUserFieldItem& field : item.UserFields) {
        if (field.Name == name) {
            field.Value = value;
            return;
        }
    }
    rpc_itemslib_types::TRpcUserFieldItem field;
    field.Name = name;
    field.Value = value;
    item.UserFields.Add(std::move(field));
}
