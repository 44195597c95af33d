#pragma once

// The values that cross the wire to the groupware server. A value class only declares its fields, once:
//
//     struct TRpcLockData : TZelRpcRecord<TRpcLockData> {
//         TRpcLockState LockState{};
//         std::int32_t UserRef{};
//         std::string UserName;
//         ZEL_RPC_FIELDS(TRpcLockData, LockState, UserRef, UserName)
//     };
//
// and the three encodings (RPCP body, XML-RPC, JSON-RPC) are written once against the property table that the
// macro builds. The order of the fields is the order on the wire, so it must match the server's view of the class.
//
// Field types and their kinds:
//   std::int32_t                      integer
//   bool, an enumeration of ZEL_RPC_ENUM   enumeration with bounds (bool is 0..1 and travels as a Boolean)
//   TZelRpcSet<E>                     set, a bit mask in 32 bits
//   double, TDateTime                 float (a TDateTime travels as a date-time)
//   std::int64_t                      64-bit integer
//   std::string, TZelRpcBinary        string (Windows-1252 text; TZelRpcBinary holds bytes, base64 in the texts)
//   a record or array by value        object, always present
//   TZelRpcRef<T>                     object that may be nil, owned or borrowed (the object parameters of a call)
//
// A record that extends another names it as its base, struct TDerived : TZelRpcRecord<TDerived, TBase> { ... }, and
// its table holds the base's fields first; a parameter class is such a record on TZelRpcParameters.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "foundation/datetime.h"

class TXmlParser;
class TZelJsonParser;
class TZelRpcItem;

// Names both a client's transport and the encoding of its values.
enum TZelRpcProtocolKind : std::uint8_t { pkRpcp = 0, pkXmlRpc = 1, pkJsonRpc = 2 };

// rdOutgoing: a call that the program makes (parameters written, Return read); rdIncoming: a notification.
enum TZelRpcDirection : std::uint8_t { rdOutgoing = 0, rdIncoming = 1 };

// Bytes rather than text: never converted, base64 in XML-RPC and JSON.
class TZelRpcBinary : public std::string {
public:
    using std::string::basic_string;
    TZelRpcBinary() = default;
    TZelRpcBinary(std::string bytes) : std::string(std::move(bytes)) {} // NOLINT(google-explicit-constructor)
};

// ---------------------------------------------------------------------------------------------------------------
// Enumerations and sets

struct TZelRpcEnumInfo {
    std::string_view Name;
    std::int32_t Low = 0;
    std::int32_t High = 0;
};

namespace zel_rpc_detail {
constexpr std::int32_t CountNames(std::string_view names) {
    std::int32_t count = names.empty() ? 0 : 1;
    for (char c : names) count += c == ',' ? 1 : 0;
    return count;
}
} // namespace zel_rpc_detail

