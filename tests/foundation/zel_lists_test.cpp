#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "foundation/ansi.h"
#include "foundation/zel_integerlist.h"
#include "foundation/zel_propertylist.h"

namespace {

std::vector<std::int32_t> Values(const TZelIntegerList& list) {
    return list.Items();
}

} // namespace

TEST(IntegerList, SortedInsertionAndSearch) {
    TZelIntegerList list;
    EXPECT_EQ(list.AddSorted(5), 0);
    EXPECT_EQ(list.AddSorted(3), 0);
    EXPECT_EQ(list.AddSorted(9), 2);
    EXPECT_EQ(list.AddSorted(3), 0) << "an equal value is not inserted again";
    EXPECT_EQ(Values(list), (std::vector<std::int32_t>{3, 5, 9}));

    std::int32_t index = -1;
    EXPECT_TRUE(list.Find(9, index));
    EXPECT_EQ(index, 2);
    EXPECT_FALSE(list.Find(4, index));
    EXPECT_EQ(index, 1);
    EXPECT_FALSE(list.Find(10, index));
    EXPECT_EQ(index, 3);

    list.Remove(5);
    list.Remove(6);
    list.Delete(7);
    list.Delete(-1);
    EXPECT_EQ(Values(list), (std::vector<std::int32_t>{3, 9}));
    EXPECT_EQ(list.GetItem(1), 9);
    EXPECT_EQ(list.GetItem(2), 0);
    EXPECT_EQ(list.GetItem(-1), 0);
    EXPECT_EQ(list.Add(1), 2) << "Add appends without regard to order";
    EXPECT_EQ(list.GetCommaText(), "3,9,1");
}

TEST(IntegerList, CommaText) {
    struct Case {
        const char* text;
        std::vector<std::int32_t> values;
    };
    const Case cases[] = {
        {"", {}},
        {"1,2,3", {1, 2, 3}},
        {" 12 , -4", {12, -4}},
        {"9,1", {9, 1}},
        {"1,,2", {1, 0, 2}},
        {"1,2,", {1, 2}},
        {",", {0}},
        {"+7,-0,x8y", {7, 0, 8}},
        {"-2147483648,2147483647", {INT32_MIN, INT32_MAX}},
        {"4294967297", {1}}, // wraps at 32 bits
    };
    for (const auto& c : cases) {
        TZelIntegerList list;
        list.Add(99);
        list.SetCommaText(c.text);
        EXPECT_EQ(Values(list), c.values) << '"' << c.text << '"';
    }

    TZelIntegerList unsorted;
    unsorted.SetCommaText("9,1");
    EXPECT_FALSE(unsorted.Contains(1)) << "the search assumes ascending values";

    TZelIntegerList list;
    EXPECT_EQ(list.GetCommaText(), "");
    list.Add(1);
    list.Add(-2);
    EXPECT_EQ(list.GetCommaText(), "1,-2");
    EXPECT_EQ(list.GetText(), "1,-2");
}

TEST(PropertyList, TextFormSurvivesLineBreaksBackslashesAndNul) {
    TZelPropertyList list;
    constexpr char kValue[] = "line\r\nbreak \\ back\\nslash = equals \0 nul\n";
    const std::string value(kValue, sizeof kValue - 1);
    list.WriteString("Value", value);
    list.WriteString("Empty", "");
    list.WriteBool("Flag", true);
    list.WriteInteger("Count", -5);
    EXPECT_TRUE(list.Modified());

    const auto text = list.GetText();
    EXPECT_EQ(text,
              "Count=-5\r\nEmpty=\r\nFlag=-1\r\n"
              "Value=line\\r\\nbreak \\\\ back\\\\nslash = equals \\0 nul\\n\r\n");

    TZelPropertyList back;
    back.WriteString("Stale", "x");
    back.SetText(text);
    EXPECT_FALSE(back.Modified());
    EXPECT_EQ(back.Items(), list.Items());
    EXPECT_EQ(back.ReadString("Value", "-"), value);
    EXPECT_EQ(back.ReadString("Stale", "-"), "-");
    EXPECT_EQ(back.ReadInteger("Flag", 0), -1);
    EXPECT_EQ(back.ReadInteger("Count", 0), -5);
    EXPECT_EQ(back.ReadInteger("Empty", 3), 3);
    EXPECT_EQ(back.ReadInteger("Missing", 3), 3);
}

TEST(PropertyList, ReadingText) {
    TZelPropertyList list;
    // Only CR LF ends a line; a later line replaces an earlier one; a line without "=" is ignored.
    list.SetText("a=1\r\nno equals\r\nb=x\ny\r\na=2\r\n$=0x10\r\nlast=\\");
    EXPECT_EQ(list.Count(), 4);
    EXPECT_EQ(list.ReadString("a", "-"), "2");
    EXPECT_EQ(list.ReadString("b", "-"), "x\ny");
    EXPECT_EQ(list.ReadInteger("$", 0), 16);
    EXPECT_EQ(list.ReadString("last", "-"), "") << "a backslash at the very end is dropped";

    EXPECT_EQ(TZelPropertyList::Unescape("a\\qb\\\\c"),
              "a"
              "qb\\c");
    EXPECT_EQ(TZelPropertyList::Unescape(std::string("ab\0cd", 5)), "ab");

    EXPECT_TRUE(list.Delete("a"));
    EXPECT_FALSE(list.Delete("a"));
    EXPECT_TRUE(list.Modified());
    list.Clear();
    EXPECT_FALSE(list.Modified());
    EXPECT_EQ(list.Count(), 0);
}

TEST(PropertyList, NamesRespectLetterCase) {
    TZelPropertyList list;
    list.WriteString("b", "1");
    list.WriteString("B", "2");
    list.WriteString("a", "3");
    list.WriteString("\xe4", "4");
    EXPECT_EQ(list.ReadString("b", "-"), "1");
    EXPECT_EQ(list.ReadString("B", "-"), "2");
    EXPECT_EQ(list.GetText(), "a=3\r\n\xe4=4\r\nb=1\r\nB=2\r\n");
    EXPECT_THROW(list.WriteString("x=y", "z"), std::invalid_argument) << "it would read back as another name";
    EXPECT_EQ(list.Count(), 4);
}
