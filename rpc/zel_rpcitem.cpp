#include "rpc/zel_rpcitem.h"

#include <algorithm>
#include <stdexcept>

#include "rpc/zel_rpcitem_detail.h"
#include "rpc/zel_rpcutils.h"

// ---------------------------------------------------------------------------------------------------------------
// Property table

namespace {

char FoldAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

int CompareFolded(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto ca = static_cast<unsigned char>(FoldAscii(a[i]));
        const auto cb = static_cast<unsigned char>(FoldAscii(b[i]));
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

} // namespace

bool zel_rpc_detail::SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
    return true;
}

TZelRpcPropertyTable::TZelRpcPropertyTable(std::vector<TZelRpcProperty> properties)
    : properties_(std::move(properties)) {
    byName_.reserve(properties_.size());
    for (std::size_t i = 0; i < properties_.size(); ++i) {
        properties_[i].Index = static_cast<std::int32_t>(i);
        byName_.push_back(static_cast<std::uint16_t>(i));
    }
    // A stable sort keeps the first of two equal names in front, so a lookup finds the first declared.
    std::stable_sort(byName_.begin(), byName_.end(), [this](std::uint16_t a, std::uint16_t b) {
        return CompareFolded(properties_[a].Name, properties_[b].Name) < 0;
    });
    returnProp_ = Find("Return");
}

const TZelRpcProperty* TZelRpcPropertyTable::Find(std::string_view name, std::size_t hint) const {
    if (hint < properties_.size() && zel_rpc_detail::SameName(properties_[hint].Name, name)) return &properties_[hint];
    auto it = std::lower_bound(byName_.begin(), byName_.end(), name, [this](std::uint16_t index, std::string_view n) {
        return CompareFolded(properties_[index].Name, n) < 0;
    });
    if (it != byName_.end() && CompareFolded(properties_[*it].Name, name) == 0) return &properties_[*it];
    return nullptr;
}

const TZelRpcPropertyTable& zel_rpc_detail::EmptyTable() {
    static const TZelRpcPropertyTable table;
    return table;
}

std::vector<std::string> zel_rpc_detail::SplitNames(std::string_view names) {
    std::vector<std::string> result;
    std::size_t start = 0;
    while (start <= names.size()) {
        std::size_t stop = names.find(',', start);
        if (stop == std::string_view::npos) stop = names.size();
        std::string_view name = names.substr(start, stop - start);
        while (!name.empty() && (name.front() == ' ' || name.front() == '\n' || name.front() == '\t'))
            name.remove_prefix(1);
        while (!name.empty() && (name.back() == ' ' || name.back() == '\n' || name.back() == '\t'))
            name.remove_suffix(1);
        if (!name.empty()) result.emplace_back(name);
        start = stop + 1;
    }
    return result;
}

// ---------------------------------------------------------------------------------------------------------------
// Property access

std::int32_t TZelRpcProperty::GetOrdinal(const TZelRpcItem& item) const {
    return Ops->GetOrdinal(Field(const_cast<TZelRpcItem&>(item)));
}
void TZelRpcProperty::SetOrdinal(TZelRpcItem& item, std::int32_t value) const {
    Ops->SetOrdinal(Field(item), value);
}
double TZelRpcProperty::GetFloat(const TZelRpcItem& item) const {
    return *static_cast<const double*>(Field(const_cast<TZelRpcItem&>(item)));
}
void TZelRpcProperty::SetFloat(TZelRpcItem& item, double value) const {
    *static_cast<double*>(Field(item)) = value;
}
std::int64_t TZelRpcProperty::GetInt64(const TZelRpcItem& item) const {
    return *static_cast<const std::int64_t*>(Field(const_cast<TZelRpcItem&>(item)));
}
void TZelRpcProperty::SetInt64(TZelRpcItem& item, std::int64_t value) const {
    *static_cast<std::int64_t*>(Field(item)) = value;
}
const std::string& TZelRpcProperty::GetString(const TZelRpcItem& item) const {
    return *static_cast<const std::string*>(Field(const_cast<TZelRpcItem&>(item)));
}
std::string& TZelRpcProperty::StringRef(TZelRpcItem& item) const {
    return *static_cast<std::string*>(Field(item));
}
const TZelRpcItem* TZelRpcProperty::GetObject(const TZelRpcItem& item) const {
    return Ops->GetObject(Field(const_cast<TZelRpcItem&>(item)));
}
TZelRpcItem* TZelRpcProperty::GetObject(TZelRpcItem& item) const {
    return Ops->GetObject(Field(item));
}
TZelRpcItem& TZelRpcProperty::EnsureObject(TZelRpcItem& item) const {
    return Ops->EnsureObject(Field(item));
}

