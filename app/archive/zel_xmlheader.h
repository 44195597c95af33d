#pragma once

// Reads an exported groupware object: a small header that names the class and the version of the data, and the
// data, an XML-RPC struct that an RPC value reads. The archive set-up loads the rule files shipped beside the
// program with it.
//
//   <dataclass>TRpcRule</dataclass> <dataversion>1</dataversion> <data><struct>...</struct></data>
//
// The three elements may stand anywhere and in any order; other elements are ignored. The struct's start tag must
// follow the start tag of "data" directly.

#include <cstdint>
#include <functional>
#include <string>

class TZelRpcItem;

class TZelXmlHeader {
public:
    std::string DataClass;
    std::int32_t DataVersion = 0;
    // Reads the data; not owned. Without one the data are skipped.
    TZelRpcItem* Target = nullptr;
    // Asked for a target when there is none.
    std::function<void(TZelXmlHeader& sender)> OnGetTarget;

    TZelRpcItem* GetTarget();
    // Throws std::runtime_error for a class other than the target's, a version below minVersion and a missing
    // element; the parser's and the struct reader's errors pass on.
    void LoadFromString(const std::string& xml, std::int32_t minVersion);
};
