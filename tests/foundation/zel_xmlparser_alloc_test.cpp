// The RPC layer reads every answer with the XML parser, a thousand contacts at a time; once its buffers have grown,
// reading parts must not allocate. This program counts every allocation, so it runs apart from the other tests.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "foundation/zel_xmlparser.h"

namespace {
std::atomic<long> allocations{0};
} // namespace

void* operator new(std::size_t size) {
    ++allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

TEST(XmlParserAllocations, ReadingPartsAllocatesNothingOnceTheBuffersHaveGrown) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><methodResponse><params><param><value><array><data>";
    for (int i = 0; i < 1000; ++i) {
        xml +=
            "<value><struct><member><name>Name</name><value><string type='x' lang=\"de-DE, a value long enough to need "
            "a buffer\">M\xC3\xBCller &amp; "
            "S\xC3\xB6hne &#8364; " +
            std::to_string(i) + " and a text long enough to leave the small buffer" +
            "</string></value></member><member><name>Id</name><value><i4>" + std::to_string(i) +
            "</i4></value></member></struct></value>\n";
    }
    xml += "</data></array></value></param></params></methodResponse>";

    TXmlParser parser;
    parser.SetCollapseWhiteSpace(false);
    parser.AttachText(xml);
    const auto readAll = [&] {
        std::size_t parts = 0;
        parser.Rewind();
        while (parser.NextPart()) ++parts;
        return parts;
    };
    const std::size_t parts = readAll(); // the buffers grow here
    const long before = allocations.load();
    EXPECT_EQ(readAll(), parts);
    EXPECT_EQ(allocations.load() - before, 0);
    EXPECT_GT(parts, 20000U);
}
