#pragma once

// What the compile window needs of a monitoring layout to build its element lists: the layout's
// node and variable entries in their order, each with its hidden flag. A layout file implements
// it; the window keeps no reference past the call that builds the lists from it.

#include "model/base/data_types.h"

#include <QString>

#include <cstdint>
#include <vector>

struct TCplLayoutEntry {
    // 0 built-in node, 1 program node, 2 built-in variable, 3 program variable.
    std::uint8_t Kind = 0;
    QString Name;
    QString ShortName;
    // Bit address for nodes, byte address for variables.
    int Address = 0;
    // Variables: bytes for built-in entries, words of the type for the program's.
    int Size = 0;
    TZkDataType DataType = 0;
    bool Hidden = false;
};

class ICplLayoutProvider {
public:
    virtual ~ICplLayoutProvider() = default;
    virtual std::vector<TCplLayoutEntry> NodeEntries() const = 0;
    virtual std::vector<TCplLayoutEntry> VariableEntries() const = 0;
};
