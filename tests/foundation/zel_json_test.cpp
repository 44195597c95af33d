#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/ansi.h"
#include "foundation/zel_json_object.h"
#include "tests/support/test_support.h"

namespace {

std::vector<std::string> Names(const TZelJsonObject& object) {
    std::vector<std::string> names;
    for (const auto& member : object.Map()) names.push_back(member.Name);
    return names;
}

std::string ErrorOf(std::string_view text) {
    try {
        TZelJsonObject object;
        object.LoadFromString(text);
    } catch (const EJsonError& error) {
        return error.what();
    }
    return "no error";
}

} // namespace

TEST(JsonReader, ReadsTheReleaseList) {
    TZelJsonObject root;
    root.LoadFromString(R"({"releases": [
        {"version": "5.2.1", "minServerVersion": "12.0", "size": 1048576, "url": "https:\/\/x\/setup.exe"},
        {"version": "5.3.0", "minServerVersion": "12.4", "beta": True, "notes": null}
    ], "count": 2})");
    auto& releases = root.GetItem("Releases").AsArray();
    ASSERT_EQ(releases.Count(), 2);
    auto& first = releases.GetItem(0).AsObject();
    EXPECT_EQ(first.GetItem("version").AsString(), "5.2.1");
    EXPECT_EQ(first.GetItem("size").Kind(), jkNumber);
    EXPECT_EQ(first.GetItem("size").AsInt64(), 1048576);
    EXPECT_EQ(first.GetItem("url").AsString(), "https://x/setup.exe");
    auto& second = releases.GetItem(1).AsObject();
    EXPECT_EQ(second.GetItem("beta").Kind(), jkBoolean);
    EXPECT_EQ(second.GetItem("beta").AsString(), "True");
    EXPECT_FALSE(second.Exists("notes"));                // null leaves no item ...
    EXPECT_EQ(second.GetItem("notes").Kind(), jkString); // ... and a lookup adds an empty string
    EXPECT_EQ(second.GetItem("notes").AsString(), "");
    EXPECT_TRUE(second.Exists("notes"));
    EXPECT_EQ(root.GetItem("count").AsInt64(), 2);
}

TEST(JsonReader, MembersComeBackInNameOrderAndNamesAreUniqueIgnoringCase) {
    TZelJsonObject object;
    object.LoadFromString(R"({"zeta": 1, "Beta": 2, "alpha": 3, "Äpfel": 4})"_ansi);
    EXPECT_EQ(Names(object), (std::vector<std::string>{"alpha", "Äpfel"_ansi, "Beta", "zeta"}));
    EXPECT_TRUE(object.Exists("BETA"));
    EXPECT_EQ(ErrorOf(R"({"Name": 1, "name": 2})"), "Duplicate entry in map");
    // Members already present stay, so reading a name again fails.
    EXPECT_THROW(object.LoadFromString(R"({"ALPHA": 5})"), EJsonError);
    EXPECT_THROW(object.Add("Zeta", std::make_unique<TZelJsonItem>()), EJsonError);
}

TEST(JsonReader, NumbersAndBooleansKeepTheirTokens) {
    TZelJsonObject object;
    object.LoadFromString(R"({"a": 1e3, "b": -0.5, "c": 2.9, "d": -2.9, "e": "17.8", "f": false, "g": nix,
                              "h": 1e400, "i": [null, 3, "x"]})");
    EXPECT_EQ(object.GetItem("a").AsString(), "1e3");
    EXPECT_EQ(object.GetItem("a").AsInt64(), 1000);
    EXPECT_EQ(object.GetItem("b").AsString(), "-0.5");
    EXPECT_EQ(object.GetItem("c").AsInt64(), 2);
    EXPECT_EQ(object.GetItem("d").AsInt64(), -2);
    EXPECT_EQ(object.GetItem("e").AsInt64(), 17); // a string is read as a number too
    EXPECT_EQ(object.GetItem("f").Kind(), jkBoolean);
    EXPECT_FALSE(object.Exists("g")); // other words are dropped
    EXPECT_FALSE(object.Exists("h")); // out of range: no number
    auto& array = object.GetItem("i").AsArray();
    ASSERT_EQ(array.Count(), 2);
    EXPECT_EQ(array.GetItem(0).AsInt64(), 3);
    EXPECT_EQ(array.GetItem(1).AsString(), "x");
    EXPECT_EQ(array.GetItem(4).AsString(), ""); // reading beyond the end appends empty items
    EXPECT_EQ(array.Count(), 5);

    EXPECT_EQ(TZelJsonItem(jkNumber).AsString(), "null");
    EXPECT_EQ(TZelJsonItem(jkString, "abc").AsInt64(), 0);
    EXPECT_EQ(TZelJsonItem(jkString, " 300 ").AsInt64(), 300);
    EXPECT_EQ(TZelJsonItem(jkNumber, "1e30").AsInt64(), std::numeric_limits<std::int64_t>::max());
    for (const auto kind : {jkObject, jkArray}) {
        EXPECT_THROW((void)TZelJsonItem(kind).AsString(), EJsonError);
        EXPECT_THROW((void)TZelJsonItem(kind).AsInt64(), EJsonError);
    }
    try {
        (void)TZelJsonItem(jkBoolean, "true").AsInt64();
        ADD_FAILURE();
    } catch (const EJsonError& error) {
        EXPECT_STREQ(error.what(), "Invalid data type");
    }
}