// Declares an enumeration whose ordinals count from 0 in the order given, with the bounds that readers check:
// ZEL_RPC_ENUM(TRpcLockState, lsUnlocked, lsModified, lsLocked)
#define ZEL_RPC_ENUM(Type, ...)                                          \
    enum Type : std::uint8_t { __VA_ARGS__ };                            \
    [[maybe_unused]] constexpr TZelRpcEnumInfo ZelRpcEnumInfo(Type) {    \
        return {#Type, 0, zel_rpc_detail::CountNames(#__VA_ARGS__) - 1}; \
    }

// A set of up to 32 elements of an enumeration: bit n stands for the element with ordinal n.
template <class E>
class TZelRpcSet {
public:
    constexpr TZelRpcSet() = default;
    constexpr TZelRpcSet(std::initializer_list<E> elements) {
        for (E element : elements) Include(element);
    }
    static constexpr TZelRpcSet FromMask(std::int32_t mask) {
        TZelRpcSet set;
        set.mask_ = mask;
        return set;
    }

    constexpr void Include(E element) { mask_ |= Bit(element); }
    constexpr void Exclude(E element) { mask_ &= ~Bit(element); }
    [[nodiscard]] constexpr bool Contains(E element) const { return (mask_ & Bit(element)) != 0; }
    [[nodiscard]] constexpr bool IsEmpty() const { return mask_ == 0; }
    [[nodiscard]] constexpr std::int32_t Mask() const { return mask_; }

    friend constexpr bool operator==(TZelRpcSet, TZelRpcSet) = default;

private:
    static constexpr std::int32_t Bit(E element) {
        return static_cast<std::int32_t>(std::uint32_t{1} << static_cast<unsigned>(element));
    }
    std::int32_t mask_ = 0;
};

// ---------------------------------------------------------------------------------------------------------------
// Object references that may be nil

// A nested value that may be absent: owned (created by a reader, or handed over) or borrowed (the caller's object
// passed as a parameter of a call, which the call only writes and never frees).
template <class T>
class TZelRpcRef {
public:
    TZelRpcRef() = default;
    TZelRpcRef(const TZelRpcRef&) = delete;
    TZelRpcRef& operator=(const TZelRpcRef&) = delete;
    TZelRpcRef(TZelRpcRef&&) noexcept = default;
    TZelRpcRef& operator=(TZelRpcRef&&) noexcept = default;
    ~TZelRpcRef() = default;

    // Borrows: the caller keeps the object alive for as long as this refers to it.
    TZelRpcRef& operator=(const T* borrowed) {
        owned_.reset();
        ptr_ = const_cast<T*>(borrowed); // NOLINT: a borrowed parameter is only ever written out, never read into
        return *this;
    }
    TZelRpcRef& operator=(std::unique_ptr<T> owned) {
        owned_ = std::move(owned);
        ptr_ = owned_.get();
        return *this;
    }

    [[nodiscard]] T* get() const { return ptr_; }
    T* operator->() const { return ptr_; }
    T& operator*() const { return *ptr_; }
    explicit operator bool() const { return ptr_ != nullptr; }
    [[nodiscard]] bool IsOwned() const { return owned_ != nullptr; }

    // Hands an owned object over to the caller (nullptr when nil or borrowed, which then becomes nil).
    std::unique_ptr<T> Release() {
        ptr_ = nullptr;
        return std::move(owned_);
    }
    void Reset() {
        owned_.reset();
        ptr_ = nullptr;
    }

private:
    std::unique_ptr<T> owned_;
    T* ptr_ = nullptr;
};

// ---------------------------------------------------------------------------------------------------------------
// Property table

enum class TZelRpcKind : std::uint8_t { Integer, Enumeration, Set, Float, Int64, String, Object };

class TZelRpcPropertyTable;

// What a value class is: its name in messages, its fields, how to make one.
struct TZelRpcClass {
    std::string_view Name;
    const TZelRpcPropertyTable& (*Table)();
    std::unique_ptr<TZelRpcItem> (*New)();
    bool (*IsInstance)(const TZelRpcItem& item);
    bool IsArray = false;
};

// Access to one kind of field, shared by every field of that C++ type.
struct TZelRpcFieldOps {
    std::int32_t (*GetOrdinal)(const void* field) = nullptr; // integer, enumeration, set
    void (*SetOrdinal)(void* field, std::int32_t value) = nullptr;
    TZelRpcItem* (*GetObject)(void* field) = nullptr;    // object: nullptr when nil
    TZelRpcItem& (*EnsureObject)(void* field) = nullptr; // object: creates an owned one when nil
    void (*ResetObject)(void* field) = nullptr;          // object: nil (a value member is cleared instead)
};

struct TZelRpcProperty {
    std::string Name;
    TZelRpcKind Kind = TZelRpcKind::Integer;
    std::string_view TypeName; // "Integer", "Boolean", "Double", "TDateTime", "Int64", "string", "TZelRpcBinary", ...
    bool IsBoolean = false;
    bool IsDateTime = false;
    bool IsBinary = false;
    std::int32_t Low = 0; // enumeration bounds
    std::int32_t High = 0;
    const TZelRpcClass* ObjectClass = nullptr; // the declared class of an object field
    std::int32_t Index = 0;                    // position in the table

    void* (*Field)(TZelRpcItem& item) = nullptr; // the member on an instance: int32, double, int64, string or object
    const TZelRpcFieldOps* Ops = nullptr;

    [[nodiscard]] std::int32_t GetOrdinal(const TZelRpcItem& item) const;
    void SetOrdinal(TZelRpcItem& item, std::int32_t value) const; // no bounds test
    [[nodiscard]] double GetFloat(const TZelRpcItem& item) const;
    void SetFloat(TZelRpcItem& item, double value) const;
    [[nodiscard]] std::int64_t GetInt64(const TZelRpcItem& item) const;
    void SetInt64(TZelRpcItem& item, std::int64_t value) const;
    [[nodiscard]] const std::string& GetString(const TZelRpcItem& item) const;
    std::string& StringRef(TZelRpcItem& item) const;
    [[nodiscard]] const TZelRpcItem* GetObject(const TZelRpcItem& item) const;
    TZelRpcItem* GetObject(TZelRpcItem& item) const;
    TZelRpcItem& EnsureObject(TZelRpcItem& item) const;
};

// The ordered fields of a class, the base class's first. Names compare without regard to ASCII case.
class TZelRpcPropertyTable {
public:
    TZelRpcPropertyTable() = default;
    explicit TZelRpcPropertyTable(std::vector<TZelRpcProperty> properties);

    [[nodiscard]] std::size_t size() const { return properties_.size(); }
    [[nodiscard]] bool empty() const { return properties_.empty(); }
    [[nodiscard]] auto begin() const { return properties_.begin(); }
    [[nodiscard]] auto end() const { return properties_.end(); }
    const TZelRpcProperty& operator[](std::size_t index) const { return properties_[index]; }
    [[nodiscard]] const std::vector<TZelRpcProperty>& Items() const { return properties_; }

    // The property of that name, nullptr when none; hint is the index tried first (members usually arrive in
    // table order), and the lookup never allocates.
    [[nodiscard]] const TZelRpcProperty* Find(std::string_view name, std::size_t hint = 0) const;
    // The property "Return", nullptr when the class declares none.
    [[nodiscard]] const TZelRpcProperty* ReturnProp() const { return returnProp_; }

private:
    std::vector<TZelRpcProperty> properties_;
    std::vector<std::uint16_t> byName_; // indices sorted by case-folded name
    const TZelRpcProperty* returnProp_ = nullptr;
};

// ---------------------------------------------------------------------------------------------------------------
// Values

class TZelRpcItem {
public:
    TZelRpcItem() = default;
    TZelRpcItem(const TZelRpcItem&) = default;
    TZelRpcItem(TZelRpcItem&&) = default;
    TZelRpcItem& operator=(const TZelRpcItem&) = default;
    TZelRpcItem& operator=(TZelRpcItem&&) = default;
    virtual ~TZelRpcItem() = default;

    [[nodiscard]] virtual const TZelRpcClass& ClassInfo() const = 0;
    [[nodiscard]] const TZelRpcPropertyTable& Properties() const { return ClassInfo().Table(); }
    [[nodiscard]] std::string_view ClassName() const { return ClassInfo().Name; }
    [[nodiscard]] std::unique_ptr<TZelRpcItem> CreateNew() const { return ClassInfo().New(); }

    // Which properties readers accept and writers emit.
    [[nodiscard]] virtual bool CanRead(const TZelRpcProperty& property) const;
    [[nodiscard]] virtual bool CanWrite(const TZelRpcProperty& property) const;

    // Copies by position, not by name; the property counts must match.
    virtual void Assign(const TZelRpcItem& source);
    // Zero, empty, and nested objects cleared in turn (kept, not freed).
    virtual void Clear();

    // pkRpcp: the body; pkXmlRpc, pkJsonRpc: the value's text (a parameter set its parameter list).
    [[nodiscard]] virtual std::string SaveTo(TZelRpcProtocolKind kind) const;
    // pkRpcp: reads from the 1-based position offset and returns the bytes consumed. The text kinds read a whole
    // message into a parameter set and return 0. Reading never empties the value first.
    virtual std::int32_t LoadFrom(TZelRpcProtocolKind kind, std::string_view data, std::int32_t offset = 1);

    // A nested value from a parser that has just delivered its "struct" or "array" start tag.
    void LoadFromXml(TXmlParser& parser);
    // A nested value from a tokenizer whose last token opened it.
    void LoadFromJson(TZelJsonParser& parser);

    // The encodings, one virtual per direction; depth counts the values above this one.
    virtual void WriteRpcp(std::string& out) const;
    virtual std::size_t ReadRpcp(std::string_view data, std::size_t pos); // 0-based; returns bytes consumed
    virtual void WriteXml(std::string& out) const;                        // nothing for a record without members
    virtual void WriteJson(std::string& out) const;                       // nothing for a record without members
    virtual void ReadXml(TXmlParser& parser, int depth);
    virtual void ReadJson(TZelJsonParser& parser, int depth);
};

// The base of every record class; Base is TZelRpcItem, TZelRpcParameters or another record.
template <class Self, class Base = TZelRpcItem>
class TZelRpcRecord : public Base {
public:
    using ZelRpcParent = Base;
    using ZelRpcBase = TZelRpcRecord;
    using Base::Base;

    [[nodiscard]] const TZelRpcClass& ClassInfo() const override;
};

// ---------------------------------------------------------------------------------------------------------------
// Arrays

class TZelRpcArray : public TZelRpcItem {
public:
    [[nodiscard]] virtual std::int32_t Count() const = 0;
    // The element from or as text, which is how arrays of different kinds assign each other.
    virtual void AddAsString(std::string_view text);
    [[nodiscard]] virtual std::string GetAsString(std::int32_t index) const;

    void Assign(const TZelRpcItem& source) override;

    // An element that is itself a struct or array; the arrays of scalars pass it over.
    virtual void LoadItemFromXml(TXmlParser& parser, int depth);
    virtual void LoadItemFromJson(TZelJsonParser& parser, int depth);

    void WriteRpcp(std::string& out) const override = 0;
    std::size_t ReadRpcp(std::string_view data, std::size_t pos) override = 0;
    void ReadXml(TXmlParser& parser, int depth) override;
    void ReadJson(TZelJsonParser& parser, int depth) override;
};

class TZelRpcIntegerArray : public TZelRpcArray {
public:
    TZelRpcIntegerArray() = default;
    TZelRpcIntegerArray(std::initializer_list<std::int32_t> values) : items_(values) {}

    [[nodiscard]] const TZelRpcClass& ClassInfo() const override;
    [[nodiscard]] std::int32_t Count() const override { return static_cast<std::int32_t>(items_.size()); }
    std::int32_t Add(std::int32_t value);
    [[nodiscard]] std::int32_t GetItem(std::int32_t index) const; // throws std::out_of_range
    [[nodiscard]] std::int32_t IndexOf(std::int32_t value) const; // -1 when absent
    [[nodiscard]] const std::vector<std::int32_t>& Items() const { return items_; }
    void Clear() override { items_.clear(); }

    void AddAsString(std::string_view text) override; // a decimal integer
    [[nodiscard]] std::string GetAsString(std::int32_t index) const override;

    void WriteRpcp(std::string& out) const override;
    std::size_t ReadRpcp(std::string_view data, std::size_t pos) override;
    void WriteXml(std::string& out) const override;
    void WriteJson(std::string& out) const override;

    friend bool operator==(const TZelRpcIntegerArray& a, const TZelRpcIntegerArray& b) { return a.items_ == b.items_; }

private:
    std::vector<std::int32_t> items_;
};

class TZelRpcStringArray : public TZelRpcArray {
public:
    TZelRpcStringArray() = default;
    TZelRpcStringArray(std::initializer_list<std::string> values) : items_(values) {}

    [[nodiscard]] const TZelRpcClass& ClassInfo() const override;
    [[nodiscard]] std::int32_t Count() const override { return static_cast<std::int32_t>(items_.size()); }
    std::int32_t Add(std::string text);
    [[nodiscard]] const std::string& GetItem(std::int32_t index) const; // throws std::out_of_range
    [[nodiscard]] const std::vector<std::string>& Items() const { return items_; }
    void Clear() override { items_.clear(); }
    // Elements that are bytes travel as base64 in the texts.
    [[nodiscard]] virtual bool IsBinary() const { return false; }

    void AddAsString(std::string_view text) override;
    [[nodiscard]] std::string GetAsString(std::int32_t index) const override;

    void WriteRpcp(std::string& out) const override;
    std::size_t ReadRpcp(std::string_view data, std::size_t pos) override;
    void WriteXml(std::string& out) const override;
    void WriteJson(std::string& out) const override;

    friend bool operator==(const TZelRpcStringArray& a, const TZelRpcStringArray& b) { return a.items_ == b.items_; }

private:
    std::vector<std::string> items_;
};

// Owned items of one class. A list class is TZelRpcList<Self, Item> (below); this untyped form has no item class.
class TZelRpcStructArray : public TZelRpcArray {
public:
    TZelRpcStructArray() = default;
    TZelRpcStructArray(const TZelRpcStructArray& other);
    TZelRpcStructArray& operator=(const TZelRpcStructArray& other);
    TZelRpcStructArray(TZelRpcStructArray&&) noexcept = default;
    TZelRpcStructArray& operator=(TZelRpcStructArray&&) noexcept = default;
    ~TZelRpcStructArray() override = default;

    [[nodiscard]] const TZelRpcClass& ClassInfo() const override;
    [[nodiscard]] virtual const TZelRpcClass* ItemClass() const { return nullptr; }
    [[nodiscard]] std::int32_t Count() const override { return static_cast<std::int32_t>(items_.size()); }
    // Takes ownership; returns the new index.
    std::int32_t Add(std::unique_ptr<TZelRpcItem> item);
    [[nodiscard]] TZelRpcItem& GetItem(std::int32_t index) const; // throws std::out_of_range
    void Clear() override { items_.clear(); }

    // Clear, then a copy of every item when source is a struct array; any other source leaves this empty.
    void Assign(const TZelRpcItem& source) override;
    void LoadItemFromXml(TXmlParser& parser, int depth) override;
    void LoadItemFromJson(TZelJsonParser& parser, int depth) override;

    void WriteRpcp(std::string& out) const override;
    std::size_t ReadRpcp(std::string_view data, std::size_t pos) override;
    void WriteXml(std::string& out) const override;
    void WriteJson(std::string& out) const override;

protected:
    // A new item of ItemClass appended; fails with "No class type defined" when there is none.
    TZelRpcItem& AddNew();
    [[nodiscard]] const std::vector<std::unique_ptr<TZelRpcItem>>& Elements() const { return items_; }

private:
    std::vector<std::unique_ptr<TZelRpcItem>> items_;
};

// struct TRpcGroupList : TZelRpcList<TRpcGroupList, TRpcGroup> {};
template <class Self, class Item>
class TZelRpcList : public TZelRpcStructArray {
public:
    [[nodiscard]] const TZelRpcClass& ClassInfo() const override;
    [[nodiscard]] const TZelRpcClass* ItemClass() const override;

    [[nodiscard]] Item& GetItem(std::int32_t index) const {
        return static_cast<Item&>(TZelRpcStructArray::GetItem(index));
    }
    std::int32_t Add(std::unique_ptr<Item> item) { return TZelRpcStructArray::Add(std::move(item)); }
    std::int32_t Add(Item item) { return Add(std::make_unique<Item>(std::move(item))); }

    // for (TRpcGroup& group : groups)
    class Iterator {
    public:
        using Base = std::vector<std::unique_ptr<TZelRpcItem>>::const_iterator;
        explicit Iterator(Base it) : it_(it) {}
        Item& operator*() const { return static_cast<Item&>(**it_); }
        Item* operator->() const { return static_cast<Item*>(it_->get()); }
        Iterator& operator++() {
            ++it_;
            return *this;
        }
        friend bool operator==(const Iterator& a, const Iterator& b) { return a.it_ == b.it_; }

    private:
        Base it_;
    };
    [[nodiscard]] Iterator begin() const { return Iterator(Elements().begin()); }
    [[nodiscard]] Iterator end() const { return Iterator(Elements().end()); }
};

// ---------------------------------------------------------------------------------------------------------------
// Parameter sets

// The parameters and result of one remote method: the declared fields are the positional parameters, the field
// "Return" the result. A method's class takes a line or two:
//
//     struct TRpcItemsGet : TZelRpcParams<TRpcItemsGet> {
//         std::int32_t ID{};
//         bool MarkAsReading{};
//         TZelRpcRef<TRpcDetailedItem> Return;
//         ZEL_RPC_FIELDS(TRpcItemsGet, ID, MarkAsReading, Return)
//     };
//
// With rdOutgoing every parameter but Return is written and only Return is read; object parameters are the
// caller's objects, borrowed (params.Item = &contact). An object Return is created, owned, when the answer is
// read; the caller takes it with Return.Release(). With rdIncoming the roles swap and the set owns what it reads.
class TZelRpcParameters : public TZelRpcItem {
public:
    explicit TZelRpcParameters(TZelRpcDirection direction = rdOutgoing) : direction_(direction) {}

    [[nodiscard]] const TZelRpcClass& ClassInfo() const override;
    [[nodiscard]] TZelRpcDirection Direction() const { return direction_; }
    [[nodiscard]] const TZelRpcProperty* ReturnProp() const { return Properties().ReturnProp(); }

    [[nodiscard]] bool CanRead(const TZelRpcProperty& property) const override;
    [[nodiscard]] bool CanWrite(const TZelRpcProperty& property) const override;

    // The parameter list: RPCP body, XML-RPC params, JSON-RPC comma-separated values ("null" when none).
    [[nodiscard]] std::string SaveTo(TZelRpcProtocolKind kind) const override;
    // pkRpcp: the answer body; pkXmlRpc: a methodResponse (methodCall when incoming); pkJsonRpc: the answer
    // object (request object when incoming). Creates every readable object property that is nil first.
    std::int32_t LoadFrom(TZelRpcProtocolKind kind, std::string_view data, std::int32_t offset = 1) override;

    void ReadXml(TXmlParser& parser, int depth) override;
    void ReadJson(TZelJsonParser& parser, int depth) override;

    // Creates, owned, every object property that CanRead accepts and that is nil.
    void CreateReadableObjects();

private:
    TZelRpcDirection direction_;
};

template <class Self>
using TZelRpcParams = TZelRpcRecord<Self, TZelRpcParameters>;

// ---------------------------------------------------------------------------------------------------------------
// Message envelopes, used by the transports

// <?xml ...?><methodCall><methodName>...</methodName><params>...</params></methodCall>
struct TZelRpcXmlRequest {
    std::string MethodName;
    [[nodiscard]] std::string GetText(std::string_view params) const;
};

// Reads a methodResponse for a fault; throws "Failed to parse XML: Invalid method response." when it is neither
// a fault with an integer faultCode nor an answer with params.
struct TZelRpcXmlResponse {
    std::int32_t FaultCode = 0;
    std::string FaultString;
    void Parse(std::string_view text);
    [[nodiscard]] bool IsFault() const { return FaultCode != 0; }
};

// {"version":"1.1","method":"...","params":[...]}
struct TZelRpcJsonRequest {
    std::string MethodName;
    [[nodiscard]] std::string GetText(std::string_view params) const;
};

// Reads an answer for the version and an error object; an error object without a numeric code throws, code 0 is
// no error.
struct TZelRpcJsonResponse {
    std::int32_t ErrorCode = 0;
    std::string ErrorMessage;
    void Parse(std::string_view text);
    [[nodiscard]] bool IsError() const { return ErrorCode != 0; }
};

// ---------------------------------------------------------------------------------------------------------------
// How the tables are built

namespace zel_rpc_detail {

// The class's name as the compiler spells it, with its namespace: the name used in messages.
template <class T>
constexpr std::string_view TypeName() {
    std::string_view name = __PRETTY_FUNCTION__;
    const auto start = name.find("T = ") + 4;
    const auto stop = name.find_first_of(";]", start);
    return name.substr(start, stop - start);
}

template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<TZelRpcRef<T>> : std::true_type {
    using Type = T;
};
template <class T>
struct IsSet : std::false_type {};
template <class E>
struct IsSet<TZelRpcSet<E>> : std::true_type {};

const TZelRpcPropertyTable& EmptyTable();
std::vector<std::string> SplitNames(std::string_view names);

template <class T>
const TZelRpcClass& ClassOf() {
    static const TZelRpcClass info{
        TypeName<T>(),
        []() -> const TZelRpcPropertyTable& {
            if constexpr (requires { T::ZelRpcTable(); })
                return T::ZelRpcTable();
            else
                return EmptyTable();
        },
        []() -> std::unique_ptr<TZelRpcItem> { return std::make_unique<T>(); },
        [](const TZelRpcItem& item) { return dynamic_cast<const T*>(&item) != nullptr; },
        std::is_base_of_v<TZelRpcArray, T>,
    };
    return info;
}

template <class Owner, std::size_t I>
void* FieldAt(TZelRpcItem& item) {
    auto& member = std::get<I>(static_cast<Owner&>(item).ZelRpcTie());
    using M = std::remove_reference_t<decltype(member)>;
    if constexpr (std::is_same_v<M, TDateTime>)
        return &member.Days;
    else if constexpr (std::is_same_v<M, TZelRpcBinary>)
        return static_cast<std::string*>(&member);
    else
        return &member;
}

template <class M>
const TZelRpcFieldOps& OpsOf() {
    static const TZelRpcFieldOps ops = [] {
        TZelRpcFieldOps o;
        if constexpr (std::is_same_v<M, std::int32_t> || std::is_same_v<M, bool> || std::is_enum_v<M>) {
            o.GetOrdinal = [](const void* f) { return static_cast<std::int32_t>(*static_cast<const M*>(f)); };
            o.SetOrdinal = [](void* f, std::int32_t v) { *static_cast<M*>(f) = static_cast<M>(v); };
        } else if constexpr (IsSet<M>::value) {
            o.GetOrdinal = [](const void* f) { return static_cast<const M*>(f)->Mask(); };
            o.SetOrdinal = [](void* f, std::int32_t v) { *static_cast<M*>(f) = M::FromMask(v); };
        } else if constexpr (IsRef<M>::value) {
            using T = typename IsRef<M>::Type;
            o.GetObject = [](void* f) -> TZelRpcItem* { return static_cast<M*>(f)->get(); };
            o.EnsureObject = [](void* f) -> TZelRpcItem& {
                auto& ref = *static_cast<M*>(f);
                if (!ref) ref = std::make_unique<T>();
                return *ref;
            };
            o.ResetObject = [](void* f) { static_cast<M*>(f)->Reset(); };
        } else if constexpr (std::is_base_of_v<TZelRpcItem, M>) {
            o.GetObject = [](void* f) -> TZelRpcItem* { return static_cast<M*>(f); };
            o.EnsureObject = [](void* f) -> TZelRpcItem& { return *static_cast<M*>(f); };
            o.ResetObject = [](void* f) { static_cast<M*>(f)->Clear(); };
        }
        return o;
    }();
    return ops;
}

template <class Owner, std::size_t I, class M>
TZelRpcProperty MakeProperty(std::string_view name) {
    TZelRpcProperty p;
    p.Name = name;
    p.Field = &FieldAt<Owner, I>;
    p.Ops = &OpsOf<M>();
    if constexpr (std::is_same_v<M, std::int32_t>) {
        p.Kind = TZelRpcKind::Integer;
        p.TypeName = "Integer";
    } else if constexpr (std::is_same_v<M, bool>) {
        p.Kind = TZelRpcKind::Enumeration;
        p.TypeName = "Boolean";
        p.IsBoolean = true;
        p.High = 1;
    } else if constexpr (std::is_enum_v<M>) {
        constexpr TZelRpcEnumInfo info = ZelRpcEnumInfo(M{});
        p.Kind = TZelRpcKind::Enumeration;
        p.TypeName = info.Name;
        p.Low = info.Low;
        p.High = info.High;
    } else if constexpr (IsSet<M>::value) {
        p.Kind = TZelRpcKind::Set;
        p.TypeName = "Set";
    } else if constexpr (std::is_same_v<M, double>) {
        p.Kind = TZelRpcKind::Float;
        p.TypeName = "Double";
    } else if constexpr (std::is_same_v<M, TDateTime>) {
        p.Kind = TZelRpcKind::Float;
        p.TypeName = "TDateTime";
        p.IsDateTime = true;
    } else if constexpr (std::is_same_v<M, std::int64_t>) {
        p.Kind = TZelRpcKind::Int64;
        p.TypeName = "Int64";
    } else if constexpr (std::is_same_v<M, TZelRpcBinary>) {
        p.Kind = TZelRpcKind::String;
        p.TypeName = "TZelRpcBinary";
        p.IsBinary = true;
    } else if constexpr (std::is_same_v<M, std::string>) {
        p.Kind = TZelRpcKind::String;
        p.TypeName = "string";
    } else if constexpr (IsRef<M>::value) {
        using T = typename IsRef<M>::Type;
        // A value that contained its own kind would be created without end.
        static_assert(!std::is_base_of_v<Owner, T>, "a value class cannot hold a field of its own class");
        p.Kind = TZelRpcKind::Object;
        p.ObjectClass = &ClassOf<T>();
        p.TypeName = p.ObjectClass->Name;
    } else if constexpr (std::is_base_of_v<TZelRpcItem, M>) {
        p.Kind = TZelRpcKind::Object;
        p.ObjectClass = &ClassOf<M>();
        p.TypeName = p.ObjectClass->Name;
    } else {
        static_assert(sizeof(M) == 0, "a field of a kind that no encoding carries");
    }
    return p;
}

template <class Owner, class Tuple, std::size_t... I>
void AddProperties(std::vector<TZelRpcProperty>& out, const std::vector<std::string>& names,
                   std::index_sequence<I...> /*unused*/) {
    (out.push_back(MakeProperty<Owner, I, std::remove_reference_t<std::tuple_element_t<I, Tuple>>>(names[I])), ...);
}

template <class Owner>
TZelRpcPropertyTable BuildTable(std::string_view names) {
    using Parent = typename Owner::ZelRpcParent;
    std::vector<TZelRpcProperty> properties;
    if constexpr (requires { Parent::ZelRpcTable(); }) properties = Parent::ZelRpcTable().Items();
    using Tuple = decltype(std::declval<Owner&>().ZelRpcTie());
    AddProperties<Owner, Tuple>(properties, SplitNames(names), std::make_index_sequence<std::tuple_size_v<Tuple>>{});
    return TZelRpcPropertyTable(std::move(properties));
}

} // namespace zel_rpc_detail

// Declares the fields of a record or parameter class, in wire order, after their declarations.
#define ZEL_RPC_FIELDS(Class, ...)                                                                 \
public:                                                                                            \
    using ZelRpcBase::ZelRpcBase;                                                                  \
    auto ZelRpcTie() {                                                                             \
        return std::tie(__VA_ARGS__);                                                              \
    }                                                                                              \
    static const TZelRpcPropertyTable& ZelRpcTable() {                                             \
        static const TZelRpcPropertyTable table = zel_rpc_detail::BuildTable<Class>(#__VA_ARGS__); \
        return table;                                                                              \
    }

template <class Self, class Base>
const TZelRpcClass& TZelRpcRecord<Self, Base>::ClassInfo() const {
    return zel_rpc_detail::ClassOf<Self>();
}

template <class Self, class Item>
const TZelRpcClass& TZelRpcList<Self, Item>::ClassInfo() const {
    return zel_rpc_detail::ClassOf<Self>();
}

template <class Self, class Item>
const TZelRpcClass* TZelRpcList<Self, Item>::ItemClass() const {
    return &zel_rpc_detail::ClassOf<Item>();
}
