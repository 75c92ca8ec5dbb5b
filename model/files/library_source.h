#pragma once

// A block library file (.dlx): the 541-byte header, the palette entries of its blocks, then
// the blocks themselves as a container tree (version 0x0100: the old flat layout).

#include "model/files/container.h"
#include "model/files/library_list.h"

#include <QIODevice>

#include <vector>

class TDLXSource : public TZkSource {
public:
    ZK_SOURCE_CLASS("TDLXSource")
    // The header is all zero and there are no references.
    explicit TDLXSource(TZkSourceObject* owner = nullptr);

    TDLXHeader Header;
    std::vector<TDLXBlockRefer> References;

    // Header (checked, with its messages), references, then the blocks by the header's
    // version. A short read, an error or a broken tree gives false.
    using TZkSource::LoadFromStream;
    using TZkSource::SaveToStream;
    bool LoadFromStream(QIODevice& device) override;
    // Writes the header with the current magic and version and the count of references, the
    // references, then the blocks under that version.
    bool SaveToStream(QIODevice& device) override;
};
