// The RPCP body: the fields in table order, little-endian, strings and nested values behind their length. No
// names, types or field counts travel, so both sides must declare the same fields in the same order.

#include <cstring>
#include <stdexcept>

#include "rpc/zel_rpcitem.h"
#include "rpc/zel_rpcitem_detail.h"

using zel_rpc_detail::Fail;

namespace {

void PutInt32(std::string& out, std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    const char bytes[4] = {static_cast<char>(bits & 0xFF), static_cast<char>((bits >> 8) & 0xFF),
                           static_cast<char>((bits >> 16) & 0xFF), static_cast<char>((bits >> 24) & 0xFF)};
    out.append(bytes, 4);
}

void PatchInt32(std::string& out, std::size_t at, std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    for (std::size_t i = 0; i < 4; ++i) out[at + i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
}

template <class T>
void PutRaw(std::string& out, T value) {
    // Every target of the program is little-endian, as the wire is.
    char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    out.append(bytes, sizeof(T));
}

std::int32_t GetInt32(std::string_view data, std::size_t pos) {
    std::uint32_t bits = 0;
    for (std::size_t i = 4; i-- > 0;) bits = (bits << 8) | static_cast<unsigned char>(data[pos + i]);
    return static_cast<std::int32_t>(bits);
}

template <class T>
T GetRaw(std::string_view data, std::size_t pos) {
    T value;
    std::memcpy(&value, data.data() + pos, sizeof(T));
    return value;
}

std::int32_t Length(std::size_t size) {
    if (size > static_cast<std::size_t>(INT32_MAX)) throw std::length_error("A value is too long for an RPCP body.");
    return static_cast<std::int32_t>(size);
}

// Writes the nested value behind a length that is filled in once its bytes are known.
void PutNested(std::string& out, const TZelRpcItem& value) {
    const std::size_t at = out.size();
    PutInt32(out, 0);
    value.WriteRpcp(out);
    PatchInt32(out, at, Length(out.size() - at - 4));
}

std::string Quote(std::int64_t value) {
    return std::to_string(value);
}

} // namespace

void TZelRpcItem::WriteRpcp(std::string& out) const {
    for (const TZelRpcProperty& p : Properties()) {
        if (!CanWrite(p)) continue;
        switch (p.Kind) {
            case TZelRpcKind::Integer:
            case TZelRpcKind::Enumeration:
            case TZelRpcKind::Set: PutInt32(out, p.GetOrdinal(*this)); break;
            case TZelRpcKind::Float: PutRaw(out, p.GetFloat(*this)); break;
            case TZelRpcKind::Int64: PutRaw(out, p.GetInt64(*this)); break;
            case TZelRpcKind::String: {
                const std::string& text = p.GetString(*this);
                PutInt32(out, Length(text.size()));
                out += text;
                break;
            }
            case TZelRpcKind::Object:
                if (const TZelRpcItem* value = p.GetObject(*this))
                    PutNested(out, *value);
                else
                    PutInt32(out, 0);
                break;
        }
    }
}

std::size_t TZelRpcItem::ReadRpcp(std::string_view data, std::size_t pos) {
    const std::size_t start = pos;
    auto left = [&] { return data.size() - pos; };
    for (const TZelRpcProperty& p : Properties()) {
        if (!CanRead(p)) continue;
        auto missing = [&](std::string_view what) {
            Fail(std::string("Missing value for property \"%s\" in object \"%s\"").append(what).append("."),
                 {p.Name, ClassName()});
        };
        switch (p.Kind) {
            case TZelRpcKind::Integer:
            case TZelRpcKind::Enumeration:
            case TZelRpcKind::Set:
                if (left() < 4) missing("");
                zel_rpc_detail::SetOrdinalChecked(*this, p, *this, GetInt32(data, pos));
                pos += 4;
                break;
            case TZelRpcKind::Float:
                if (left() < 8) missing("");
                p.SetFloat(*this, GetRaw<double>(data, pos));
                pos += 8;
                break;
            case TZelRpcKind::Int64:
                if (left() < 8) missing("");
                p.SetInt64(*this, GetRaw<std::int64_t>(data, pos));
                pos += 8;
                break;
            case TZelRpcKind::String:
            case TZelRpcKind::Object: {
                if (left() < 4) missing("");
                const std::int32_t length = GetInt32(data, pos);
                if (length < 0)
                    Fail("Invalid length %d for property \"%s\" in object \"%s\".",
                         {Quote(length), p.Name, ClassName()});
                pos += 4;
                const auto n = static_cast<std::size_t>(length);
                // The length is checked against the bytes at hand before anything is taken or reserved for it.
                if (left() < n) missing(p.Kind == TZelRpcKind::String ? " (string not found)" : " (object not found)");
                if (p.Kind == TZelRpcKind::String) {
                    p.StringRef(*this).assign(data.substr(pos, n));
                } else if (n > 0) {
                    // A nested value that reads fewer bytes than announced leaves the rest unread.
                    if (TZelRpcItem* value = p.GetObject(*this)) value->ReadRpcp(data.substr(0, pos + n), pos);
                }
                pos += n;
                break;
            }
        }
    }
    return pos - start;
}

namespace {

// The count in front of an array body; a negative one is refused. Every element that the count names must be there:
// a body that ends early is a broken answer, not a shorter list, and a count far beyond the data fails at its first
// missing element, since elements are made one by one as their bytes are read.
std::int32_t ReadCount(const TZelRpcItem& array, std::string_view data, std::size_t& pos) {
    if (data.size() - pos < 4) Fail("Missing array count in object \"%s\".", {array.ClassName()});
    const std::int32_t count = GetInt32(data, pos);
    if (count < 0) Fail("Invalid array count %d in object \"%s\".", {Quote(count), array.ClassName()});
    pos += 4;
    return count;
}

} // namespace

void TZelRpcIntegerArray::WriteRpcp(std::string& out) const {
    PutInt32(out, Count());
    for (std::int32_t value : items_) PutInt32(out, value);
}

std::size_t TZelRpcIntegerArray::ReadRpcp(std::string_view data, std::size_t pos) {
    const std::size_t start = pos;
    const std::int32_t count = ReadCount(*this, data, pos);
    for (std::int32_t i = 0; i < count; ++i) {
        if (data.size() - pos < 4) Fail("Missing array value in object \"%s\".", {ClassName()});
        items_.push_back(GetInt32(data, pos));
        pos += 4;
    }
    return pos - start;
}

void TZelRpcStringArray::WriteRpcp(std::string& out) const {
    PutInt32(out, Count());
    for (const std::string& text : items_) {
        PutInt32(out, Length(text.size()));
        out += text;
    }
}

std::size_t TZelRpcStringArray::ReadRpcp(std::string_view data, std::size_t pos) {
    const std::size_t start = pos;
    const std::int32_t count = ReadCount(*this, data, pos);
    for (std::int32_t i = 0; i < count; ++i) {
        if (data.size() - pos < 4) Fail("Missing array value in object \"%s\".", {ClassName()});
        const std::int32_t length = GetInt32(data, pos);
        if (length < 0) Fail("Invalid length %d of an element in object \"%s\".", {Quote(length), ClassName()});
        pos += 4;
        if (data.size() - pos < static_cast<std::size_t>(length))
            Fail("Missing array value in object \"%s\" (string not found).", {ClassName()});
        items_.emplace_back(data.substr(pos, static_cast<std::size_t>(length)));
        pos += static_cast<std::size_t>(length);
    }
    return pos - start;
}

void TZelRpcStructArray::WriteRpcp(std::string& out) const {
    PutInt32(out, Count());
    for (const auto& item : items_) item->WriteRpcp(out);
}

std::size_t TZelRpcStructArray::ReadRpcp(std::string_view data, std::size_t pos) {
    const std::size_t start = pos;
    if (ItemClass() == nullptr) Fail("No class type defined in \"%s\".", {ClassName()});
    const std::int32_t count = ReadCount(*this, data, pos);
    for (std::int32_t i = 0; i < count; ++i) {
        const std::size_t consumed = AddNew().ReadRpcp(data, pos);
        // Items that take no bytes (a class without readable fields) would let a huge count run on without the
        // data ever ending; no more of them are made than there are bytes left.
        if (consumed == 0 && static_cast<std::size_t>(count) > data.size() - pos)
            Fail("Invalid array count %d in object \"%s\".", {Quote(count), ClassName()});
        pos += consumed;
    }
    return pos - start;
}