// ---------------------------------------------------------------------------------------------------------------
// Common helpers of the encodings

void zel_rpc_detail::SetOrdinalChecked(const TZelRpcItem& owner, const TZelRpcProperty& property, TZelRpcItem& item,
                                       std::int64_t value) {
    if (property.Kind == TZelRpcKind::Enumeration && (value < property.Low || value > property.High)) {
        throw std::runtime_error(
            Format("Invalid value for property \"%s\" in object \"%s\": Does not fit bounds %d "
                   "- %d, value is %d.",
                   {property.Name, owner.ClassName(), std::to_string(property.Low), std::to_string(property.High),
                    std::to_string(value)}));
    }
    property.SetOrdinal(item, static_cast<std::int32_t>(value));
}

std::string zel_rpc_detail::Format(std::string_view pattern, std::initializer_list<std::string_view> args) {
    std::string out;
    out.reserve(pattern.size() + 32);
    auto arg = args.begin();
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size() && (pattern[i + 1] == 's' || pattern[i + 1] == 'd')) {
            if (arg != args.end()) out += *arg++;
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

// ---------------------------------------------------------------------------------------------------------------
// TZelRpcItem

bool TZelRpcItem::CanRead(const TZelRpcProperty& /*property*/) const {
    return true;
}

bool TZelRpcItem::CanWrite(const TZelRpcProperty& /*property*/) const {
    return true;
}

void TZelRpcItem::Assign(const TZelRpcItem& source) {
    const auto& target = Properties();
    const auto& from = source.Properties();
    if (target.size() != from.size())
        throw std::runtime_error("The property count of the source class does not match.");
    for (std::size_t i = 0; i < from.size(); ++i) {
        const TZelRpcProperty& sp = from[i];
        const TZelRpcProperty& tp = target[i];
        // The kind of the source decides; a target of another kind would be written through the wrong type.
        const bool scalar =
            sp.Kind == TZelRpcKind::Integer || sp.Kind == TZelRpcKind::Set || sp.Kind == TZelRpcKind::Enumeration;
        const bool targetScalar =
            tp.Kind == TZelRpcKind::Integer || tp.Kind == TZelRpcKind::Set || tp.Kind == TZelRpcKind::Enumeration;
        if (scalar ? !targetScalar : sp.Kind != tp.Kind)
            throw std::runtime_error(zel_rpc_detail::Format("Type mismatch for property in \"%s\".", {ClassName()}));
        switch (sp.Kind) {
            case TZelRpcKind::Integer:
            case TZelRpcKind::Set: tp.SetOrdinal(*this, sp.GetOrdinal(source)); break;
            case TZelRpcKind::Enumeration:
                zel_rpc_detail::SetOrdinalChecked(*this, tp, *this, sp.GetOrdinal(source));
                break;
            case TZelRpcKind::Float: tp.SetFloat(*this, sp.GetFloat(source)); break;
            case TZelRpcKind::Int64: tp.SetInt64(*this, sp.GetInt64(source)); break;
            case TZelRpcKind::String: tp.StringRef(*this) = sp.GetString(source); break;
            case TZelRpcKind::Object: {
                const TZelRpcItem* value = sp.GetObject(source);
                TZelRpcItem* existing = tp.GetObject(*this);
                if (value == nullptr) {
                    tp.Ops->ResetObject(tp.Field(*this));
                } else if (existing != nullptr) {
                    if (!sp.ObjectClass->IsInstance(*existing))
                        throw std::runtime_error(
                            zel_rpc_detail::Format("Type mismatch for property in \"%s\".", {ClassName()}));
                    existing->Assign(*value);
                } else {
                    TZelRpcItem& created = tp.EnsureObject(*this);
                    if (!sp.ObjectClass->IsInstance(created))
                        throw std::runtime_error(
                            zel_rpc_detail::Format("Type mismatch for property in \"%s\".", {ClassName()}));
                    created.Assign(*value);
                }
                break;
            }
        }
    }
}

void TZelRpcItem::Clear() {
    for (const TZelRpcProperty& p : Properties()) {
        switch (p.Kind) {
            case TZelRpcKind::Integer:
            case TZelRpcKind::Enumeration:
            case TZelRpcKind::Set: p.SetOrdinal(*this, 0); break;
            case TZelRpcKind::Float: p.SetFloat(*this, 0.0); break;
            case TZelRpcKind::Int64: p.SetInt64(*this, 0); break;
            case TZelRpcKind::String: p.StringRef(*this).clear(); break;
            case TZelRpcKind::Object:
                if (TZelRpcItem* object = p.GetObject(*this)) object->Clear();
                break;
        }
    }
}

std::string TZelRpcItem::SaveTo(TZelRpcProtocolKind kind) const {
    std::string out;
    switch (kind) {
        case pkRpcp: WriteRpcp(out); break;
        case pkXmlRpc: WriteXml(out); break;
        case pkJsonRpc: WriteJson(out); break;
    }
    return out;
}

std::int32_t TZelRpcItem::LoadFrom(TZelRpcProtocolKind kind, std::string_view data, std::int32_t offset) {
    // Only parameter sets read whole text messages; a nested value is read through its holder's parser.
    if (kind != pkRpcp) return 0;
    if (offset < 1) throw std::invalid_argument("The offset of RPCP data counts from 1.");
    const auto start = static_cast<std::size_t>(offset - 1);
    if (start > data.size())
        throw std::runtime_error(zel_rpc_detail::Format("Missing data in object \"%s\".", {ClassName()}));
    return static_cast<std::int32_t>(ReadRpcp(data, start));
}

// ---------------------------------------------------------------------------------------------------------------
// Arrays

void TZelRpcArray::AddAsString(std::string_view /*text*/) {}

std::string TZelRpcArray::GetAsString(std::int32_t /*index*/) const {
    return {};
}

void TZelRpcArray::Assign(const TZelRpcItem& source) {
    Clear();
    if (const auto* array = dynamic_cast<const TZelRpcArray*>(&source)) {
        for (std::int32_t i = 0; i < array->Count(); ++i) AddAsString(array->GetAsString(i));
    }
}

namespace {
[[noreturn]] void IndexError(std::int32_t index, std::int32_t count) {
    throw std::out_of_range("List index out of bounds (" + std::to_string(index) + "); the list holds " +
                            std::to_string(count) + " elements.");
}
} // namespace

const TZelRpcClass& TZelRpcIntegerArray::ClassInfo() const {
    return zel_rpc_detail::ClassOf<TZelRpcIntegerArray>();
}

std::int32_t TZelRpcIntegerArray::Add(std::int32_t value) {
    items_.push_back(value);
    return Count() - 1;
}

std::int32_t TZelRpcIntegerArray::GetItem(std::int32_t index) const {
    if (index < 0 || index >= Count()) IndexError(index, Count());
    return items_[static_cast<std::size_t>(index)];
}

std::int32_t TZelRpcIntegerArray::IndexOf(std::int32_t value) const {
    auto it = std::find(items_.begin(), items_.end(), value);
    return it == items_.end() ? -1 : static_cast<std::int32_t>(it - items_.begin());
}

void TZelRpcIntegerArray::AddAsString(std::string_view text) {
    Add(StrToInt32(text));
}

std::string TZelRpcIntegerArray::GetAsString(std::int32_t index) const {
    return std::to_string(GetItem(index));
}

const TZelRpcClass& TZelRpcStringArray::ClassInfo() const {
    return zel_rpc_detail::ClassOf<TZelRpcStringArray>();
}

std::int32_t TZelRpcStringArray::Add(std::string text) {
    items_.push_back(std::move(text));
    return Count() - 1;
}

const std::string& TZelRpcStringArray::GetItem(std::int32_t index) const {
    if (index < 0 || index >= Count()) IndexError(index, Count());
    return items_[static_cast<std::size_t>(index)];
}

void TZelRpcStringArray::AddAsString(std::string_view text) {
    Add(std::string(text));
}

std::string TZelRpcStringArray::GetAsString(std::int32_t index) const {
    return GetItem(index);
}

TZelRpcStructArray::TZelRpcStructArray(const TZelRpcStructArray& other) : TZelRpcArray(other) {
    items_.reserve(other.items_.size());
    for (const auto& item : other.items_) {
        auto copy = item->CreateNew();
        copy->Assign(*item);
        items_.push_back(std::move(copy));
    }
}

TZelRpcStructArray& TZelRpcStructArray::operator=(const TZelRpcStructArray& other) {
    if (this != &other) {
        TZelRpcStructArray copy(other);
        items_ = std::move(copy.items_);
    }
    return *this;
}

const TZelRpcClass& TZelRpcStructArray::ClassInfo() const {
    return zel_rpc_detail::ClassOf<TZelRpcStructArray>();
}

std::int32_t TZelRpcStructArray::Add(std::unique_ptr<TZelRpcItem> item) {
    if (!item) throw std::invalid_argument("A list cannot hold a nil item.");
    if (const TZelRpcClass* itemClass = ItemClass(); itemClass != nullptr && !itemClass->IsInstance(*item))
        throw std::invalid_argument(zel_rpc_detail::Format("Type mismatch for an item of \"%s\".", {ClassName()}));
    items_.push_back(std::move(item));
    return Count() - 1;
}

TZelRpcItem& TZelRpcStructArray::GetItem(std::int32_t index) const {
    if (index < 0 || index >= Count()) IndexError(index, Count());
    return *items_[static_cast<std::size_t>(index)];
}

void TZelRpcStructArray::Assign(const TZelRpcItem& source) {
    Clear();
    const auto* array = dynamic_cast<const TZelRpcStructArray*>(&source);
    if (array == nullptr) return;
    for (const auto& item : array->items_) AddNew().Assign(*item);
}

TZelRpcItem& TZelRpcStructArray::AddNew() {
    const TZelRpcClass* itemClass = ItemClass();
    if (itemClass == nullptr)
        throw std::runtime_error(zel_rpc_detail::Format("No class type defined in \"%s\".", {ClassName()}));
    items_.push_back(itemClass->New());
    return *items_.back();
}

// ---------------------------------------------------------------------------------------------------------------
// Parameter sets

const TZelRpcClass& TZelRpcParameters::ClassInfo() const {
    return zel_rpc_detail::ClassOf<TZelRpcParameters>();
}

bool TZelRpcParameters::CanRead(const TZelRpcProperty& property) const {
    const bool isReturn = &property == ReturnProp();
    switch (direction_) {
        case rdOutgoing: return isReturn;
        case rdIncoming: return !isReturn;
    }
    return true;
}

bool TZelRpcParameters::CanWrite(const TZelRpcProperty& property) const {
    const bool isReturn = &property == ReturnProp();
    switch (direction_) {
        case rdOutgoing: return !isReturn;
        case rdIncoming: return isReturn;
    }
    return true;
}

void TZelRpcParameters::CreateReadableObjects() {
    for (const TZelRpcProperty& p : Properties())
        if (p.Kind == TZelRpcKind::Object && CanRead(p)) p.EnsureObject(*this);
}

std::string TZelRpcParameters::SaveTo(TZelRpcProtocolKind kind) const {
    std::string out;
    switch (kind) {
        case pkRpcp: WriteRpcp(out); break;
        case pkXmlRpc: zel_rpc_detail::WriteXmlParams(*this, out); break;
        case pkJsonRpc: zel_rpc_detail::WriteJsonParams(*this, out); break;
    }
    return out;
}

std::int32_t TZelRpcParameters::LoadFrom(TZelRpcProtocolKind kind, std::string_view data, std::int32_t offset) {
    CreateReadableObjects();
    switch (kind) {
        case pkRpcp: return TZelRpcItem::LoadFrom(kind, data, offset);
        case pkXmlRpc: zel_rpc_detail::ReadXmlMessage(*this, data); break;
        case pkJsonRpc: zel_rpc_detail::ReadJsonMessage(*this, data); break;
    }
    return 0;
}

void zel_rpc_detail::Fail(std::string_view pattern, std::initializer_list<std::string_view> args) {
    throw std::runtime_error(Format(pattern, args));
}