TEST(JsonReader, ItemsChangeKindOnDemand) {
    TZelJsonItem item(jkString, "text");
    item.AsArray().Add(std::make_unique<TZelJsonItem>(jkNumber, "1"));
    EXPECT_EQ(item.Kind(), jkArray);
    item.AsObject().GetItem("x");
    EXPECT_EQ(item.Kind(), jkObject);
    EXPECT_EQ(item.Value(), "text");
    EXPECT_TRUE(item.AsObject().Exists("x"));
    EXPECT_EQ(item.AsArray().Count(), 0); // the object went with the change
}

TEST(JsonReader, DecodesStringEscapesToWindows1252) {
    const struct {
        std::string json, expected;
    } cases[] = {
        {R"(plain)", "plain"},
        {R"(a\"b\\c\/d)", "a\"b\\c/d"},
        {R"(\b\t\n\f\r)", "\b\t\n\f\r"},
        {R"(\q\)", "q"}, // an unknown escape gives its character, a final backslash is dropped
        {R"(\u00e4\u00C4)", "äÄ"_ansi},
        {R"(\u20ac)", "€"_ansi},
        {R"(\u0141\u0107)", "Lc"}, // the closest plain letter
        {R"(\u4e2d)", "&#20013;"},
        {R"(\ud83d\ude00!)", "&#128512;!"},
        {R"(x\u12)", "xu12"}, // too short for an escape
    };
    for (const auto& [json, expected] : cases) EXPECT_EQ(TZelJson::DecodeString(json), expected) << json;

    TZelJsonObject object;
    object.LoadFromString(R"({"Gr\u00f6\u00dfe": "\u00fcber", "k": ["\"]\"", "}"]})");
    EXPECT_EQ(object.GetItem("Gr\\u00f6\\u00dfe").AsString(), "über"_ansi); // names keep their escapes
    EXPECT_EQ(object.GetItem("k").AsArray().GetItem(0).AsString(), "\"]\"");
    EXPECT_EQ(object.GetItem("k").AsArray().GetItem(1).AsString(), "}");

    const struct {
        std::string json, message;
    } errors[] = {
        {R"(\u00zz)", "'00zz' is not a valid integer value"},
        {R"(\ud83dx\u0041)", "Invalid low surrogate code point"},
    };
    for (const auto& [json, message] : errors) {
        try {
            (void)TZelJson::DecodeString(json);
            ADD_FAILURE() << json;
        } catch (const EJsonError& error) {
            EXPECT_EQ(error.what(), message);
        }
    }
    EXPECT_THROW(TZelJson::SurrogatesToCodePoint(0xDC00, 0xDC00), EJsonError);
}

TEST(JsonReader, RefusesWhatIsNoObjectAndTextsThatEndTooEarly) {
    const struct {
        std::string json, message;
    } cases[] = {
        {R"( {"a": 1})", "Invalid json data found for deserialization, object expected"},
        {"\xEF\xBB\xBF{}", "Invalid json data found for deserialization, object expected"},
        {R"([{"a": 1}])", "Invalid json data found for deserialization, object expected"},
        {"", "Invalid json data found for deserialization, object expected"},
        {R"({"a": 1)", "Unexpected json data end found"},
        {R"({"a": 1,)", "Unexpected json data end found"},
        {R"({"a": "open)", "Unexpected json data end found"},
        {R"({"a": {"b": 1})", "Unexpected json data end found"},
        {R"({"a": [1, 2)", "Unexpected json data end found"},
        {R"({"a")", "Unexpected json data end found"},
        {std::string(300, '[').insert(0, "{\"a\":"), "Json data nested too deeply"},
        {R"({"a": {}, "a": 2})", "Duplicate entry in map"},
    };
    for (const auto& [json, message] : cases) EXPECT_EQ(ErrorOf(json), message) << json;

    // The root's end ends the reading; nesting below the bound is fine.
    TZelJsonObject object;
    object.LoadFromString(std::string("{\"deep\":") + std::string(200, '[') + std::string(200, ']') + "} trailing {");
    EXPECT_EQ(object.GetItem("deep").Kind(), jkArray);
}

TEST(JsonReader, MalformedNestingStaysInItsPlace) {
    TZelJsonObject object;
    // A stray brace in an array is passed over; an object under an empty name keeps its members to itself.
    object.LoadFromString(R"({"a": [1 } 2], "": {"hidden": 1}, "b": {"c": 3}})");
    auto& array = object.GetItem("a").AsArray();
    ASSERT_EQ(array.Count(), 2);
    EXPECT_EQ(array.GetItem(1).AsInt64(), 2);
    EXPECT_FALSE(object.Exists("hidden"));
    EXPECT_EQ(object.GetItem("b").AsObject().GetItem("c").AsInt64(), 3);
    EXPECT_EQ(Names(object), (std::vector<std::string>{"a", "b"}));
}
